#!/usr/bin/env bash
# The courseware in a real window: past the mouse question its work files are
# open, and SIGTERM (a clean end, status 0) or SIGKILL leaves nothing behind,
# neither in the learner's folder nor in the temporary folder.
# Usage: window_test.sh QM417DEM COURSE_DIR (run under tests/support/xserver.sh)
set -euo pipefail
. "$(dirname "$0")/../support/xwindow.sh"
prog=$1 course=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/learner" "$dir/tmp"
cd "$dir/learner"

start() {
    TMPDIR="$dir/tmp" "$prog" --snap-dir "$dir/snaps" "$course/k38text.dat" "$course/k38text.idx" \
        "$course/k38cntnt.mai" "$course/k38cntnt.apd" & pid=$!
    local wid
    wid=$(find_window 60 --onlyvisible --pid "$pid")
    focus_window "$wid" 30
    await_screen "$dir/snaps" "マウスを使用します" 60
    xdotool key Return  # "マウスを使用しますか？"
    # The five work files are open, and nameless (for 30 s at most: a bound on a
    # hang, however busy the machine).
    local n=0
    for _ in $(seq 600); do
        n=$(find /proc/$pid/fd -lname "$dir/tmp/*" 2>/dev/null | wc -l)
        [ "$n" -ge 5 ] && break
        sleep 0.05
    done
    [ "$n" -ge 5 ] || { echo "work files open: $n, wanted 5"; exit 1; }
}

left_behind() {
    if [ -n "$(find "$dir/learner" "$dir/tmp" -mindepth 1)" ]; then
        echo "left behind after $1:"; ls -la "$dir/learner" "$dir/tmp"; exit 1
    fi
}

start
kill -TERM $pid
wait $pid || { echo "exit status $? after SIGTERM"; exit 1; }
left_behind SIGTERM

start
kill -KILL $pid
exec 3>&2 2>/dev/null
wait $pid || true
exec 2>&3
left_behind SIGKILL
# A file that cannot be opened: "Error: fopen in tcd_open" in a box, which a
# key answers; then the program ends at once with status 1, its window gone (the
# words were read: nothing is held).
snaps=$dir/snaps
TMPDIR="$dir/tmp" "$prog" --snap-dir "$snaps" "$dir/none.dat" "$course/k38text.idx" "$course/k38cntnt.mai" \
    "$course/k38cntnt.apd" 2>"$dir/err" & pid=$!
wid=$(find_window 10 --onlyvisible --pid "$pid")
focus_window "$wid"
# shown TEXT: true once an F12 snapshot has the text (one a second, at most 60).
shown() {
    local n
    for n in $(seq 60); do
        xdotool key F12
        for _ in $(seq 20); do [ -f "$snaps/snap-$(printf %04d "$n").txt" ] && break; sleep 0.05; done
        grep -q -- "$1" "$snaps/snap-$(printf %04d "$n").txt" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
shown "マウスを使用します" || { echo "no mouse question"; exit 1; }
xdotool key Return
shown "Error: fopen in tcd_open" || { echo "no error box: $(cat "$dir/err")"; exit 1; }
xdotool key Return
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && { echo "the answered error box was held: $(xdotool getwindowname "$wid")"; kill "$pid"; exit 1; }
st=0
wait "$pid" || st=$?
[ "$st" = 1 ] || { echo "status $st after the error box, wanted 1"; exit 1; }
echo "courseware in a window: ok"
