#include <benchmark/benchmark.h>

#include <vector>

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
