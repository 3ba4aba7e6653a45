#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/ratio.h"

#include "platform/headless.h"
#include "platform/host.h"
#include "platform/machine.h"

// Composing both planes into the picture, with a full text plane of double-byte
// characters, some reversed, over a busy graphics plane.
static void BM_ComposeFullScreen(benchmark::State& state) {
    std::string err;
    pc98::headless_parse("wait 999999999", "bench", &err);
    pc98::headless_install();
    pc98::machine_reset();
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) pc98::vm.gfx[y][x] = (uint8_t)((x / 8 + y / 16) & 15);
    pc98::gotoxy(1, 1);
    for (int i = 0; i < 24 * 40; ++i) {
        pc98::textattr(i % 7 == 0 ? 0x205 : 7);
        pc98::cputs("\x8C\x9B");  // 憲
    }
    std::vector<uint32_t> out(640 * 400);
    for (auto _ : state) {
        pc98::compose(out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ComposeFullScreen)->Unit(benchmark::kMicrosecond);

// Its floor: one palette pass over the graphics plane, written the obvious way.
static void BM_ComposeFloor(benchmark::State& state) {
    uint32_t pal[16];
    for (int i = 0; i < 16; ++i) pal[i] = uint32_t(i) * 0x111111u;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) pc98::vm.gfx[y][x] = (uint8_t)((x / 8 + y / 16) & 15);
    std::vector<uint32_t> out(640 * 400);
    for (auto _ : state) {
        const uint8_t* g = &pc98::vm.gfx[0][0];
        for (int i = 0; i < 640 * 400; ++i) out[i] = pal[g[i] & 15];
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ComposeFloor)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return runBenchmarksWithRatios(argc, argv, {{"compose", "BM_ComposeFullScreen", "BM_ComposeFloor"}});
}
