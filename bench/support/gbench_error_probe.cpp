// A Google Benchmark program for the test of gbench.sh: one benchmark that
// reports an error, one that measures.
#include <benchmark/benchmark.h>

namespace {

void BM_Breaks(benchmark::State& state) {
    for (auto _ : state) {
        state.SkipWithError("it broke");
        break;
    }
}
BENCHMARK(BM_Breaks);

void BM_Measures(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(++n);
}
BENCHMARK(BM_Measures);

}  // namespace

BENCHMARK_MAIN();
