// Speed of the window stack and of the dragged outline: a full-screen framed
// window opened and closed, a window closed under others, and one inverted
// outline of the whole screen, which must be drawn between two mouse polls.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/support/ratio.h"

#include "graphics/graphics.h"
#include "platform/machine.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "tests/support/toolkit_start.h"
#include "ui/windows.h"

namespace {

void freshScreen() {
    std::string err;
    powerOnHeadless("wait 999999999", &err);
    static InputState input;
    startToolkit(input);
    for (int y = 0; y < pc98::GFX_H; ++y)
        for (int x = 0; x < pc98::GFX_W; ++x) pc98::vm.gfx[y][x] = uint8_t((x / 8 + y / 16) & 15);
}

void BM_OpenCloseFullScreenFramed(benchmark::State& state) {
    freshScreen();
    for (auto _ : state) {
        const int h = openWindow(1, 1, 80, 25, WindowKind::Framed, 2, 0);
        closeWindow(h);
        benchmark::DoNotOptimize(pc98::vm.gfx[200][320]);
    }
}
BENCHMARK(BM_OpenCloseFullScreenFramed)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Its floor: both planes saved, the window's area filled, both put back, each
// with one plain copy or fill into buffers that are kept.
void BM_OpenCloseFloor(benchmark::State& state) {
    freshScreen();
    static uint8_t gfx[pc98::GFX_H][pc98::GFX_W];
    static pc98::TextCell text[pc98::TEXT_ROWS][pc98::TEXT_COLS];
    for (auto _ : state) {
        std::memcpy(gfx, pc98::vm.gfx, sizeof gfx);
        std::memcpy(text, pc98::vm.text, sizeof text);
        std::memset(pc98::vm.gfx, 0, sizeof pc98::vm.gfx);
        for (auto& row : pc98::vm.text)
            for (auto& c : row) c = pc98::TextCell{};
        benchmark::DoNotOptimize(pc98::vm.gfx[200][320]);
        std::memcpy(pc98::vm.gfx, gfx, sizeof gfx);
        std::memcpy(pc98::vm.text, text, sizeof text);
        benchmark::DoNotOptimize(pc98::vm.gfx[200][320]);
    }
}
BENCHMARK(BM_OpenCloseFloor)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The lowest of three windows closed: the two above are lifted and laid back.
void BM_CloseUnderTwoOthers(benchmark::State& state) {
    freshScreen();
    for (auto _ : state) {
        const int a = openWindow(1, 1, 60, 20, WindowKind::Framed, 2, 0);
        openWindow(10, 5, 70, 22, WindowKind::Framed, 3, 1);
        openWindow(20, 8, 80, 25, WindowKind::Panel, 6, 7);
        closeWindow(a);
        closeAllWindows();
    }
}
BENCHMARK(BM_CloseUnderTwoOthers)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_InvertFrameFullScreen(benchmark::State& state) {
    freshScreen();
    for (auto _ : state) {
        invertFrame(0, 0, 639, 399);
        benchmark::DoNotOptimize(pc98::vm.gfx[0][0]);
    }
}
BENCHMARK(BM_InvertFrameFullScreen)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Its floor: the 2 076 pixels of the frame complemented, written the obvious way.
void BM_InvertFrameFloor(benchmark::State& state) {
    freshScreen();
    for (auto _ : state) {
        auto& g = pc98::vm.gfx;
        for (int x = 0; x < pc98::GFX_W; ++x) g[0][x] ^= 15, g[pc98::GFX_H - 1][x] ^= 15;
        for (int y = 1; y < pc98::GFX_H - 1; ++y) g[y][0] ^= 15, g[y][pc98::GFX_W - 1] ^= 15;
        benchmark::DoNotOptimize(pc98::vm.gfx[0][0]);
    }
}
BENCHMARK(BM_InvertFrameFloor)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarksWithRatios(argc, argv,
                                   {{"window_open_close", "BM_OpenCloseFullScreenFramed", "BM_OpenCloseFloor"},
                                    {"invert_frame", "BM_InvertFrameFullScreen", "BM_InvertFrameFloor"}});
}
