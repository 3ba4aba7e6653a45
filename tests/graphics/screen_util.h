// Helpers for looking at the graphics plane in tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/machine.h"

namespace gfxtest {

// The machine at power-on with the headless host: delays advance a virtual clock.
inline void freshMachine() {
    pc98::headless_install();
    pc98::machine_reset();
}

inline void fillScreen(uint8_t slot) { std::memset(pc98::vm.gfx, slot, sizeof pc98::vm.gfx); }

// The slots of the absolute rectangle (x0, y0) .. (x1, y1), one hex digit a
// pixel, rows separated by '\n'.
inline std::string picture(int x0, int y0, int x1, int y1) {
    std::string s;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) s += "0123456789abcdef"[pc98::vm.gfx[y][x] & 15];
        if (y < y1) s += '\n';
    }
    return s;
}

// A copy of the whole plane, to compare with later.
struct Snapshot {
    uint8_t gfx[pc98::GFX_H][pc98::GFX_W];
    Snapshot() { std::memcpy(gfx, pc98::vm.gfx, sizeof gfx); }
    bool operator==(const Snapshot& o) const { return std::memcmp(gfx, o.gfx, sizeof gfx) == 0; }
    int differences() const {
        int n = 0;
        for (int y = 0; y < pc98::GFX_H; ++y)
            for (int x = 0; x < pc98::GFX_W; ++x) n += gfx[y][x] != pc98::vm.gfx[y][x];
        return n;
    }
};

// A busy, repeatable screen: every slot appears, neighbours differ.
inline void noiseScreen() {
    uint32_t s = 12345;
    for (auto& row : pc98::vm.gfx)
        for (auto& px : row) {
            s = s * 1103515245u + 12345u;
            px = uint8_t((s >> 16) & 15);
        }
}

}  // namespace gfxtest
