// Runs a benchmark program's benchmarks as BENCHMARK_MAIN does, then prints one
// line for each figure measured against its floor in the same run:
//   ratio NAME VALUE value=ABS floor=ABS
// VALUE is the figure's time over the floor's (medians when repeated), with two
// decimals; ABS the two times with their unit. A pair whose benchmarks did not
// both run (filtered out, or failed) prints nothing.
#pragma once
#include <string>
#include <vector>

struct BenchRatio {
    std::string name;    // the figure's name in the ratio line
    std::string value;   // the benchmark measured, as Google Benchmark names it
    std::string floor;   // the plain operation it is measured against
};

int runBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchRatio>& ratios);

// A line in the same form for figures measured outside Google Benchmark.
std::string ratioLine(const std::string& name, double value, double floor, const std::string& unit);
