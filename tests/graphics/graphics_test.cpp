// The shared graphics library: palette, frames, inverted outlines, scaled
// primitives and the logo.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "tests/graphics/screen_util.h"

using namespace pc98;
using gfxtest::fillScreen;
using gfxtest::picture;
using gfxtest::Snapshot;

namespace {

class Graphics : public ::testing::Test {
protected:
    void SetUp() override { gfxtest::freshMachine(); }
    void TearDown() override { setOutOfMemoryRoutine(nullptr); }
};

// --------------------------------------------------------------- palette

TEST_F(Graphics, InitPaletteLoadsTheDefaultIntoTheHardware) {
    for (auto& rgb : vm.rgb) rgb[0] = rgb[1] = rgb[2] = 1;
    paletteTable = {};
    initPalette();
    const int16_t want[16][3] = {{0, 0, 0},   {0, 0, 12},  {0, 12, 0},  {0, 12, 12},
                                 {12, 0, 0},  {12, 0, 12}, {11, 6, 2},  {11, 11, 11},
                                 {4, 4, 4},   {8, 8, 15},  {8, 15, 8},  {8, 15, 15},
                                 {15, 8, 8},  {15, 8, 15}, {15, 15, 8}, {15, 15, 15}};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(paletteTable.entry[i].red, want[i][0]) << i;
        EXPECT_EQ(paletteTable.entry[i].green, want[i][1]) << i;
        EXPECT_EQ(paletteTable.entry[i].blue, want[i][2]) << i;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(vm.rgb[i][c], want[i][c]) << i;
    }
}

TEST_F(Graphics, SetPaletteEntryRecoloursWhatIsDrawn) {
    initPalette();
    setcolor(6);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    outtextxy(10, 10, "\x8c\x9b");  // 憲
    setfillstyle(SOLID_FILL, 5);
    bar(100, 100, 120, 120);
    const Snapshot drawn;
    setPaletteEntry(5, 0, 2, 2);
    setPaletteEntry(6, 7, 3, 1);
    EXPECT_EQ(Snapshot(), drawn);
    EXPECT_EQ(vm.rgb[5][0], 0);
    EXPECT_EQ(vm.rgb[5][1], 2);
    EXPECT_EQ(vm.rgb[5][2], 2);
    EXPECT_EQ(vm.rgb[6][0], 7);
    EXPECT_EQ(vm.rgb[6][1], 3);
    EXPECT_EQ(vm.rgb[6][2], 1);
    EXPECT_EQ(paletteTable.entry[6].red, 7);
    EXPECT_EQ(vm.rgb[7][0], 11) << "other colours keep theirs";
    // What the screen shows: the text's pixels in the new colour 6, the bar in the
    // new colour 5, the rest in colour 0.
    static uint32_t shown[GFX_H * GFX_W];
    compose(shown);
    int inText = 0;
    for (int y = 10; y < 58; ++y)
        for (int x = 10; x < 58; ++x) {
            const uint32_t want = vm.gfx[y][x] == 6 ? 0x773311u : 0x000000u;
            ASSERT_EQ(shown[y * GFX_W + x] & 0xFFFFFFu, want) << x << "," << y;
            inText += vm.gfx[y][x] == 6;
        }
    EXPECT_GT(inText, 50);
    EXPECT_EQ(shown[110 * GFX_W + 110] & 0xFFFFFFu, 0x002222u);
    setPaletteEntry(6, 15, 15, 15);
    compose(shown);
    for (int y = 10; y < 58; ++y)
        for (int x = 10; x < 58; ++x) {
            if (vm.gfx[y][x] == 6) {
                ASSERT_EQ(shown[y * GFX_W + x] & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
            }
        }
    // applyPalette sends the whole table again.
    for (auto& rgb : vm.rgb) rgb[0] = rgb[1] = rgb[2] = 0;
    applyPalette();
    EXPECT_EQ(vm.rgb[5][1], 2);
    EXPECT_EQ(vm.rgb[6][0], 15);
    EXPECT_EQ(vm.rgb[15][2], 15);
}

// ---------------------------------------------------------------- frames

TEST_F(Graphics, EdgeFrameHasDarkCornersAtBottomLeftAndTopRight) {
    drawEdgeFrame(10, 20, 14, 23, 15, 8);
    EXPECT_EQ(picture(9, 19, 15, 24),
              "0000000\n"
              "0ffff80\n"
              "0f00080\n"
              "0f00080\n"
              "0888880\n"
              "0000000");
}

TEST_F(Graphics, EdgeFramesDrawSolidThinLines) {
    setlinestyle(DOTTED_LINE, 0, THICK_WIDTH);
    drawEdgeFrame(10, 20, 14, 23, 15, 8);
    EXPECT_EQ(picture(9, 19, 15, 24),
              "0000000\n"
              "0ffff80\n"
              "0f00080\n"
              "0f00080\n"
              "0888880\n"
              "0000000");
}

TEST_F(Graphics, GrooveFrameIsAnEdgeFrameWithASunkFrameInside) {
    drawGrooveFrame(0, 0, 5, 4, 15, 8);
    EXPECT_EQ(picture(0, 0, 5, 4),
              "fffff8\n"
              "f888f8\n"
              "f800f8\n"
              "fffff8\n"
              "888888");
}

TEST_F(Graphics, PressEdgeFrameTakesHalfASecondAndEndsRaised) {
    drawEdgeFrame(10, 10, 60, 30, 15, 8);
    const Snapshot raised;
    bgi_reset();
    const uint32_t start = millis();
    pressEdgeFrame(10, 10, 60, 30, 15, 8);
    EXPECT_EQ(millis() - start, 500u);
    EXPECT_EQ(Snapshot(), raised);
}

TEST_F(Graphics, BevelPanelHasLightFaceAndShadow) {
    fillScreen(9);
    drawBevelPanel(10, 10, 110, 60, 4, 15, 7, 8);
    struct Probe {
        int x, y, colour;
        const char* what;
    };
    const Probe probes[] = {
        {10, 10, 15, "top-left corner"},   {60, 11, 15, "top edge"},
        {11, 35, 15, "left edge"},         {60, 59, 8, "bottom edge"},
        {109, 35, 8, "right edge"},        {110, 60, 8, "bottom-right corner"},
        {10, 60, 8, "bottom-left corner"}, {110, 10, 8, "top-right corner"},
        {60, 35, 7, "face"},               {15, 15, 7, "face's top-left"},
        {105, 55, 7, "face's bottom-right"}, {14, 35, 15, "inner left line"},
        {106, 35, 8, "inner right line"},  {9, 35, 9, "left of the panel"},
        {60, 61, 9, "below the panel"},
    };
    for (const Probe& p : probes) EXPECT_EQ(vm.gfx[p.y][p.x], p.colour) << p.what;
    // Nothing of the background is left inside.
    for (int y = 10; y <= 60; ++y)
        for (int x = 10; x <= 110; ++x) ASSERT_NE(vm.gfx[y][x], 9) << x << "," << y;
}

TEST_F(Graphics, InvertFrameTwiceRestoresEveryPixel) {
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {{10, 20, 50, 40}, {5, 7, 20, 7}, {0, 0, 639, 399}, {30, 30, 31, 31}, {8, 3, 8, 9}};
    for (const Case& c : cases) {
        gfxtest::noiseScreen();
        const Snapshot before;
        invertFrame(c.x1, c.y1, c.x2, c.y2);
        if (c.y1 != c.y2 && c.x1 != c.x2) {
            // Every outline pixel complemented once, the rest untouched.
            for (int y = 0; y < GFX_H; ++y)
                for (int x = 0; x < GFX_W; ++x) {
                    const bool outline = (x >= c.x1 && x <= c.x2 && (y == c.y1 || y == c.y2)) ||
                                         (y >= c.y1 && y <= c.y2 && (x == c.x1 || x == c.x2));
                    ASSERT_EQ(vm.gfx[y][x], outline ? 15 - before.gfx[y][x] : before.gfx[y][x])
                        << x << "," << y;
                }
        } else if (c.y1 == c.y2) {
            EXPECT_EQ(Snapshot(), before) << "a row of height 1 is complemented twice";
        }
        invertFrame(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(Snapshot(), before) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST_F(Graphics, InvertRowAndColumnIncludeBothEnds) {
    fillScreen(3);
    invertRow(2, 1, 5);
    invertColumn(0, 0, 2);
    EXPECT_EQ(picture(0, 0, 6, 3),
              "c333333\n"
              "c3cccc3\n"
              "c333333\n"
              "3333333");
}

TEST_F(Graphics, InvertFollowsTheViewport) {
    fillScreen(0);
    setviewport(100, 100, 200, 200, 1);
    invertFrame(0, 0, 10, 10);
    EXPECT_EQ(vm.gfx[100][100], 15);
    EXPECT_EQ(vm.gfx[110][110], 15);
    EXPECT_EQ(vm.gfx[0][0], 0);
}

// ----------------------------------------------------- scaled primitives

// Where a single design point lands in a box: draws it with scaledLine.
std::pair<int, int> landing(int x1, int y1, int x2, int y2, int px, int py) {
    fillScreen(0);
    setcolor(15);
    scaledLine(x1, y1, x2, y2, px, py, px, py);
    std::pair<int, int> at{-1, -1};
    int n = 0;
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x)
            if (vm.gfx[y][x]) {
                at = {x, y};
                ++n;
            }
    EXPECT_EQ(n, 1);
    return at;
}

TEST_F(Graphics, ScalingTruncatesIntoTheBox) {
    struct Case {
        int x1, y1, x2, y2, px, py, x, y;
    };
    const Case cases[] = {
        {0, 0, 79, 49, 639, 399, 79, 49},       // 639 * 80 / 640 = 79.875
        {0, 0, 79, 49, 0, 0, 0, 0},
        {0, 0, 639, 399, 320, 200, 320, 200},   // the full screen maps onto itself
        {0, 0, 639, 399, 639, 399, 639, 399},
        {24, 32, 104, 112, 639, 399, 104, 112}, // 81 x 81
        {24, 32, 104, 112, 320, 200, 64, 72},   // 24 + 40.5, 32 + 40.5
        {100, 75, 125, 90, 639, 399, 125, 90},
        {10, 20, 329, 219, 3, 3, 11, 21},       // 10 + 1.5, 20 + 1.5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(landing(c.x1, c.y1, c.x2, c.y2, c.px, c.py), std::make_pair(c.x, c.y))
            << "box " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " point " << c.px << "," << c.py;
    }
}

TEST_F(Graphics, ScaledPrimitivesMakeTheirBgiCall) {
    // Box 100,50 .. 419,249: sx = 0.5, sy = 0.5.
    struct Case {
        const char* what;
        std::function<void()> scaled, direct;
    };
    const Case cases[] = {
        {"bar", [] { scaledBar(100, 50, 419, 249, 11, 21, 201, 101); }, [] { bar(105, 60, 200, 100); }},
        {"line", [] { scaledLine(100, 50, 419, 249, 0, 0, 639, 399); }, [] { line(100, 50, 419, 249); }},
        {"rectangle", [] { scaledRectangle(100, 50, 419, 249, 20, 30, 41, 61); },
         [] { rectangle(110, 65, 120, 80); }},
        {"sector", [] { scaledSector(100, 50, 419, 249, 320, 200, 30, 200, 101); },
         [] { sector(260, 150, 30, 200, 50, 50); }},
        {"ellipse", [] { scaledEllipse(100, 50, 419, 249, 320, 200, 0, 360, 81); },
         [] { ellipse(260, 150, 0, 360, 40, 40); }},
        {"ellipse in a flat box", [] { scaledEllipse(0, 0, 319, 99, 320, 200, 90, 270, 81); },
         [] { ellipse(160, 50, 90, 270, 40, 20); }},
        {"sector in a flat box", [] { scaledSector(0, 0, 319, 99, 320, 200, 10, 100, 81); },
         [] { sector(160, 50, 10, 100, 40, 20); }},
        {"fillellipse", [] { scaledFillEllipse(100, 50, 419, 249, 320, 200, 81, 41); },
         [] { fillellipse(260, 150, 40, 20); }},
        {"drawpoly", [] {
             const PolyPoint p[] = {{0, 0}, {101, 0}, {101, 51}};
             scaledDrawPoly(100, 50, 419, 249, 3, p);
         },
         [] {
             const int p[] = {100, 50, 150, 50, 150, 75};
             drawpoly(3, p);
         }},
        {"floodfill", [] {
             rectangle(150, 100, 250, 150);
             scaledFloodFill(100, 50, 419, 249, 201, 151, 15);
         },
         [] {
             rectangle(150, 100, 250, 150);
             floodfill(200, 125, 15);
         }},
    };
    for (const Case& c : cases) {
        bgi_reset();
        setfillstyle(SLASH_FILL, 4);
        c.direct();
        const Snapshot want;
        bgi_reset();
        setfillstyle(SLASH_FILL, 4);
        c.scaled();
        EXPECT_EQ(Snapshot(), want) << c.what;
        int drawn = 0;
        for (auto& row : want.gfx)
            for (auto px : row) drawn += px != 0;
        EXPECT_GT(drawn, 0) << c.what << " drew nothing";
    }
}

TEST_F(Graphics, ScaledFillPolyScalesTheCallersArrayInPlace) {
    PolyPoint p[] = {{0, 0}, {639, 0}, {639, 399}, {320, 200}};
    scaledFillPoly(0, 0, 79, 49, 4, p);
    const PolyPoint once[] = {{0, 0}, {79, 0}, {79, 49}, {40, 25}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].x, once[i].x) << i;
        EXPECT_EQ(p[i].y, once[i].y) << i;
    }
    // A second call scales the scaled points again.
    scaledFillPoly(0, 0, 79, 49, 4, p);
    const PolyPoint twice[] = {{0, 0}, {9, 0}, {9, 6}, {5, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].x, twice[i].x) << i;
        EXPECT_EQ(p[i].y, twice[i].y) << i;
    }
}

TEST_F(Graphics, ScaledDrawPolyLeavesTheCallersArray) {
    const PolyPoint p[] = {{0, 0}, {639, 0}, {639, 399}};
    PolyPoint copy[3];
    std::copy(std::begin(p), std::end(p), copy);
    setcolor(2);
    scaledDrawPoly(0, 0, 79, 49, 3, copy);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy[i].x, p[i].x);
        EXPECT_EQ(copy[i].y, p[i].y);
    }
    EXPECT_EQ(vm.gfx[0][79], 2);
    EXPECT_EQ(vm.gfx[49][79], 2);
    EXPECT_EQ(vm.gfx[0][80], 0);
    EXPECT_EQ(vm.gfx[25][40], 0) << "drawpoly does not close the outline";
}

std::string oomMessage;
void recordOom(const char* message) { oomMessage = message; }

// In a child process with its address space capped, so that a buffer for 2^28
// points cannot be had: reports what the routine got and whether anything was drawn.
[[maybe_unused]] void drawPolyWithoutMemory() {
    rlimit lim{size_t(512) << 20, size_t(512) << 20};
    setrlimit(RLIMIT_AS, &lim);
    setOutOfMemoryRoutine(recordOom);
    const PolyPoint p[] = {{0, 0}, {639, 399}};
    scaledDrawPoly(0, 0, 639, 399, 1 << 28, p);
    bool drawn = false;
    for (auto& row : vm.gfx)
        for (auto px : row) drawn |= px != 0;
    std::fprintf(stderr, "[%s]%s", oomMessage.c_str(), drawn ? " drawn" : "");
    std::_Exit(oomMessage.empty() || drawn ? 1 : 0);
}

TEST_F(Graphics, ScaledDrawPolyWithoutMemoryReportsAndDrawsNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves the address space itself";
#else
    EXPECT_EXIT(drawPolyWithoutMemory(), ::testing::ExitedWithCode(0), "\\[memory ran out\\]$");
#endif
}

// By default the message goes to the console (the text plane once the screen is
// in use), and the program goes on.
[[maybe_unused]] void drawPolyWithoutMemoryByDefault() {
    ensure_screen();
    rlimit lim{size_t(512) << 20, size_t(512) << 20};
    setrlimit(RLIMIT_AS, &lim);
    const PolyPoint p[] = {{0, 0}, {639, 399}};
    scaledDrawPoly(0, 0, 639, 399, 1 << 28, p);
    std::fprintf(stderr, "[%s]", text_row_utf8(1, 1).c_str());
    std::_Exit(0);
}

TEST_F(Graphics, OutOfMemoryMessageGoesToTheConsoleByDefault) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves the address space itself";
#else
    EXPECT_EXIT(drawPolyWithoutMemoryByDefault(), ::testing::ExitedWithCode(0), "\\[memory ran out");
#endif
}

// ------------------------------------------------------------------- logo

TEST_F(Graphics, LogoTablesTileTheDesignSpace) {
    const int counts[] = {41, 79, 118, 56, 15};
    for (int k = 0; k < LOGO_POLYGONS; ++k) {
        EXPECT_EQ(logoPolygons[k].count, counts[k]);
        for (int i = 0; i < logoPolygons[k].count; ++i) {
            const PolyPoint& p = logoPolygons[k].points[i];
            EXPECT_TRUE(p.x >= 0 && p.x <= 639 && p.y >= 0 && p.y <= 399) << k << ":" << i;
        }
        const PolyPoint& first = logoPolygons[k].points[0];
        const PolyPoint& last = logoPolygons[k].points[logoPolygons[k].count - 1];
        EXPECT_EQ(first.x == last.x && first.y == last.y, k != 2) << "polygon " << k + 1;
    }
}

TEST_F(Graphics, FullScreenLogoMapsEveryDesignPointOntoItself) {
    for (int k = 0; k < LOGO_POLYGONS; ++k) {
        std::vector<PolyPoint> p(logoPolygons[k].points, logoPolygons[k].points + logoPolygons[k].count);
        scaledFillPoly(0, 0, 639, 399, int(p.size()), p.data());
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].x, logoPolygons[k].points[i].x);
            EXPECT_EQ(p[i].y, logoPolygons[k].points[i].y);
        }
    }
}

TEST_F(Graphics, FullScreenLogoCoversTheScreenInItsFiveColours) {
    fillScreen(9);
    drawLogo(0, 0, 639, 1, 2, 3, 4, 5);
    int count[16] = {};
    for (auto& row : vm.gfx)
        for (auto px : row) ++count[px];
    for (int c = 0; c < 16; ++c) EXPECT_EQ(count[c] > 0, c >= 1 && c <= 5) << "colour " << c << ": " << count[c];
    // Each vertex shows the colour of the last polygon that lists it.
    for (int k = 0; k < LOGO_POLYGONS; ++k)
        for (int i = 0; i < logoPolygons[k].count; ++i) {
            const PolyPoint v = logoPolygons[k].points[i];
            int last = k;
            for (int j = k + 1; j < LOGO_POLYGONS; ++j)
                for (int m = 0; m < logoPolygons[j].count; ++m)
                    if (logoPolygons[j].points[m].x == v.x && logoPolygons[j].points[m].y == v.y) last = j;
            EXPECT_EQ(vm.gfx[v.y][v.x], last + 1) << "polygon " << k + 1 << " point " << v.x << "," << v.y;
        }
    EXPECT_EQ(vm.gfx[0][0], 1);
    EXPECT_EQ(vm.gfx[0][639], 1);
    EXPECT_EQ(vm.gfx[399][0], 5);
    EXPECT_EQ(vm.gfx[399][639], 5);
    EXPECT_EQ(vm.gfx[120][300], 2) << "the cap under the summit";
    EXPECT_EQ(vm.gfx[250][300], 3);
    EXPECT_EQ(vm.gfx[350][300], 4);
}

// The bounding box of the pixels that are not colour 0.
struct Bounds {
    int left = GFX_W, top = GFX_H, right = -1, bottom = -1;
};
Bounds drawnBounds() {
    Bounds b;
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x)
            if (vm.gfx[y][x]) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

TEST_F(Graphics, LogoBoxesHaveTheScreensShape) {
    struct Case {
        int x1, y1, x2;
        int bottom;
    };
    const Case cases[] = {
        {24, 100, 104, 150},  // 80 * 5 / 8 = 50
        {0, 0, 639, 399},
        {100, 75, 125, 90},   // 25 * 5 / 8 = 15.6, cut to 15
        {600, 300, 639, 324},
    };
    for (const Case& c : cases) {
        bgi_reset();
        drawLogo(c.x1, c.y1, c.x2, 10, 15, 6, 5, 1);
        const Bounds b = drawnBounds();
        EXPECT_EQ(b.left, c.x1);
        EXPECT_EQ(b.top, c.y1);
        EXPECT_EQ(b.right, c.x2);
        EXPECT_EQ(b.bottom, c.bottom) << c.x1 << "," << c.y1 << "," << c.x2;
    }
    // The version screen's square box squeezes the landscape into 81 x 81.
    bgi_reset();
    drawLogoInBox(24, 32, 104, 112, 3, 15, 13, 5, 1);
    const Bounds b = drawnBounds();
    EXPECT_EQ(b.left, 24);
    EXPECT_EQ(b.top, 32);
    EXPECT_EQ(b.right, 104);
    EXPECT_EQ(b.bottom, 112);
    EXPECT_EQ(vm.gfx[32][24], 3);
    EXPECT_EQ(vm.gfx[112][104], 1);
}

TEST_F(Graphics, LogoDrawsSolidThinOutlinesWhateverTheStyleWas) {
    drawLogo(0, 0, 639, 1, 2, 3, 4, 5);
    const Snapshot plain;
    bgi_reset();
    setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
    setfillstyle(SLASH_FILL, 9);
    drawLogo(0, 0, 639, 1, 2, 3, 4, 5);
    EXPECT_EQ(Snapshot(), plain);
}

TEST_F(Graphics, InitGraphicsStartsTheGraphicsPlane) {
    setcolor(3);
    putpixel(5, 5, 7);
    EXPECT_EQ(initGraphics(), 0);
    EXPECT_EQ(getcolor(), 15);
    EXPECT_EQ(vm.gfx[5][5], 0);
}

// A host whose display cannot be opened.
bool noDisplay(std::string* why) {
    *why = "no X server";
    return false;
}
void startWithoutDisplay() {
    Host h = host();
    h.openDisplay = noDisplay;
    set_host(h);
    vm.screenInUse = false;
    vm.displayFailed = false;
    const int null = open("/dev/null", O_RDONLY);  // no terminal: no key is waited for
    dup2(null, 0);
    initGraphics();
    std::fprintf(stderr, "initGraphics returned");
    std::_Exit(0);
}

TEST_F(Graphics, InitGraphicsFailureHaltsWithStatusOne) {
    EXPECT_EXIT(startWithoutDisplay(), ::testing::ExitedWithCode(1),
                "^Graphics error: No display for the window \\(no X server\\); use --headless to run "
                "without one\n$");  // and no prompt: no key can be pressed, none is waited for
}

}  // namespace
