#!/usr/bin/env bash
# The courseware in a real window under Xvfb, side by side with an SDL program
# that only waits for events: the time until the window shows, CPU over 10 s of
# waiting on the table of contents, and peak memory.
# Usage: bench/courseware/window.sh BUILD_DIR (inside tests/support/xserver.sh)
set -euo pipefail
. "$(dirname "$0")/../support/procstat.sh"
build=$(cd "${1:-build}" && pwd)
course=$build/course
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Milliseconds from the start of a command until a window of its own is mapped.
time_to_window() {
    local start end pid
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.005; done
    end=$(date +%s%N)
    kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
    echo $(( (end - start) / 1000000 ))
}

measure() {  # prints "cpu_percent peak_kib" for a command left waiting 10 s
    "$@" >/dev/null 2>&1 &
    local pid=$!
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.01; done
    sleep 1
    # Past the mouse question and the preface, onto the table of contents.
    local w; w=$(xdotool search --onlyvisible --pid "$pid" | head -1)
    xdotool key --window "$w" Return; sleep 0.5; xdotool key --window "$w" Return; sleep 1
    cpu_and_peak $pid 10
}

qm=("$build/courseware/qm417dem" "$course/k38text.dat" "$course/k38text.idx" "$course/k38cntnt.mai" "$course/k38cntnt.apd")
base_start=0 qm_start=0
for _ in 1 2 3; do
    base_start=$(( base_start + $(time_to_window "$build/bench/platform/sdl_wait") ))
    qm_start=$(( qm_start + $(time_to_window "${qm[@]}") ))
done
read -r base_cpu base_mem < <(measure "$build/bench/platform/sdl_wait")
read -r qm_cpu qm_mem < <(measure "${qm[@]}")
echo "window shown after: qm417dem $(( qm_start / 3 )) ms, SDL wait-only program $(( base_start / 3 )) ms (mean of 3)"
echo "idle CPU over 10 s on the table of contents: qm417dem ${qm_cpu} % of one core (SDL wait-only program: ${base_cpu} %)"
echo "peak memory: qm417dem ${qm_mem} KiB, SDL wait-only program ${base_mem} KiB, difference $(( (qm_mem - base_mem) / 1024 )) MiB"
