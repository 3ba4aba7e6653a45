#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/headless.h"
#include "platform/host.h"
#include "platform/machine.h"

using namespace pc98;

namespace {

struct TextPlane : ::testing::Test {
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(headless_parse("wait 999999999", "t", &err));  // no end while the test runs
        headless_install();
        machine_reset();
    }
    std::string row(int r, int c = 1) { return text_row_utf8(r, c); }
};

TEST_F(TextPlane, CputsWrapsInsideTheWindowAndScrollsIt) {
    window(11, 3, 15, 4);
    textattr(4);
    cputs("abcdefghijklm");
    // 5 columns: "abcde" / "fghij" then a scroll and "klm" on the last row.
    EXPECT_EQ(row(3, 11).substr(0, 5), "fghij");
    EXPECT_EQ(row(4, 11).substr(0, 5), "klm  ");
    EXPECT_EQ(row(3, 1).substr(0, 10), std::string(10, ' '));
    EXPECT_EQ(vm.text[2][10].attr, 4);
    EXPECT_EQ(wherex(), 4);
    EXPECT_EQ(wherey(), 2);
}

TEST_F(TextPlane, WritingTheLastCellDoesNotScroll) {
    gotoxy(1, 1);
    cputs("top");
    gotoxy(80, 25);
    cputs("X");
    EXPECT_EQ(row(1).substr(0, 3), "top");
    EXPECT_EQ(row(25, 80), "X");
}

TEST_F(TextPlane, DoubleByteCharacterNeverSplitsAtTheEdge) {
    window(1, 1, 5, 3);
    cputs("ab\x82\xA0\x82\xA2");  // ab あ い: い does not fit in column 5
    EXPECT_EQ(row(1).substr(0, 6), "abあ ");
    EXPECT_EQ(vm.text[0][2].part, 1);
    EXPECT_EQ(vm.text[0][3].part, 2);
    EXPECT_EQ(row(2).substr(0, 3), "い");
}

TEST_F(TextPlane, OverwritingHalfACharacterBlanksTheOtherHalf) {
    cputs("\x88\x9F");  // 亜
    gotoxy(2, 1);
    cputs("x");
    EXPECT_EQ(vm.text[0][0].ch, ' ');
    EXPECT_EQ(vm.text[0][0].part, 0);
    EXPECT_EQ(vm.text[0][1].ch, 'x');
}

TEST_F(TextPlane, GettextPuttextRoundTripAndMovetext) {
    textattr(0x205);
    gotoxy(3, 2);
    cputs("\x8C\x9B\x96\x40 law");  // 憲法 law
    std::vector<TextCell> saved(10 * 2);
    ASSERT_EQ(gettext(1, 2, 10, 3, saved.data()), 1);
    clrscr();
    EXPECT_EQ(row(2), std::string(80, ' '));
    ASSERT_EQ(puttext(1, 2, 10, 3, saved.data()), 1);
    EXPECT_EQ(row(2, 3).substr(0, 10), "憲法 law");
    EXPECT_EQ(vm.text[1][2].attr, 0x205);
    ASSERT_EQ(movetext(3, 2, 10, 2, 21, 10), 1);
    EXPECT_EQ(row(10, 21).substr(0, 10), "憲法 law");
    EXPECT_EQ(gettext(0, 1, 5, 1, saved.data()), 0);
}

TEST_F(TextPlane, ConsoleEscapesSetColourAndCursor) {
    ensure_screen();
    con_puts("\033[31m\033[5;10Hred\033[0m\033[7mrev\033[>5h\a");
    EXPECT_EQ(row(5, 10).substr(0, 6), "redrev");
    EXPECT_EQ(vm.text[4][9].attr & 7, 4);  // 31: red
    EXPECT_EQ(vm.text[4][12].attr, 7 | ATTR_REVERSE);
    EXPECT_FALSE(vm.cursorOn);
    EXPECT_EQ(headless_bell_count(), 1u);
    con_puts("\033[>5l");
    EXPECT_TRUE(vm.cursorOn);
}

TEST_F(TextPlane, TextDumpHasTwentyFiveLinesWithoutTrailingBlanks) {
    gotoxy(1, 25);
    cputs("\xB6\xC5 kana  ");  // ｶﾅ
    std::string dump = text_dump();
    int lines = 0;
    for (char c : dump) lines += c == '\n';
    EXPECT_EQ(lines, 25);
    EXPECT_NE(dump.find("ｶﾅ kana\n"), std::string::npos);
}

TEST_F(TextPlane, ReverseCellsShowTheGlyphAsHoles) {
    std::vector<uint32_t> pic(GFX_W * GFX_H);
    textattr(7 | ATTR_REVERSE);
    cputs(" ");
    compose(pic.data());
    EXPECT_EQ(pic[0], 0xFFFFFFu);       // a reversed blank is solid
    EXPECT_EQ(pic[8], 0x000000u);       // the next cell is clear: the graphics show
}

TEST(Glyphs, EveryKindOfCharacterHasItsGlyphAndTheRestAPlaceholder) {
    uint8_t bits[32];
    auto lit = [&](int n) { int k = 0; for (int i = 0; i < n; ++i) k += __builtin_popcount(bits[i]); return k; };
    EXPECT_EQ(glyph_bits('A', bits), 8);
    EXPECT_GT(lit(16), 10);
    EXPECT_EQ(glyph_bits(0xB1, bits), 8);  // ｱ
    EXPECT_GT(lit(16), 5);
    EXPECT_EQ(glyph_bits(0x8C9B, bits), 16);  // 憲
    EXPECT_GT(lit(32), 40);
    EXPECT_EQ(glyph_bits(0x8740, bits), 16);  // ① (NEC row 13)
    EXPECT_GT(lit(32), 20);
    EXPECT_EQ(glyph_bits(0x86A4, bits), 16);  // NEC row 12 vertical line
    EXPECT_GT(lit(32), 10);
    glyph_bits(0x84BF, bits);  // no character there: the placeholder box
    uint8_t box[32];
    glyph_bits(0xFCFC, box);
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 32), std::vector<uint8_t>(box, box + 32));
    EXPECT_GT(lit(32), 20);
}

}  // namespace

// Where a glyph's pixels lie in its 16 x 16 cell: the bounding box of the ink.
struct Ink {
    int left = 16, right = -1, top = 16, bottom = -1;
};
Ink inkOf(unsigned code) {
    uint8_t bits[32];
    glyph_bits(code, bits);
    Ink ink;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (bits[2 * y + x / 8] & (0x80 >> (x % 8))) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

TEST(Glyphs, TheVerticalStandInsSitInTheUpperRightOfTheirCell) {
    // ‘ and “ stand for the turned 、 and 。 of vertical text.
    for (unsigned code : {0x8165u, 0x8167u}) {
        const Ink ink = inkOf(code);
        EXPECT_GE(ink.left, 8) << std::hex << code;
        EXPECT_LE(ink.bottom, 7) << std::hex << code;
    }
    // The horizontal marks keep their place in the lower left.
    for (unsigned code : {0x8141u, 0x8142u}) {
        const Ink ink = inkOf(code);
        EXPECT_LE(ink.right, 8) << std::hex << code;
        EXPECT_GE(ink.bottom, 8) << std::hex << code;
    }
}

TEST_F(TextPlane, BlinkingCellsShowHalfTheTime) {
    std::vector<uint32_t> pic(GFX_W * GFX_H);
    auto lit = [&] {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) n += pic[y * GFX_W + x] != 0;
        return n;
    };
    textattr(7 | ATTR_BLINK);
    cputs("\x96\x40");  // 法
    const uint32_t t0 = millis();
    ASSERT_EQ(t0 % (2 * BLINK_MS), 0u);  // the start of a shown half
    compose(pic.data());
    EXPECT_GT(lit(), 20);
    EXPECT_FALSE(blink_due(t0 + BLINK_MS - 1));
    EXPECT_TRUE(blink_due(t0 + BLINK_MS));
    delay(BLINK_MS);
    compose(pic.data());
    EXPECT_EQ(lit(), 0);
    delay(BLINK_MS);
    compose(pic.data());
    EXPECT_GT(lit(), 20);
    // Without blinking cells nothing is due.
    textattr(7);
    gotoxy(1, 1);
    cputs("\x96\x40");
    compose(pic.data());
    EXPECT_FALSE(blink_due(t0 + 10 * BLINK_MS));
}

// The picture equals the graphics plane through the palette with each text cell
// painted over it pixel by pixel, as the plain two-pass composition does it: over
// random planes with every attribute, double-byte pairs and halves without their
// partner, with the graphics on and off.
TEST_F(TextPlane, ComposedPictureIsThePalettedPlaneWithEachCellPaintedOverIt) {
    std::mt19937 rng(1998);
    const uint16_t attrs[] = {0, ATTR_REVERSE, ATTR_UNDERLINE, ATTR_VLINE, ATTR_REVERSE | ATTR_UNDERLINE,
                              ATTR_REVERSE | ATTR_VLINE, ATTR_UNDERLINE | ATTR_VLINE};
    const uint8_t leads[] = {0x8C, 0x96, 0x82, 0x88};
    std::vector<uint32_t> pic(GFX_W * GFX_H), want(GFX_W * GFX_H);
    for (int round = 0; round < 6; ++round) {
        vm.graphicsOn = round != 5;
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 3; ++k) vm.rgb[i][k] = uint8_t(rng() % 16);
        for (auto& row : vm.gfx)
            for (auto& p : row) p = uint8_t(rng() % (round == 4 ? 256 : 16));  // round 4: bytes above a slot
        for (int r = 0; r < TEXT_ROWS; ++r)
            for (int c = 0; c < TEXT_COLS; ++c) {
                TextCell& t = vm.text[r][c];
                const uint16_t attr = uint16_t((rng() % 8) | attrs[rng() % 7]);
                const int kind = int(rng() % 6);
                if (kind == 0 && c + 1 < TEXT_COLS) {  // a double-byte pair
                    t = {uint8_t(leads[rng() % 4]), 1, attr};
                    vm.text[r][c + 1] = {uint8_t(0x40 + rng() % 0xBC), 2, uint16_t((rng() % 8) | attrs[rng() % 7])};
                    ++c;
                } else if (kind == 1) {  // a half without its partner
                    t = {uint8_t(0x9B), uint8_t(1 + rng() % 2), attr};
                } else if (kind == 2) {
                    t = {' ', 0, attr};
                } else {
                    t = {uint8_t(0x21 + rng() % 0x5E), 0, attr};
                }
            }
        uint32_t pal[16];
        for (int i = 0; i < 16; ++i)
            pal[i] = uint32_t(vm.rgb[i][0] * 17) << 16 | uint32_t(vm.rgb[i][1] * 17) << 8 | vm.rgb[i][2] * 17;
        for (int i = 0; i < GFX_W * GFX_H; ++i) want[i] = vm.graphicsOn ? pal[(&vm.gfx[0][0])[i] & 15] : 0;
        auto paint = [&](int col, int row, const uint8_t* bits, int perRow, int offset, uint16_t attr) {
            for (int r = 0; r < 16; ++r) {
                uint8_t v = bits[r * perRow + offset];
                if (r == 15 && (attr & ATTR_UNDERLINE)) v = 0xFF;
                if (attr & ATTR_VLINE) v |= 0x80;
                for (int x = 0; x < 8; ++x)
                    if (((v >> (7 - x)) & 1) != ((attr & ATTR_REVERSE) != 0))
                        want[(row * 16 + r) * GFX_W + col * 8 + x] = text_rgb(attr & ATTR_COLOUR_MASK);
            }
        };
        uint8_t bits[32];
        for (int r = 0; r < TEXT_ROWS; ++r)
            for (int c = 0; c < TEXT_COLS; ++c) {
                const TextCell& t = vm.text[r][c];
                if (t.part == 0) {
                    if ((t.ch == ' ' || t.ch == 0) && !(t.attr & (ATTR_REVERSE | ATTR_UNDERLINE | ATTR_VLINE))) continue;
                    glyph_bits(t.ch, bits);
                    paint(c, r, bits, 1, 0, t.attr);
                } else if (t.part == 1 && c + 1 < TEXT_COLS && vm.text[r][c + 1].part == 2) {
                    glyph_bits(unsigned(t.ch) << 8 | vm.text[r][c + 1].ch, bits);
                    paint(c, r, bits, 2, 0, t.attr);
                    paint(c + 1, r, bits, 2, 1, vm.text[r][c + 1].attr);
                    ++c;
                } else {
                    std::memset(bits, 0, 16);
                    paint(c, r, bits, 1, 0, t.attr);
                }
            }
        vm.cursorOn = false;
        compose(pic.data());
        int differ = 0;
        for (int i = 0; i < GFX_W * GFX_H; ++i) differ += pic[i] != want[i];
        EXPECT_EQ(differ, 0) << "round " << round;
    }
}
