#!/usr/bin/env bash
# A program in a window that ends with a failure after writing words the learner
# has not answered keeps its window: the last picture stays (an F12 snapshot
# shows the words), the title says the program has ended, and a key, a click or
# a signal closes it, or 30 s. A program that ends well, or that failed after a
# key answered its words, closes at once. Every wait is on a condition, with
# bounds far above what a loaded machine needs.
# Usage: window_hold_test.sh PROBE (run under tests/support/xserver.sh)
set -u
. "$(dirname "$0")/../support/xwindow.sh"
probe=$1
dir=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; rm -rf "$dir"' EXIT
fail=0
note() { echo "FAIL: $*"; fail=1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
held_title() { echo "probe: ended with status $1 - press a key to close"; }

# launch NAME ARGS...: the probe in the folder $dir/NAME (snapshots go there);
# sets pid. start NAME ARGS...: the same, and wid, its window.
launch() {
    local name=$1
    shift
    mkdir -p "$dir/$name"
    (cd "$dir/$name" && exec "$probe" --snap-dir "$dir/$name" "$@" >"$dir/$name/out" 2>"$dir/$name/err") &
    pid=$!
    pids+=("$pid")
}
start() {
    launch "$@"
    wid=$(find_window 60 --onlyvisible --pid "$pid")
}

# await_title WINDOW TITLE SECONDS: true once the window bears the title.
await_title() {
    local end=$(( $(now_ms) + $3 * 1000 ))
    while [ "$(xdotool getwindowname "$1" 2>/dev/null)" != "$2" ]; do
        [ "$(now_ms)" -lt "$end" ] || return 1
        sleep 0.05
    done
}

# ended PID SECONDS: waits up to SECONDS for the process to end; st is its
# status, or "running".
ended() {
    local end=$(( $(now_ms) + $2 * 1000 ))
    while kill -0 "$1" 2>/dev/null; do
        [ "$(now_ms)" -lt "$end" ] || { st=running; return; }
        sleep 0.05
    done
    wait "$1"
    st=$?
}

# The one left alone ends by itself after 30 s; it runs beside the others.
alone_from=$(now_ms)
start alone text 1 "Error: left alone"
alone_pid=$pid
if [ -z "$wid" ] || ! await_title "$wid" "$(held_title 1)" 60; then
    note "left alone: no held window ($(cat "$dir/alone/err"))"
fi

# Held: the words are in the last picture, F12 does not end the hold, the title
# says the program has ended; a key, a click, SIGTERM end it, with status 1.
for how in key click signal; do
    start "$how" text 1 "Error: the words of $how"
    if [ -z "$wid" ] || ! await_title "$wid" "$(held_title 1)" 60; then
        note "$how: the window was not held with the title '$(held_title 1)': $(xdotool getwindowname "$wid" 2>&1)"
        continue
    fi
    focus_window "$wid" || { note "$how: no focus"; continue; }
    xdotool key F12
    for _ in $(seq 600); do [ -f "$dir/$how/snap-0001.txt" ] && break; sleep 0.05; done
    grep -q "^Error: the words of $how\$" "$dir/$how/snap-0001.txt" 2>/dev/null ||
        note "$how: the held picture lacks the words: $(cat "$dir/$how/snap-0001.txt" 2>&1)"
    [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$(held_title 1)" ] && kill -0 "$pid" 2>/dev/null ||
        note "$how: F12 ended the hold"
    case $how in
        key) xdotool key Return ;;
        click) xdotool mousemove --window "$wid" 200 200 click 1 ;;
        signal) kill -TERM "$pid" ;;
    esac
    ended "$pid" 20
    [ "$st" = 1 ] || note "$how: status '$st' after the $how, wanted 1"
done

# No hold: a program that ends well, or whose words a key has answered.
launch ok text 0 "all is well"
ended "$pid" 20
[ "$st" = 0 ] || note "status 0: '$st', the window was held"
start answered answer 1 "Error: answered"
if [ -n "$wid" ]; then
    focus_window "$wid" && xdotool key Return
    ended "$pid" 20
    [ "$st" = 1 ] || note "answered: status '$st', wanted 1 at once"
else
    note "answered: no window"
fi

# The one left alone: gone after its 30 s, not before (counted from its start,
# which is earlier than the hold's).
ended "$alone_pid" 90
took=$(( $(now_ms) - alone_from ))
[ "$st" = 1 ] || note "left alone: status '$st' after ${took} ms, wanted 1"
[ "$took" -ge 30000 ] || note "left alone: it ended ${took} ms after its start, before the 30 s of its hold"

[ $fail = 0 ] && echo "held windows: ok"
exit $fail
