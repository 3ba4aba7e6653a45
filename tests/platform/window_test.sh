#!/usr/bin/env bash
# The window host in a real X server: the window opens at twice 640 x 400, F12
# writes a snapshot and says so on standard error, a key ends the ending, SIGTERM
# ends a program cleanly; a scale too large for the screen is clamped with a word,
# and a snapshot that cannot be written names the system's reason.
# Usage: window_test.sh K38EEND2 (run under tests/support/xserver.sh with a 1400 x 900 screen)
set -euo pipefail
. "$(dirname "$0")/../support/xwindow.sh"
prog=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Waits up to 30 s (a bound on a hang, however busy the machine) for the program
# to end after its key, then checks its status.
ended() {
    await_gone "$1" 30 || true
    if kill -0 "$1" 2>/dev/null; then echo "the key did not end the program"; kill "$1"; exit 1; fi
    wait "$1" || { echo "exit status $? after the key"; exit 1; }
}
# The file's text waited for, up to 30 s.
await() {
    for _ in $(seq 300); do grep -q -- "$2" "$1" && return 0; sleep 0.1; done
    echo "no '$2' in $1: $(cat "$1")"; exit 1
}

"$prog" --snap-dir "$dir/snaps" >"$dir/out" 2>"$dir/err" & pid=$!
wid=$(find_window 60 --onlyvisible --name '^憲法 — エンディング$')
geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/{print $2}')
[ "$geometry" = "1280x800" ] || { echo "window is $geometry, not 1280x800"; exit 1; }
sleep 2  # the zoom and the texts
focus_window "$wid"
xdotool key F12
for _ in $(seq 300); do [ -f "$dir/snaps/snap-0001.txt" ] && break; sleep 0.1; done
[ -f "$dir/snaps/snap-0001.png" ] || { echo "F12 wrote no snapshot"; exit 1; }
await "$dir/err" "k38eend2: snapshot $dir/snaps/snap-0001.png"
xdotool key Return
ended $pid
[ -s "$dir/out" ] && { echo "the window host wrote on standard output: $(cat "$dir/out")"; exit 1; }

# --scale 3 (1920 x 1200) on a 1400 x 900 screen: scale 2. The snap directory
# lies under a file.
touch "$dir/file"
"$prog" --scale 3 --snap-dir "$dir/file/snaps" >"$dir/out" 2>"$dir/err" & pid=$!
wid=$(find_window 60 --onlyvisible --name '^憲法 — エンディング$')
geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/{print $2}')
[ "$geometry" = "1280x800" ] || { echo "--scale 3: window is $geometry, not 1280x800"; exit 1; }
grep -q -- "--scale 3 (1920 x 1200) is larger than the screen (1400 x 900): scale 2" "$dir/err" ||
    { echo "--scale 3: no word of the smaller scale: $(cat "$dir/err")"; exit 1; }
sleep 2
focus_window "$wid"
xdotool key F12
await "$dir/err" "no snapshot: cannot create the folder $dir/file/snaps: Not a directory"
xdotool key Return
ended $pid

"$prog" & pid=$!
find_window 60 --onlyvisible --name '^憲法 — エンディング$' >/dev/null
kill -TERM $pid
wait $pid || { echo "exit status $? after SIGTERM"; exit 1; }
echo "window host: ok"
