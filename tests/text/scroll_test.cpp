// The text-window loop on the headless machine: keys, clicks and held buttons,
// the block move of the text plane, and the page cache behind the view.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc98.h"
#include "text/pagecache.h"
#include "tests/text/text_fixture.h"
#include "ui/mouse.h"
#include "ui/windows.h"

using namespace texttest;

namespace {

std::string lineName(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "L%03d", i);
    return buf;
}

std::string numberedText(int count) {
    std::string body;
    for (int i = 0; i < count; ++i) body += lineName(i) + "\n";
    return body;
}

struct Scrolling : TextFixture {
    // The choices window as start-up makes it: 18 rows, 30 slots, clicks in the
    // bottom rows scroll forward, in the top rows back.
    TextWindow& choices(int lines, int cacheLines = 30, int top = 5, int bottom = 22) {
        course("@text 100\n" + numberedText(lines));
        TextWindow& w = window("txchc", 5, top, 78, bottom, cacheLines, 0, 2);
        w.scrollRegions.left[0] = 1, w.scrollRegions.top[0] = 21, w.scrollRegions.right[0] = 64,
        w.scrollRegions.bottom[0] = 25;
        w.scrollRegions.left[1] = 1, w.scrollRegions.top[1] = 1, w.scrollRegions.right[1] = 80,
        w.scrollRegions.bottom[1] = 5;
        EXPECT_EQ(loadText(100, w), 0);
        return w;
    }

    void enableOnly(std::initializer_list<KeyCode> codes) {
        setKeyEnable(0, AllKeys, input);
        for (KeyCode c : codes) setKeyEnable(1, c, input);
    }

    // Runs the loop once with this script; true when it returned (false: the
    // script ran out while it was still polling).
    bool run(TextWindow& w, const std::string& steps) {
        script(steps);
        return !untilScriptEnds([&] { runTextWindow(w, input); });
    }

    // The first `rows` rows show lines first ... .
    static void expectViewRows(const TextWindow& w, int first, int rows) {
        for (int r = 1; r <= rows; ++r) ASSERT_EQ(screenRow(w.top + r - 1, w.left, 4), lineName(first + r - 1)) << r;
        for (int r = rows + 1; r <= w.visibleRows; ++r) ASSERT_EQ(screenRow(w.top + r - 1, w.left, 4), "    ") << r;
    }

    static int32_t firstLine(const TextWindow& w) { return lineOfSlot(w.firstRowSlot, w); }

    // Every visible row on the screen shows its line, rows past the end blank.
    static void expectView(const TextWindow& w, int first, int lastLine, const char* where = "") {
        for (int r = 1; r <= w.visibleRows; ++r) {
            const int line = first + r - 1;
            std::string want = line <= lastLine ? lineName(line) : "";
            want.resize(6, ' ');
            ASSERT_EQ(screenRow(w.top + r - 1, w.left, 6), want) << where << " row " << r;
        }
    }
};

TEST_F(Scrolling, DownOnATextThatFitsDrawsNothing) {
    TextWindow& w = choices(5);
    enableOnly({KeyCode::None});
    input.lastKey = KeyCode::Return;
    ASSERT_TRUE(run(w, "wait 1"));  // draws, then returns on the empty poll
    expectView(w, 0, 4);
    pc98::vm.text[5][6].ch = 'X';  // a mark inside the window, at row 2
    ASSERT_TRUE(run(w, "key Down\nkey Down\nwait 1"));
    EXPECT_EQ(pc98::vm.text[5][6].ch, 'X') << "the window was drawn again";
    EXPECT_EQ(firstLine(w), 0);
    EXPECT_EQ(scrollTextWindow(1, w), 0);
    EXPECT_EQ(scrollTextWindow(w.visibleRows, w), 0);
}

TEST_F(Scrolling, UpAndRollDownAtTheStartDoNothing) {
    TextWindow& w = choices(40);
    drawTextRows(1, w.visibleRows, w);
    pc98::vm.text[5][6].ch = 'X';
    EXPECT_EQ(scrollTextWindow(-1, w), 0);
    EXPECT_EQ(scrollTextWindow(-w.visibleRows, w), 0);
    EXPECT_EQ(pc98::vm.text[5][6].ch, 'X');
}

TEST_F(Scrolling, RollUpNearTheEndMovesOnlyByWhatIsLeft) {
    TextWindow& w = choices(40);  // lines 0 ... 39, 18 rows
    enableOnly({KeyCode::Return});
    ASSERT_TRUE(run(w, "key Down 19\nkey Return"));
    EXPECT_EQ(firstLine(w), 19);  // the last row shows line 36: three are left
    ASSERT_TRUE(run(w, "key RollUp\nkey Return"));
    EXPECT_EQ(firstLine(w), 22);
    expectView(w, 22, 39);
    ASSERT_TRUE(run(w, "key RollUp\nkey Down\nkey Return"));
    EXPECT_EQ(firstLine(w), 22);
    ASSERT_TRUE(run(w, "key RollDown\nkey Return"));
    EXPECT_EQ(firstLine(w), 4);
    expectView(w, 4, 39);
    ASSERT_TRUE(run(w, "key RollDown\nkey Return"));
    EXPECT_EQ(firstLine(w), 0);
    expectView(w, 0, 39);
}

TEST_F(Scrolling, OnlyTheRowsThatComeIntoViewAreDrawn) {
    TextWindow& w = choices(60);
    drawTextRows(1, w.visibleRows, w);
    // Marks beside the line names, in rows 3 and 10 of the window.
    pc98::vm.text[w.top + 2 - 1][20].ch = 'X';
    pc98::vm.text[w.top + 9 - 1][20].ch = 'Y';
    ASSERT_EQ(scrollTextWindow(1, w), 1);
    // The block moved up one row with the marks; the new last row was drawn.
    EXPECT_EQ(pc98::vm.text[w.top + 1 - 1][20].ch, 'X');
    EXPECT_EQ(pc98::vm.text[w.top + 8 - 1][20].ch, 'Y');
    expectView(w, 1, 59);
    ASSERT_EQ(scrollTextWindow(-1, w), 1);
    EXPECT_EQ(pc98::vm.text[w.top + 2 - 1][20].ch, 'X');
    EXPECT_EQ(pc98::vm.text[w.top + 9 - 1][20].ch, 'Y');
    expectView(w, 0, 59);
    // A whole page is drawn afresh.
    ASSERT_EQ(scrollTextWindow(w.visibleRows, w), 1);
    EXPECT_NE(pc98::vm.text[w.top + 2 - 1][20].ch, 'X');
    expectView(w, 18, 59);
}

// The view stays right however many rows the window shows of its cache: line
// by line to the end and back, and by pages.
TEST_F(Scrolling, VisibleLinesStayCachedWhateverTheCacheSize) {
    struct Case {
        int cacheLines, top, bottom;
    } cases[] = {
        {30, 5, 22},  // the choices window: 18 rows of 30 slots
        {30, 3, 12},  // 10 rows, at least twice as many slots
        {15, 3, 17},  // as many slots as rows
        {20, 3, 13},  // 11 rows
        {5, 3, 5},
        {44, 3, 23},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const int lines = 100;
        TextWindow& w = choices(lines, c.cacheLines, c.top, c.bottom);
        const int rows = w.visibleRows;
        const std::string where = "cache " + std::to_string(c.cacheLines) + " rows " + std::to_string(rows);
        drawTextRows(1, rows, w);
        int first = 0;
        for (; first + rows < lines; ++first) {
            ASSERT_EQ(scrollTextWindow(1, w), 1) << where;
            expectView(w, first + 1, lines - 1, where.c_str());
        }
        EXPECT_EQ(scrollTextWindow(1, w), 0) << where;
        for (; first > 0; --first) {
            ASSERT_EQ(scrollTextWindow(-1, w), 1) << where;
            expectView(w, first - 1, lines - 1, where.c_str());
        }
        const int moves[] = {rows, rows, 1, rows, -1, -rows, 2, rows, rows, rows, rows, rows, -rows, -3, -rows};
        for (int m : moves) {
            const int want = std::max(0, std::min(first + m, lines - rows));
            EXPECT_EQ(scrollTextWindow(m, w), want != first ? 1 : 0) << where;
            first = want;
            expectView(w, first, lines - 1, where.c_str());
        }
    }
}

// Line numbers past 32 767, and moves longer than the cache: the lines in
// between are never read, the view is right.
TEST_F(Scrolling, LongTextsAndLongMoves) {
    const int lines = 40000;
    TextWindow& w = choices(lines);
    EXPECT_EQ(w.lastLine, lines - 1);
    drawTextRows(1, w.visibleRows, w);
    const int moves[] = {35000, 1, 4000, 18, -1, -20000, -18, 30, -40000, 39999};
    int first = 0;
    for (int m : moves) {
        const int want = std::max(0, std::min(first + m, lines - w.visibleRows));
        EXPECT_EQ(scrollTextWindow(m, w), want != first ? 1 : 0) << m;
        first = want;
        expectView(w, first, lines - 1, std::to_string(m).c_str());
    }
    EXPECT_EQ(first, lines - 18);
    EXPECT_EQ(screenRow(w.bottom, w.left, 6), "L39999");
}

// A window that shows more rows than it has slots shows as many lines as it
// has slots; the rows below them stay blank.
TEST_F(Scrolling, AWindowTallerThanItsCache) {
    TextWindow& w = choices(100, 10, 5, 22);  // 18 rows, 10 slots
    EXPECT_EQ(shownRows(w), 10);
    for (int r = 5; r <= 22; ++r) pc98::vm.text[r - 1][5].ch = 'X';
    drawTextRows(1, w.visibleRows, w);
    expectViewRows(w, 0, 10);
    ASSERT_EQ(scrollTextWindow(w.visibleRows, w), 1);  // ROLL UP by 18
    expectViewRows(w, 18, 10);
    ASSERT_EQ(scrollTextWindow(1, w), 1);
    expectViewRows(w, 19, 10);
    ASSERT_EQ(scrollTextWindow(-w.visibleRows, w), 1);
    expectViewRows(w, 1, 10);
}

TEST_F(Scrolling, RefillsReadABatchOfVisibleRowsWhenTheCacheAllows) {
    TextWindow& w = choices(100, 30, 3, 12);  // 10 rows
    for (int i = 0; i < 20; ++i) ASSERT_EQ(scrollTextWindow(1, w), 1);
    EXPECT_EQ(w.topLine, 0);  // lines 20 ... 29 are still cached
    ASSERT_EQ(scrollTextWindow(1, w), 1);
    EXPECT_EQ(w.topLine, 10);  // ten more read at once
    for (int i = 0; i < 9; ++i) ASSERT_EQ(scrollTextWindow(1, w), 1);
    EXPECT_EQ(w.topLine, 10);
    // Back again: the lines before the cache come in batches too.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(scrollTextWindow(-1, w), 1);
    EXPECT_EQ(w.topLine, 10);
    ASSERT_EQ(scrollTextWindow(-1, w), 1);
    EXPECT_EQ(w.topLine, 0);
    expectView(w, 9, 99);
}

TEST_F(Scrolling, AWindowMadeTallerShowsTheRightLines) {
    TextWindow& w = choices(100, 30, 3, 12);  // 10 rows
    for (int i = 0; i < 20; ++i) ASSERT_EQ(scrollTextWindow(1, w), 1);
    w.bottom = 20;  // 18 rows now: lines 20 ... 37, beyond the cache
    w.visibleRows = 18;
    drawTextRows(1, w.visibleRows, w);
    expectView(w, 20, 99);
    ASSERT_EQ(scrollTextWindow(1, w), 1);
    expectView(w, 21, 99);
}

// A window whose height changes after the view reached the end of the text:
// row r shows the first line + r - 1, rows past the last line stay blank, and
// the view then moves back only. Before the page cache had one home, rows past
// the end showed lines from the start of the ring, wrapped round, and the view
// went on moving forward.
TEST_F(Scrolling, AWindowResizedAtTheEndShowsNoLinePastIt) {
    struct Case {
        int cacheLines, lines, rowsBefore, rowsAfter;
    } cases[] = {
        {50, 60, 1, 19},   // the narrowest help window made as tall as it goes
        {50, 51, 1, 19},   // one line more than the ring
        {50, 100, 3, 19},
        {50, 49, 1, 19},   // a text the ring holds whole
        {50, 40, 1, 19},   // ... with more rows than lines after the resize
        {10, 25, 2, 10},   // as many rows as slots
        {10, 25, 2, 15},   // more rows than slots: ten rows show lines
        {15, 300, 1, 15},
        {30, 31, 18, 18},  // no change of height
        {50, 60, 19, 1},   // made shorter
        {5, 12, 5, 3},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const std::string where = "cache " + std::to_string(c.cacheLines) + ", " + std::to_string(c.lines) +
                                  " lines, rows " + std::to_string(c.rowsBefore) + " -> " +
                                  std::to_string(c.rowsAfter);
        TextWindow& w = choices(c.lines, c.cacheLines, 3, 3 + c.rowsBefore - 1);
        drawTextRows(1, w.visibleRows, w);
        while (scrollTextWindow(1, w) == 1) {
        }
        const int first = std::max(0, c.lines - std::min(c.rowsBefore, c.cacheLines));
        ASSERT_EQ(firstLine(w), first) << where;

        w.bottom = int16_t(3 + c.rowsAfter - 1);
        w.visibleRows = int16_t(c.rowsAfter);
        drawTextRows(1, w.visibleRows, w);
        // Row r: line first + r - 1 while the text and the ring have it, else blank.
        auto expectRows = [&](int top, const char* step) {
            for (int r = 1; r <= w.visibleRows; ++r) {
                const int line = top + r - 1;
                EXPECT_EQ(lineOfRow(r, w), line) << where << step;
                std::string want = line < c.lines && r <= std::min(c.rowsAfter, c.cacheLines) ? lineName(line) : "";
                want.resize(6, ' ');
                ASSERT_EQ(screenRow(w.top + r - 1, w.left, 6), want) << where << step << ", row " << r;
            }
        };
        expectRows(first, ", after the resize");
        // Forward: only while lines remain below the last row that shows one.
        int top = first;
        const int shown = std::min(c.rowsAfter, c.cacheLines);
        while (top + shown < c.lines) {
            ASSERT_EQ(scrollTextWindow(1, w), 1) << where;
            ++top;
            expectRows(top, ", down");
        }
        pc98::vm.text[w.top - 1][w.left + 10].ch = 'X';  // a mark on row 1
        EXPECT_EQ(scrollTextWindow(1, w), 0) << where;
        EXPECT_EQ(scrollTextWindow(w.visibleRows, w), 0) << where;
        EXPECT_EQ(pc98::vm.text[w.top - 1][w.left + 10].ch, 'X') << where << ": nothing is drawn";
        EXPECT_EQ(firstLine(w), top) << where;
        // Back, line by line, to the start.
        while (top > 0) {
            ASSERT_EQ(scrollTextWindow(-1, w), 1) << where;
            --top;
            expectRows(top, ", up");
        }
        EXPECT_EQ(scrollTextWindow(-1, w), 0) << where;
    }
}

TEST_F(Scrolling, ScrollingInsideAPopUpMovesItsOwnCells) {
    course("@text 100\n" + numberedText(30));
    const int handle = openWindow(10, 3, 70, 22, WindowKind::Framed, 2, 0);  // text area from (11, 4)
    TextWindow& w = window("txhlp", 3, 2, 40, 11, 50, 15, 0);              // screen (13, 5) ... (50, 14)
    ASSERT_EQ(loadText(100, w), 0);
    drawTextRows(1, w.visibleRows, w);
    EXPECT_EQ(screenRow(5, 13, 4), "L000");
    ASSERT_EQ(scrollTextWindow(3, w), 1);
    for (int r = 0; r < 10; ++r) EXPECT_EQ(screenRow(5 + r, 13, 4), lineName(3 + r)) << r;
    EXPECT_EQ(screenRow(4, 13, 4), "    ");  // the row above the window is not touched
    closeWindow(handle);
}

TEST_F(Scrolling, ClicksInTheScrollRegionsScrollAndOtherClicksReachTheScreen) {
    TextWindow& w = choices(60);
    enableOnly({KeyCode::LeftClick, KeyCode::Return, KeyCode::LeftDoubleClick});
    // Region 0 (the bottom rows): a click scrolls and the loop goes on.
    ASSERT_TRUE(run(w, "move 10 23\nclick\nkey Return"));
    EXPECT_EQ(input.lastKey, KeyCode::Return);
    EXPECT_EQ(firstLine(w), 1);
    // A double click there: two movements.
    ASSERT_TRUE(run(w, "move 12 24\ndblclick\nkey Return"));
    EXPECT_EQ(firstLine(w), 3);
    // Region 1 (the top rows): back.
    ASSERT_TRUE(run(w, "move 40 2\nclick\nkey Return"));
    EXPECT_EQ(firstLine(w), 2);
    // Outside every region: the click ends the loop as LeftClick.
    ASSERT_TRUE(run(w, "move 70 12\nclick"));
    EXPECT_EQ(input.lastKey, KeyCode::LeftClick);
    EXPECT_EQ(firstLine(w), 2);
    EXPECT_EQ(mouseState.column, 70);
    EXPECT_EQ(mouseState.row, 12);
    // Column 65 of the bottom rows lies outside region 0.
    ASSERT_TRUE(run(w, "release left\nmove 65 23\nclick"));
    EXPECT_EQ(input.lastKey, KeyCode::LeftClick);
    EXPECT_EQ(firstLine(w), 2);
}

TEST_F(Scrolling, PageRegionsScrollByPages) {
    TextWindow& w = choices(60);
    w.scrollRegions.left[2] = 70, w.scrollRegions.top[2] = 23, w.scrollRegions.right[2] = 80,
    w.scrollRegions.bottom[2] = 25;
    w.scrollRegions.left[3] = 70, w.scrollRegions.top[3] = 1, w.scrollRegions.right[3] = 80,
    w.scrollRegions.bottom[3] = 2;
    enableOnly({KeyCode::Return});
    ASSERT_TRUE(run(w, "move 75 24\nclick\nkey Return"));
    EXPECT_EQ(firstLine(w), 18);
    // Region 1 covers the top rows too, and is tested first.
    ASSERT_TRUE(run(w, "move 75 1\nclick\nkey Return"));
    EXPECT_EQ(firstLine(w), 17);
    w.scrollRegions.left[1] = -1, w.scrollRegions.top[1] = -1, w.scrollRegions.right[1] = -1,
    w.scrollRegions.bottom[1] = -1;
    ASSERT_TRUE(run(w, "move 75 1\nclick\nkey Return"));
    EXPECT_EQ(firstLine(w), 0);
}

// The first line shown at every poll while the button is held.
std::vector<int> shownAtPoll;
TextWindow* watched = nullptr;
void recordView() { shownAtPoll.push_back(lineOfSlot(watched->firstRowSlot, *watched)); }

TEST_F(Scrolling, HoldingTheButtonScrollsEveryScrollDelayPlusOnePolls) {
    for (int delay : {0, 2, 5}) {
        TearDown();
        SetUp();
        TextWindow& w = choices(300);
        enableOnly({KeyCode::Return});
        scrollDelay = delay;
        repeatCounter = 0;
        watched = &w;
        shownAtPoll.clear();
        setIdleHook(recordView);
        ASSERT_TRUE(run(w, "move 10 23\npress left\nwait 60\nrelease left\nkey Return"));
        restoreIdleHook();
        // The polls at which the view moved, and the gaps between them.
        std::vector<int> moves;
        for (size_t i = 1; i < shownAtPoll.size(); ++i) {
            ASSERT_LE(shownAtPoll[i] - shownAtPoll[i - 1], 1) << "one line per movement";
            if (shownAtPoll[i] != shownAtPoll[i - 1]) moves.push_back(int(i));
        }
        ASSERT_GE(moves.size(), 5u) << "delay " << delay;
        for (size_t k = 1; k < moves.size(); ++k) EXPECT_EQ(moves[k] - moves[k - 1], delay + 1) << "delay " << delay;
        EXPECT_EQ(firstLine(w), int(moves.size()));
    }
}

TEST_F(Scrolling, MapScrollClickCountsHeldPollsOnlyInARegion) {
    TextWindow& w = choices(60);
    scrollDelay = 2;
    repeatCounter = 0;
    mouseState.column = 10, mouseState.row = 23;  // region 0
    const KeyCode held[] = {KeyCode::None, KeyCode::None, KeyCode::CursorDown, KeyCode::None};
    for (KeyCode want : held) EXPECT_EQ(mapScrollClick(KeyCode::LeftHeld, w), want);
    EXPECT_EQ(repeatCounter, 1);
    // Clicks scroll at once and leave the count alone.
    EXPECT_EQ(mapScrollClick(KeyCode::LeftClick, w), KeyCode::CursorDown);
    EXPECT_EQ(mapScrollClick(KeyCode::LeftDoubleClick, w), KeyCode::CursorDown);
    EXPECT_EQ(repeatCounter, 1);
    // Other codes pass unchanged, and so does the held button outside the regions.
    EXPECT_EQ(mapScrollClick(KeyCode::RightClick, w), KeyCode::RightClick);
    EXPECT_EQ(mapScrollClick(KeyCode::Return, w), KeyCode::Return);
    mouseState.column = 70, mouseState.row = 12;
    EXPECT_EQ(mapScrollClick(KeyCode::LeftHeld, w), KeyCode::LeftHeld);
    EXPECT_EQ(repeatCounter, 1);
    mouseState.column = 80, mouseState.row = 1;  // region 1
    EXPECT_EQ(mapScrollClick(KeyCode::LeftClick, w), KeyCode::CursorUp);
}

TEST_F(Scrolling, ACharacterEndsTheLoopOnlyWhenCharIsEnabled) {
    TextWindow& w = choices(60);
    enableOnly({KeyCode::Return});
    ASSERT_TRUE(run(w, "type a\nkey Return"));
    EXPECT_EQ(input.lastKey, KeyCode::Return);
    enableOnly({KeyCode::Char});
    ASSERT_TRUE(run(w, "key Return\ntype 法"));
    EXPECT_EQ(input.lastKey, KeyCode::Char);
    EXPECT_EQ(std::string(w.charBuffer), sj("法"));
    ASSERT_TRUE(run(w, "type 3"));
    EXPECT_EQ(std::string(w.charBuffer), "3");
    // The scroll keys never end the loop, enabled or not.
    enableOnly({KeyCode::CursorDown, KeyCode::RollUp, KeyCode::Return});
    ASSERT_TRUE(run(w, "key Down\nkey RollUp\nkey Return"));
    EXPECT_EQ(input.lastKey, KeyCode::Return);
    EXPECT_EQ(firstLine(w), 19);
}

TEST_F(Scrolling, WithNoneEnabledTheLoopReturnsAfterEveryEmptyPoll) {
    TextWindow& w = choices(60);
    enableOnly({KeyCode::None, KeyCode::Return});
    input.lastKey = KeyCode::Escape;
    ASSERT_TRUE(run(w, "wait 5"));
    EXPECT_EQ(input.lastKey, KeyCode::None);
    expectView(w, 0, 59);
    pc98::vm.text[5][6].ch = 'X';
    // Called again: no redraw; a scroll key moves the view, the next empty poll
    // returns.
    ASSERT_TRUE(run(w, "wait 5"));
    EXPECT_EQ(pc98::vm.text[5][6].ch, 'X');
    ASSERT_TRUE(run(w, "key Down\nwait 5"));
    EXPECT_EQ(input.lastKey, KeyCode::None);
    EXPECT_EQ(firstLine(w), 1);
    // After another code the next call draws the window again.
    ASSERT_TRUE(run(w, "key Return"));
    EXPECT_EQ(input.lastKey, KeyCode::Return);
    ASSERT_TRUE(run(w, "wait 5"));
    expectView(w, 1, 59);
}

}  // namespace
