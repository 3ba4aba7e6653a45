# Sourced by the tests that drive real windows under xvfb-run.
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
