# Sourced by the benchmarks that watch a program in a real window.
#
# cpu_and_peak PID SECONDS: prints "cpu_percent peak_kib": the CPU the process
# used over the next SECONDS, in per cent of one core, and its peak resident
# memory at their end; then ends the process with SIGTERM.
cpu_and_peak() {
    local pid=$1 seconds=$2 t0 t1 hz peak
    t0=$(awk '{print $14+$15}' /proc/$pid/stat)
    sleep "$seconds"
    t1=$(awk '{print $14+$15}' /proc/$pid/stat)
    hz=$(getconf CLK_TCK)
    peak=$(awk '/VmHWM/{print $2}' /proc/$pid/status)
    kill -TERM $pid; wait $pid 2>/dev/null || true
    echo "$(awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$seconds" 'BEGIN{printf "%.2f", (b-a)/hz/s*100}') $peak"
}
