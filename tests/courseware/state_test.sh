#!/usr/bin/env bash
# The learner's state through the headless host: the settings confirmed with
# "決定" in one run are in force in the next, over the course's; --no-state and
# headless runs without --state-dir keep and read nothing; a missing, damaged or
# unwritable state is a warning and a normal run with the course's values; the
# examinations scored and the answers opened are recorded once each, appended
# to what the file held; the course files stay byte for byte.
# Usage: state_test.sh QM417DEM COURSES_DIR FIXTURES_DIR
set -u
prog=$1 courses=$2 fixtures=$3
t=$(mktemp -d)
trap 'chmod -R u+w "$t"; rm -rf "$t"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# Copies of the courses, read-only, so that nothing can write them unseen.
for c in sample exam10; do
    mkdir -p "$t/courses/$c"
    cp -L "$courses/$c"/k38* "$t/courses/$c/"
    chmod a-w "$t/courses/$c"/* "$t/courses/$c"
done
sums() { (cd "$t/courses" && sha256sum */k38*); }
before=$(sums)

# run NAME COURSE SCRIPT [OPTIONS...]: the run's stderr in $t/NAME.err, its
# snapshots in $t/NAME/; the exit status must be 0.
run() {
    local name=$1 c=$2 script=$3
    shift 3
    local dir=$t/courses/$c
    (cd "$t" && "$prog" --script "$script" --snap-dir "$t/$name" "$@" "$dir/k38text.dat" "$dir/k38text.idx" \
        "$dir/k38cntnt.mai" "$dir/k38cntnt.apd" >"$t/$name.out" 2>"$t/$name.err")
    local rc=$?
    [ $rc = 0 ] || fail "$name: exit status $rc: $(cat "$t/$name.err")"
}
# A kept setting in words: NAME=VALUE of the sample course's line, or nothing.
kept() { grep -F "$t/courses/sample/k38text.dat" "$1/settings.tsv" 2>/dev/null | tr '\t' '\n' | grep "^$2=" | cut -d= -f2; }

# ------------------------------------------------------------ the settings
# The dialog opened and drawn as it is (its knobs and the printer mode), then left.
cat >"$t/look.script" <<'EOF'
key Return
key Return
key F9
snap dialog
key Esc
key F7
key Return
EOF
# Every slider and the printer mode moved, confirmed with RETURN; the dialog
# opened again shows what was confirmed.
cat >"$t/change.script" <<'EOF'
key Return
key Return
key F9
key Right 40
key Down
key Left 25
key Down
key Right 60
key Down
key Left
key Return
key F9
snap dialog
key Esc
key F7
key Return
EOF
# Moved, then cancelled with ESC: nothing is kept.
cat >"$t/cancel.script" <<'EOF'
key Return
key Return
key F9
key Right 40
key Up
key Left
key Esc
key F7
key Return
EOF

S=$t/state
run plain sample "$t/look.script"                      # the course's values, no state
run changed sample "$t/change.script" --state-dir "$S"
[ -f "$S/settings.tsv" ] || fail "nothing kept after 決定: $(ls -la "$S" 2>&1)"
head -n1 "$S/settings.tsv" | grep -qx '# kenpo settings 1' || fail "settings.tsv lacks its version line: $(head -n1 "$S/settings.tsv")"
cmp -s "$t/plain/dialog.png" "$t/changed/dialog.png" && fail "the confirmed dialog looks like the course's: the change did not count"
[ "$(kept "$S" printerMode)" = 2 ] || fail "the printer mode kept is '$(kept "$S" printerMode)', NM (2) was confirmed"
click=$(kept "$S" clickSpeed)
run again sample "$t/look.script" --state-dir "$S"
cmp -s "$t/changed/dialog.png" "$t/again/dialog.png" || fail "the next run does not show the confirmed settings"
run cancelled sample "$t/cancel.script" --state-dir "$S"
[ "$(kept "$S" clickSpeed)" = "$click" ] && [ "$(kept "$S" printerMode)" = 2 ] || fail "取消 changed what was kept: $(cat "$S/settings.tsv")"
[ "$(grep -c . "$S/settings.tsv")" = 2 ] || fail "the course's line is not once: $(cat "$S/settings.tsv")"
# No state: --no-state, or headless without --state-dir even when XDG_STATE_HOME is set.
run nostate sample "$t/look.script" --no-state --state-dir "$S"
cmp -s "$t/plain/dialog.png" "$t/nostate/dialog.png" || fail "--no-state shows kept settings"
[ -s "$t/nostate.err" ] && fail "--no-state says something: $(cat "$t/nostate.err")"
mkdir "$t/xdg"
XDG_STATE_HOME=$t/xdg run headless sample "$t/change.script"
[ -z "$(ls -A "$t/xdg")" ] || fail "a headless run without --state-dir wrote $(find "$t/xdg")"
XDG_STATE_HOME=$S/.. run headless2 sample "$t/look.script"
cmp -s "$t/plain/dialog.png" "$t/headless2/dialog.png" || fail "a headless run without --state-dir read kept settings"
# Other courses' lines stay as they were when one course's settings change.
printf '/elsewhere/k38text.dat\tclickSpeed=99\tsomething=else\n' >>"$S/settings.tsv"
run changed2 sample "$t/change.script" --state-dir "$S"
grep -qxF "$(printf '/elsewhere/k38text.dat\tclickSpeed=99\tsomething=else')" "$S/settings.tsv" || fail "another course's line was lost: $(cat "$S/settings.tsv")"

# Missing, damaged and unwritable state: a warning, the course's values, status 0.
# case: name | how the state folder is prepared | what the warning says
touch "$t/a-file"
while IFS='|' read -r name prepare says; do
    D=$t/cases/$name
    mkdir -p "$D"
    (cd "$D" && eval "$prepare")
    dir=$D/state
    [ -e "$D/dir" ] && dir=$(cat "$D/dir")
    run "$name" sample "$t/look.script" --state-dir "$dir"
    grep -q "^qm417dem: .*$says" "$t/$name.err" || fail "$name: no warning with '$says': $(cat "$t/$name.err")"
    cmp -s "$t/plain/dialog.png" "$t/$name/dialog.png" || fail "$name: the course's values are not in force"
done <<EOF
missing-file|mkdir state|no settings kept yet
missing-folder|:|no settings kept yet
foreign-head|mkdir state; printf 'kenpo settings 7\n%s\tclickSpeed=20\n' "$t/courses/sample/k38text.dat" >state/settings.tsv|first line is not
bad-values|mkdir state; printf '# kenpo settings 1\n%s\tclickSpeed=fast\tscrollSpeed=99999\tsquashSpeed=\tprinterMode=2x\n' "$t/courses/sample/k38text.dat" >state/settings.tsv|bad value for clickSpeed
unknown-name|mkdir state; printf '# kenpo settings 1\n%s\tspeed=20\n' "$t/courses/sample/k38text.dat" >state/settings.tsv|is not one of
folder-in-place|mkdir -p state/settings.tsv|cannot be read
under-a-file|echo "$t/a-file/state" >dir|cannot be read
EOF
# Unwritable: 決定 in a folder that cannot be made warns, and the run goes on
# with the confirmed values for its own part.
run unwritable sample "$t/change.script" --state-dir "$t/a-file/state"
grep -q '^qm417dem: cannot keep the settings' "$t/unwritable.err" || fail "an unwritable state gives no warning: $(cat "$t/unwritable.err")"
cmp -s "$t/changed/dialog.png" "$t/unwritable/dialog.png" || fail "the confirmed settings do not hold in the run that could not keep them"

# Files and folders the learner cannot write or read (as an unprivileged user,
# for whom the modes count): a warning at the start; 決定 then keeps nothing and
# says so; the files stay as they were.
as_learner() {
    if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
P=$t/perm
mkdir -p "$P"
chmod 755 "$t" "$P"
chmod -R a+rX "$t/courses"
chmod a+r "$t/change.script" "$t/look.script"
# case: name | the mode of the folder | the mode of settings.tsv (- : none) | what the start says
while IFS='|' read -r name dirmode filemode says; do
    D=$P/$name
    mkdir -p "$D"
    if [ "$filemode" != - ]; then
        cp "$S/settings.tsv" "$D/settings.tsv"
        chmod "$filemode" "$D/settings.tsv"
    fi
    chmod "$dirmode" "$D"
    sum=$(cd "$D" 2>/dev/null && md5sum settings.tsv 2>/dev/null)
    mkdir -p "$t/$name"
    chmod 777 "$t/$name"
    dir=$t/courses/sample
    (cd "$P" && as_learner "$prog" --script "$t/change.script" --snap-dir "$t/$name" --state-dir "$D" "$dir/k38text.dat"         "$dir/k38text.idx" "$dir/k38cntnt.mai" "$dir/k38cntnt.apd" >"$t/$name.out" 2>"$t/$name.err")
    rc=$?
    [ $rc = 0 ] || fail "$name: exit status $rc: $(cat "$t/$name.err")"
    grep -q "^qm417dem: .*$says" "$t/$name.err" || fail "$name: no warning with '$says' at the start: $(cat "$t/$name.err")"
    grep -q '^qm417dem: cannot keep the settings' "$t/$name.err" || fail "$name: 決定 did not say that nothing was kept: $(cat "$t/$name.err")"
    chmod 755 "$D"
    [ "$(cd "$D" && md5sum settings.tsv 2>/dev/null)" = "$sum" ] || fail "$name: settings.tsv changed"
    [ ! -e "$D/history.tsv" ] || fail "$name: a history was made"
done <<EOF
read-only-file|777|444|cannot be written
read-only-folder|555|-|cannot be written
unreadable-file|777|000|cannot be read
EOF
# A readable one that cannot be written is still in force: the run shows what
# the same run over a writable copy shows.
mkdir "$t/rw"
cp "$S/settings.tsv" "$t/rw/"
run rw sample "$t/change.script" --state-dir "$t/rw"
cmp -s "$t/read-only-file/dialog.png" "$t/rw/dialog.png" || fail "a read-only settings.tsv was not in force"
cmp -s "$t/plain/dialog.png" "$t/rw/dialog.png" && fail "the writable copy shows the course's values"

# ------------------------------------------------------------ the history
# A mock examination of exam10 (every right answer is 1): eight answers, the
# clock let run, scored; the review of a wrong question and back to the same
# sheet; then the course's question answered twice.
cat >"$t/exam.script" <<'EOF'
key Return 3
key Return
type 1
type 1
type 2
type 1
wait 5000
type 1
type 1
type 3
type 1
wait 7000
key F4
key Return
snap sheet
key RollUp
snap sheet-2
key RollDown
key Return
key F4
snap sheet-again
key F3
key Down
key Return
type 2
key Return
type 3
type 3
key Return
type 5
key Return
EOF
H=$t/history
mkdir -p "$H"
# What the file held before stays in front, a damaged line with it.
printf '# kenpo history 1\nthis line is damaged\n' >"$H/history.tsv"
held=$(cat "$H/history.tsv")
TZ=JST-9 run exam1 exam10 "$t/exam.script" --state-dir "$H" --start-time 1800000000
TZ=JST-9 run exam2 exam10 "$t/exam.script" --state-dir "$H" --start-time 1800086400
[ "$(head -c ${#held} "$H/history.tsv")" = "$held" ] || fail "the history's earlier lines were not kept in front"
exams=$(grep -c '^exam	' "$H/history.tsv")
[ "$exams" = 2 ] || fail "two scorings give $exams exam records: $(cat "$H/history.tsv")"
cmp -s "$t/exam1/sheet.txt" "$t/exam1/sheet-again.txt" || fail "the score sheet after the review is not the same sheet"
n=0
while IFS=$'\t' read -r kind when course score questions seconds wrong; do
    n=$((n + 1))
    sheet=$t/exam$n/sheet.txt
    row=$(sed -n 3p "$sheet")
    # The score and the time as the sheet shows them: "得点  NN 点  所要時間  M 分 SS 秒".
    shown=$(echo "$row" | sed -E 's/.*得点 *([0-9]+) *点.*所要時間 *([0-9]+) *分 *([0-9]+) *秒.*/\1 \2 \3/')
    read -r s m sec <<<"$shown"
    [ "$score" = "$s" ] || fail "exam $n: score $score recorded, the sheet shows $s ($row)"
    [ "$seconds" = $((m * 60 + 10#$sec)) ] || fail "exam $n: $seconds s recorded, the sheet shows $m min $sec s"
    [ "$seconds" -ge 12 ] || fail "exam $n: $seconds s recorded for an examination of more than 12 s"
    [ "$questions" = "$(sed -n '/^@apd/,/^@text/p' "$fixtures"/exam10/*.crs | grep -c '^[0-9]')" ] ||
        fail "exam $n: $questions questions recorded"
    [ "$course" = "$t/courses/exam10/k38text.dat" ] || fail "exam $n: course '$course'"
    case $when in *+09:00) ;; *) fail "exam $n: time '$when' is not in Tokyo's offset" ;; esac
    start=$((1800000000 + (n - 1) * 86400))
    at=$(date -d "$when" +%s)
    [ "$at" -ge "$start" ] && [ "$at" -le $((start + 600)) ] || fail "exam $n: time $when is not the run's ($start)"
    # Each wrong question of the record is listed on the sheet, and no other.
    listed=$(for f in "$sheet" "$t/exam$n/sheet-2.txt"; do sed -n '17,22p' "$f"; done | grep -oE '予想問題(０|１|２|３|４|５|６|７|８|９)+' |
        sed 's/予想問題//;s/０/0/g;s/１/1/g;s/２/2/g;s/３/3/g;s/４/4/g;s/５/5/g;s/６/6/g;s/７/7/g;s/８/8/g;s/９/9/g;s/^0*//' |
        awk '!seen[$0]++' | paste -sd, -)
    [ "$wrong" = "$listed" ] || fail "exam $n: wrong '$wrong' recorded, the sheet lists '$listed'"
done < <(grep '^exam	' "$H/history.tsv")
# The answers: choices 2 and 3 of the course's question, in each run; right
# is the fixture's answer of the question (@text KEY ANSWER).
right=$(sed -n 's/^@text 100 \([1-5]\)$/\1/p' "$fixtures"/exam10/*.crs)
got=$(grep '^answer	' "$H/history.tsv" | cut -f3-7)
want=$(for run in 1 2; do
    for choice in 2 3; do
        printf '%s\t講座の問題\t――　見出し　――\t%s\t%s\n' "$t/courses/exam10/k38text.dat" $choice $((choice == right))
    done
done)
[ "$got" = "$want" ] || fail "the answers recorded:
$got
wanted:
$want"
# No state, no record; an unwritable history is said once and the run goes on.
run exam-nostate exam10 "$t/exam.script" --no-state --state-dir "$t/history-none"
[ -e "$t/history-none" ] && fail "--no-state made $t/history-none"
run exam-unwritable exam10 "$t/exam.script" --state-dir "$t/a-file/history"
[ "$(grep -c 'cannot add to the history' "$t/exam-unwritable.err")" = 1 ] ||
    fail "an unwritable history is not said once: $(cat "$t/exam-unwritable.err")"

# ------------------------------------------------------------ the course files
[ "$(sums)" = "$before" ] || fail "the course files changed: $(diff <(echo "$before") <(sums))"

[ $fails = 0 ] && echo "all state checks passed"
exit $((fails > 0))
