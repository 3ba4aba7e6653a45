// Search in a key index of 100 000 keys (one node read a level below the root,
// the root from its cache), and the build of a course of 1 000 texts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "bench/support/ratio.h"
#include "content/keyindex.h"
#include "tools/source.h"
#include "tools/writer.h"

namespace {

std::string scratchDir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/content-bench-XXXXXX";
        const char* p = mkdtemp(tmpl);
        if (!p) std::abort();
        std::atexit([] { std::filesystem::remove_all(scratchDir()); });
        return std::string(p);
    }();
    return dir;
}

struct Index100k {
    std::vector<int32_t> keys;
    int depth = 0;
};

// Builds the index once (keys in random order, as a course grows), then opens it
// read-only as the courseware does.
const Index100k& index100k() {
    static const Index100k index = [] {
        Index100k x;
        const std::string path = scratchDir() + "/k100000.idx";
        for (int32_t k = 0; k < 100000; ++k) x.keys.push_back(k * 3 + 7);
        std::mt19937 rng(1998);
        std::shuffle(x.keys.begin(), x.keys.end(), rng);
        keyIndex.access = FileAccess::ReadWrite;
        setIndexPath(path.c_str());
        indexOp('O', nullptr, 0, 0);
        for (int32_t k : x.keys) {
            uint8_t key[4];
            packKey32(k, key);
            indexOp('I', key, k / 3, 0);
        }
        indexOp('C', nullptr, 0, 0);
        keyIndex.access = FileAccess::ReadOnly;
        indexOp('O', nullptr, 0, 0);
        x.depth = indexDepth(0);
        std::shuffle(x.keys.begin(), x.keys.end(), rng);
        return x;
    }();
    return index;
}

void BM_IndexSearch100k(benchmark::State& state) {
    const Index100k& x = index100k();
    // A search reads one node on each level below the root until it finds the
    // key (a key of a leaf: depth - 1 reads); the root comes from rootCache.
    for (size_t i = 0; i < 2000; ++i) {
        uint8_t key[4];
        packKey32(x.keys[i], key);
        const uint64_t before = keyIndex.nodeReads;
        if (indexOp('S', key, 0, 0) != x.keys[i] / 3 ||
            keyIndex.nodeReads - before > static_cast<uint64_t>(x.depth - 1)) {
            state.SkipWithError("a search read more than one node a level below the root, or missed its key");
            return;
        }
    }
    size_t i = 0;
    const uint64_t before = keyIndex.nodeReads;
    for (auto _ : state) {
        uint8_t key[4];
        packKey32(x.keys[i], key);
        benchmark::DoNotOptimize(indexOp('S', key, 0, 0));
        if (++i == x.keys.size()) i = 0;
    }
    state.counters["depth"] = x.depth;
    state.counters["nodeReads/search"] =
        static_cast<double>(keyIndex.nodeReads - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IndexSearch100k)->Repetitions(5)->DisplayAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Its floor: as many preads of one node of the index (at nodes spread over the
// file) as a search reads on average, written the obvious way.
void BM_IndexSearchFloor(benchmark::State& state) {
    const Index100k& x = index100k();
    uint64_t reads = 0;
    for (size_t i = 0; i < 2000; ++i) {
        uint8_t key[4];
        packKey32(x.keys[i], key);
        const uint64_t before = keyIndex.nodeReads;
        indexOp('S', key, 0, 0);
        reads += keyIndex.nodeReads - before;
    }
    const double perSearch = double(reads) / 2000.0;
    const int fd = ::open((scratchDir() + "/k100000.idx").c_str(), O_RDONLY);
    const int node = indexNodeSize(4);
    const int64_t nodes = (lseek(fd, 0, SEEK_END) - kStartRecordSize) / node;
    std::vector<uint8_t> buffer(static_cast<size_t>(node));
    double budget = 0;
    int64_t n = 0;
    for (auto _ : state) {
        for (budget += perSearch; budget >= 1; budget -= 1) {
            n = (n + 7919) % nodes;
            if (pread(fd, buffer.data(), buffer.size(), kStartRecordSize + n * node) != ssize_t(buffer.size())) {
                state.SkipWithError("short read");
                break;
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["nodeReads/search"] = perSearch;
    ::close(fd);
}
BENCHMARK(BM_IndexSearchFloor)->Repetitions(5)->DisplayAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// A course of 125 questions: question, choices, explanation and five comments
// each, some 1 000 texts of a few hundred characters with markup. The table of
// contents and the examination list name 36 questions each, all that a list
// shows; the texts of the other 53 are in the course all the same.
constexpr int QUESTIONS = 125, LISTED = 36;

std::string courseSource() {
    std::string s = "@header\nclickSpeed 400\nscrollSpeed 60\nsquashSpeed 200\nprinterMode 1\nscrambleOffset 37\n@main\n";
    for (int q = 1; q <= LISTED; ++q) s += std::to_string(q * 10) + " 第" + std::to_string(q) + "問　憲法の基本原理\n";
    s += "@apd\n";
    for (int q = LISTED + 1; q <= 2 * LISTED; ++q) s += std::to_string(q * 10) + " 予想問題" + std::to_string(q) + "\n";
    const std::string sentence = "日本国憲法は、国民主権、基本的人権の尊重及び平和主義を基本原理とする。";
    for (int q = 1; q <= QUESTIONS; ++q) {
        const int k = q * 10;
        s += "@text " + std::to_string(k) + " 3\n次の記述のうち、妥当なものはどれか。\n" + sentence + "\n";
        s += "@text " + std::to_string(k + 10000) + "\n";
        for (int c = 1; c <= 5; ++c) s += "{indent 4}" + std::to_string(c) + "　" + sentence + sentence + "\n";
        s += "@text " + std::to_string(k + 20000) + "\n正解は{em}３{/em}。\n";
        for (int p = 0; p < 6; ++p) s += sentence + "{colour 4}" + sentence + "{plain}\\\n" + sentence + "\n";
        for (int c = 1; c <= 5; ++c) s += "@text " + std::to_string(k + 30000 + c) + "\n" + sentence + sentence + "\n";
    }
    return s;
}

// The build of coursetool build without --strict: what an author's course may
// draw in warnings (the layout of a question on the screen, say) is reported and
// counted, not a reason to measure nothing.
void BM_Build1000Texts(benchmark::State& state) {
    const std::string src = scratchDir() + "/src";
    const std::string out = scratchDir() + "/out";
    std::filesystem::create_directories(src);
    std::ofstream(src + "/course.crs") << courseSource();
    size_t texts = 0, warnings = 0;
    for (auto _ : state) {
        std::vector<SourceFile> files;
        Diagnostics diag;
        CourseSource course;
        std::string error;
        if (!readSourceDirectory(src, files, diag) || !parseCourseSource(files, course, diag, false) ||
            !writeCourse(course, out, error)) {
            std::string why = error;
            for (const std::string& e : diag.errors) why += (why.empty() ? "" : "; ") + e;
            state.SkipWithError(("the course did not build: " + why).c_str());
            return;
        }
        texts = course.texts.size();
        warnings = diag.warnings.size();
    }
    if (texts != size_t(QUESTIONS) * 8) {
        state.SkipWithError(("the course has " + std::to_string(texts) + " texts, not 1000").c_str());
        return;
    }
    state.counters["texts"] = static_cast<double>(texts);
    state.counters["warnings"] = static_cast<double>(warnings);
}
BENCHMARK(BM_Build1000Texts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarksWithRatios(argc, argv, {{"index_search_100k", "BM_IndexSearch100k", "BM_IndexSearchFloor"}});
}
