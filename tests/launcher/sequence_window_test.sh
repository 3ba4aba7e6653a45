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
# Snapshots (F12) tell which screen is up; they go to a folder of their own.
TMPDIR="$dir/tmp" "$kenpo" --scale 1 --snap-dir "$dir/snaps" >"$dir/out" 2>&1 & pid=$!

window() {  # waits for the visible window of this title and focuses it
    local w
    w=$(find_window 60 --onlyvisible --name "^$1\$")
    [ -n "$w" ] || { echo "no window of $1"; cat "$dir/out"; kill $pid 2>/dev/null; exit 1; }
    focus_window "$w" 30 || { kill $pid 2>/dev/null; exit 1; }
}
screen() {  # the courseware shows this text: the next key goes to that screen
    await_screen "$dir/snaps" "$1" 60 || { grep -v ": snapshot " "$dir/out"; kill $pid 2>/dev/null; exit 1; }
}
# key_until KEY WHAT CONDITION: presses KEY and waits for CONDITION, pressing it
# again each 5 s while it does not hold (a key that came before the program was
# ready to read it), for a minute at most.
key_until() {
    for _ in $(seq 12); do
        xdotool key "$1"
        for _ in $(seq 100); do eval "$3" && return 0; sleep 0.05; done
    done
    echo "$2 after a minute of $1"; cat "$dir/out"; kill $pid 2>/dev/null; exit 1
}

window "憲法 — オープニング"
key_until space "the opening did not end" '[ -z "$(xdotool search --onlyvisible --name "^憲法 — オープニング\$" 2>/dev/null)" ]'
window "憲法 — 問題演習"
screen "マウスを使用します"
xdotool key Return   # use the mouse: yes
screen "まえがき"
xdotool key Return   # past the preface
screen "――　総論・人権総論　――"
xdotool key F7       # quit
screen "プログラムを終了し"
xdotool key Return   # yes
window "憲法 — エンディング"
key_until Return "kenpo did not end" '! kill -0 $pid 2>/dev/null'
wait $pid
st=$?
[ $st = 0 ] || { echo "kenpo ended with $st"; cat "$dir/out"; exit 1; }
left=$(find "$dir/user" "$dir/tmp" -mindepth 1)
[ -z "$left" ] || { echo "left behind: $left"; exit 1; }
echo "the course in windows: ok"
