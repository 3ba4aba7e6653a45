// The BGI subset of the virtual PC-98: drawing state, lines, fills, shapes, text,
// images, viewports and the palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/machine.h"
#include "tests/graphics/screen_util.h"

using namespace pc98;
using gfxtest::fillScreen;
using gfxtest::picture;
using gfxtest::Snapshot;

namespace {

class Bgi : public ::testing::Test {
protected:
    void SetUp() override { gfxtest::freshMachine(); }
};

// ---------------------------------------------------------------- state

TEST_F(Bgi, ResetGivesTheDefaults) {
    setcolor(3);
    setfillstyle(SLASH_FILL, 2);
    setviewport(10, 10, 20, 20, 1);
    setrgbpalette(4, 1, 2, 3);
    putpixel(0, 0, 7);
    bgi_reset();
    EXPECT_EQ(getcolor(), 15);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 0);
    EXPECT_EQ(vp.top, 0);
    EXPECT_EQ(vp.right, 639);
    EXPECT_EQ(vp.bottom, 399);
    EXPECT_EQ(vm.gfx[10][10], 0) << "the plane starts cleared";
    // The default colours, 4 bits a channel.
    const uint8_t want[16][3] = {{0, 0, 0},   {0, 0, 12},   {0, 12, 0},  {0, 12, 12},
                                 {12, 0, 0},  {12, 0, 12},  {11, 6, 2},  {11, 11, 11},
                                 {4, 4, 4},   {8, 8, 15},   {8, 15, 8},  {8, 15, 15},
                                 {15, 8, 8},  {15, 8, 15},  {15, 15, 8}, {15, 15, 15}};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(vm.rgb[i][c], want[i][c]) << "slot " << i;
    // Solid fill in colour 15, left/top text at size 1.
    bar(0, 0, 3, 0);
    EXPECT_EQ(picture(0, 0, 3, 0), "ffff");
    EXPECT_EQ(textheight("A"), 16);
    EXPECT_EQ(textwidth("A"), 8);
}

// ---------------------------------------------------------------- lines

TEST_F(Bgi, LineIsBresenhamWithBothEnds) {
    setcolor(4);
    line(0, 0, 7, 3);
    EXPECT_EQ(picture(0, 0, 8, 4),
              "440000000\n"
              "004400000\n"
              "000044000\n"
              "000000440\n"
              "000000000");
    // A single point and a reversed vertical line.
    bgi_reset();
    setcolor(2);
    line(1, 1, 1, 1);
    line(3, 3, 3, 0);
    EXPECT_EQ(picture(0, 0, 4, 4),
              "00020\n"
              "02020\n"
              "00020\n"
              "00020\n"
              "00000");
}

TEST_F(Bgi, ThickLinesAreThreeParallelLines) {
    setcolor(15);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    line(2, 5, 9, 5);  // horizontal: one above, one below
    EXPECT_EQ(picture(0, 3, 11, 7),
              "000000000000\n"
              "00ffffffff00\n"
              "00ffffffff00\n"
              "00ffffffff00\n"
              "000000000000");
    bgi_reset();
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setcolor(1);
    line(5, 2, 5, 6);  // vertical: one left, one right
    EXPECT_EQ(picture(3, 1, 7, 7),
              "00000\n"
              "01110\n"
              "01110\n"
              "01110\n"
              "01110\n"
              "01110\n"
              "00000");
    bgi_reset();
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setcolor(3);
    line(0, 2, 7, 5);  // mostly horizontal: the same pixels shifted up and down
    EXPECT_EQ(picture(0, 0, 8, 7),
              "000000000\n"
              "330000000\n"
              "333300000\n"
              "333333000\n"
              "003333330\n"
              "000033330\n"
              "000000330\n"
              "000000000");
    bgi_reset();
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setcolor(3);
    line(2, 0, 5, 7);  // mostly vertical: shifted left and right
    EXPECT_EQ(picture(0, 0, 7, 7),
              "03330000\n"
              "03330000\n"
              "00333000\n"
              "00333000\n"
              "00033300\n"
              "00033300\n"
              "00003330\n"
              "00003330");
}

TEST_F(Bgi, LineStylesRepeatEverySixteenPixels) {
    struct Case {
        int style;
        unsigned pattern;
        const char* row;
    };
    const Case cases[] = {
        {SOLID_LINE, 0, "77777777777777777777"},
        {DOTTED_LINE, 0, "77007700770077007700"},
        {DASHED_LINE, 0, "77777000777770007777"},
        {USERBIT_LINE, 0x8001, "70000000000000077000"},
    };
    for (const Case& c : cases) {
        bgi_reset();
        setcolor(7);
        setlinestyle(c.style, c.pattern, NORM_WIDTH);
        line(0, 0, 19, 0);
        EXPECT_EQ(picture(0, 0, 19, 0), c.row) << "style " << c.style;
    }
}

TEST_F(Bgi, XorModeLinesUndoThemselves) {
    gfxtest::noiseScreen();
    const Snapshot before;
    setwritemode(XOR_PUT);
    setcolor(9);
    line(3, 7, 300, 211);
    moveto(10, 10);
    lineto(600, 30);
    EXPECT_EQ(vm.gfx[7][3], before.gfx[7][3] ^ 9);
    line(3, 7, 300, 211);
    moveto(10, 10);
    lineto(600, 30);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Bgi, LinetoMovesTheCurrentPosition) {
    setcolor(5);
    moveto(1, 1);
    lineto(4, 1);
    lineto(4, 3);
    EXPECT_EQ(picture(0, 0, 5, 4),
              "000000\n"
              "055550\n"
              "000050\n"
              "000050\n"
              "000000");
}

TEST_F(Bgi, RectangleAndDrawpolyDrawOutlinesOnly) {
    setcolor(6);
    rectangle(1, 1, 5, 4);
    EXPECT_EQ(picture(0, 0, 6, 5),
              "0000000\n"
              "0666660\n"
              "0600060\n"
              "0600060\n"
              "0666660\n"
              "0000000");
    bgi_reset();
    setcolor(2);
    const int pts[] = {0, 0, 3, 0, 3, 2};  // open: no line back to the start
    drawpoly(3, pts);
    EXPECT_EQ(picture(0, 0, 3, 2),
              "2222\n"
              "0002\n"
              "0002");
}

TEST_F(Bgi, ThickRectangleIsFourThickLines) {
    // Each side is a thick line of its own: the outer corner pixels stay empty.
    setcolor(6);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    rectangle(2, 2, 9, 7);
    EXPECT_EQ(picture(0, 0, 11, 9),
              "000000000000\n"
              "006666666600\n"
              "066666666660\n"
              "066666666660\n"
              "066600006660\n"
              "066600006660\n"
              "066666666660\n"
              "066666666660\n"
              "006666666600\n"
              "000000000000");
}

TEST_F(Bgi, FarAwayLinesCostNothingAndDrawTheirVisiblePart) {
    setcolor(4);
    line(-2000000000, 100, 2000000000, 100);
    for (int x = 0; x < GFX_W; ++x) ASSERT_EQ(vm.gfx[100][x], 4) << x;
    line(-5000, -5000, -10, -10);  // wholly off the screen
    EXPECT_EQ(vm.gfx[0][0], 0);
}

// ---------------------------------------------------------------- fills

// Borland's SLASH_FILL: E0 C1 83 07 0E 1C 38 70, bit 7 leftmost.
const char* const kSlash[8] = {"44400000", "44000004", "40000044", "00000444",
                               "00004440", "00044400", "00444000", "04440000"};

TEST_F(Bgi, SlashFillIsBorlandsPatternOnScreenPixels) {
    fillScreen(9);
    setfillstyle(SLASH_FILL, 4);
    bar(0, 0, 15, 15);
    std::string want;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) want += kSlash[y & 7][x & 7];
        if (y < 15) want += '\n';
    }
    EXPECT_EQ(picture(0, 0, 15, 15), want) << "zero bits in the background colour 0";
    EXPECT_EQ(vm.gfx[16][0], 9) << "bar draws no outline";
    // Inside an offset viewport the pattern stays on the screen's grid.
    setviewport(3, 5, 100, 100, 1);
    setfillstyle(SLASH_FILL, 4);
    bar(0, 0, 9, 9);
    for (int y = 5; y <= 14; ++y)
        for (int x = 3; x <= 12; ++x) ASSERT_EQ("0123456789abcdef"[vm.gfx[y][x]], kSlash[y & 7][x & 7]) << x << "," << y;
}

TEST_F(Bgi, BarTakesCornersInEitherOrder) {
    setfillstyle(SOLID_FILL, 3);
    bar(4, 3, 1, 1);
    EXPECT_EQ(picture(0, 0, 5, 4),
              "000000\n"
              "033330\n"
              "033330\n"
              "033330\n"
              "000000");
    setfillstyle(EMPTY_FILL, 3);
    bar(2, 2, 3, 2);
    EXPECT_EQ(picture(1, 2, 4, 2), "3003") << "empty fill paints the background";
}

TEST_F(Bgi, FillpolyFillsTheInsideThenDrawsTheOutline) {
    fillScreen(9);
    setfillstyle(SOLID_FILL, 2);
    setcolor(4);
    const int tri[] = {10, 10, 40, 10, 25, 40};
    fillpoly(3, tri);
    EXPECT_EQ(vm.gfx[10][10], 4);
    EXPECT_EQ(vm.gfx[10][40], 4);
    EXPECT_EQ(vm.gfx[40][25], 4);
    EXPECT_EQ(vm.gfx[20][25], 2);
    EXPECT_EQ(vm.gfx[5][5], 9);
    EXPECT_EQ(vm.gfx[30][10], 9);
    // Every row is one run: outline, fill, outline, with no gap of background.
    for (int y = 11; y < 40; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < 60; ++x)
            if (vm.gfx[y][x] != 9) {
                if (first < 0) first = x;
                last = x;
            }
        ASSERT_GE(first, 0) << y;
        EXPECT_EQ(vm.gfx[y][first], 4) << y;
        EXPECT_EQ(vm.gfx[y][last], 4) << y;
        for (int x = first; x <= last; ++x) ASSERT_NE(vm.gfx[y][x], 9) << x << "," << y;
    }
}

TEST_F(Bgi, FillpolyUsesTheEvenOddRule) {
    setfillstyle(SOLID_FILL, 2);
    setcolor(4);
    // A five-pointed star drawn in one stroke: its centre is crossed twice.
    const int star[] = {100, 0, 159, 180, 6, 68, 194, 68, 41, 180};
    fillpoly(5, star);
    EXPECT_EQ(vm.gfx[100][100], 0) << "the centre is outside";
    EXPECT_EQ(vm.gfx[30][100], 2) << "a tip is inside";
    EXPECT_EQ(vm.gfx[72][30], 2);
    EXPECT_EQ(vm.gfx[72][100], 0);
}

TEST_F(Bgi, FillpolyWithAPatternAndAThickOutline) {
    fillScreen(9);
    setfillstyle(SLASH_FILL, 4);
    setcolor(1);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    const int sq[] = {8, 8, 40, 8, 40, 40, 8, 40};
    fillpoly(4, sq);
    for (int y = 12; y <= 36; ++y)
        for (int x = 12; x <= 36; ++x) ASSERT_EQ("0123456789abcdef"[vm.gfx[y][x]], kSlash[y & 7][x & 7]);
    for (int x = 8; x <= 40; ++x) {
        EXPECT_EQ(vm.gfx[7][x], 1);
        EXPECT_EQ(vm.gfx[9][x], 1);
    }
    EXPECT_EQ(vm.gfx[20][7], 1);
    EXPECT_EQ(vm.gfx[20][41], 1);
    EXPECT_EQ(vm.gfx[20][42], 9);
}

TEST_F(Bgi, FloodfillStopsAtTheBorderColour) {
    setcolor(4);
    rectangle(10, 10, 40, 30);
    setfillstyle(SOLID_FILL, 2);
    floodfill(20, 20, 4);
    for (int y = 9; y <= 31; ++y)
        for (int x = 9; x <= 41; ++x) {
            const bool border = (x == 10 || x == 40 || y == 10 || y == 30) && x >= 10 && x <= 40 && y >= 10 && y <= 30;
            const bool in = x > 10 && x < 40 && y > 10 && y < 30;
            ASSERT_EQ(vm.gfx[y][x], border ? 4 : in ? 2 : 0) << x << "," << y;
        }
}

TEST_F(Bgi, FloodfillIsFourConnected) {
    // A diamond of diagonal lines: closed for a 4-connected fill.
    setcolor(4);
    const int diamond[] = {50, 10, 90, 50, 50, 90, 10, 50, 50, 10};
    drawpoly(5, diamond);
    setfillstyle(SOLID_FILL, 2);
    floodfill(50, 50, 4);
    EXPECT_EQ(vm.gfx[50][50], 2);
    EXPECT_EQ(vm.gfx[50][89], 2);
    EXPECT_EQ(vm.gfx[0][0], 0) << "leaked through a diagonal";
    EXPECT_EQ(vm.gfx[15][15], 0);
}

TEST_F(Bgi, FloodfillCases) {
    // The fill colour equal to the border, a seed on the border, a patterned fill of
    // the whole screen whose zero bits have the border colour, and a viewport that
    // bounds the fill.
    setcolor(4);
    rectangle(10, 10, 20, 20);
    setfillstyle(SOLID_FILL, 4);
    floodfill(15, 15, 4);
    EXPECT_EQ(vm.gfx[15][15], 4);
    EXPECT_EQ(vm.gfx[25][25], 0);

    setfillstyle(SOLID_FILL, 2);
    floodfill(10, 15, 4);
    EXPECT_EQ(vm.gfx[25][25], 0) << "a seed on the border fills nothing";

    bgi_reset();
    setfillstyle(SLASH_FILL, 5);
    floodfill(300, 200, 0);
    EXPECT_EQ(vm.gfx[0][0], 0) << "the seed's own colour is the border";
    floodfill(300, 200, 3);
    for (int y = 0; y < GFX_H; y += 37)
        for (int x = 0; x < GFX_W; x += 13)
            ASSERT_EQ(vm.gfx[y][x], (0xE0C183070E1C3870ull >> (8 * (7 - (y & 7))) & (0x80 >> (x & 7))) ? 5 : 0);

    bgi_reset();
    setviewport(100, 100, 199, 149, 1);
    setfillstyle(SOLID_FILL, 6);
    floodfill(5, 5, 15);
    EXPECT_EQ(vm.gfx[100][100], 6);
    EXPECT_EQ(vm.gfx[149][199], 6);
    EXPECT_EQ(vm.gfx[99][100], 0);
    EXPECT_EQ(vm.gfx[150][150], 0);
    EXPECT_EQ(vm.gfx[120][200], 0);
}

// ------------------------------------------------------------- ellipses

// Set pixels of colour c within the box around (cx, cy).
std::vector<std::pair<int, int>> pixelsOf(int c, int cx, int cy, int r) {
    std::vector<std::pair<int, int>> v;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if (vm.gfx[y][x] == c) v.push_back({x, y});
    return v;
}

TEST_F(Bgi, EllipseIsClosedAndSymmetric) {
    setcolor(4);
    ellipse(100, 100, 0, 360, 30, 20);
    EXPECT_EQ(vm.gfx[100][130], 4);
    EXPECT_EQ(vm.gfx[100][70], 4);
    EXPECT_EQ(vm.gfx[80][100], 4);
    EXPECT_EQ(vm.gfx[120][100], 4);
    EXPECT_EQ(vm.gfx[100][100], 0);
    EXPECT_EQ(vm.gfx[100][131], 0);
    for (auto [x, y] : pixelsOf(4, 100, 100, 35)) {
        EXPECT_EQ(vm.gfx[200 - y][x], 4);
        EXPECT_EQ(vm.gfx[y][200 - x], 4);
    }
    // Closed: a fill from the centre stays inside.
    setfillstyle(SOLID_FILL, 2);
    floodfill(100, 100, 4);
    EXPECT_EQ(vm.gfx[100][129], 2);
    EXPECT_EQ(vm.gfx[0][0], 0);
    EXPECT_EQ(vm.gfx[79][100], 0);
}

TEST_F(Bgi, ArcsRunCounterClockwiseFromThreeOClock) {
    setcolor(4);
    arc(100, 100, 0, 90, 25);
    const auto quarter = pixelsOf(4, 100, 100, 30);
    ASSERT_FALSE(quarter.empty());
    for (auto [x, y] : quarter) {
        EXPECT_GE(x, 100);
        EXPECT_LE(y, 100);
    }
    EXPECT_EQ(vm.gfx[100][125], 4);
    EXPECT_EQ(vm.gfx[75][100], 4);
    // From 270 across 0 to 90: the right half.
    bgi_reset();
    setcolor(4);
    ellipse(100, 100, 270, 90, 25, 15);
    for (auto [x, y] : pixelsOf(4, 100, 100, 30)) EXPECT_GE(x, 100);
    EXPECT_EQ(vm.gfx[85][100], 4);
    EXPECT_EQ(vm.gfx[115][100], 4);
    EXPECT_EQ(vm.gfx[100][75], 0);
}

TEST_F(Bgi, CirclesHonourTheThickness) {
    setcolor(4);
    circle(100, 100, 20);
    EXPECT_EQ(picture(118, 100, 122, 100), "00400");
    setlinestyle(DOTTED_LINE, 0, THICK_WIDTH);  // the style is ignored by arcs
    setcolor(5);
    circle(200, 100, 20);
    EXPECT_EQ(picture(218, 100, 222, 100), "05550");
    EXPECT_EQ(picture(200, 78, 200, 82), "0\n5\n5\n5\n0");
}

TEST_F(Bgi, FillellipseFillsAndOutlines) {
    fillScreen(9);
    setfillstyle(SOLID_FILL, 2);
    setcolor(4);
    fillellipse(100, 100, 30, 20);
    EXPECT_EQ(vm.gfx[100][100], 2);
    EXPECT_EQ(vm.gfx[100][130], 4);
    EXPECT_EQ(vm.gfx[80][100], 4);
    EXPECT_EQ(vm.gfx[100][131], 9);
    for (int y = 81; y < 120; ++y) {
        int first = -1, last = -1;
        for (int x = 60; x <= 140; ++x)
            if (vm.gfx[y][x] != 9) {
                if (first < 0) first = x;
                last = x;
            }
        EXPECT_EQ(vm.gfx[y][first], 4) << y;
        EXPECT_EQ(vm.gfx[y][last], 4) << y;
        for (int x = first; x <= last; ++x) ASSERT_NE(vm.gfx[y][x], 9) << x << "," << y;
    }
}

TEST_F(Bgi, SectorIsAFilledPieSlice) {
    fillScreen(9);
    setfillstyle(SOLID_FILL, 2);
    setcolor(4);
    sector(100, 100, 0, 90, 30, 30);
    EXPECT_EQ(vm.gfx[90][110], 2);
    EXPECT_EQ(vm.gfx[110][90], 9);
    EXPECT_EQ(vm.gfx[90][90], 9);
    for (int x = 100; x <= 130; ++x) EXPECT_EQ(vm.gfx[100][x], 4) << x;
    for (int y = 70; y <= 100; ++y) EXPECT_EQ(vm.gfx[y][100], 4) << y;
    // Three quarters leave the upper-left quarter alone.
    bgi_reset();
    setfillstyle(SOLID_FILL, 2);
    setcolor(4);
    sector(100, 100, 180, 90, 30, 20);
    EXPECT_EQ(vm.gfx[110][90], 2);
    EXPECT_EQ(vm.gfx[110][110], 2);
    EXPECT_EQ(vm.gfx[90][110], 2);
    EXPECT_EQ(vm.gfx[92][90], 0);
}

// ------------------------------------------------------------ viewports

TEST_F(Bgi, ViewportsOffsetAndClip) {
    setviewport(100, 50, 199, 149, 1);
    putpixel(0, 0, 3);
    EXPECT_EQ(vm.gfx[50][100], 3);
    EXPECT_EQ(getpixel(0, 0), 3u);
    putpixel(150, 0, 3);
    EXPECT_EQ(vm.gfx[50][250], 0) << "clipped";
    setcolor(5);
    line(-10, 10, 300, 10);
    EXPECT_EQ(vm.gfx[60][99], 0);
    EXPECT_EQ(vm.gfx[60][100], 5);
    EXPECT_EQ(vm.gfx[60][199], 5);
    EXPECT_EQ(vm.gfx[60][200], 0);
    // Without clipping the viewport only moves the origin; the screen still ends.
    setviewport(100, 50, 199, 149, 0);
    putpixel(150, 0, 3);
    EXPECT_EQ(vm.gfx[50][250], 3);
    line(-10, 20, 5000, 20);
    EXPECT_EQ(vm.gfx[70][90], 5);
    EXPECT_EQ(vm.gfx[70][639], 5);
    putpixel(600, 0, 3);  // beyond the right edge of the screen
    EXPECT_EQ(getpixel(600, 0), 0u);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 100);
    EXPECT_EQ(vp.bottom, 149);
    EXPECT_EQ(vp.clip, 0);
}

TEST_F(Bgi, ImpossibleViewportsAreRefused) {
    setviewport(10, 10, 20, 20, 1);
    setviewport(30, 10, 20, 20, 1);
    setviewport(0, 0, 640, 399, 1);
    setviewport(-1, 0, 10, 10, 1);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 10);
    EXPECT_EQ(vp.right, 20);
}

TEST_F(Bgi, ClearingUsesTheBackgroundColour) {
    fillScreen(9);
    setviewport(10, 20, 29, 39, 1);
    clearviewport();
    EXPECT_EQ(vm.gfx[20][10], 0);
    EXPECT_EQ(vm.gfx[39][29], 0);
    EXPECT_EQ(vm.gfx[19][10], 9);
    EXPECT_EQ(vm.gfx[20][30], 9);
    setbkcolor(1);
    cleardevice();
    EXPECT_EQ(vm.gfx[0][0], 1);
    EXPECT_EQ(vm.gfx[399][639], 1);
}

// ----------------------------------------------------------------- text

// The glyph of code as the text draws it: a width x 16 table of '#' and '.'.
std::vector<std::string> glyphRows(unsigned code) {
    uint8_t bits[32];
    const int w = glyph_bits(code, bits);
    const int bpr = code < 0x100 ? 1 : 2;
    std::vector<std::string> rows;
    for (int y = 0; y < 16; ++y) {
        std::string r;
        for (int x = 0; x < w; ++x) r += (bits[y * bpr + x / 8] & (0x80 >> (x & 7))) ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

// Whether the screen at (left, top) shows the glyph magnified n times in colour c
// over background bg.
void expectGlyphAt(unsigned code, int left, int top, int n, int c, int bg) {
    const auto rows = glyphRows(code);
    for (int y = 0; y < 16 * n; ++y)
        for (int x = 0; x < int(rows[0].size()) * n; ++x)
            ASSERT_EQ(vm.gfx[top + y][left + x], rows[size_t(y / n)][size_t(x / n)] == '#' ? c : bg)
                << "code " << std::hex << code << std::dec << " at " << x << "," << y;
}

TEST_F(Bgi, TextMeasuresShiftJis) {
    struct Case {
        const char* s;
        int size;
        int width;
    };
    const Case cases[] = {
        {"A", 1, 8},
        {"\x88\x9f", 1, 16},          // 亜
        {"A\x88\x9f" "B", 1, 32},
        {"\xb1\xb2", 2, 32},          // ｱｲ, half-width
        {"\x8c\x4e\x82\xe0", 5, 160},  // 君も
        {"", 3, 0},
    };
    for (const Case& c : cases) {
        settextstyle(DEFAULT_FONT, HORIZ_DIR, c.size);
        EXPECT_EQ(textwidth(c.s), c.width) << c.s;
        EXPECT_EQ(textheight(c.s), 16 * c.size);
    }
}

TEST_F(Bgi, OuttextxyDrawsGlyphsMagnified) {
    fillScreen(9);
    setcolor(6);
    outtextxy(10, 20, "A\x88\x9f");
    expectGlyphAt('A', 10, 20, 1, 6, 9);
    expectGlyphAt(0x889f, 18, 20, 1, 6, 9);
    fillScreen(9);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    outtextxy(100, 50, "\x88\x9f" "B");
    expectGlyphAt(0x889f, 100, 50, 3, 6, 9);
    expectGlyphAt('B', 148, 50, 3, 6, 9);
}

TEST_F(Bgi, TextJustification) {
    struct Case {
        int h, v;
        int left, top;  // where "AB" at size 2 lands when written at (200, 100)
    };
    const Case cases[] = {
        {LEFT_TEXT, TOP_TEXT, 200, 100},    {CENTER_TEXT, 1, 184, 84},
        {RIGHT_TEXT, BOTTOM_TEXT, 168, 68}, {CENTER_TEXT, TOP_TEXT, 184, 100},
        {LEFT_TEXT, 1, 200, 84},
    };
    for (const Case& c : cases) {
        fillScreen(0);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
        settextjustify(c.h, c.v);
        setcolor(15);
        outtextxy(200, 100, "AB");
        expectGlyphAt('A', c.left, c.top, 2, 15, 0);
        expectGlyphAt('B', c.left + 16, c.top, 2, 15, 0);
    }
}

TEST_F(Bgi, TextIsClippedToTheViewport) {
    setviewport(0, 0, 19, 399, 1);
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    outtextxy(4, 0, "\x88\x9f");  // 32 wide, only 16 columns fit
    for (int y = 0; y < 32; ++y)
        for (int x = 20; x < 40; ++x) ASSERT_EQ(vm.gfx[y][x], 0);
    const auto rows = glyphRows(0x889f);
    for (int y = 0; y < 32; ++y)
        for (int x = 4; x < 20; ++x)
            ASSERT_EQ(vm.gfx[y][x], rows[size_t(y / 2)][size_t((x - 4) / 2)] == '#' ? 15 : 0);
    // Near the screen's own edge nothing breaks.
    bgi_reset();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 10);
    outtextxy(630, 390, "\x88\x9f");
    outtextxy(-50, -50, "\x88\x9f");
}

TEST_F(Bgi, VerticalTextReadsUpwards) {
    settextstyle(DEFAULT_FONT, VERT_DIR, 1);
    settextjustify(LEFT_TEXT, BOTTOM_TEXT);
    setcolor(15);
    outtextxy(50, 100, "A");
    // The glyph turned a quarter to the left: its row r becomes column 50 + r, its
    // column c the row 99 - c.
    const auto rows = glyphRows('A');
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c) ASSERT_EQ(vm.gfx[99 - c][50 + r], rows[size_t(r)][size_t(c)] == '#' ? 15 : 0);
}

// --------------------------------------------------------------- images

TEST_F(Bgi, ImagesCopyAndXor) {
    gfxtest::noiseScreen();
    const Snapshot before;
    const unsigned n = imagesize(10, 20, 49, 29);
    ASSERT_GE(n, 40u * 10u);
    std::vector<uint8_t> img(n);
    getimage(10, 20, 49, 29, img.data());
    putimage(300, 200, img.data(), COPY_PUT);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(vm.gfx[200 + y][300 + x], before.gfx[20 + y][10 + x]);
    EXPECT_EQ(vm.gfx[199][300], before.gfx[199][300]);
    EXPECT_EQ(vm.gfx[200][340], before.gfx[200][340]);
    // XOR twice restores; NOT puts the complement.
    const Snapshot copied;
    putimage(5, 5, img.data(), XOR_PUT);
    EXPECT_NE(Snapshot(), copied);
    putimage(5, 5, img.data(), XOR_PUT);
    EXPECT_EQ(Snapshot(), copied);
    putimage(0, 0, img.data(), NOT_PUT);
    EXPECT_EQ(vm.gfx[0][0], 15 - before.gfx[20][10]);
}

TEST_F(Bgi, ImagesFollowTheViewportAndClip) {
    gfxtest::noiseScreen();
    const Snapshot before;
    std::vector<uint8_t> img(imagesize(0, 0, 19, 19));
    setviewport(100, 100, 119, 119, 1);
    getimage(0, 0, 19, 19, img.data());  // the viewport's own pixels
    setviewport(200, 200, 209, 209, 1);
    putimage(0, 0, img.data(), COPY_PUT);
    EXPECT_EQ(vm.gfx[200][200], before.gfx[100][100]);
    EXPECT_EQ(vm.gfx[209][209], before.gfx[109][109]);
    EXPECT_EQ(vm.gfx[210][210], before.gfx[210][210]) << "clipped by the viewport";
    bgi_reset();
    putimage(630, 390, img.data(), COPY_PUT);  // mostly off the screen
    EXPECT_EQ(vm.gfx[399][639], before.gfx[109][109]);
    getimage(630, 390, 649, 409, img.data());  // reading past the edge gives 0
    putimage(0, 0, img.data(), COPY_PUT);
    EXPECT_EQ(vm.gfx[9][9], before.gfx[109][109]);
    EXPECT_EQ(vm.gfx[10][10], 0);
}

// Every operation on images of odd widths, bytes above a slot among them, put
// partly off the screen and into clipping viewports, against the pixel-by-pixel
// rule: each byte cut to its slot, combined, only inside the clip.
TEST_F(Bgi, ImagesCombineEveryPixelInsideTheClipByTheirOperation) {
    std::mt19937 rng(98);
    for (int round = 0; round < 200; ++round) {
        gfxtest::noiseScreen();
        const Snapshot before;
        const int w = 1 + int(rng() % 45), h = 1 + int(rng() % 5);
        std::vector<uint8_t> img(4 + size_t(w) * h);
        const uint16_t hdr[2] = {uint16_t(w - 1), uint16_t(h - 1)};
        std::memcpy(img.data(), hdr, 4);
        for (size_t i = 4; i < img.size(); ++i) img[i] = uint8_t(rng());
        const int vl = int(rng() % 600), vt = int(rng() % 380);
        const int vr = vl + int(rng() % (640 - vl)), vb = vt + int(rng() % (400 - vt));
        const int clip = int(rng() % 2);
        setviewport(vl, vt, vr, vb, clip);
        const int x = int(rng() % 700) - 30 - vl, y = int(rng() % 420) - 10 - vt;
        const int op = int(rng() % 5);
        putimage(x, y, img.data(), op);
        for (int py = 0; py < GFX_H; ++py)
            for (int px = 0; px < GFX_W; ++px) {
                const int ix = px - vl - x, iy = py - vt - y;
                const bool inClip = !clip || (px >= vl && px <= vr && py >= vt && py <= vb);
                uint8_t want = before.gfx[py][px];
                if (ix >= 0 && ix < w && iy >= 0 && iy < h && inClip) {
                    const uint8_t v = img[4 + size_t(iy) * w + ix] & 15;
                    switch (op) {
                        case XOR_PUT: want ^= v; break;
                        case OR_PUT: want |= v; break;
                        case AND_PUT: want &= v; break;
                        case NOT_PUT: want = uint8_t(~v & 15); break;
                        default: want = v; break;
                    }
                }
                ASSERT_EQ(vm.gfx[py][px], want) << "round " << round << " op " << op << " at " << px << "," << py;
            }
        bgi_reset();
    }
}

// Solid rows and columns, also thick and in XOR mode, cut by the viewport: the
// pixels between the ends inside the clip.
TEST_F(Bgi, SolidRowsAndColumnsCoverTheirRunInsideTheClip) {
    struct Case {
        int x1, y1, x2, y2, thickness, mode;
    };
    const Case cases[] = {{-50, 5, 700, 5, NORM_WIDTH, COPY_PUT}, {30, 9, 10, 9, NORM_WIDTH, XOR_PUT},
                          {12, -20, 12, 500, NORM_WIDTH, COPY_PUT}, {40, 30, 40, 3, THICK_WIDTH, XOR_PUT},
                          {5, 18, 60, 18, THICK_WIDTH, COPY_PUT}, {7, 7, 7, 7, NORM_WIDTH, XOR_PUT}};
    for (const Case& c : cases) {
        gfxtest::noiseScreen();
        const Snapshot before;
        setviewport(4, 4, 50, 25, 1);
        setcolor(9);
        setlinestyle(SOLID_LINE, 0xFFFF, c.thickness);
        setwritemode(c.mode);
        line(c.x1, c.y1, c.x2, c.y2);
        for (int py = 0; py < GFX_H; ++py)
            for (int px = 0; px < GFX_W; ++px) {
                const int lx = px - 4, ly = py - 4;
                bool on = false;
                for (int d = c.thickness == THICK_WIDTH ? -1 : 0; d <= (c.thickness == THICK_WIDTH ? 1 : 0); ++d) {
                    const bool row = c.y1 == c.y2 && c.x1 != c.x2;
                    const int ax = row ? lx : lx - d, ay = row ? ly - d : ly;
                    on = on || (ax >= std::min(c.x1, c.x2) && ax <= std::max(c.x1, c.x2) &&
                                ay >= std::min(c.y1, c.y2) && ay <= std::max(c.y1, c.y2));
                }
                on = on && px >= 4 && px <= 50 && py >= 4 && py <= 25;
                const uint8_t want = on ? (c.mode == XOR_PUT ? before.gfx[py][px] ^ 9 : 9) : before.gfx[py][px];
                ASSERT_EQ(vm.gfx[py][px], want) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " at " << px
                                                << "," << py;
            }
        bgi_reset();
    }
}

// -------------------------------------------------------------- palette

TEST_F(Bgi, PaletteSlotsRecolourWhatIsDrawn) {
    palettetype p;
    getpalette(&p);
    EXPECT_EQ(p.size, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p.colors[i], i);
    setcolor(6);
    outtextxy(0, 0, "A");
    setfillstyle(SOLID_FILL, 6);
    bar(20, 0, 30, 10);
    const Snapshot drawn;
    setrgbpalette(6, 7, 3, 1);
    EXPECT_EQ(vm.rgb[6][0], 7);
    EXPECT_EQ(vm.rgb[6][1], 3);
    EXPECT_EQ(vm.rgb[6][2], 1);
    EXPECT_EQ(Snapshot(), drawn) << "the pixels keep their slot; the slot's colour changed";
    EXPECT_EQ(vm.gfx[5][25], 6);
    setrgbpalette(2, 0x1f, 16, 99);  // 4 bits a channel
    EXPECT_EQ(vm.rgb[2][0], 15);
    EXPECT_EQ(vm.rgb[2][1], 0);
    EXPECT_EQ(vm.rgb[2][2], 3);
    const uint32_t before = vm.changes;
    setrgbpalette(16, 1, 1, 1);  // no such slot
    EXPECT_EQ(vm.changes, before);
}

TEST_F(Bgi, DrawingIsNoticed) {
    struct Case {
        const char* what;
        void (*draw)();
    };
    const Case cases[] = {
        {"line", [] { line(0, 0, 5, 5); }},
        {"bar", [] { bar(0, 0, 5, 5); }},
        {"putpixel", [] { putpixel(1, 1, 3); }},
        {"outtextxy", [] { outtextxy(0, 0, "A"); }},
        {"cleardevice", [] { cleardevice(); }},
        {"setrgbpalette", [] { setrgbpalette(1, 2, 3, 4); }},
        {"fillpoly", [] {
             const int p[] = {0, 0, 9, 0, 5, 9};
             fillpoly(3, p);
         }},
    };
    for (const Case& c : cases) {
        const uint32_t before = vm.changes;
        c.draw();
        EXPECT_NE(vm.changes, before) << c.what;
    }
}

}  // namespace
