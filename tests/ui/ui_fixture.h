// The toolkit on the headless machine, for the tests: a fresh machine with the
// toolkit started as the courseware starts it, scripts of input steps, and
// copies of both planes to compare with.
#pragma once
#include "tests/support/toolkit_start.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/hooks.h"
#include "ui/input.h"
#include "ui/menus.h"
#include "ui/mouse.h"
#include "ui/windows.h"

namespace uitest {

using ::ScriptOver;
using ::throwAtEnd;
using ::untilScriptEnds;

// Both planes at one moment.
struct Planes {
    pc98::TextCell text[pc98::TEXT_ROWS][pc98::TEXT_COLS];
    uint8_t gfx[pc98::GFX_H][pc98::GFX_W];
    Planes() {
        std::memcpy(text, pc98::vm.text, sizeof text);
        std::memcpy(gfx, pc98::vm.gfx, sizeof gfx);
    }
    static bool sameCell(const pc98::TextCell& a, const pc98::TextCell& b) {
        return a.ch == b.ch && a.part == b.part && a.attr == b.attr;
    }
    bool cellIs(int col, int row, const pc98::TextCell& now) const { return sameCell(text[row - 1][col - 1], now); }
    // Cells and pixels that differ from the screen now.
    int textDifferences() const {
        int n = 0;
        for (int r = 0; r < pc98::TEXT_ROWS; ++r)
            for (int c = 0; c < pc98::TEXT_COLS; ++c) n += !sameCell(text[r][c], pc98::vm.text[r][c]);
        return n;
    }
    int pixelDifferences() const {
        int n = 0;
        for (int y = 0; y < pc98::GFX_H; ++y)
            for (int x = 0; x < pc98::GFX_W; ++x) n += gfx[y][x] != pc98::vm.gfx[y][x];
        return n;
    }
};

// A busy screen on both planes: noise on the graphics plane, and on the text
// plane rows of single-byte letters and double-byte characters at every
// alignment, in changing attributes.
inline void busyScreen(uint32_t seed = 12345) {
    uint32_t s = seed;
    for (auto& row : pc98::vm.gfx)
        for (auto& px : row) {
            s = s * 1103515245u + 12345u;
            px = uint8_t((s >> 16) & 15);
        }
    for (int r = 1; r <= pc98::TEXT_ROWS; ++r) {
        pc98::window(1, 1, pc98::TEXT_COLS, pc98::TEXT_ROWS);
        pc98::textattr(1 + r % 7);
        pc98::gotoxy(1, r);
        std::string line;
        if (r % 2) line += char('a' + r % 26);  // shifts the double-byte characters by a column
        const std::string unit = r % 3 ? "\x8c\x9b\x96\x40" : "xy";  // 憲法
        while (line.size() + unit.size() <= 80) line += unit;
        while (line.size() < 80) line += '.';
        pc98::cputs(line.c_str());
    }
    pc98::touched();
}

// Pixel (x, y) of the screen.
inline int px(int x, int y) { return pc98::vm.gfx[y][x]; }
// The text of a row from a column, as UTF-8.
inline std::string row(int r, int c = 1) { return pc98::text_row_utf8(r, c); }
inline uint16_t attrAt(int c, int r) { return pc98::vm.text[r - 1][c - 1].attr; }
// The cells of a rectangle that show even as spaces (reverse, underlined or
// with the vertical line), as (column, row).
inline std::vector<std::pair<int, int>> visibleBlanks(int left, int top, int right, int bottom) {
    std::vector<std::pair<int, int>> out;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (attrAt(c, r) & (pc98::ATTR_REVERSE | pc98::ATTR_UNDERLINE | pc98::ATTR_VLINE)) out.push_back({c, r});
    return out;
}
// The attribute that text output uses now.
inline uint16_t currentAttr() {
    pc98::text_info ti;
    pc98::gettextinfo(&ti);
    return ti.attribute;
}
// The six cells of "は　い" in a 30-column yes/no box of one message line
// (columns 26 ... 55, rows 11 ... 15): the only reverse cells while it waits.
inline std::vector<std::pair<int, int>> yesButtonCells() {
    std::vector<std::pair<int, int>> out;
    for (int c = 32; c <= 37; ++c) out.push_back({c, 14});
    return out;
}

struct Toolkit : ::testing::Test {
    InputState input;

    void SetUp() override { start("wait 999999999"); }
    void TearDown() override {
        pc98::headless_on_end(nullptr);
        setWindowMemoryLimit(SIZE_MAX);
        boxOffset = {0, 0};
    }

    // The machine at power-on with a script, and the toolkit started as the
    // courseware starts it (button bar on row 25).
    void start(const std::string& script) {
        std::string err;
        pc98::headless_on_end(throwAtEnd);
        ASSERT_TRUE(powerOnHeadless(script, &err)) << err;
        startToolkit(input);
        pc98::mouse_move(639, 0);  // out of the way of the windows under test
        buttonBarRow = 25;
        boxOffset = {0, 0};
    }

    // A new script for the same machine.
    void script(const std::string& text) {
        std::string err;
        ASSERT_TRUE(pc98::headless_parse(text, "test", &err)) << err;
    }

    // The next code other than None.
    KeyCode nextKey() {
        char buf[4];
        for (int i = 0; i < 100000; ++i) {
            KeyCode k = getKey(buf, input);
            if (k != KeyCode::None) return k;
        }
        return KeyCode::None;
    }

    // The codes getKey gives (None left out) until the script is over.
    std::vector<KeyCode> keysUntilEnd() {
        std::vector<KeyCode> out;
        char buf[4];
        try {
            for (;;) {
                KeyCode k = getKey(buf, input);
                if (k != KeyCode::None) out.push_back(k);
            }
        } catch (ScriptOver&) {
        }
        return out;
    }
};


}  // namespace uitest
