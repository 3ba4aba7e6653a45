// Speed of the drawing that the programs repeat with no pause: the ending's zoom
// redraws the whole logo every frame, and the rubber-band outlines are inverted
// between two mouse polls.
#include <benchmark/benchmark.h>

#include "graphics/graphics.h"
#include "platform/machine.h"

namespace {

void BM_DrawLogoFullScreen(benchmark::State& state) {
    pc98::bgi_reset();
    for (auto _ : state) {
        drawLogo(0, 0, 639, 11, 15, 6, 5, 0);
        benchmark::DoNotOptimize(pc98::vm.gfx[399][639]);
    }
}
BENCHMARK(BM_DrawLogoFullScreen)->Unit(benchmark::kMicrosecond);

// One whole zoom of the ending from its smallest start box: 25 frames.
void BM_LogoZoom(benchmark::State& state) {
    pc98::bgi_reset();
    for (auto _ : state) {
        int x1 = 100, y1 = 75, x2 = 125;
        const int dl = -(x1 / 20), dt = -(y1 / 20), dr = (639 - x2) / 20;
        for (int i = 1;; ++i) {
            const int l = std::max(x1 + i * dl, 0), t = std::max(y1 + i * dt, 0), r = std::min(x2 + i * dr, 639);
            drawLogo(l, t, r, 10, 15, 6, 5, 0);
            if (l == 0 && t == 0 && r == 639) break;
        }
        benchmark::DoNotOptimize(pc98::vm.gfx[0][0]);
    }
}
BENCHMARK(BM_LogoZoom)->Unit(benchmark::kMillisecond);

// A full-screen rubber band drawn and removed.
void BM_InvertFrameTwice(benchmark::State& state) {
    pc98::bgi_reset();
    for (auto _ : state) {
        invertFrame(0, 0, 639, 399);
        invertFrame(0, 0, 639, 399);
        benchmark::DoNotOptimize(pc98::vm.gfx[0][0]);
    }
}
BENCHMARK(BM_InvertFrameTwice)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
