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
echo "courseware in a window: ok"
