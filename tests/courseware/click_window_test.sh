#!/usr/bin/env bash
# Instant clicks in a real window, as xdotool, touchpads' tap-to-click and remote
# desktops send them (press and release in one batch of events): "は　い" of the
# mouse question answers it, a click leaves the preface, a click on a row of the
# table of contents selects it (RETURN opens it), and an instant double click on
# another row opens that one.
# Usage: click_window_test.sh QM417DEM COURSE_DIR (run under tests/support/xserver.sh)
set -u
. "$(dirname "$0")/../support/xwindow.sh"
prog=$1 course=$2
t=$(mktemp -d)
trap 'kill -TERM $pid 2>/dev/null; rm -rf "$t"' EXIT
snaps=$t/snaps
mkdir "$snaps"
cd "$t"
"$prog" --scale 2 --snap-dir "$snaps" "$course/k38text.dat" "$course/k38text.idx" \
    "$course/k38cntnt.mai" "$course/k38cntnt.apd" 2>"$t/err" & pid=$!
wid=$(find_window 60 --onlyvisible --pid "$pid") || { echo "no window of qm417dem"; exit 1; }
focus_window "$wid" || exit 1
fail=0
# click COL ROW [REPEAT]: instant clicks at the centre of text cell (COL, ROW) of
# the picture, which fills the window at scale 2.
click() {
    xdotool mousemove --window "$wid" $(( (($1 - 1) * 8 + 4) * 2 )) $(( (($2 - 1) * 16 + 8) * 2 ))
    xdotool click --repeat "${3:-1}" --delay 30 1
}
# shows WHAT TEXT: the next snapshots show TEXT, else the check fails.
shows() {
    local f
    f=$(await_snap "$2")
    grep -q -- "$2" "$f" 2>/dev/null && return 0
    echo "FAIL: $1: no '$2' on the screen:"; cat "$f" 2>/dev/null | head -25; fail=1; return 1
}
shows "the mouse question" "マウスを使用します" || exit 1
click 34 14                                 # "は　い"
shows "は　い clicked: the preface" "まえがき" || exit 1
click 5 10                                  # outside the preface's box
shows "a click past the preface: the table of contents" "――　総論・人権総論　――" || exit 1
click 45 5                                  # a row: selected
xdotool key Return
shows "a clicked row opened with RETURN" "生存権（デモ版）" || exit 1
xdotool key F3
shows "back to the table of contents" "――　総論・人権総論　――" || exit 1
click 45 6 2                                # an instant double click opens the row
shows "an instant double click on a row" "教育を受ける権利（デモ版）"
[ $fail = 0 ] && echo "instant clicks in a window: all checks passed"
exit $fail
