#!/usr/bin/env bash
# Peak memory of the three programs in a real window, each against its floor
# measured in the same run: an SDL program that opens a window of the same size,
# draws into the window's own surface and waits (sdl_surface). Each program plays
# for a while first: the opening its title scene, the courseware the way to its
# table of contents and one question, the ending its zoom. (An answer that is
# wrong rings the bell, and the audio that starts then adds about 1 MiB.) One line a program:
#   ratio window_memory_PROGRAM RATIO value=PEAK floor=PEAK (MiB)
# Usage: bench/platform/window_memory.sh BUILD_DIR (inside tests/support/xserver.sh)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
course=$build/course
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$course/CONSTTN.DAT" "$work/CONSTTN.DAT"
cd "$work"

window_of() {  # PID: its visible window, waited for
    local w=""
    until [ -n "$w" ]; do
        w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1) || true
        [ -n "$w" ] || sleep 0.01
    done
    echo "$w"
}
size_of() {  # WINDOW: "WIDTH HEIGHT"
    xwininfo -id "$1" | awk '/^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print w, h}'
}
peak_of() {  # PID: its peak resident memory in KiB; then ends it
    local kib
    kib=$(awk '/VmHWM/{print $2}' "/proc/$1/status")
    kill -TERM "$1"
    wait "$1" 2>/dev/null || true
    echo "$kib"
}
# play PROGRAM WINDOW: what the program is given to do before its peak is read.
play() {
    case $1 in
    qm417dem)  # past the mouse question and the preface, a question opened
        for k in Return Return Return; do
            sleep 1
            xdotool key --window "$2" "$k"
        done
        sleep 2 ;;
    *) sleep 5 ;;
    esac
}

for program in k38open qm417dem k38eend2; do
    case $program in
    k38open) cmd=("$build/opening/k38open") ;;
    qm417dem) cmd=("$build/courseware/qm417dem" "$course/k38text.dat" "$course/k38text.idx" "$course/k38cntnt.mai"
                   "$course/k38cntnt.apd") ;;
    k38eend2) cmd=("$build/ending/k38eend2") ;;
    esac
    "${cmd[@]}" >/dev/null 2>&1 &
    pid=$!
    w=$(window_of $pid)
    read -r width height < <(size_of "$w")
    play $program "$w"
    value=$(peak_of $pid)
    "$build/bench/platform/sdl_surface" "$width" "$height" >/dev/null 2>&1 &
    pid=$!
    window_of $pid >/dev/null
    sleep 2
    floor=$(peak_of $pid)
    awk -v n="$program" -v v="$value" -v f="$floor" \
        'BEGIN { printf "ratio window_memory_%s %.2f value=%.1fMiB floor=%.1fMiB\n", n, v / f, v / 1024, f / 1024 }'
done
