// The settings dialog on the headless machine: the knob arithmetic, keys and
// mouse, OK and cancel, and what the dialog leaves in the settings.
#include <string>
#include <vector>

#include "content/textdb.h"
#include "tests/help/help_fixture.h"
#include "platform/machine.h"
#include "text/scroll.h"
#include "ui/hooks.h"
#include "ui/mouse.h"
#include "ui/windows.h"

using namespace helptest;

namespace {

// The dialog at its start place: the viewport's corner is pixel (104, 32), the
// text area starts at cell (14, 3).
constexpr int VX = 104, VY = 32;

int trackPixel(int x, int slider) { return pc98::vm.gfx[VY + 32 * slider + 40][VX + x]; }

// The knob of a slider as drawn: the track is white up to it and red from it
// on (all white when the knob stands at the slow end or beyond).
int drawnKnob(int slider) {
    for (int x = 92; x < 388; ++x)
        if (trackPixel(x, slider) == 4) return x;
    return 388;
}

struct SettingsTest : HelpFixture {
    Settings& settings = textDatabase.header.settings;

    void SetUp() override {
        HelpFixture::SetUp();
        settings = Settings{400, 70, 12000, 1};
        mouseState.doubleClickLimit = 400;
        scrollDelay = 70;
    }
    void TearDown() override {
        restoreIdleHook();
        HelpFixture::TearDown();
    }
    bool dialog(const std::string& steps) {
        return run(steps, [&] { showSettings(input); });
    }
    void expectSettings(int click, int scroll, int squash, int mode, const std::string& where) {
        EXPECT_EQ(settings.clickSpeed, click) << where;
        EXPECT_EQ(settings.scrollSpeed, scroll) << where;
        EXPECT_EQ(settings.squashSpeed, squash) << where;
        EXPECT_EQ(settings.printerMode, mode) << where;
    }
};

TEST(SettingsArithmetic, KnobsAndValuesIn32BitsTruncatingTowardZero) {
    struct ToTrack {
        int32_t v, min, max, knob;
    } toTrack[] = {
        {400, 10, 16000, 99},     // the sample course's double click
        {10, 10, 16000, 92},      {16000, 10, 16000, 388},
        {0, 0, 2000, 92},         {2000, 0, 2000, 388},
        {10, 10, 20000, 92},      {20000, 10, 20000, 388},
        {70, 0, 2000, 102},       {12000, 10, 20000, 269},
        {-5000, 10, 16000, 0},    // -0.74: toward zero, not down to -1
        {32767, 10, 16000, 698},  // outside the range, outside the track
        {-32768, 10, 16000, -514},
    };
    for (const auto& c : toTrack) EXPECT_EQ(valueToTrack(c.v, c.min, c.max), c.knob) << c.v;
    struct ToValue {
        int32_t p, min, max, value;
    } toValue[] = {
        {99, 10, 16000, 388},  // (16000 * 7 + 10 * 289) / 296
        {92, 10, 16000, 10},   {388, 10, 16000, 16000},
        {92, 0, 2000, 0},      {388, 0, 2000, 2000},
        {92, 10, 20000, 10},   {388, 10, 20000, 20000},
        {102, 0, 2000, 67},    {269, 10, 20000, 11963},
        {50, 10, 16000, -2258},  // -2258.85: toward zero
        {91, 10, 16000, -44},
        {698, 10, 16000, 32746},
    };
    for (const auto& c : toValue) EXPECT_EQ(trackToValue(c.p, c.min, c.max), c.value) << c.p;
    EXPECT_EQ(valueToTrack(5, 7, 7), TRACK_FAST);  // an empty range divides nothing
}

TEST_F(SettingsTest, TheDialogAsItOpens) {
    ASSERT_FALSE(dialog("wait 1"));
    ASSERT_EQ(topLevel(), 1);
    const CellRect r = windowRect(topHandle());
    EXPECT_EQ(r.left, 13);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 69);
    EXPECT_EQ(r.bottom, 14);
    struct Text {
        int column, row;
        const char* text;
        uint16_t attr;
    } texts[] = {
        {15, 3, " 決定 ", 0x202},         {22, 3, " 取消 ", 0x204},   {31, 3, "ヌビエラ環境設定", 3},
        {15, 5, "ｸﾘｯｸ ", 0x203},          {15, 7, "ｽｸﾛｰﾙ", 3},        {15, 9, "ｽｶｯｼｭ", 3},
        {21, 5, "速い", 15},              {63, 9, "遅い", 1},         {15, 11, "ﾌﾟﾘﾝﾀｰの動作ﾓｰﾄﾞ", 3},
        {18, 13, "ESC/Pﾓｰﾄﾞ", 0x202},     {30, 13, "NMﾓｰﾄﾞ   ", 2},
    };
    for (const auto& t : texts) {
        const std::string want = t.text;
        EXPECT_EQ(screenRow(t.row, t.column, int(pc98::utf8_to_sjis(want).size())), want);
        EXPECT_EQ(attrAt(t.column, t.row), t.attr) << t.text;
    }
    // End bars and tracks; the knobs of 400, 70 and 12000.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pc98::vm.gfx[VY + 32 * i + 30][VX + 54], 12) << i;
        EXPECT_EQ(pc98::vm.gfx[VY + 32 * i + 50][VX + 89], 12) << i;
        EXPECT_EQ(pc98::vm.gfx[VY + 32 * i + 30][VX + 426], 14) << i;
        EXPECT_EQ(trackPixel(90, i), 15);
        EXPECT_EQ(trackPixel(390, i), 4);
        EXPECT_EQ(pc98::vm.gfx[VY + 32 * i + 41][VX + 100], trackPixel(100, i)) << "three pixels thick";
    }
    EXPECT_EQ(drawnKnob(0), 99);
    EXPECT_EQ(trackPixel(100, 0), 4);
    EXPECT_EQ(drawnKnob(1), 102);
    EXPECT_EQ(drawnKnob(2), 269);
}

// RETURN at once still recomputes all three values from the knobs.
TEST_F(SettingsTest, ReturnAtOnceRecomputesTheValues) {
    ASSERT_TRUE(dialog("key Return"));
    expectSettings(388, 67, 11963, 1, "return");
    EXPECT_EQ(mouseState.doubleClickLimit, 388);  // 400 * 388 / 400
    EXPECT_EQ(scrollDelay, 67);                   // 70 * 67 / 70
    EXPECT_EQ(topLevel(), 0);
}

TEST_F(SettingsTest, TheRangeEndsGiveTheTrackEnds) {
    for (const Settings& s : {Settings{10, 0, 10, 1}, Settings{16000, 2000, 20000, 2}}) {
        TearDown();
        SetUp();
        settings = s;
        ASSERT_FALSE(dialog("wait 1"));
        const int knob = s.clickSpeed == 10 ? 92 : 388;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(drawnKnob(i), knob) << i;
        TearDown();
        SetUp();
        settings = s;
        ASSERT_TRUE(dialog("key Return"));
        expectSettings(s.clickSpeed, s.scrollSpeed, s.squashSpeed, s.printerMode, "ends");
    }
}

TEST_F(SettingsTest, EscapeAndCancelChangeNothing) {
    struct Case {
        const char* ending;
        bool applied;
    } cases[] = {
        {"key Esc", false},
        {"move 22 3\nclick", false},  // " 取消 ", text columns 9 ... 14
        {"move 27 3\nclick", false},
        {"key Return", true},
        {"move 15 3\nclick", true},  // " 決定 ", text columns 2 ... 7
        {"move 20 3\nclick", true},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        ASSERT_TRUE(dialog(std::string("key Right 5\nkey Down\nkey Left 3\nkey Up 2\nkey Right\n") + c.ending))
            << c.ending;
        if (c.applied) {
            expectSettings(trackToValue(104, 10, 16000), trackToValue(99, 0, 2000), 11963, 2, c.ending);
        } else {
            expectSettings(400, 70, 12000, 1, c.ending);
            EXPECT_EQ(mouseState.doubleClickLimit, 400) << c.ending;
            EXPECT_EQ(scrollDelay, 70) << c.ending;
        }
    }
}

// ↑ from the first slider reaches the printer mode, ↓ from it the first slider;
// the selected label is reversed.
TEST_F(SettingsTest, TheCursorKeysGoRoundTheFourItems) {
    ASSERT_FALSE(dialog("key Up\nwait 1"));
    EXPECT_EQ(attrAt(15, 11), 0x203);
    EXPECT_EQ(attrAt(15, 5), 3);
    TearDown();
    SetUp();
    ASSERT_FALSE(dialog("key Up\nkey Down\nkey Down 2\nwait 1"));
    EXPECT_EQ(attrAt(15, 11), 3);
    EXPECT_EQ(attrAt(15, 9), 0x203);
    EXPECT_EQ(attrAt(15, 5), 3);
}

TEST_F(SettingsTest, BothArrowsToggleThePrinterMode) {
    struct Case {
        int start;
        const char* keys;
        int mode;
    } cases[] = {
        {1, "key Up\nkey Right", 2},      {1, "key Up\nkey Left", 2},
        {2, "key Up\nkey Right", 1},      {2, "key Up\nkey Left", 1},
        {1, "key Up\nkey Right\nkey Left", 1},
        {1, "key Down 3\nkey Left", 2},
        {0, "key Up\nkey Right", 1},      // a stored mode other than 1 or 2 is NM: the toggle gives ESC/P
        {5, "key Up\nkey Left\nkey Left", 2},
        {7, "key Return", 7},             // untouched, it stays as stored
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        settings.printerMode = int16_t(c.start);
        ASSERT_TRUE(dialog(std::string(c.keys) + "\nkey Return")) << c.keys;
        EXPECT_EQ(settings.printerMode, c.mode) << c.start << ": " << c.keys;
        EXPECT_EQ(settings.clickSpeed, 388) << "the sliders stay where they were";
    }
    TearDown();
    SetUp();
    ASSERT_FALSE(dialog("key Up\nkey Right\nwait 1"));
    EXPECT_EQ(attrAt(18, 13), 2);
    EXPECT_EQ(attrAt(30, 13), 0x202);
}

TEST_F(SettingsTest, AClickOnAModeWordSelectsIt) {
    struct Case {
        int start, column, mode;
    } cases[] = {
        {2, 18, 1}, {2, 26, 1},  // "ESC/Pﾓｰﾄﾞ", text columns 5 ... 13
        {1, 30, 2}, {1, 38, 2},  // "NMﾓｰﾄﾞ   ", text columns 17 ... 25
        {2, 17, 2}, {2, 27, 2}, {1, 29, 1}, {1, 39, 1},  // beside them
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        settings.printerMode = int16_t(c.start);
        const std::string steps = "move " + std::to_string(c.column) + " 13\nclick\nkey Return";
        ASSERT_TRUE(dialog(steps)) << c.column;
        EXPECT_EQ(settings.printerMode, c.mode) << c.column;
    }
    ASSERT_FALSE(dialog("move 30 13\nclick\nwait 1"));
    EXPECT_EQ(attrAt(15, 11), 0x203) << "the printer item is selected";
}

TEST_F(SettingsTest, ClickingALabelSelectsItsSlider) {
    // The label of slider 2 (text columns 2 ... 6 of row 7), then → twice.
    ASSERT_TRUE(dialog("move 19 9\nclick\nkey Right 2\nkey Return"));
    EXPECT_EQ(settings.squashSpeed, trackToValue(271, 10, 20000));
    EXPECT_EQ(settings.clickSpeed, 388);
}

// The knob on the track, as the hook sees it before each poll.
std::vector<int> knobAtPoll;
void recordKnob() { knobAtPoll.push_back(drawnKnob(0)); }

// Holding the button on an end bar moves the knob one pixel on every poll.
TEST_F(SettingsTest, HoldingTheButtonOnAnEndBarMovesAPixelAPoll) {
    struct Case {
        int x;  // viewport pixel of the press, on row 40
        int step;
    } cases[] = {{400, 1}, {70, -1}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        settings.clickSpeed = 4000;  // knob 165: room to move either way
        knobAtPoll.clear();
        restoreIdleHook();
        setIdleHook(recordKnob);
        const std::string steps =
            "movepx " + std::to_string(VX + c.x) + " " + std::to_string(VY + 40) + "\npress\nwait 20\nrelease\nwait 3";
        ASSERT_FALSE(dialog(steps));
        restoreIdleHook();
        // The knob moves by one on consecutive polls, all in one run, and
        // stands before and after.
        int moves = 0;
        bool ended = false;
        for (size_t i = 1; i < knobAtPoll.size(); ++i) {
            const int d = knobAtPoll[i] - knobAtPoll[i - 1];
            ASSERT_TRUE(d == 0 || d == c.step) << "poll " << i << ": " << d;
            if (d == c.step) {
                ASSERT_FALSE(ended) << "the knob stood still while the button was held (poll " << i << ")";
                ++moves;
            } else if (moves > 0) {
                ended = true;
            }
        }
        EXPECT_GE(moves, 19) << c.x;
        EXPECT_EQ(drawnKnob(0), 165 + c.step * moves);
    }
}

TEST_F(SettingsTest, TheTrackTakesTheKnobWhereClickedAndDragged) {
    ASSERT_TRUE(dialog("movepx 304 72\npress\nmovepx 404 74\nmovepx 454 70\nrelease\nkey Return"));
    EXPECT_EQ(settings.clickSpeed, trackToValue(350, 10, 16000));
    // Each opening takes the knob from the value, which the truncations bring
    // down a little.
    auto again = [](int32_t v) { return trackToValue(valueToTrack(v, 10, 16000), 10, 16000); };
    const int32_t click = settings.clickSpeed;
    ASSERT_TRUE(dialog("movepx 195 136\nclick\nkey Return"));  // slider 2, beyond the fast end
    EXPECT_EQ(settings.squashSpeed, 10);
    EXPECT_EQ(settings.clickSpeed, again(click));
    // Above the first bar (m < 0) and between the tracks: nothing.
    ASSERT_TRUE(dialog("movepx 504 61\nclick\nmovepx 304 80\nclick\nkey Return"));
    EXPECT_EQ(settings.clickSpeed, again(again(click)));
}

TEST_F(SettingsTest, AKnobOutsideTheTrackComesBackAPixelAtATime) {
    settings.clickSpeed = 32767;
    ASSERT_FALSE(dialog("wait 1"));
    EXPECT_EQ(drawnKnob(0), 388) << "drawn beyond the slow end";
    TearDown();
    SetUp();
    settings.clickSpeed = 32767;
    ASSERT_TRUE(dialog("key Right\nkey Return"));  // not below 388: it stays
    EXPECT_EQ(settings.clickSpeed, 32746);
    ASSERT_TRUE(dialog("key Left 2\nkey Return"));
    EXPECT_EQ(settings.clickSpeed, trackToValue(valueToTrack(32746, 10, 16000) - 2, 10, 16000));
}

// Stored values of 0: the poll counts take the new value directly, never
// dividing by the stored 0.
TEST_F(SettingsTest, StoredZerosTakeTheNewValuesDirectly) {
    struct Case {
        int16_t click, scroll;
        int32_t limit, delay;
        int32_t wantLimit, wantDelay;
    } cases[] = {
        {0, 70, 400, 70, -44, 67},  // knob 91 for a click speed of 0
        {400, 0, 400, 0, 388, 0},
        {400, 0, 400, 5, 388, 0},
        {400, 70, 400, 0, 388, 67},  // a delay of 0 becomes the new speed
        {400, 70, 800, 140, 776, 134},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        settings.clickSpeed = c.click;
        settings.scrollSpeed = c.scroll;
        mouseState.doubleClickLimit = c.limit;
        scrollDelay = c.delay;
        ASSERT_TRUE(dialog("key Return"));
        EXPECT_EQ(mouseState.doubleClickLimit, c.wantLimit) << c.click << " " << c.limit;
        EXPECT_EQ(scrollDelay, c.wantDelay) << c.scroll << " " << c.delay;
    }
}

TEST_F(SettingsTest, HelpShowsTheSettingsTopicAndGivesTheKeysBack) {
    numberedHelpCourse(20);
    for (const char* keys : {"key Help", "key F1", "move 40 8\nclick right"}) {
        TearDown();
        SetUp();
        numberedHelpCourse(20);
        ASSERT_FALSE(dialog(std::string(keys) + "\nwait 5")) << keys;
        ASSERT_EQ(topLevel(), 2) << keys;
        EXPECT_EQ(screenRow(4, 32, 18), "ヌビエラの動作環境") << keys;
        EXPECT_EQ(helpRow(1), lineName(41800, 0));
    }
    TearDown();
    SetUp();
    numberedHelpCourse(20);
    settings = Settings{400, 70, 12000, 1};  // the course's header replaced them
    ASSERT_TRUE(dialog("key Help\nkey Esc\nkey Right\nkey Return"));
    EXPECT_EQ(settings.clickSpeed, 442);  // knob 100
    EXPECT_EQ(topLevel(), 0);
}

TEST_F(SettingsTest, TheDialogMovesByItsTopBorderAndOpensThereNext) {
    ASSERT_TRUE(dialog("move 13 2\npress\nmove 18 4\nrelease\nkey Esc"));  // the corner cell drags too
    EXPECT_EQ(settingsRect.column, 18);
    EXPECT_EQ(settingsRect.row, 4);
    ASSERT_FALSE(dialog("wait 1"));
    EXPECT_EQ(windowRect(topHandle()).left, 18);
    EXPECT_EQ(windowRect(topHandle()).top, 4);
    EXPECT_EQ(screenRow(5, 20, 6), " 決定 ");
    EXPECT_EQ(pc98::vm.gfx[4 * 16 + 40][18 * 8 + 92], 15) << "the graphics moved with it";
    // The click areas follow: " 取消 " at its new place.
    ASSERT_TRUE(dialog("key Right\nmove 27 5\nclick"));
    EXPECT_EQ(settings.clickSpeed, 400);
}

}  // namespace
