#!/usr/bin/env bash
# kenpo history: two mock examinations scored in headless runs of the launcher
# (a relative --state-dir, taken from the current folder) appear in the table,
# newest last, with the score and the time their sheets show; the headings of
# the answers, weakest first; --plot writes an SVG and a PNG that show both
# examinations; a damaged line is named and skipped; --clear asks first.
# Usage: history_test.sh KENPO COURSES_DIR FIXTURES_DIR SAMPLE_SOURCE_DIR
set -u
kenpo=$1 courses=$2 fixtures=$3 source=$4
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
export TZ=JST-9
mkdir "$t/here"
cd "$t/here" || exit 1

# The two examinations: exam10's right answers are all 1. The first run answers
# questions 1 and 3 right, the second 1, 2 and 3; the clock runs 12 s.
exam_script() {  # the choice for question 2
    cat <<EOF
key Return 3
key Return
type 1
type 1
type $1
type 1
wait 5000
type 1
type 1
wait 7000
key F4
key Return
snap sheet
key F7
key Return
EOF
}
exam_script 2 >"$t/exam1.script"
exam_script 1 >"$t/exam2.script"
starts=(1800000000 1800086460)  # 2027-01-15 17:00:00 and 2027-01-16 17:01:00 in Tokyo
for n in 1 2; do
    KENPO_COURSE_DIR=$courses/exam10 "$kenpo" course --script "$t/exam$n.script" --state-dir state \
        --snap-dir "$t/snaps$n" --start-time "${starts[n - 1]}" >"$t/run$n.out" 2>&1 ||
        fail "examination run $n: $(cat "$t/run$n.out")"
done
[ -f state/history.tsv ] || fail "no history in the relative --state-dir: $(ls -la)"
# The sample course: question 前文と国民主権 answered wrong, 思想・良心の自由 right
# (their answers from the course source, @text KEY ANSWER).
wrong=$(( $(sed -n 's/^@text 100 \([1-5]\)$/\1/p' "$source"/*.crs) % 5 + 1 ))
right=$(sed -n 's/^@text 180 \([1-5]\)$/\1/p' "$source"/*.crs)
cat >"$t/answers.script" <<EOF
key Return
key Return
key Return
type $wrong
key Return
type 4
key Down 8
key Return
type $right
key Return
type 5
key Return
EOF
"$kenpo" course --script "$t/answers.script" --state-dir state >"$t/run3.out" 2>&1 || fail "answer run: $(cat "$t/run3.out")"

# The table: the examinations of exam10, newest last, as their sheets show them.
printf 'an unknown kind of line\n' >>state/history.tsv
"$kenpo" history --state-dir state >"$t/table" 2>"$t/table.err" || fail "kenpo history failed: $(cat "$t/table.err")"
grep -q "history.tsv:$(wc -l <state/history.tsv): .*skipped" "$t/table.err" || fail "the damaged line is not named: $(cat "$t/table.err")"
questions=$(sed -n '/^@apd/,/^@text/p' "$fixtures"/exam10/*.crs | grep -c '^[0-9]')
rows=$(sed -n "/exam10/,/^Course /p" "$t/table" | grep -E '^  [0-9]{4}-')
[ "$(echo "$rows" | grep -c .)" = 2 ] || fail "the table does not show two examinations: $(cat "$t/table")"
for n in 1 2; do
    row=$(echo "$rows" | sed -n "${n}p")
    sheet=$(sed -n 3p "$t/snaps$n/sheet.txt")
    read -r score m s <<<"$(echo "$sheet" | sed -E 's/.*得点 *([0-9]+) *点.*所要時間 *([0-9]+) *分 *([0-9]+) *秒.*/\1 \2 \3/')"
    when=$(date -d "@${starts[n - 1]}" '+%Y-%m-%d %H:%M')
    want=$(printf "%s %s %s %s:%02d" "$when" "$score" "$questions" "$m" "$((10#$s))")
    got=$(echo "$row" | awk '{print $1, $2, $3, $4, $5}')
    [ "$got" = "$want" ] || fail "examination $n: the table says '$got', the sheet '$want' ($sheet)"
done
score1=$(echo "$rows" | sed -n 1p | awk '{print $3}')
score2=$(echo "$rows" | sed -n 2p | awk '{print $3}')
[ "$score1" != "$score2" ] || fail "the two examinations should differ in score: $score1 $score2"
# The headings of the sample course: the wrong first answer before the right one.
headings=$(sed -n '/course\/k38text.dat$/,$p' "$t/table" | grep '%')
[ "$(echo "$headings" | awk '{print $1, $2}' | paste -sd' ' -)" = "0% 0/1 100% 1/1" ] &&
    echo "$headings" | sed -n 1p | grep -q '総論・人権総論' && echo "$headings" | sed -n 2p | grep -q '精神的自由・経済的自由' ||
    fail "the headings, weakest first: $headings"

# The pictures: valid files that show both examinations.
"$kenpo" history --state-dir state --course "$courses/exam10/k38text.dat" --plot "$t/p.svg" >/dev/null 2>&1 || fail "--plot p.svg failed"
"$kenpo" history --state-dir state --course "$courses/exam10/k38text.dat" --plot "$t/p.png" >/dev/null 2>&1 || fail "--plot p.png failed"
head -c 5 "$t/p.svg" | grep -q '<?xml' && grep -q '<svg ' "$t/p.svg" && tail -c 10 "$t/p.svg" | grep -q '</svg>' ||
    fail "p.svg is no SVG: $(head -c 200 "$t/p.svg")"
# The examinations' points: a filled circle each, later ones to the right, the
# higher score higher up.
points=$(grep '<path' "$t/p.svg" | grep 'fill:rgb(15%,35%,75%)' | sed -E 's/.* d="M ([0-9.]+) ([0-9.]+) C.*/\1 \2/')
[ "$(echo "$points" | grep -c .)" = 2 ] || fail "the picture does not show two examinations: $points"
read -r x1 y1 <<<"$(echo "$points" | sed -n 1p)"
read -r x2 y2 <<<"$(echo "$points" | sed -n 2p)"
awk -v a="$x1" -v b="$x2" 'BEGIN { exit !(a < b) }' || fail "the later examination is not to the right: $points"
awk -v a="$y1" -v b="$y2" -v s1="$score1" -v s2="$score2" 'BEGIN { exit !((s1 < s2) == (a > b)) }' ||
    fail "the points do not stand by their scores ($score1, $score2): $points"
[ "$(od -An -c -N4 "$t/p.png" | tr -d ' ')" = '211PNG' ] || fail "p.png is no PNG"
[ "$(od -An -tu1 -j16 -N4 "$t/p.png" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')" -ge 600 ] ||
    fail "p.png is not the picture's width"
# The PNG shows the second examination: without its line the picture differs;
# the same record gives the same picture.
mkdir "$t/one"
grep -v "^exam	$(sed -n 's/^exam\t\([^\t]*\)\t.*/\1/p' state/history.tsv | tail -1)" state/history.tsv >"$t/one/history.tsv"
[ "$(grep -c '^exam	' "$t/one/history.tsv")" = 1 ] || fail "the history of one examination: $(cat "$t/one/history.tsv")"
"$kenpo" history --state-dir "$t/one" --course "$courses/exam10/k38text.dat" --plot "$t/one.png" >/dev/null 2>&1
"$kenpo" history --state-dir state --course "$courses/exam10/k38text.dat" --plot "$t/again.png" >/dev/null 2>&1
cmp -s "$t/p.png" "$t/one.png" && fail "the PNG does not show the second examination"
cmp -s "$t/p.png" "$t/again.png" || fail "the same record gives another PNG"
"$kenpo" history --state-dir state --plot "$t/p.pdf" >/dev/null 2>&1
[ $? = 2 ] || fail "--plot p.pdf is not a usage error"

# --clear: refused without a terminal, asked on one, and only y removes.
"$kenpo" history --state-dir state --clear </dev/null >/dev/null 2>&1
[ $? = 1 ] && [ -f state/history.tsv ] || fail "--clear without a terminal did not refuse"
printf 'n\n' | script -qec "'$kenpo' history --state-dir state --clear" /dev/null >"$t/clear" 2>&1
grep -q '\[y/N\]' "$t/clear" && [ -f state/history.tsv ] || fail "--clear did not ask, or removed on 'n': $(cat "$t/clear")"
printf 'y\n' | script -qec "'$kenpo' history --state-dir state --clear" /dev/null >"$t/clear" 2>&1
[ ! -e state/history.tsv ] || fail "--clear with 'y' left the history: $(cat "$t/clear")"
cp "$t/table" state/history.tsv
"$kenpo" history --state-dir state --clear --yes </dev/null >/dev/null 2>&1
[ ! -e state/history.tsv ] || fail "--clear --yes left the history"

[ $fails = 0 ] && echo "all history checks passed"
exit $((fails > 0))
