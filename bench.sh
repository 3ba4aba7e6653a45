#!/usr/bin/env bash
# Runs the benchmarks: every Google Benchmark program under build/bench, then the
# idle measurements of the window host under Xvfb, the courseware's walk and the
# opening in a window.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
kenpo_install_deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKENPO_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
# A benchmark that reports an error (and so measures nothing) fails the run, once
# the others have run.
failed=()
for b in $(find build/bench -type f -name '*_bench' -perm -u+x | sort); do
    echo "== $b"
    bench/support/gbench.sh "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || failed+=("$b")
done
echo "== idle cost in a real window"
tests/support/xserver.sh 1400x900x24 bench/platform/idle.sh build
echo "== the windows' peak memory against a surface-drawing SDL program, and from a key to the picture"
tests/support/xserver.sh 1400x900x24 bench/platform/window_memory.sh build
tests/support/xserver.sh 1400x900x24 bench/platform/key_to_picture.sh build
echo "== the courseware: a headless walk, and waiting in a real window"
bench/courseware/walk.sh build
tests/support/xserver.sh 1400x900x24 bench/courseware/window.sh build
echo "== the course tools: a preview of the sample course"
bench/tools/preview.sh build
echo "== the opening in a real window: waiting between its steps, and the whole of it"
tests/support/xserver.sh 1400x900x24 bench/opening/window.sh build
echo "== the page in a browser: its first frame, its folder, waiting on a screen"; bench/web/page.sh build
if [ ${#failed[@]} -gt 0 ]; then
    echo "bench.sh: benchmarks failed: ${failed[*]}"
    exit 1
fi
