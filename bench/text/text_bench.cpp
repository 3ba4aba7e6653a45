// Speed and memory of the text windows: laying out a text of 100 blocks, a
// one-line scroll of a full-height window, and the memory a window takes for a
// short and a very long text.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "content/keyindex.h"
#include "content/textdb.h"
#include "platform/machine.h"
#include "tools/source.h"
#include "text/layout.h"
#include "text/scroll.h"
#include "text/textwindow.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/windows.h"
#include "tests/support/toolkit_start.h"
#include "tools/writer.h"

namespace {

InputState input;

void freshMachine() {
    std::string err;
    powerOnHeadless("wait 999999999", &err);
    startToolkit(input);
}

struct Course {
    std::string dir;
    Course() {
        char tmpl[] = "/tmp/text-bench-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Course() {
        indexOp('C', nullptr, 0, 0);
        tcd_close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Writes the texts (key, stream) and opens the database and index.
    bool open(const std::vector<std::pair<int32_t, std::string>>& texts, std::string& error) {
        CourseSource source;
        source.scrambleOffset = 37;
        for (const auto& [key, stream] : texts) {
            SourceText t;
            t.key = key;
            t.stream = stream;
            source.texts.push_back(t);
        }
        if (!writeCourse(source, dir, error)) return false;
        tcd_open((dir + "/k38text.dat").c_str());
        tc_read();
        setIndexPath((dir + "/k38text.idx").c_str());
        indexOp('O', nullptr, 0, 0);
        return true;
    }
};

std::string sjis(const char* utf8) { return pc98::utf8_to_sjis(utf8); }

int blocksOf(const std::string& stream) {
    std::vector<uint8_t> image(kTcHeaderSize, 0);
    appendTextBlocks(image, stream, 0, 0);
    return int((image.size() - kTcHeaderSize) / kTextBlockSize);
}

// An explanation as the course has them: paragraphs of Japanese with emphasis
// and colour changes, as long as fits into exactly `blocks` blocks.
std::string explanation(int blocks) {
    const std::string sentences[] = {
        sjis("日本国憲法は、国民主権、基本的人権の尊重、平和主義を基本原理とする。"),
        std::string("\x03\x09\x01", 3) + sjis("前文") + std::string("\x03\x09\x00", 3) +
            sjis("には法規範性があるが、裁判規範性はないとするのが通説である。"),
        std::string("\x03\x08\x04\x00", 4) + sjis("（最大判昭和３４年１２月１６日）") + std::string("\x03\x07", 2),
        sjis("「統治行為」については、高度の政治性を有する国家行為は司法審査の対象外とされる。"),
    };
    std::string stream, next;
    for (int i = 0;; ++i) {
        next = stream + sentences[i % 4] + (i % 3 == 2 ? std::string(1, '\0') : std::string());
        if (blocksOf(next) > blocks) return stream;
        stream = next;
    }
}

// Lines of a few bytes each.
std::string numberedLines(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "L" + std::to_string(i) + '\0';
    return s;
}

TextWindow explanationWindow() {
    TextWindow w;
    w.left = 5, w.top = 3, w.right = 78, w.bottom = 23;
    w.cacheLines = 44;
    w.defaultIndent = 2;
    return w;
}

void BM_Layout100Blocks(benchmark::State& state) {
    freshMachine();
    Course course;
    std::string error;
    const std::string text = explanation(100);
    if (blocksOf(text) != 100 || !course.open({{100, text}}, error)) {
        state.SkipWithError("no course");
        return;
    }
    TextWindow w = explanationWindow();
    openTextWindow("txtut", w);
    for (auto _ : state) benchmark::DoNotOptimize(loadText(100, w));
    state.counters["blocks"] = 100;
    state.counters["lines"] = w.lastLine + 1;
    closeTextWindow("txtut", w);
}
BENCHMARK(BM_Layout100Blocks)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Its floor: the text's 100 blocks in one read, one pass over their bytes (the
// descrambling), and the laid-out lines written to a work file in one write.
void BM_Layout100BlocksFloor(benchmark::State& state) {
    freshMachine();
    Course course;
    std::string error;
    const std::string text = explanation(100);
    if (!course.open({{100, text}}, error)) {
        state.SkipWithError("no course");
        return;
    }
    TextWindow w = explanationWindow();
    openTextWindow("txtut", w);
    loadText(100, w);
    const size_t workBytes = size_t(w.lastLine + 1) * size_t(w.recordBytes);
    closeTextWindow("txtut", w);
    const int db = ::open((course.dir + "/k38text.dat").c_str(), O_RDONLY);
    char work[] = "/tmp/text-bench-work-XXXXXX";
    const int out = mkstemp(work);
    std::vector<uint8_t> blocks(100 * kTextBlockSize), lines(workBytes);
    for (auto _ : state) {
        if (pread(db, blocks.data(), blocks.size(), kTcHeaderSize) != ssize_t(blocks.size())) {
            state.SkipWithError("short read");
            break;
        }
        uint8_t sum = 0;
        for (uint8_t& b : blocks) sum = uint8_t(sum + (b = uint8_t(b - 37)));
        lines[0] = sum;
        if (pwrite(out, lines.data(), lines.size(), 0) != ssize_t(lines.size())) {
            state.SkipWithError("short write");
            break;
        }
    }
    ::close(db);
    ::close(out);
    ::unlink(work);
}
BENCHMARK(BM_Layout100BlocksFloor)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// A full-height window (25 rows of 80 columns, 50 slots) scrolled one line
// at a time through a long text; the refills from the work file are part of it.
void BM_ScrollOneLineFullHeight(benchmark::State& state) {
    freshMachine();
    Course course;
    std::string error;
    std::string text;
    for (int i = 0; i < 4; ++i) text += explanation(100) + '\0';
    if (!course.open({{100, text}}, error)) {
        state.SkipWithError("no course");
        return;
    }
    TextWindow w;
    w.left = 1, w.top = 1, w.right = 80, w.bottom = 25;
    w.cacheLines = 50;
    openTextWindow("txtut", w);
    loadText(100, w);
    drawTextRows(1, w.visibleRows, w);
    int64_t scrolls = 0;
    for (auto _ : state) {
        if (!scrollTextWindow(1, w)) {
            state.PauseTiming();
            loadText(100, w);
            drawTextRows(1, w.visibleRows, w);
            state.ResumeTiming();
            scrollTextWindow(1, w);
        }
        ++scrolls;
    }
    state.counters["lines"] = w.lastLine + 1;
    closeTextWindow("txtut", w);
}
BENCHMARK(BM_ScrollOneLineFullHeight)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Its floor: the text plane moved up a row (one memmove of the window's rows)
// and one line's record read from a work file.
void BM_ScrollOneLineFloor(benchmark::State& state) {
    freshMachine();
    char work[] = "/tmp/text-bench-work-XXXXXX";
    const int fd = mkstemp(work);
    std::vector<uint8_t> record(256, 7), file(256 * 4000, 7);
    if (pwrite(fd, file.data(), file.size(), 0) != ssize_t(file.size())) state.SkipWithError("short write");
    int64_t line = 0;
    for (auto _ : state) {
        std::memmove(&pc98::vm.text[0][0], &pc98::vm.text[1][0], sizeof(pc98::TextCell) * pc98::TEXT_COLS * 24);
        if (pread(fd, record.data(), record.size(), (line++ % 4000) * 256) != ssize_t(record.size())) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(pc98::vm.text[0][0]);
    }
    ::close(fd);
    ::unlink(work);
}
BENCHMARK(BM_ScrollOneLineFloor)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

size_t heapInUse() { return mallinfo2().uordblks; }

// The memory of a window with a text of state.range(0) lines: the page cache
// taken when the window opens, and what a load adds to the heap (nothing: the
// text lives in the work file).
void BM_WindowMemory(benchmark::State& state) {
    freshMachine();
    Course course;
    std::string error;
    const int lines = int(state.range(0));
    if (!course.open({{100, numberedLines(lines)}}, error)) {
        state.SkipWithError("no course");
        return;
    }
    size_t cacheBytes = 0, loadGrowth = 0;
    int64_t workFileBytes = 0;
    for (auto _ : state) {
        TextWindow w = explanationWindow();
        const size_t before = heapInUse();
        openTextWindow("txtut", w);
        const size_t opened = heapInUse();
        loadText(100, w);
        const size_t loaded = heapInUse();
        cacheBytes = opened - before;
        loadGrowth = loaded > opened ? loaded - opened : 0;
        workFileBytes = lseek(w.workFile, 0, SEEK_END);
        benchmark::DoNotOptimize(w.lastLine);
        closeTextWindow("txtut", w);
    }
    state.counters["text_lines"] = lines;
    state.counters["window_heap_bytes"] = double(cacheBytes);
    state.counters["heap_growth_of_load"] = double(loadGrowth);
    state.counters["work_file_bytes"] = double(workFileBytes);
}
BENCHMARK(BM_WindowMemory)->Arg(50)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarksWithRatios(argc, argv,
                                   {{"layout_100_blocks", "BM_Layout100Blocks", "BM_Layout100BlocksFloor"},
                                    {"scroll_one_line", "BM_ScrollOneLineFullHeight", "BM_ScrollOneLineFloor"}});
}
