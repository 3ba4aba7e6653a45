// The help window on the headless machine: topics, the help menu, moving and
// resizing, the scroll bands, and what a call gives back to its screen.
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/help/help_fixture.h"
#include "platform/machine.h"
#include "tests/text/sjis_literal.h"
#include "text/pagecache.h"
#include "ui/hooks.h"
#include "ui/mouse.h"
#include "ui/windows.h"

using namespace helptest;

namespace {

// A mark the tests put on the screen from the idle hook, to see whether a step
// draws over it.
struct Marker {
    bool (*when)() = nullptr;  // condition for placing it, checked on every poll
    int column = 0, row = 0;
    bool placed = false;
} marker;

void placeMarker() {
    if (marker.placed || !marker.when || !marker.when()) return;
    pc98::vm.text[marker.row - 1][marker.column - 1].ch = 'X';
    marker.placed = true;
}
bool markerStands() { return pc98::vm.text[marker.row - 1][marker.column - 1].ch == 'X'; }

// The cells of the help window's title row from the title's column.
std::string titleShown(int n = 16) { return screenRow(helpRect.row + 1, helpRect.column + 19, n); }

struct Help : HelpFixture {
    void SetUp() override {
        HelpFixture::SetUp();
        marker = Marker{};
    }
    void TearDown() override {
        restoreIdleHook();
        HelpFixture::TearDown();
    }
    // The idle hook places the mark at (column, row) once `when` holds.
    void markWhen(int column, int row, bool (*when)()) {
        marker = Marker{when, column, row, false};
        restoreIdleHook();
        setIdleHook(placeMarker);
    }
};

TEST_F(Help, OpensWithTheTitleTheTextAndTheKeyHints) {
    numberedHelpCourse(30);
    ASSERT_FALSE(help(1, "wait 5"));
    ASSERT_EQ(topLevel(), 1);
    const CellRect r = windowRect(topHandle());
    EXPECT_EQ(r.left, 13);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 68);
    EXPECT_EQ(r.bottom, 22);
    EXPECT_EQ(windowStack.level[1].kind, WindowKind::Framed);
    EXPECT_EQ(screenRow(4, 15, 14), "【画面ヘルプ】");
    EXPECT_EQ(attrAt(15, 4), 4);
    EXPECT_EQ(screenRow(4, 31, 16), " ヌビエラの目次 ");
    EXPECT_EQ(attrAt(31, 4), 0x20F);
    EXPECT_EQ(attrAt(46, 4), 0x20F);  // the blank after the title
    EXPECT_EQ(screenRow(21, 16, 10), " ESC:終了 ");
    EXPECT_EQ(screenRow(21, 28, 11), " HELP:ﾒﾆｭｰ ");
    EXPECT_EQ(attrAt(16, 21), 0x202);
    EXPECT_EQ(attrAt(28, 21), 0x202);
    EXPECT_EQ(txhlp.visibleRows, 14);
    expectHelpView(40100, 0, 14);
    // The frame is yellow on black.
    EXPECT_EQ(pc98::vm.gfx[2 * 16 + 8][12 * 8 + 20], 14);
    EXPECT_EQ(pc98::vm.gfx[2 * 16 + 2][12 * 8 + 1], 0);
}

TEST_F(Help, EveryScreenTopicShowsItsTitleAndText) {
    for (int topic = 0; topic < SCREEN_HELP_TOPICS; ++topic) {
        TearDown();
        SetUp();
        numberedHelpCourse(3);
        ASSERT_FALSE(help(topic, "wait 1"));
        const char* title = screenHelpTopics[topic].title;
        EXPECT_EQ(sj(titleShown(int(std::strlen(title))).c_str()), title) << topic;
        const int32_t key = screenHelpTopics[topic].key;
        EXPECT_EQ(helpRow(key == 42100 ? 3 : 1), lineName(key, 0)) << topic;  // 42100 begins with a paragraph
    }
    EXPECT_EQ(screenHelpTopics[14].key, 41800);  // the settings dialog's topic
    EXPECT_EQ(showHelp(16, input), -1);
    EXPECT_EQ(showHelp(-1, input), -1);
    EXPECT_EQ(topLevel(), 1);  // the window of the last topic, nothing more
}

// HELP, f·1 and a right click in help open the help menu over the help window.
TEST_F(Help, HelpInHelpOpensTheMenuNotASecondWindow) {
    for (const char* steps : {"key Help", "key F1", "move 40 12\nclick right"}) {
        TearDown();
        SetUp();
        numberedHelpCourse(30);
        ASSERT_FALSE(help(1, steps)) << steps;
        ASSERT_EQ(topLevel(), 2) << steps;
        EXPECT_EQ(windowStack.level[1].kind, WindowKind::Framed);
        EXPECT_EQ(windowStack.level[2].kind, WindowKind::Panel) << steps;
        const CellRect m = levelRect(2);
        EXPECT_EQ(m.left, 13);
        EXPECT_EQ(m.top, 3);
        EXPECT_EQ(m.right, 40);
        EXPECT_EQ(m.bottom, 12);
        EXPECT_EQ(screenRow(4, 17, 16), "ヘルプ・メニュー");
        const char* items[] = {"1 ヘルプの使用方法", "2 使用キー及び使用方法", "3 テキストのスクロール", "4 動作環境の設定",
                               "5 ウィンドウの操作", "6 画面ヘルプ", "7 バージョン情報"};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(screenRow(5 + i, 16, int(sj(items[i]).size())), items[i]) << steps;
    }
}

// A screen that did not enable HELP does not get the menu from it either.
TEST_F(Help, TheCallersSettingOfTheMenuKeysHolds) {
    numberedHelpCourse(30);
    enableOnly({KeyCode::Return});
    ASSERT_FALSE(help(1, "key Help\nkey F1\nwait 5"));
    EXPECT_EQ(topLevel(), 1);
    ASSERT_TRUE(help(1, "key Esc"));  // ESC is help's own
    EXPECT_EQ(topLevel(), 1);         // the window left open by the first call
}

bool helpIsAlone() { return topLevel() == 1; }

// "画面ヘルプ" while the screen help shows: the text is not laid out again (the
// view keeps its line) and the title row is not drawn again (the mark stays).
TEST_F(Help, ScreenHelpInScreenHelpReloadsAndRedrawsNothing) {
    numberedHelpCourse(40);
    markWhen(60, 4, helpIsAlone);
    ASSERT_FALSE(help(1, "key Down 3\nkey Help\ntype 6\nwait 5"));
    ASSERT_EQ(topLevel(), 1);
    EXPECT_TRUE(marker.placed);
    EXPECT_TRUE(markerStands()) << "the title was drawn again";
    EXPECT_EQ(firstShownLine(txhlp), 3);
    expectHelpView(40100, 3, 14);
}

bool operationTitleShown() { return topLevel() == 1 && titleShown() == "ヘルプの使用方法"; }

// An operation item draws the title again, also over the same operation topic.
TEST_F(Help, AnOperationItemRedrawsTheTitle) {
    numberedHelpCourse(40);
    markWhen(60, 4, operationTitleShown);
    ASSERT_FALSE(help(1, "key Help\ntype 1\nwait 5\nkey Help\ntype 1\nwait 5"));
    ASSERT_TRUE(marker.placed);
    EXPECT_FALSE(markerStands()) << "the title was not drawn again";
    EXPECT_EQ(screenRow(4, 15, 14), "【操作ヘルプ】");
    EXPECT_EQ(attrAt(15, 4), 5);
    EXPECT_EQ(titleShown(), "ヘルプの使用方法");
    expectHelpView(41500, 0, 14);
}

TEST_F(Help, OperationTopicsAndBackToTheScreenHelp) {
    for (int item = 0; item < OPERATION_HELP_TOPICS; ++item) {
        TearDown();
        SetUp();
        numberedHelpCourse(40);
        const std::string steps = "key Down 2\nkey Help\ntype " + std::to_string(item + 1) + "\nwait 5";
        ASSERT_FALSE(help(7, steps));
        const char* title = operationHelpTopics[item].title;
        EXPECT_EQ(sj(titleShown(int(std::strlen(title))).c_str()), title) << item;
        expectHelpView(operationHelpTopics[item].key, 0, 14);  // a new text starts at the top
    }
    TearDown();
    SetUp();
    numberedHelpCourse(40);
    ASSERT_FALSE(help(7, "key Help\ntype 3\nkey Down\nkey Help\ntype 6\nwait 5"));
    EXPECT_EQ(screenRow(4, 15, 14), "【画面ヘルプ】");
    EXPECT_EQ(titleShown(), "翌年度予想問題の");
    expectHelpView(40800, 0, 14);
}

// "バージョン情報": the version screen over the help window, and back to the
// same text at the same line.
TEST_F(Help, TheVersionItemReturnsToTheSameText) {
    numberedHelpCourse(40);
    ASSERT_FALSE(help(1, "key Down 3\nkey Help\ntype 7\nwait 5"));
    ASSERT_EQ(topLevel(), 2);
    EXPECT_EQ(levelRect(2).left, versionRect.column);
    EXPECT_EQ(levelRect(2).top, versionRect.row);
    TearDown();
    SetUp();
    numberedHelpCourse(40);
    ASSERT_FALSE(help(1, "key Down 3\nkey Help\ntype 7\nkey Return\nwait 600"));
    ASSERT_EQ(topLevel(), 1);
    EXPECT_EQ(firstShownLine(txhlp), 3);
    expectHelpView(40100, 3, 14);
    EXPECT_EQ(titleShown(14), "ヌビエラの目次");
}

TEST_F(Help, ACancelledMenuChangesNothing) {
    numberedHelpCourse(40);
    ASSERT_FALSE(help(1, "key Down 2\nkey Help\nkey Esc\nkey Help\nclick right\nwait 5"));
    ASSERT_EQ(topLevel(), 1);
    expectHelpView(40100, 2, 14);
}

TEST_F(Help, AClickOutsideTheWindowClosesHelp) {
    numberedHelpCourse(30);
    uint8_t before[KEY_SLOTS];
    setKeyEnable(1, KeyCode::None, input);
    setKeyEnable(0, KeyCode::Escape, input);
    saveKeyEnables(before, input);
    ASSERT_TRUE(help(1, "move 5 5\nclick"));
    EXPECT_EQ(topLevel(), 0);
    EXPECT_EQ(std::memcmp(before, input.keyEnabled, KEY_SLOTS), 0) << "the caller's table comes back";
    // Beside the window on either side, below it (the button of the click
    // before is still down: help ended as soon as it saw the press).
    for (const char* where : {"move 12 10", "move 69 10", "move 30 23"}) {
        ASSERT_TRUE(help(1, std::string("release\n") + where + "\nclick")) << where;
        EXPECT_EQ(topLevel(), 0) << where;
    }
}

TEST_F(Help, TheTopLeftCornerClosesOnlyOnADoubleClick) {
    numberedHelpCourse(30);
    ASSERT_FALSE(help(1, "move 13 3\nclick\nwait 1000"));
    EXPECT_EQ(topLevel(), 1);
    TearDown();
    SetUp();
    numberedHelpCourse(30);
    ASSERT_TRUE(help(1, "move 13 3\ndblclick"));
    EXPECT_EQ(topLevel(), 0);
    // A double click elsewhere inside the window does not close it.
    ASSERT_FALSE(help(1, "move 40 12\ndblclick\nwait 5"));
    EXPECT_EQ(topLevel(), 1);
}

// The top border drags the window, from column x + 1 to x + w; the corner cell
// at column x does not.
TEST_F(Help, TheTopBorderDragsButNotFromTheCorner) {
    struct Case {
        int column;
        bool moves;
    } cases[] = {{13, false}, {14, true}, {40, true}, {68, true}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        numberedHelpCourse(30);
        const std::string steps = "move " + std::to_string(c.column) + " 3\npress\nmove " +
                                  std::to_string(c.column + 5) + " 6\nrelease\nwait 5";
        ASSERT_FALSE(help(1, steps)) << c.column;
        ASSERT_EQ(topLevel(), 1) << c.column;
        const int left = c.moves ? 18 : 13, top = c.moves ? 6 : 3;
        EXPECT_EQ(helpRect.column, left) << c.column;
        EXPECT_EQ(helpRect.row, top) << c.column;
        EXPECT_EQ(windowRect(topHandle()).left, left) << c.column;
        EXPECT_EQ(windowRect(topHandle()).top, top) << c.column;
        // The bands follow the window.
        EXPECT_EQ(txhlp.scrollRegions.left[0], left);
        EXPECT_EQ(txhlp.scrollRegions.top[0], top + 16);
        EXPECT_EQ(txhlp.scrollRegions.bottom[1], top + 4);
        expectHelpView(40100, 0, 14);
    }
}

TEST_F(Help, TheBandsScrollTheText) {
    numberedHelpCourse(60);
    // The lower band: the last rows and the bottom border, the corner cell left out.
    ASSERT_FALSE(help(1, "move 20 22\nclick\nmove 67 19\nclick\nwait 5"));
    EXPECT_EQ(firstShownLine(txhlp), 2);
    expectHelpView(40100, 2, 14);
    TearDown();
    SetUp();
    numberedHelpCourse(60);
    // Two lines down by the lower band, one back by the upper band (row y + 1).
    ASSERT_FALSE(help(1, "move 20 22\nclick\nmove 30 21\nclick\nmove 68 4\nclick\nwait 5"));
    EXPECT_EQ(firstShownLine(txhlp), 1);
}

TEST_F(Help, ScrollBandsAreKeptApart) {
    struct Case {
        CellBox rect;
        int lowerTop, upperBottom;
    } cases[] = {
        {{13, 3, 55, 19}, 19, 7},  // at program start
        {{13, 1, 20, 6}, 5, 4},    // the smallest window: the bands would overlap
        {{13, 1, 20, 7}, 6, 4},    // they would meet on one row
        {{13, 1, 20, 8}, 6, 5},    // the first height that keeps them as they are
        {{1, 1, 79, 24}, 22, 5},
    };
    for (const auto& c : cases) {
        helpRect = c.rect;
        setHelpTextGeometry();
        const ScrollRegions& s = txhlp.scrollRegions;
        const CellBox& r = c.rect;
        EXPECT_EQ(s.left[0], r.column);
        EXPECT_EQ(s.top[0], c.lowerTop) << r.height;
        EXPECT_EQ(s.right[0], r.column + r.width - 1);
        EXPECT_EQ(s.bottom[0], r.row + r.height);
        EXPECT_EQ(s.left[1], r.column);
        EXPECT_EQ(s.top[1], r.row + 1);
        EXPECT_EQ(s.right[1], r.column + r.width);
        EXPECT_EQ(s.bottom[1], c.upperBottom) << r.height;
        for (int k = 2; k < 4; ++k) {
            EXPECT_EQ(s.left[k], -1);
            EXPECT_EQ(s.top[k], -1);
            EXPECT_EQ(s.right[k], -1);
            EXPECT_EQ(s.bottom[k], -1);
        }
    }
}

TEST_F(Help, ResizingOnlyTheHeightKeepsTheLayout) {
    numberedHelpCourse(60);
    ASSERT_FALSE(help(1, "key Down 5\nmove 68 22\npress\nmove 68 24\nrelease\nwait 5"));
    EXPECT_EQ(helpRect.width, 55);
    EXPECT_EQ(helpRect.height, 21);
    EXPECT_EQ(windowRect(topHandle()).bottom, 24);
    EXPECT_EQ(txhlp.bottom, 18);
    EXPECT_EQ(txhlp.visibleRows, 16);
    EXPECT_EQ(firstShownLine(txhlp), 5);
    expectHelpView(40100, 5, 16);
    EXPECT_EQ(screenRow(23, 16, 10), " ESC:終了 ");  // the hints on the new last row
    EXPECT_EQ(screenRow(4, 15, 14), "【画面ヘルプ】");
    EXPECT_EQ(txhlp.scrollRegions.top[0], 21);
    EXPECT_EQ(txhlp.scrollRegions.bottom[0], 24);
}

TEST_F(Help, ANewWidthLaysTheTextOutAgainFromTheTop) {
    numberedHelpCourse(60);
    const std::string a = "あ";
    auto count = [&](int row) {
        const std::string text = helpRow(row, 52);
        int n = 0;
        for (size_t p = text.find(a); p != std::string::npos; p = text.find(a, p + a.size())) ++n;
        return n;
    };
    ASSERT_FALSE(help(15, "wait 5"));
    const int wide = count(1);
    EXPECT_EQ(wide + count(2), 40);
    TearDown();
    SetUp();
    numberedHelpCourse(60);
    ASSERT_FALSE(help(15, "key Down 4\nmove 68 22\npress\nmove 58 22\nrelease\nwait 5"));
    EXPECT_EQ(helpRect.width, 45);
    EXPECT_EQ(helpRect.height, 19);
    EXPECT_EQ(txhlp.right, 44);
    EXPECT_EQ(firstShownLine(txhlp), 0);
    const int narrow = count(1);
    EXPECT_LT(narrow, wide);
    EXPECT_EQ(narrow + count(2) + count(3), 40);
    for (const auto& line : lines(txhlp)) EXPECT_LE(int(line.sjis.size()), 40) << line.text;
}

// Resizing to the same size draws the title row again but keeps the window;
// another size opens it again. The marks: one on the title row, one on a pixel
// of the window's fill, which a window opened again paints over.
bool markBoth() {
    if (topLevel() != 1) return false;
    pc98::vm.gfx[33][97] = 9;
    return true;
}

TEST_F(Help, ResizingToTheSameSizeKeepsTheWindow) {
    numberedHelpCourse(60);
    markWhen(60, 4, markBoth);
    ASSERT_FALSE(help(1, "key Down 2\nmove 68 22\npress\nmove 60 20\nmove 68 22\nrelease\nwait 5"));
    ASSERT_TRUE(marker.placed);
    EXPECT_FALSE(markerStands()) << "the title row was not drawn again";
    EXPECT_EQ(pc98::vm.gfx[33][97], 9) << "the window was opened again";
    EXPECT_EQ(firstShownLine(txhlp), 2);
    expectHelpView(40100, 2, 14);
    TearDown();
    SetUp();
    numberedHelpCourse(60);
    markWhen(60, 4, markBoth);
    ASSERT_FALSE(help(1, "key Down 2\nmove 68 22\npress\nmove 68 21\nrelease\nwait 5"));
    ASSERT_TRUE(marker.placed);
    EXPECT_EQ(pc98::vm.gfx[33][97], 0) << "the window was not opened again";
    EXPECT_EQ(helpRect.height, 18);
}

// Where the pointer is let go decides the new size, within 20 ... 84 x 6 ... 24.
TEST_F(Help, TheResizeLimits) {
    struct Case {
        int column, row, width, height;
    } cases[] = {
        {1, 1, 20, 6},     // left of and above the window
        {40, 10, 27, 7},
        {33, 9, 20, 6},    // the smallest
        {80, 25, 67, 22},  // the screen's corner
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        numberedHelpCourse(30);
        const std::string steps =
            "move 68 22\npress\nmove " + std::to_string(c.column) + " " + std::to_string(c.row) + "\nrelease\nwait 5";
        ASSERT_FALSE(help(1, steps));
        EXPECT_EQ(helpRect.width, c.width) << c.column << "," << c.row;
        EXPECT_EQ(helpRect.height, c.height) << c.column << "," << c.row;
        const CellRect r = windowRect(topHandle());
        EXPECT_EQ(r.right, 13 + c.width);
        EXPECT_EQ(r.bottom, 3 + c.height);
        EXPECT_EQ(txhlp.visibleRows, c.height - 5);
        EXPECT_EQ(helpRow(1), lineName(40100, 0));
    }
}

// The outline follows the pointer while the corner is held, also straight
// down. The hook notes the outline's bottom at every poll: the lowest pixel of
// the window's left edge column that the outline complemented (black below
// the window turns white).
std::vector<int> outlineBottoms;
void recordOutline() {
    for (int y = 399; y > 22 * 16; --y)
        if (pc98::vm.gfx[y][96] == 15) {
            outlineBottoms.push_back(y);
            return;
        }
    outlineBottoms.push_back(-1);
}

TEST_F(Help, TheOutlineFollowsTheCornerStraightDown) {
    numberedHelpCourse(30);
    outlineBottoms.clear();
    restoreIdleHook();
    setIdleHook(recordOutline);
    // The pointer at pixel (540, 344) in the corner cell, 7 pixels above the
    // window's bottom edge (351).
    ASSERT_FALSE(help(1, "move 68 22\npress\nmovepx 540 370\nmovepx 540 390\nrelease\nwait 5"));
    restoreIdleHook();
    auto saw = [&](int y) { return std::find(outlineBottoms.begin(), outlineBottoms.end(), y) != outlineBottoms.end(); };
    EXPECT_TRUE(saw(377));
    EXPECT_TRUE(saw(397));
    EXPECT_EQ(outlineBottoms.back(), -1) << "the outline is removed";
    EXPECT_EQ(helpRect.height, 22);
    EXPECT_EQ(helpRect.width, 55);
}

TEST_F(Help, TheNextHelpOpensWhereAndAsLargeAsItWasLeft) {
    numberedHelpCourse(30);
    ASSERT_TRUE(help(1, "move 20 3\npress\nmove 17 5\nrelease\n"  // by (-3, +2): (10, 5)
                        "move 65 24\npress\nmove 50 23\nrelease\n"  // corner to (50, 23)
                        "key Esc"));
    EXPECT_EQ(topLevel(), 0);
    EXPECT_EQ(helpRect.column, 10);
    EXPECT_EQ(helpRect.row, 5);
    EXPECT_EQ(helpRect.width, 40);
    EXPECT_EQ(helpRect.height, 18);
    ASSERT_FALSE(help(4, "wait 5"));
    const CellRect r = windowRect(topHandle());
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 23);
    EXPECT_EQ(screenRow(6, 12, 14), "【画面ヘルプ】");
    EXPECT_EQ(screenRow(22, 13, 10), " ESC:終了 ");
    EXPECT_EQ(helpRow(1), lineName(40300, 0));
    EXPECT_EQ(txhlp.visibleRows, 13);
}

TEST_F(Help, TheMenuOpensWhereItWasLeft) {
    numberedHelpCourse(30);
    ASSERT_TRUE(help(1, "key Help\nmove 20 3\npress\nmove 30 8\nrelease\nkey Esc\nkey Esc"));
    EXPECT_EQ(helpMenuPosition.column, 23);
    EXPECT_EQ(helpMenuPosition.row, 8);
    ASSERT_FALSE(help(1, "key Help\nwait 5"));
    ASSERT_EQ(topLevel(), 2);
    EXPECT_EQ(levelRect(2).left, 23);
    EXPECT_EQ(levelRect(2).top, 8);
}

// The idle hook runs once more after the window has closed.
std::vector<int> levelsAtIdle;
void recordLevel() { levelsAtIdle.push_back(topLevel()); }

TEST_F(Help, TheIdleHookRunsAfterTheWindowCloses) {
    numberedHelpCourse(30);
    levelsAtIdle.clear();
    restoreIdleHook();
    setIdleHook(recordLevel);
    ASSERT_TRUE(help(1, "key Esc"));
    restoreIdleHook();
    ASSERT_FALSE(levelsAtIdle.empty());
    EXPECT_EQ(levelsAtIdle.back(), 0);
    EXPECT_EQ(levelsAtIdle.front(), 1);
}

// The example of the fault the page cache had: help text 40400 of the sample
// course in the narrowest window, to its last line, then as tall as it goes.
TEST_F(Help, TheNarrowestWindowMadeTallShowsNoLinePastTheEnd) {
    sampleCourse();
    const std::string steps =
        "move 14 3\npress\nmove 14 1\nrelease\n"  // the window to row 1
        "move 68 20\npress\nmove 1 1\nrelease\n"  // the smallest: 20 x 6
        "key Down 300\n"                          // to the last line
        "move 33 7\npress\nmove 33 25\nrelease\n"  // as tall as it goes
        "key Down 3\n"                            // nothing more below
        "wait 5";
    ASSERT_FALSE(help(6, steps));
    ASSERT_EQ(helpRect.row, 1);
    ASSERT_EQ(helpRect.width, 20);
    ASSERT_EQ(helpRect.height, 24);
    EXPECT_EQ(txhlp.visibleRows, 19);
    ASSERT_GT(txhlp.lastLine, txhlp.cacheLines) << "the text is longer than the cache";
    EXPECT_EQ(firstShownLine(txhlp), txhlp.lastLine);
    EXPECT_NE(helpRow(1, 15), std::string(15, ' '));
    for (int r = 2; r <= 19; ++r) EXPECT_EQ(helpRow(r, 15), std::string(15, ' ')) << "row " << r;
}

TEST_F(Help, EveryHelpKeyIsInTheSampleCourse) {
    sampleCourse();
    for (const HelpTopic& t : screenHelpTopics) EXPECT_EQ(loadText(t.key, txhlp), 0) << t.key;
    for (const HelpTopic& t : operationHelpTopics) EXPECT_EQ(loadText(t.key, txhlp), 0) << t.key;
}

// A help text of any length opens, scrolls and closes with the window's memory
// as it was: the page cache is the same block, the window stack gives back
// everything, and the heap holds as much as before.
TEST_F(Help, AnyLengthOfTextLeavesTheMemoryAsItWas) {
    struct Case {
        const char* what;
        int lines;  // -1: no text under the key
    } cases[] = {{"no text", -1}, {"an empty text", 0}, {"one line", 1}, {"50 000 lines", 50000}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        std::string source;
        if (c.lines >= 0) {
            source = "@text 40100\n";
            for (int i = 0; i < c.lines; ++i) source += lineName(40100, i) + "\n";
        }
        source += "@text 1\nx\n";
        course(source);
        const std::string steps = "key Down 3\nkey RollUp 4000\nkey Up 2\nkey RollDown 2\nkey Down 40\nkey Esc";
        ASSERT_TRUE(help(1, steps)) << c.what;  // once, so that every lasting buffer exists
        void* const cache = txhlp.cacheMemory;
        const size_t windows = windowMemoryInUse();
        const size_t heap = mallinfo2().uordblks;
        ASSERT_TRUE(help(1, steps)) << c.what;
        EXPECT_EQ(txhlp.cacheMemory, cache) << c.what;
        EXPECT_EQ(txhlp.cacheLines, 50) << c.what;
        EXPECT_EQ(windowMemoryInUse(), windows) << c.what;
        EXPECT_EQ(mallinfo2().uordblks, heap) << c.what;
        EXPECT_EQ(txhlp.lastLine, c.lines < 0 ? -1 : c.lines - 1) << c.what;
        // To the end, back, and to the end again: the last page.
        EXPECT_EQ(firstShownLine(txhlp), c.lines > 14 ? c.lines - 14 : 0) << c.what;
    }
}

}  // namespace
