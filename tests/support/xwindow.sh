# Sourced by the tests that drive real windows under tests/support/xserver.sh.
#
# find_window SECONDS SEARCH-ARGS...: prints the first window that
# `xdotool search SEARCH-ARGS` finds, waiting up to SECONDS for it, or prints
# nothing. xdotool's own --sync is not used: a window that closes while xdotool
# walks the tree (the opening's, as the courseware's opens) ends xdotool with an
# X error at once, and --sync would give up there.
find_window() {
    local seconds=$1 w end
    shift
    end=$(( $(date +%s%N) + seconds * 1000000000 ))
    while :; do
        w=$(xdotool search "$@" 2>/dev/null | head -1) || true
        [ -n "$w" ] && { echo "$w"; return 0; }
        [ "$(date +%s%N)" -lt "$end" ] || return 1
        sleep 0.05
    done
}

# focus_window WINDOW [SECONDS]: gives WINDOW the keyboard focus and waits until
# the X server says it has it (default up to 10 s). A window that is not yet
# mapped refuses the focus, and keys sent then go nowhere.
focus_window() {
    local w=$1 seconds=${2:-10} end
    end=$(( $(date +%s%N) + seconds * 1000000000 ))
    while :; do
        xdotool windowfocus "$w" >/dev/null 2>&1 || true
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$w" ] && return 0
        [ "$(date +%s%N)" -lt "$end" ] || { echo "window $w did not take the focus"; return 1; }
        sleep 0.05
    done
}

# snap: presses F12 (the window must have the focus) and prints the name of the
# text file of the new snapshot in $snaps (the program's --snap-dir) once the
# host has written it, waiting up to 30 s.
snap() {
    local f end
    f=$(printf '%s/snap-%04d.txt' "$snaps" $(( $(ls "$snaps" | grep -c '\.txt$') + 1 )))
    end=$(( $(date +%s%N) + 30000000000 ))
    xdotool key F12 >/dev/null 2>&1 || true
    while [ ! -s "$f" ] && [ "$(date +%s%N)" -lt "$end" ]; do sleep 0.05; done
    sleep 0.05  # the file is written at once, but may be read as it is
    echo "$f"
}

# await_snap TEXT [SECONDS]: prints the first new snapshot that shows TEXT, tried
# for up to SECONDS (default 30: the program may still be on its way there under
# load), else the last one taken.
await_snap() {
    local f end
    end=$(( $(date +%s%N) + ${2:-30} * 1000000000 ))
    while :; do
        f=$(snap)
        grep -q -- "$1" "$f" 2>/dev/null && break
        [ "$(date +%s%N)" -lt "$end" ] || break
        sleep 0.2
    done
    echo "$f"
}

# await_screen DIR TEXT [SECONDS]: takes snapshots with F12 (the window host's,
# into DIR, the --snap-dir of the program in front) until one's text plane shows
# TEXT, for up to SECONDS (default 30); otherwise says what the last one showed.
# A key sent once the screen is there reaches the screen it is meant for, however
# long the program took to get there.
await_screen() {
    local dir=$1 text=$2 seconds=${3:-30} end f n
    end=$(( $(date +%s%N) + seconds * 1000000000 ))
    while :; do
        n=$(ls "$dir" 2>/dev/null | grep -c '\.png$') || true
        f=$(printf '%s/snap-%04d.txt' "$dir" $((n + 1)))
        xdotool key F12 >/dev/null 2>&1 || true
        while [ ! -s "$f" ] && [ "$(date +%s%N)" -lt "$end" ]; do sleep 0.05; done
        sleep 0.05  # the file is written at once, but may be read as it is
        grep -q -- "$text" "$f" 2>/dev/null && return 0
        if [ "$(date +%s%N)" -ge "$end" ]; then
            echo "no '$text' on the screen in $seconds s; the last snapshot showed:"
            head -25 "$f" 2>/dev/null
            return 1
        fi
        sleep 0.2
    done
}

# await_gone PID SECONDS: waits up to SECONDS for the process to end; false if it
# still runs.
await_gone() {
    local pid=$1 end
    end=$(( $(date +%s%N) + $2 * 1000000000 ))
    while kill -0 "$pid" 2>/dev/null; do
        [ "$(date +%s%N)" -lt "$end" ] || return 1
        sleep 0.05
    done
}
