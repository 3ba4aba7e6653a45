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
# host has written it, waiting up to 10 s.
snap() {
    local f
    f=$(printf '%s/snap-%04d.txt' "$snaps" $(( $(ls "$snaps" | grep -c '\.txt$') + 1 )))
    xdotool key F12
    for _ in $(seq 100); do [ -s "$f" ] && break; sleep 0.1; done
    echo "$f"
}

# await_snap TEXT: prints the first new snapshot that shows TEXT, tried for about
# 15 s (the program may still be on its way there under load).
await_snap() {
    local f
    for _ in $(seq 30); do f=$(snap); grep -q -- "$1" "$f" 2>/dev/null && break; sleep 0.5; done
    echo "$f"
}
