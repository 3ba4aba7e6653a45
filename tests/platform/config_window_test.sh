#!/usr/bin/env bash
# The configuration file in real windows (run under tests/support/xserver.sh): the scale and the
# 4:3 aspect give the window's size, the command line overrides them, a bad line
# is named and its setting keeps the default, a chosen HELP key opens help and
# the default one no longer does, printing goes to the pdf-folder or to the
# command line's printer over the file's.
# Usage: config_window_test.sh K38EEND2 QM417DEM COURSE_DIR
set -u
. "$(dirname "$0")/../support/xwindow.sh"
ending=$1 courseware=$2 course=$3
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export XDG_CONFIG_HOME=$t/config
mkdir -p "$XDG_CONFIG_HOME/kenpo"
conf=$XDG_CONFIG_HOME/kenpo/kenpo.conf
fail=0
check() {  # condition text, message
    if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi
}

# The size of the ending's window with the configuration and the options given.
window_size() {  # config text, options...
    local text=$1 pid wid size
    shift
    printf '%b' "$text" >"$conf"
    "$ending" "$@" 2>"$t/err" & pid=$!
    wid=$(find_window 60 --onlyvisible --name '^憲法 — エンディング$')
    size=$(xdotool getwindowgeometry "$wid" 2>/dev/null | awk '/Geometry/{print $2}')
    kill -TERM $pid 2>/dev/null
    wait $pid 2>/dev/null
    echo "$size"
}

while IFS='|' read -r what text opts want; do
    # shellcheck disable=SC2086
    got=$(window_size "$text" $opts)
    check '[ "$got" = "$want" ]' "$what: the window is $got, not $want"
done <<'CASES'
no file's settings|# nothing\n||1280x800
scale|scale = 1\n||640x400
4:3|scale = 1\naspect = 4:3\n||640x480
4:3 at scale 2|aspect = 4:3\n||1280x960
the option's scale over the file's|scale = 1\naspect = 4:3\n|--scale 2|1280x960
the option's aspect over the file's|scale = 1\naspect = 4:3\n|--aspect square|640x400
a bad scale keeps the default|scale = 40\naspect = 4:3\n||1280x960
CASES

# A bad line is named with the file and the line on standard error.
window_size 'aspect = 4:3\nscale = huge\n' >/dev/null
check 'grep -q "^k38eend2: $conf:2: bad value for scale" "$t/err"' "the bad line is not named: $(cat "$t/err")"

# The bad line is also shown in a box in the window before the first screen, for
# a learner without a terminal; a key takes it away and the courseware begins.
printf 'scale = huge\n' >"$conf"
snaps=$t/boxsnaps
mkdir "$snaps"
"$courseware" --snap-dir "$snaps" "$course/k38text.dat" "$t/k38text.idx" "$course/k38cntnt.mai" \
    "$course/k38cntnt.apd" 2>"$t/err" & pid=$!
wid=$(find_window 60 --onlyvisible --name '^憲法 — 問題演習$')
focus_window "$wid"
box=$(await_snap "Problems in the configuration file")
check 'grep -qF "│ $conf:1: bad value for scale" "$box"' "no box with the bad line in the window: $(head -8 "$box" 2>&1)"
xdotool key Return
first=$(await_snap "マウスを使用します")
check 'grep -q "マウスを使用します" "$first" && ! grep -q "Problems in the configuration file" "$first"' \
    "after a key the box is not gone for the first screen: $(head -8 "$first" 2>&1)"
kill -TERM $pid 2>/dev/null
wait $pid 2>/dev/null
# help-keys = Insert: Insert opens help on the table of contents, End does not.
printf 'help-keys = Insert\n' >"$conf"
snaps=$t/snaps
mkdir "$snaps"
"$courseware" --snap-dir "$snaps" "$course/k38text.dat" "$course/k38text.idx" "$course/k38cntnt.mai" \
    "$course/k38cntnt.apd" 2>"$t/err" & pid=$!
wid=$(find_window 60 --onlyvisible --name '^憲法 — 問題演習$')
focus_window "$wid"
await_snap "マウスを使用します" >/dev/null
xdotool key Return                 # use the mouse
await_snap "まえがき" >/dev/null
xdotool key Return                 # past the preface
toc=$(await_snap "――　総論・人権総論　――")
xdotool key End; sleep 1
afterEnd=$(snap)
xdotool key Insert
help=$(await_snap "画面ヘルプ")
check 'grep -q "――　総論・人権総論　――" "$toc"' "no table of contents: $(cat "$toc" 2>&1 | head -6)"
check 'grep -q "――　総論・人権総論　――" "$afterEnd" && ! grep -q "画面ヘルプ" "$afterEnd"' \
    "End, no longer HELP, changed the table of contents: $(cat "$afterEnd" 2>&1 | head -6)"
check 'grep -q "画面ヘルプ" "$help"' "Insert did not open help: $(cat "$help" 2>&1 | head -6)"
kill -TERM $pid 2>/dev/null
wait $pid 2>/dev/null

# f·6 on a question prints it: with pdf-folder, the PDF goes there; with a
# printer in the file and another on the command line, to the command line's.
print_question() {  # options...
    snaps=$(mktemp -d -p "$t")
    "$courseware" --snap-dir "$snaps" "$@" "$course/k38text.dat" "$course/k38text.idx" "$course/k38cntnt.mai" \
        "$course/k38cntnt.apd" 2>"$t/err" & pid=$!
    wid=$(find_window 60 --onlyvisible --name '^憲法 — 問題演習$')
    focus_window "$wid"
    # Each key once its screen is there: the mouse question, the preface, the
    # table of contents (the first question is entry 2), the question, the paper.
    local step
    for step in "マウスを使用します|Return" "まえがき|Return" "総論・人権総論|Return" "前文と国民主権|F6" \
                "用紙をセットして下|Return"; do
        await_snap "${step%|*}" >/dev/null
        xdotool key "${step#*|}"
    done
    for _ in $(seq 100); do
        [ -n "$(ls "$t/pdfs" 2>/dev/null)" ] || [ -s "$t/cli.prn" ] && break
        sleep 0.2
    done
    sleep 0.5
    kill -TERM $pid 2>/dev/null
    wait $pid 2>/dev/null
}
printf 'pdf-folder = %s\n' "$t/pdfs" >"$conf"
print_question
check '[ "$(ls "$t/pdfs" 2>/dev/null)" = "問題-01.pdf" ]' "no PDF in the pdf-folder: $(ls "$t/pdfs" 2>&1) $(cat "$t/err")"
printf 'printer = %s\n' "$t/file.prn" >"$conf"
print_question --printer "$t/cli.prn"
check '[ -s "$t/cli.prn" ] && [ ! -e "$t/file.prn" ]' "the command line's printer was not used over the file's"

[ $fail = 0 ] && echo "configuration in windows: all checks passed"
exit $fail
