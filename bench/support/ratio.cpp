/*
 * Runs a program's registered benchmarks with the usual console output, then prints how many times
 * its floor each chosen one takes. A reporter passes the runs on to the console and notes their
 * times by name; once all have finished, the ratios are looked up there.
 */
#include "bench/support/ratio.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>

namespace {

// Keeps each benchmark's time per iteration in nanoseconds: the median of its
// repetitions, else its single run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // As the library's own console: colour on a terminal, counters after the figures.
    RecordingReporter() : ConsoleReporter(::isatty(1) ? OO_Color : OO_None) {}
    // Nanoseconds by benchmark name; of several plain runs with one name, single keeps the first.
    std::map<std::string, double> median, single;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // The adjusted time is in the benchmark's own unit, so 2.5 ms becomes 2.5 * 1e9 / 1e3
            // = 2.5e6 ns, and benchmarks of different units compare.
            const double ns = r.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            // By the function's name and its arguments, without the repetitions.
            const std::string name =
                r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median[name] = ns;
            else if (r.run_type == Run::RT_Iteration && !single.count(name))
                single[name] = ns;
        }
    }
    // Leaves ns untouched when the name has no time.
    bool find(const std::string& name, double& ns) const {
        if (auto it = median.find(name); it != median.end()) return ns = it->second, true;
        if (auto it = single.find(name); it != single.end()) return ns = it->second, true;
        return false;
    }
};

// Three significant digits: 1500 gives 1.5us.
std::string withUnit(double ns) {
    char b[64];
    if (ns >= 1e6)
        std::snprintf(b, sizeof b, "%.3gms", ns / 1e6);
    else if (ns >= 1e3)
        std::snprintf(b, sizeof b, "%.3gus", ns / 1e3);
    else
        std::snprintf(b, sizeof b, "%.3gns", ns);
    return b;
}

}  // namespace

// The buffer cuts the line at 255 characters.
std::string ratioLine(const std::string& name, double value, double floor, const std::string& unit) {
    char b[256];
    std::snprintf(b, sizeof b, "ratio %s %.2f value=%.4g%s floor=%.4g%s", name.c_str(), value / floor, value,
                  unit.c_str(), floor, unit.c_str());
    return b;
}

int runBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchRatio>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const BenchRatio& r : ratios) {
        double value = 0, floor = 0;
        // A benchmark filtered out or ended by an error has no time; its ratio is left out and the
        // result is still 0.
        if (!reporter.find(r.value, value) || !reporter.find(r.floor, floor) || floor <= 0) continue;
        std::printf("ratio %s %.2f value=%s floor=%s\n", r.name.c_str(), value / floor, withUnit(value).c_str(),
                    withUnit(floor).c_str());
    }
    std::fflush(stdout);
    return 0;
}
