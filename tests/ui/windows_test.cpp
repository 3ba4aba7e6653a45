// The window stack: both planes saved and restored cell by cell and pixel by
// pixel, closing in any order, moving, dragging, and the stack's limits.
#include <unistd.h>

#include <cstdio>

#include "tests/ui/ui_fixture.h"

using namespace pc98;
using uitest::Planes;
using uitest::Toolkit;

namespace {

struct Windows : Toolkit {
    void SetUp() override {
        Toolkit::SetUp();
        uitest::busyScreen();
    }
};

bool inCells(const CellRect& r, int col, int row) {
    return col >= r.left && col <= r.right && row >= r.top && row <= r.bottom;
}
bool inPixels(const PixelRect& p, int x, int y) { return x >= p.x0 && x <= p.x1 && y >= p.y0 && y <= p.y1; }

// Something of the window's own on both planes: a text line and a few bars.
void fillWindow(int handle, int colour, const char* text) {
    EXPECT_EQ(topHandle(), handle);
    textattr(colour);
    gotoxy(1, 1);
    cputs(text);
    setfillstyle(SOLID_FILL, colour);
    bar(2, 2, 30, 12);
    setfillstyle(HATCH_FILL, 15 - colour);
    bar(40, 5, 300, 100);  // partly beyond the viewport: clipped
}

struct Opened {
    int handle;
    CellRect cells;
    PixelRect pixels;
};

// The cleared cells take the current attribute: the same one for every window.
Opened open(int l, int t, int r, int b, WindowKind kind, int frame, int fill) {
    textattr(7);
    Opened o{openWindow(l, t, r, b, kind, frame, fill), {l, t, r, b}, pixelRect(kind, {l, t, r, b})};
    return o;
}

TEST_F(Windows, ClosingAWindowUnderTwoOthers) {
    // What the screen looks like with only the two upper windows ever opened.
    auto openUpper = [](Opened* b, Opened* c) {
        *b = open(30, 8, 70, 20, WindowKind::Panel, 6, 3);
        fillWindow(b->handle, 5, "middle \x8c\x9b");
        *c = open(20, 12, 60, 24, WindowKind::Plain, 7, 9);
        fillWindow(c->handle, 6, "top \x8c\x9b");
    };
    Opened b, c;
    openUpper(&b, &c);
    const Planes withoutLowest;
    initWindows();

    uitest::busyScreen();
    const Planes before;
    // Three overlapping windows of three looks; the lowest one is closed first.
    const Opened a = open(5, 3, 50, 15, WindowKind::Framed, 2, 1);
    fillWindow(a.handle, 4, "lowest \x8c\x9b\x96\x40");
    openUpper(&b, &c);
    const Planes allThree;

    ASSERT_EQ(closeWindow(a.handle), 0);
    // The screen is the one on which the lowest window never was, and the two
    // others show exactly what they showed.
    EXPECT_EQ(withoutLowest.textDifferences(), 0);
    EXPECT_EQ(withoutLowest.pixelDifferences(), 0);
    int wrongCells = 0, wrongPixels = 0;
    for (int r = 1; r <= TEXT_ROWS; ++r)
        for (int col = 1; col <= TEXT_COLS; ++col)
            if (inCells(b.cells, col, r) || inCells(c.cells, col, r))
                wrongCells += !allThree.cellIs(col, r, vm.text[r - 1][col - 1]);
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x)
            if (inPixels(b.pixels, x, y) || inPixels(c.pixels, x, y)) wrongPixels += allThree.gfx[y][x] != vm.gfx[y][x];
    EXPECT_EQ(wrongCells, 0);
    EXPECT_EQ(wrongPixels, 0);
    // Their order is kept, and the top one is still the current window.
    ASSERT_EQ(topLevel(), 2);
    EXPECT_EQ(windowStack.level[1].handle, b.handle);
    EXPECT_EQ(windowStack.level[2].handle, c.handle);
    text_info ti;
    gettextinfo(&ti);
    EXPECT_EQ(ti.winleft, 20);
    EXPECT_EQ(ti.wintop, 12);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, c.pixels.x0);
    EXPECT_EQ(vp.bottom, c.pixels.y1);

    // Closing the other two from the top gives the screen of before.
    ASSERT_EQ(closeWindow(c.handle), 0);
    ASSERT_EQ(closeWindow(b.handle), 0);
    EXPECT_EQ(before.textDifferences(), 0);
    EXPECT_EQ(before.pixelDifferences(), 0);
    EXPECT_EQ(windowMemoryInUse(), 0u);
}

TEST_F(Windows, AnyClosingOrderEndsOnTheFirstScreen) {
    const int orders[][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
    for (const auto& order : orders) {
        uitest::busyScreen(unsigned(order[0] * 7 + order[2]));
        const Planes before;
        int h[4];
        h[0] = open(1, 1, 40, 12, WindowKind::Framed, 2, 0).handle;
        fillWindow(h[0], 1, "one");
        h[1] = open(30, 5, 80, 16, WindowKind::Shadowed, 8, 7).handle;
        fillWindow(h[1], 2, "two");
        h[2] = open(10, 10, 37, 18, WindowKind::Panel, 6, 3).handle;
        fillWindow(h[2], 3, "three");
        h[3] = open(2, 14, 79, 25, WindowKind::Plain, 7, 1).handle;
        fillWindow(h[3], 4, "four");
        for (int i : order) ASSERT_EQ(closeWindow(h[i]), 0);
        EXPECT_EQ(before.textDifferences(), 0) << order[0] << order[1] << order[2] << order[3];
        EXPECT_EQ(before.pixelDifferences(), 0) << order[0] << order[1] << order[2] << order[3];
    }
}

TEST_F(Windows, NineWindowsAtMost) {
    int handles[MAX_WINDOWS];
    for (int i = 0; i < MAX_WINDOWS; ++i) {
        handles[i] = openWindow(1 + 2 * i, 1 + i, 30 + 2 * i, 10 + i, WindowKind::Framed, 2, i);
        EXPECT_EQ(handles[i], i + 2);
    }
    for (int h = 1; h <= WINDOW_HANDLES; ++h) EXPECT_TRUE(windowStack.handleInUse[h]) << h;
    const Planes nine;
    EXPECT_EQ(openWindow(40, 5, 60, 10, WindowKind::Framed, 2, 0), -1);
    EXPECT_EQ(topLevel(), MAX_WINDOWS);
    EXPECT_EQ(nine.textDifferences(), 0);
    EXPECT_EQ(nine.pixelDifferences(), 0);
    // A freed handle is the lowest free one next time.
    ASSERT_EQ(closeWindow(4), 0);
    ASSERT_EQ(closeWindow(7), 0);
    EXPECT_EQ(openWindow(40, 5, 60, 10, WindowKind::Framed, 2, 0), 4);
    EXPECT_EQ(openWindow(40, 5, 60, 10, WindowKind::Framed, 2, 0), 7);
    closeAllWindows();
    EXPECT_EQ(topLevel(), 0);
    EXPECT_EQ(windowMemoryInUse(), 0u);
}

TEST_F(Windows, RefusedHandles) {
    const int h = openWindow(10, 5, 30, 10, WindowKind::Framed, 2, 0);
    viewporttype vp0;
    getviewsettings(&vp0);
    EXPECT_EQ(closeWindow(1), -1);
    EXPECT_EQ(moveWindow(1, 3, 3), -1);
    for (int bad : {0, -1, 5, 11, 99}) {
        EXPECT_EQ(closeWindow(bad), -2) << bad;
        EXPECT_EQ(moveWindow(bad, 3, 3), -2) << bad;
        EXPECT_EQ(dragWindow(bad, input), -1) << bad;
    }
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, vp0.left);  // a refused request leaves the window current
    EXPECT_EQ(vp.top, vp0.top);
    EXPECT_EQ(closeWindow(h), 0);
    EXPECT_EQ(closeWindow(h), -2);
}

TEST_F(Windows, TheCaptureAreaIsClippedAtTheEdges) {
    struct Case {
        int left, right;
        int areaLeft, areaRight;
    } cases[] = {{1, 10, 1, 11}, {71, 80, 70, 80}, {1, 80, 1, 80}, {30, 40, 29, 41}};
    for (const auto& c : cases) {
        // Single-byte cells only: a changed neighbour never cuts a pair.
        for (int r = 0; r < TEXT_ROWS; ++r)
            for (int col = 0; col < TEXT_COLS; ++col) vm.text[r][col] = TextCell{uint8_t('A' + (r + col) % 26), 0, 3};
        const Planes before;
        const int h = openWindow(c.left, 6, c.right, 9, WindowKind::Plain, 2, 1);
        // While it is open, the base screen changes beside it on every column.
        window(1, 1, 80, 25);
        for (int col = 1; col <= TEXT_COLS; ++col)
            for (int r = 6; r <= 9; ++r)
                if (col < c.left || col > c.right) vm.text[r - 1][col - 1] = TextCell{'#', 0, 5};
        const Planes changed;
        ASSERT_EQ(closeWindow(h), 0);
        for (int r = 1; r <= TEXT_ROWS; ++r)
            for (int col = 1; col <= TEXT_COLS; ++col) {
                const bool area = r >= 6 && r <= 9 && col >= c.areaLeft && col <= c.areaRight;
                EXPECT_TRUE((area ? before : changed).cellIs(col, r, vm.text[r - 1][col - 1]))
                    << "window " << c.left << ".." << c.right << " cell " << col << "," << r;
            }
    }
}

TEST_F(Windows, DoubleByteCharactersCutByTheEdgeComeBackWhole) {
    // Row 5 has 憲法 on columns 2..5, 6..9, ...; row 6 starts with a letter, so
    // its pairs start at odd columns 2, 4, ... shifted: both alignments.
    const Planes before;
    for (int left : {3, 4, 7, 8}) {
        const int h = openWindow(left, 5, left + 10, 6, WindowKind::Plain, 2, 1);
        ASSERT_EQ(closeWindow(h), 0);
        EXPECT_EQ(before.textDifferences(), 0) << left;
    }
}

TEST_F(Windows, ANewWindowIsPlainSpacesWhateverAttributeIsSet) {
    // A reverse or underlined attribute left set by earlier output must not turn
    // the window's cleared cells into a solid slab; the attribute stays set.
    using Cells = std::vector<std::pair<int, int>>;
    for (uint16_t attr : {uint16_t(6 | ATTR_REVERSE), uint16_t(3 | ATTR_UNDERLINE), uint16_t(5 | ATTR_VLINE), uint16_t(7)}) {
        textattr(attr);
        const int h = openWindow(10, 5, 40, 12, WindowKind::Framed, 2, 1);
        EXPECT_EQ(uitest::visibleBlanks(10, 5, 40, 12), Cells{}) << attr;
        for (int r = 5; r <= 12; ++r) EXPECT_EQ(uitest::row(r, 10).substr(0, 31), std::string(31, ' ')) << attr;
        EXPECT_EQ(uitest::currentAttr(), attr);
        closeWindow(h);
    }
    // The same for the clears of the whole screen at start and at the end.
    textattr(6 | ATTR_REVERSE);
    openWindow(10, 5, 40, 12, WindowKind::Framed, 2, 1);
    closeAllWindows();
    EXPECT_EQ(uitest::visibleBlanks(1, 1, TEXT_COLS, TEXT_ROWS), Cells{});
    uitest::busyScreen();
    textattr(6 | ATTR_REVERSE);
    initWindows();
    EXPECT_EQ(uitest::visibleBlanks(1, 1, TEXT_COLS, TEXT_ROWS), Cells{});
}

TEST_F(Windows, KindsDrawTheirLook) {
    // Framed: fill, 3-pixel frame 3 .. 7 pixels in; text area and viewport one cell in.
    int h = openWindow(11, 6, 30, 12, WindowKind::Framed, 4, 1);
    PixelRect p = pixelRect(WindowKind::Framed, {11, 6, 30, 12});
    EXPECT_EQ(p.x0, 80);
    EXPECT_EQ(p.y0, 80);
    EXPECT_EQ(p.x1, 239);
    EXPECT_EQ(p.y1, 191);
    using uitest::px;
    EXPECT_EQ(px(p.x0, p.y0), 1);
    EXPECT_EQ(px(p.x0 + 3, p.y0 + 50), 4);
    EXPECT_EQ(px(p.x0 + 100, p.y0 + 7), 4);
    EXPECT_EQ(px(p.x1 - 3, p.y0 + 50), 4);
    EXPECT_EQ(px(p.x0 + 100, p.y1 - 7), 4);
    EXPECT_EQ(px(p.x0 + 20, p.y0 + 30), 1);
    text_info ti;
    gettextinfo(&ti);
    EXPECT_EQ(ti.winleft, 12);
    EXPECT_EQ(ti.wintop, 7);
    EXPECT_EQ(ti.winright, 29);
    EXPECT_EQ(ti.winbottom, 11);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 88);
    EXPECT_EQ(vp.top, 96);
    EXPECT_EQ(vp.right, 231);
    EXPECT_EQ(vp.bottom, 175);
    EXPECT_EQ(vp.clip, 1);
    // The rectangle's cells are cleared.
    for (int r = 6; r <= 12; ++r) EXPECT_EQ(uitest::row(r, 11).substr(0, 20), std::string(20, ' ')) << r;
    closeWindow(h);

    // Shadowed: an 8-pixel shadow right and below; the two corners keep what was there.
    const Planes under;
    h = openWindow(11, 6, 30, 12, WindowKind::Shadowed, 8, 7);
    p = pixelRect(WindowKind::Shadowed, {11, 6, 30, 12});
    EXPECT_EQ(p.y1, 12 * 16 - 9);
    EXPECT_EQ(px(p.x0, p.y0), 7);
    EXPECT_EQ(px(p.x1 - 8, p.y1 - 8), 7);
    EXPECT_EQ(px(p.x1, p.y1), 8);
    EXPECT_EQ(px(p.x1 - 7, p.y0 + 8), 8);
    EXPECT_EQ(px(p.x0 + 8, p.y1 - 7), 8);
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(px(p.x1 - d, p.y0 + d), under.gfx[p.y0 + d][p.x1 - d]);
        EXPECT_EQ(px(p.x0 + d, p.y1 - d), under.gfx[p.y1 - d][p.x0 + d]);
    }
    gettextinfo(&ti);
    EXPECT_EQ(ti.winright, 29);
    EXPECT_EQ(ti.winbottom, 11);
    getviewsettings(&vp);
    EXPECT_EQ(vp.right, p.x1 - 8);
    EXPECT_EQ(vp.bottom, p.y1 - 8);
    closeWindow(h);

    // Panel: a black rim, the frame colour, the fill inset.
    h = openWindow(11, 6, 38, 12, WindowKind::Panel, 6, 3);
    p = pixelRect(WindowKind::Panel, {11, 6, 38, 12});
    EXPECT_EQ(p.x0, 81);
    EXPECT_EQ(p.y0, 81);
    EXPECT_EQ(p.x1, 301);
    EXPECT_EQ(p.y1, 189);
    EXPECT_EQ(px(p.x0, p.y0), 0);
    EXPECT_EQ(px(p.x1, p.y1), 0);
    EXPECT_EQ(px(p.x0 + 1, p.y0 + 1), 6);
    EXPECT_EQ(px(p.x0 + 13, p.y0 + 20), 6);
    EXPECT_EQ(px(p.x0 + 14, p.y0 + 14), 3);
    EXPECT_EQ(px(p.x1 - 12, p.y1 - 12), 3);
    EXPECT_EQ(px(p.x1 - 11, p.y1 - 12), 6);
    EXPECT_EQ(px(p.x0 - 1, p.y0), under.gfx[p.y0][p.x0 - 1]);  // outside the pixel rectangle
    gettextinfo(&ti);
    EXPECT_EQ(ti.winleft, 13);
    EXPECT_EQ(ti.wintop, 7);
    EXPECT_EQ(ti.winright, 36);
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, p.x0 + 15);
    EXPECT_EQ(vp.right, p.x1 - 14);
    int col = 0, r = 0;
    textAreaOrigin(&col, &r);
    EXPECT_EQ(col, 13);
    EXPECT_EQ(r, 7);
    closeWindow(h);
}

TEST_F(Windows, StripsOfFiftyRows) {
    struct Case {
        int top, bottom;
        WindowKind kind;
        int strips;
    } cases[] = {
        {5, 5, WindowKind::Framed, 1},   {1, 25, WindowKind::Framed, 8}, {1, 4, WindowKind::Plain, 2},
        {1, 3, WindowKind::Plain, 1},    {2, 5, WindowKind::Panel, 2},   {1, 25, WindowKind::Shadowed, 8},
    };
    for (const auto& c : cases) {
        const Planes before;
        const int h = openWindow(1, c.top, 80, c.bottom, c.kind, 2, 1);
        EXPECT_EQ(stripCount(topLevel()), c.strips) << c.top << ".." << c.bottom;
        closeWindow(h);
        EXPECT_EQ(before.pixelDifferences(), 0);
    }
}

TEST_F(Windows, AfterTheLastCloseTheBaseScreenIsCurrent) {
    const int a = openWindow(10, 5, 30, 10, WindowKind::Framed, 2, 0);
    const int b = openWindow(20, 8, 40, 15, WindowKind::Panel, 2, 0);
    closeWindow(a);
    closeWindow(b);
    text_info ti;
    gettextinfo(&ti);
    EXPECT_EQ(ti.winleft, 1);
    EXPECT_EQ(ti.wintop, 1);
    EXPECT_EQ(ti.winright, 80);
    EXPECT_EQ(ti.winbottom, 25);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 0);
    EXPECT_EQ(vp.top, 0);
    EXPECT_EQ(vp.right, 639);
    EXPECT_EQ(vp.bottom, 399);
}

TEST_F(Windows, AMovedShadowedWindowShowsTheNewBackgroundInItsCorners) {
    const Planes before;
    const int h = openWindow(10, 5, 30, 12, WindowKind::Shadowed, 8, 7);
    fillWindow(h, 4, "shadow");
    ASSERT_EQ(moveWindow(h, 45, 11), 0);
    const CellRect r = windowRect(h);
    EXPECT_EQ(r.left, 45);
    EXPECT_EQ(r.top, 11);
    EXPECT_EQ(r.right, 65);
    EXPECT_EQ(r.bottom, 18);
    const PixelRect p = pixelRect(WindowKind::Shadowed, r);
    int wrong = 0;
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx) {
            wrong += vm.gfx[p.y0 + dy][p.x1 - 7 + dx] != before.gfx[p.y0 + dy][p.x1 - 7 + dx];
            wrong += vm.gfx[p.y1 - 7 + dy][p.x0 + dx] != before.gfx[p.y1 - 7 + dy][p.x0 + dx];
        }
    EXPECT_EQ(wrong, 0);
    // The window itself came along: its text and its shadow.
    EXPECT_EQ(uitest::row(11, 45).substr(0, 6), "shadow");
    EXPECT_EQ(uitest::px(p.x1, p.y1), 8);
    EXPECT_EQ(uitest::px(p.x0 + 2, p.y0 + 2), 4);
    // The old place shows what was there, and closing restores everything.
    EXPECT_TRUE(before.cellIs(10, 5, vm.text[4][9]));
    EXPECT_EQ(uitest::px(80, 70), before.gfx[70][80]);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, p.x0);
    EXPECT_EQ(vp.right, p.x1 - 8);
    closeWindow(h);
    EXPECT_EQ(before.textDifferences(), 0);
    EXPECT_EQ(before.pixelDifferences(), 0);
}

TEST_F(Windows, MovingALowerWindowRaisesIt) {
    const Planes before;
    const int a = openWindow(10, 5, 40, 12, WindowKind::Framed, 2, 1);
    fillWindow(a, 4, "first");
    const int b = openWindow(20, 8, 50, 15, WindowKind::Framed, 3, 5);
    fillWindow(b, 6, "second");
    const Planes bothOpen;
    ASSERT_EQ(moveWindow(a, 30, 10), 0);
    ASSERT_EQ(topLevel(), 2);
    EXPECT_EQ(windowStack.level[2].handle, a);
    EXPECT_EQ(windowStack.level[1].handle, b);
    EXPECT_EQ(uitest::row(11, 31).substr(0, 5), "first");
    // b shows where a does not cover it, as it was.
    EXPECT_TRUE(bothOpen.cellIs(21, 9, vm.text[8][20]));
    EXPECT_EQ(uitest::px(170, 130), bothOpen.gfx[130][170]);
    // Raising the top window changes nothing.
    const Planes moved;
    ASSERT_EQ(raiseWindow(a), 0);
    EXPECT_EQ(moved.textDifferences(), 0);
    EXPECT_EQ(moved.pixelDifferences(), 0);
    ASSERT_EQ(raiseWindow(b), 0);
    EXPECT_EQ(topHandle(), b);
    EXPECT_EQ(uitest::row(9, 21).substr(0, 6), "second");
    closeWindow(b);
    closeWindow(a);
    EXPECT_EQ(before.textDifferences(), 0);
    EXPECT_EQ(before.pixelDifferences(), 0);
}

TEST_F(Windows, DraggingTheOutline) {
    int h = openWindow(10, 5, 30, 12, WindowKind::Framed, 2, 1);
    fillWindow(h, 4, "drag me");
    const Planes opened;
    // Grab the top border at column 20 and pull straight down; the script ends
    // while the button is still held.
    script("move 20 5\npress\nmovepx 156 250\nwait 3");
    ASSERT_EQ(nextKey(), KeyCode::LeftClick);
    ASSERT_TRUE(uitest::untilScriptEnds([&] { dragWindow(h, input); }));
    // The outline is the window's pixel rectangle moved with the pointer, in
    // complemented colours; the window itself has not moved yet.
    const int dy = 250 - (4 * 16 + 8), dx = 156 - (19 * 8 + 4);
    const PixelRect p = pixelRect(WindowKind::Framed, {10, 5, 30, 12});
    int wrong = 0, outline = 0;
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x) {
            const bool onOutline = (x >= p.x0 + dx && x <= p.x1 + dx && (y == p.y0 + dy || y == p.y1 + dy)) ||
                                   (y >= p.y0 + dy && y <= p.y1 + dy && (x == p.x0 + dx || x == p.x1 + dx));
            outline += onOutline;
            wrong += vm.gfx[y][x] != (onOutline ? 15 - opened.gfx[y][x] : opened.gfx[y][x]);
        }
    EXPECT_GT(outline, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(opened.textDifferences(), 0);

    // Again, further down and let go: the window lands against the bottom edge,
    // and no trace of the outline is left.
    start("move 20 5\npress\nmovepx 156 250\nmove 20 24\nrelease");
    uitest::busyScreen();
    const Planes before;
    h = openWindow(10, 5, 30, 12, WindowKind::Framed, 2, 1);
    fillWindow(h, 4, "drag me");
    ASSERT_EQ(nextKey(), KeyCode::LeftClick);
    ASSERT_EQ(dragWindow(h, input), 0);
    const CellRect r = windowRect(h);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 18);
    EXPECT_EQ(r.bottom, 25);
    EXPECT_EQ(uitest::row(19, 11).substr(0, 7), "drag me");
    closeWindow(h);
    EXPECT_EQ(before.textDifferences(), 0);
    EXPECT_EQ(before.pixelDifferences(), 0);
}

TEST_F(Windows, DraggingAgainstEveryEdge) {
    struct Case {
        const char* script;
        int left, top;
    } cases[] = {
        {"move 20 5\npress\nmove 1 1\nrelease", 1, 1},
        {"move 20 5\npress\nmove 80 1\nrelease", 60, 1},
        {"move 20 5\npress\nmove 80 25\nrelease", 60, 18},
        {"move 20 5\npress\nmove 25 9\nrelease", 15, 9},
        {"move 20 5\npress\nmove 20 5\nrelease", 10, 5},
    };
    for (const auto& c : cases) {
        start(c.script);
        const int h = openWindow(10, 5, 30, 12, WindowKind::Framed, 2, 1);
        ASSERT_EQ(nextKey(), KeyCode::LeftClick);
        ASSERT_EQ(dragWindow(h, input), 0);
        const CellRect r = windowRect(h);
        EXPECT_EQ(r.left, c.left) << c.script;
        EXPECT_EQ(r.top, c.top) << c.script;
        EXPECT_EQ(r.right - r.left, 20);
    }
}

TEST_F(Windows, EscapeSequences) {
    // The console goes to the text plane; its cursor shows the position.
    locate(33, 7);
    EXPECT_EQ(vm.cursorCol, 32);
    EXPECT_EQ(vm.cursorRow, 6);
    setTextColour(35, 0);
    con_puts("M");
    EXPECT_EQ(vm.text[6][32].ch, 'M');
    EXPECT_EQ(vm.text[6][32].attr & ATTR_COLOUR_MASK, 5);  // magenta
}

TEST_F(Windows, OutOfMemoryEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);  // the console message, where the test sees it
            start("wait 999999999");
            addExitRoutine([] { std::fprintf(stderr, "exit routine ran\n"); });
            setWindowMemoryLimit(80 * 25 * 4 + 1000);  // the text block, not the strips
            openWindow(1, 1, 80, 25, WindowKind::Framed, 2, 0);
        },
        ::testing::ExitedWithCode(1), "Error: not enough heap space in save_screen\\(\\)\\.\nexit routine ran\n");
}

}  // namespace
