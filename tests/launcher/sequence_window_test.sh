#!/usr/bin/env bash
# The whole course in real windows, one after another: the opening (SPACE cuts it
# short), the courseware (past the mouse question and the preface, then f·7 and
# yes), the ending (a key). kenpo ends with status 0 and leaves nothing behind.
# Usage: sequence_window_test.sh KENPO (run under tests/support/xserver.sh)
set -u
. "$(dirname "$0")/../support/xwindow.sh"
kenpo=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/user" "$dir/tmp"
cd "$dir/user"
TMPDIR="$dir/tmp" "$kenpo" --scale 1 >"$dir/out" 2>&1 & pid=$!

window() {  # the visible window of the program of this name
    local w
    w=$(find_window 20 --onlyvisible --name "^$1\$")
    [ -n "$w" ] || { echo "no window of $1"; cat "$dir/out"; kill $pid 2>/dev/null; exit 1; }
    focus_window "$w" || { kill $pid 2>/dev/null; exit 1; }
}

window k38open
sleep 1
xdotool key space
window qm417dem
sleep 1
xdotool key Return; sleep 0.5   # use the mouse: yes
xdotool key Return; sleep 1     # past the preface
xdotool key F7; sleep 0.5       # quit
xdotool key Return              # yes
window k38eend2
sleep 1.5
xdotool key Return
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "kenpo still runs"; kill $pid; exit 1; fi
wait $pid
st=$?
[ $st = 0 ] || { echo "kenpo ended with $st"; cat "$dir/out"; exit 1; }
left=$(find "$dir/user" "$dir/tmp" -mindepth 1)
[ -z "$left" ] || { echo "left behind: $left"; exit 1; }
echo "the course in windows: ok"
