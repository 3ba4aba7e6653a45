#!/usr/bin/env bash
# Idle cost of the ending waiting for its key in a real window under Xvfb, side by
# side with an SDL program that only waits for events: CPU over 10 s and peak memory.
# Usage: bench/platform/idle.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/../support/procstat.sh"
build=${1:-build}
measure() {  # prints "cpu_percent peak_kib" for a command run 10 s
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep 2  # start-up and the zoom are not part of the idle cost
    cpu_and_peak $pid 10
}
read -r base_cpu base_mem < <(measure "$build/bench/platform/sdl_wait")
read -r end_cpu end_mem < <(measure "$build/ending/k38eend2")
echo "idle CPU over 10 s: k38eend2 ${end_cpu} % of one core (SDL wait-only program: ${base_cpu} %)"
echo "peak memory: k38eend2 ${end_mem} KiB, SDL wait-only program ${base_mem} KiB, difference $(( (end_mem - base_mem) / 1024 )) MiB"
