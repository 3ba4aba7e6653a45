#!/usr/bin/env bash
# The courseware in a real window, its printer command holding the job (it never
# reads and sleeps for two minutes): the window's close button and SIGTERM each
# end the program cleanly (status 0) at once, and the command, not waited for,
# still runs when the program has ended.
# Usage: window_close_test.sh QM417DEM COURSE_DIR WM_CLOSE (under tests/support/xserver.sh)
set -u
. "$(dirname "$0")/../support/xwindow.sh"
prog=$1 course=$2 wm_close=$3
dir=$(mktemp -d)
sleepers=()
cleanup() {
    for p in "${sleepers[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/home" "$dir/learner"
cd "$dir/learner"
fail=0
# A bound on a hang, however busy the machine, and shorter than the command's sleep.
GUARD=50

for how in close TERM; do
    rm -rf "$dir/snaps" sleeper
    HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config "$prog" --snap-dir "$dir/snaps" \
        --printer '|echo $$ > sleeper.new && mv sleeper.new sleeper; exec sleep 120' \
        "$course/k38text.dat" "$course/k38text.idx" "$course/k38cntnt.mai" "$course/k38cntnt.apd" \
        >"$dir/out" 2>"$dir/err" & pid=$!
    wid=$(find_window 60 --onlyvisible --pid "$pid")
    [ -n "$wid" ] || { echo "$how: no window"; cat "$dir/err"; kill -KILL $pid; exit 1; }
    focus_window "$wid" 30 || exit 1
    await_screen "$dir/snaps" "マウスを使用します" 60 || exit 1
    xdotool key Return
    await_screen "$dir/snaps" "まえがき" 60 || exit 1
    xdotool key Return
    await_screen "$dir/snaps" "翌年度予想問題" 60 || exit 1
    xdotool key Down Return
    await_screen "$dir/snaps" "講座の第二問（デモ版）" 60 || exit 1
    xdotool key F6
    await_screen "$dir/snaps" "用紙をセットして下" 60 || exit 1
    xdotool key Return
    for ((i = 0; i < GUARD * 10; ++i)); do
        [ -s sleeper ] && break
        sleep 0.1
    done
    [ -s sleeper ] || { echo "$how: the printer command never started"; kill -KILL $pid; exit 1; }
    sleeper=$(cat sleeper)
    sleepers+=("$sleeper")
    if [ $how = close ]; then "$wm_close" "$wid"; else kill -TERM $pid; fi
    await_gone $pid $GUARD || { echo "$how: still running after $GUARD s"; kill -KILL $pid; fail=1; }
    wait $pid
    status=$?
    [ $status = 0 ] || { echo "$how: exit status $status"; cat "$dir/err"; fail=1; }
    kill -0 "$sleeper" 2>/dev/null || { echo "$how: the program waited for its printer command"; fail=1; }
done
[ $fail = 0 ] && echo "window close with a hung printer: ok"
exit $fail
