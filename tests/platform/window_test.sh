#!/usr/bin/env bash
# The window host in a real X server: the window opens at twice 640 x 400, F12
# writes a snapshot, a key ends the ending, SIGTERM ends a program cleanly.
# Usage: window_test.sh K38EEND2 (run under xvfb-run)
set -euo pipefail
prog=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$prog" --snap-dir "$dir" & pid=$!
wid=$(timeout 10 xdotool search --sync --name '^k38eend2$' | head -1)
geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/{print $2}')
[ "$geometry" = "1280x800" ] || { echo "window is $geometry, not 1280x800"; exit 1; }
sleep 2  # the zoom and the texts
xdotool windowfocus --sync "$wid"
xdotool key F12
for _ in $(seq 50); do [ -f "$dir/snap-0001.txt" ] && break; sleep 0.1; done
[ -f "$dir/snap-0001.png" ] || { echo "F12 wrote no snapshot"; exit 1; }
xdotool key Return
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "the key did not end the program"; kill $pid; exit 1; fi
wait $pid || { echo "exit status $? after the key"; exit 1; }

"$prog" & pid=$!
timeout 10 xdotool search --sync --name '^k38eend2$' >/dev/null
kill -TERM $pid
wait $pid || { echo "exit status $? after SIGTERM"; exit 1; }
echo "window host: ok"
