#!/usr/bin/env bash
# The opening in a real window under Xvfb, side by side with an SDL program that
# only waits for events: CPU over 10 s of the title scene (the fades' 100 ms steps
# and the pauses of 1.5 s, the program waiting between them), and peak memory.
# Usage: bench/opening/window.sh BUILD_DIR (inside tests/support/xserver.sh)
set -euo pipefail
. "$(dirname "$0")/../support/procstat.sh"
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build/course/CONSTTN.DAT" "$work/CONSTTN.DAT"
cd "$work"

measure() {  # prints "cpu_percent peak_kib" for 10 s of a command, from 1 s after its window shows
    "$@" >/dev/null 2>&1 &
    local pid=$!
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.01; done
    sleep 1
    cpu_and_peak $pid 10
}

read -r base_cpu base_mem < <(measure "$build/bench/platform/sdl_wait")
read -r open_cpu open_mem < <(measure "$build/opening/k38open")
echo "CPU over 10 s of the title's fades and pauses: k38open ${open_cpu} % of one core (SDL wait-only program: ${base_cpu} %)"
echo "peak memory: k38open ${open_mem} KiB, SDL wait-only program ${base_mem} KiB, difference $(( (open_mem - base_mem) / 1024 )) MiB"

# The whole opening to its end by itself: how long it plays (its waits add up to
# 68 s for the sample's 25 columns; the growing bars take a poll a step, 2.4 s)
# and its CPU over all of it, the bars' busy steps included.
start=$(date +%s%N)
"$build/opening/k38open" >/dev/null 2>&1 &
pid=$!
ticks=0
while kill -0 $pid 2>/dev/null; do
    t=$(awk '{print $14+$15}' /proc/$pid/stat 2>/dev/null) && ticks=$t
    sleep 0.2
done
wait $pid || true
end=$(date +%s%N)
hz=$(getconf CLK_TCK)
echo "the whole opening: $(( (end - start) / 1000000 )) ms, CPU $(awk -v t="$ticks" -v hz="$hz" -v ms=$(( (end - start) / 1000000 )) 'BEGIN{printf "%.2f", t/hz*1000/ms*100}') % of one core"
