#!/usr/bin/env bash
# The opening in a real window, in a folder without CONSTTN.DAT: after the
# panels it ends with status 1 and "Error: file open error", and the learner can
# read it: the window stays with that picture (an F12 snapshot shows it), its
# title says the opening has ended, and a key closes it. About a minute: the
# panels play first. Every wait is on a condition, with generous bounds.
# Usage: window_error_test.sh K38OPEN (run under tests/support/xserver.sh)
set -u
. "$(dirname "$0")/../support/xwindow.sh"
prog=$1
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
cd "$dir"
held="憲法 — オープニング: ended with status 1 - press a key to close"
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

"$prog" --scale 1 --snap-dir "$dir" 2>"$dir/err" & pid=$!
wid=$(find_window 60 --onlyvisible --pid "$pid")
[ -n "$wid" ] || { echo "no window of k38open: $(cat "$dir/err")"; exit 1; }
end=$(( $(now_ms) + 240000 ))
until [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$held" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        echo "the opening ended (status $?) and took its window with it: $(cat "$dir/err")"
        pid=
        exit 1
    fi
    [ "$(now_ms)" -lt "$end" ] || { echo "no held window after 4 minutes: '$(xdotool getwindowname "$wid")'"; exit 1; }
    sleep 0.1
done
grep -q "Error: file open error" "$dir/err" || { echo "standard error: $(cat "$dir/err")"; exit 1; }
focus_window "$wid" || exit 1
xdotool key F12
for _ in $(seq 600); do [ -f "$dir/snap-0001.txt" ] && break; sleep 0.05; done
grep -q "Error: file open error" "$dir/snap-0001.txt" 2>/dev/null ||
    { echo "the held picture lacks the error: $(cat "$dir/snap-0001.txt" 2>&1)"; exit 1; }
kill -0 "$pid" 2>/dev/null && [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$held" ] ||
    { echo "the window went after F12"; exit 1; }
xdotool key Return
for _ in $(seq 400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && { echo "a key did not close the held window"; exit 1; }
wait "$pid"
st=$?
pid=
[ $st = 1 ] || { echo "status $st, wanted 1"; exit 1; }
echo "the opening's error in a window: ok"
