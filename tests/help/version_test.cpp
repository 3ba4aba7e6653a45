// The version screen on the headless machine: what it shows, what closes it,
// and where it opens after a drag.
#include <string>

#include "tests/help/help_fixture.h"
#include "platform/machine.h"
#include "ui/windows.h"

using namespace helptest;

namespace {

// At its start place the window's viewport begins at pixel (160, 80) and its
// text area at cell (21, 6).
constexpr int VX = 160, VY = 80;

int pixel(int x, int y) { return pc98::vm.gfx[VY + y][VX + x]; }

struct Version : HelpFixture {
    bool version(const std::string& steps) {
        return run(steps, [&] { showVersion(input); });
    }
    // Help's keys are on, as when the version screen opens from the help menu.
    void SetUp() override {
        HelpFixture::SetUp();
        enableOnly({KeyCode::Escape, KeyCode::Help, KeyCode::F1, KeyCode::RightClick, KeyCode::LeftClick,
                    KeyCode::LeftDoubleClick, KeyCode::Return});
    }
};

TEST_F(Version, WhatItShows) {
    ASSERT_FALSE(version("wait 5"));
    ASSERT_EQ(topLevel(), 1);
    const CellRect r = windowRect(topHandle());
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 60);
    EXPECT_EQ(r.bottom, 21);
    struct Text {
        int column, row;
        const char* text;
    } texts[] = {
        {38, 7, "QVR ｿﾌﾄﾗｲﾌﾞﾗﾘｰ"},
        {36, 9, "ヌビエラ『憲法』"},
        {36, 11, "平成10年度版ﾊﾞｰｼﾞｮﾝ1.1"},
        {42, 13, "著者　法学工房"},
        {24, 15, "制作　QVRｿﾌﾄﾗｲﾌﾞﾗﾘｰ復刻ﾁｰﾑ"},
        {26, 16, "本講座の無断複製を禁じます"},
        {26, 19, "了 解"},
    };
    for (const auto& t : texts) {
        const std::string want = t.text;
        const int n = int(pc98::utf8_to_sjis(want).size());
        EXPECT_EQ(screenRow(t.row, t.column, n), want);
        EXPECT_EQ(attrAt(t.column, t.row), 0) << t.text;
        EXPECT_EQ(attrAt(t.column + n - 1, t.row), 0) << t.text;
    }
    // Nothing else on the text plane inside the window but those texts.
    EXPECT_EQ(screenRow(8, 21, 39), std::string(39, ' '));
    // Light grey inside, the blue frame.
    EXPECT_EQ(pixel(200, 150), 7);
    EXPECT_EQ(pc98::vm.gfx[4 * 16 + 8][19 * 8 + 20], 1);
    // The etched frame around the logo: dark outside and light inside at the
    // top-left, the other way round at the bottom-right.
    EXPECT_EQ(pixel(22, 30), 0);
    EXPECT_EQ(pixel(23, 31), 15);
    EXPECT_EQ(pixel(106, 114), 15);
    EXPECT_EQ(pixel(105, 113), 0);
    EXPECT_EQ(pixel(29, 203), 0);
    EXPECT_EQ(pixel(30, 204), 15);
    EXPECT_EQ(pixel(91, 229), 15);
    // The logo fills its box with its own colours, no grey left.
    int counts[16] = {};
    for (int y = 32; y <= 112; ++y)
        for (int x = 24; x <= 104; ++x) ++counts[pixel(x, y)];
    EXPECT_EQ(counts[7], 0);
    for (int c : {3, 15, 13, 5}) EXPECT_GT(counts[c], 0) << c;
}

TEST_F(Version, EscapeRightClickHelpAndF1DoNothing) {
    ASSERT_FALSE(version("key Esc\nmove 40 12\nclick right\nkey Help\nkey F1\nkey Down\nmove 5 5\nclick\nwait 5"));
    EXPECT_EQ(topLevel(), 1);
    ASSERT_TRUE(version("key Return"));  // a second one over the first closes
    EXPECT_EQ(topLevel(), 1);
}

// Only a click inside the button's face confirms; the frame's own lines, one
// pixel outside, do nothing.
TEST_F(Version, TheButtonsTestedArea) {
    struct Case {
        int x, y;  // viewport pixels
        bool confirms;
    } cases[] = {
        {29, 216, false}, {91, 216, false}, {60, 203, false}, {60, 229, false},
        {30, 204, true},  {90, 228, true},  {30, 228, true},  {90, 204, true},  {60, 216, true},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const std::string steps = "movepx " + std::to_string(VX + c.x) + " " + std::to_string(VY + c.y) +
                                  "\nclick" + (c.confirms ? "" : "\nwait 5");
        EXPECT_EQ(version(steps), c.confirms) << c.x << "," << c.y;
        EXPECT_EQ(topLevel(), c.confirms ? 0 : 1) << c.x << "," << c.y;
    }
}

TEST_F(Version, ConfirmingPressesTheButton) {
    const uint32_t start = pc98::millis();
    ASSERT_TRUE(version("key Return"));
    EXPECT_GE(pc98::millis() - start, 500u) << "sunk 400 ms, raised 100 ms";
    EXPECT_EQ(topLevel(), 0);
}

TEST_F(Version, AfterADragTheNextOpensAtTheNewPlace) {
    for (int column : {20, 30, 60}) {  // the top row from corner to corner
        TearDown();
        SetUp();
        const std::string steps = "move " + std::to_string(column) + " 5\npress\nmove " + std::to_string(column + 5) +
                                  " 8\nrelease\nkey Return";
        ASSERT_TRUE(version(steps)) << column;
        EXPECT_EQ(versionRect.column, 25) << column;
        EXPECT_EQ(versionRect.row, 8) << column;
    }
    ASSERT_FALSE(version("wait 5"));
    const CellRect r = windowRect(topHandle());
    EXPECT_EQ(r.left, 25);
    EXPECT_EQ(r.top, 8);
    EXPECT_EQ(screenRow(10, 43, 14), "QVR ｿﾌﾄﾗｲﾌﾞﾗﾘｰ");
    EXPECT_EQ(pc98::vm.gfx[8 * 16 + 204][25 * 8 + 30], 15) << "the button moved with it";
    // The button's test follows the window: its old place does nothing, the
    // new one confirms.
    ASSERT_TRUE(version("movepx 190 284\nclick\nmovepx 230 332\nclick"));
    EXPECT_EQ(topLevel(), 1);
    // A drag within the open screen moves the test at once.
    ASSERT_TRUE(version("release\nmove 30 8\npress\nmove 30 9\nrelease\nmovepx 230 332\nclick\nmovepx 230 348\nclick"));
    EXPECT_EQ(versionRect.row, 9);
}

}  // namespace
