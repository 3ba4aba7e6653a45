// Clicks, double clicks, held buttons and the button bar, driven by scripts.
#include "tests/ui/ui_fixture.h"

using namespace pc98;
using uitest::Toolkit;

namespace {

using Mouse = Toolkit;

using Codes = std::vector<KeyCode>;
constexpr KeyCode L = KeyCode::LeftClick, LD = KeyCode::LeftDoubleClick, LH = KeyCode::LeftHeld;
constexpr KeyCode R = KeyCode::RightClick, RD = KeyCode::RightDoubleClick, RH = KeyCode::RightHeld;

TEST_F(Mouse, InitMouseSetsTheDriverAndTheState) {
    EXPECT_EQ(mouseState.enabled, '1');
    EXPECT_EQ(mouseState.leftCounter, MOUSE_COUNTER_CAP);
    EXPECT_EQ(mouseState.rightCounter, MOUSE_COUNTER_CAP);
    EXPECT_EQ(mouseState.doubleClickLimit, 400);
    EXPECT_EQ(mouseState.lastClickColumn, -1);
    EXPECT_EQ(mouseState.lastClickRow, -1);
    // The arrow: 16 rows, hot spot top left; shown, it is drawn from the pointer.
    showMouse();
    mouse_move(100, 100);
    std::vector<uint32_t> pic(GFX_W * GFX_H);
    compose(pic.data());
    EXPECT_EQ(pic[100 * GFX_W + 100], 0xFFFFFFu);       // row 0: 80 00
    EXPECT_EQ(pic[108 * GFX_W + 108], 0xFFFFFFu);       // row 8: FF 80, ninth pixel
    EXPECT_EQ(pic[112 * GFX_W + 104], 0xFFFFFFu);       // row 12: F8 00, fifth pixel
    EXPECT_NE(pic[112 * GFX_W + 105], 0xFFFFFFu);
    hideMouse();
    compose(pic.data());
    EXPECT_NE(pic[100 * GFX_W + 100], 0xFFFFFFu);
}

// The arrow's hot spot drawn at pixel (100, 100) of the composed picture.
bool pointerShownAt100() {
    std::vector<uint32_t> pic(GFX_W * GFX_H);
    compose(pic.data());
    return pic[100 * GFX_W + 100] == 0xFFFFFFu;
}

TEST_F(Mouse, ThePointerShowsAfterStartUpUntilTheMouseIsDeclined) {
    // The fixture started the toolkit on the headless host as the courseware
    // does: the driver is there and the pointer shows.
    ASSERT_EQ(mouseState.enabled, '1');
    mouse_move(100, 100);
    EXPECT_TRUE(pointerShownAt100());
    // Drawing hides and shows it in pairs: still shown afterwards.
    closeWindow(openWindow(5, 3, 30, 10, WindowKind::Framed, 2, 0));
    drawButton(1, "x");
    EXPECT_TRUE(pointerShownAt100());
    // The mouse question: "は　い" keeps it.
    script("key Return");
    EXPECT_EQ(yesNoBox(24, "?", input), 0);
    EXPECT_TRUE(pointerShownAt100());
    // "いいえ": hidden and off; later drawing does not bring it back.
    script("key Esc");
    ASSERT_EQ(yesNoBox(24, "?", input), -1);
    hideMouse();
    mouseState.enabled = '0';
    EXPECT_FALSE(pointerShownAt100());
    closeWindow(openWindow(5, 3, 30, 10, WindowKind::Framed, 2, 0));
    showMouse();
    EXPECT_FALSE(pointerShownAt100());
}

int pointerRemovals = 0;
int countRemoval() { return ++pointerRemovals; }

TEST_F(Mouse, RestoringTheMachineTakesThePointerOffThroughTheInstalledRoutine) {
    pointerRemovals = 0;
    setPointerRemover(nullptr);
    restoreMachine();
    EXPECT_EQ(pointerRemovals, 0);
    setPointerRemover(countRemoval);
    restoreMachine();
    EXPECT_EQ(pointerRemovals, 1);
    // initMouse installs hideMouse: the pointer it shows is gone afterwards.
    initMouse();
    mouse_move(100, 100);
    ASSERT_TRUE(pointerShownAt100());
    restoreMachine();
    EXPECT_FALSE(pointerShownAt100());
    EXPECT_EQ(pointerRemovals, 1);
}

TEST_F(Mouse, ClicksAndDoubleClicks) {
    struct Case {
        const char* name;
        const char* script;
        bool doubleEnabled;
        Codes want;
    } cases[] = {
        {"first press after initMouse", "move 10 10\nclick", true, {L}},
        {"two presses on one cell", "move 10 10\nclick\nwait 100\nclick", true, {L, LD}},
        {"dblclick", "move 10 10\ndblclick", true, {L, LD}},
        {"three quick presses", "move 10 10\nclick\nclick\nclick", true, {L, LD, LD}},
        {"neighbouring cells", "move 10 10\nclick\nmove 11 10\nclick", true, {L, L}},
        {"same cell, other pixel", "movepx 72 150\nclick\nmovepx 79 159\nclick", true, {L, LD}},
        {"double click disabled", "move 10 10\nclick\nclick", false, {L, L}},
        {"too late", "move 10 10\nclick\nwait 450\nclick", true, {L, L}},
        {"right button", "move 10 10\nclick right\nclick right", true, {R, RD}},
        {"right after left on the cell", "move 10 10\nclick\nclick right", true, {L, R}},
        {"right disabled", "move 10 10\nclick right\nclick right", false, {R, R}},
    };
    for (const auto& c : cases) {
        start(c.script);
        setKeyEnable(c.doubleEnabled, KeyCode::LeftDoubleClick, input);
        setKeyEnable(c.doubleEnabled, KeyCode::RightDoubleClick, input);
        EXPECT_EQ(keysUntilEnd(), c.want) << c.name;
    }
}

TEST_F(Mouse, ThePolledStateDecidesDoubleClicks) {
    // getKey's state, not the one given to initInput, says whether double
    // clicks are on: here only the second state enables them.
    InputState other;
    setKeyEnable(1, KeyCode::LeftDoubleClick, other);
    for (const bool pollOther : {false, true}) {
        start("move 10 10\nclick\nclick");
        InputState& polled = pollOther ? other : input;
        Codes got;
        char buf[4];
        try {
            for (;;) {
                const KeyCode k = getKey(buf, polled);
                if (k != KeyCode::None) got.push_back(k);
            }
        } catch (ScriptOver&) {
        }
        EXPECT_EQ(got, pollOther ? Codes({L, LD}) : Codes({L, L})) << pollOther;
    }
}

TEST_F(Mouse, LimitCountsPolls) {
    // The limit is a number of polls: at 400 a press some 300 polls later is a
    // double click; at 250 it is not.
    for (int limit : {400, 250}) {
        start("move 10 10\nclick\nwait 300\nclick");
        setKeyEnable(1, KeyCode::LeftDoubleClick, input);
        mouseState.doubleClickLimit = limit;
        EXPECT_EQ(keysUntilEnd(), limit == 400 ? Codes({L, LD}) : Codes({L, L})) << limit;
    }
}

TEST_F(Mouse, CheckingTheDoubleClickSlotsLeavesLastKeyAlone) {
    start("move 10 10\nwait 20");
    setKeyEnable(1, KeyCode::LeftDoubleClick, input);
    setKeyEnable(1, KeyCode::RightDoubleClick, input);
    input.lastKey = KeyCode::Return;
    keysUntilEnd();
    EXPECT_EQ(input.lastKey, KeyCode::Return);
}

TEST_F(Mouse, HeldButtons) {
    start("move 10 10\npress\nwait 3\nrelease\nwait 2\npress right\nwait 2\nrelease right");
    const Codes got = keysUntilEnd();
    // One click, then held on every poll until the release.
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(got[0], L);
    size_t i = 1;
    while (i < got.size() && got[i] == LH) ++i;
    EXPECT_GE(i, 4u);
    ASSERT_LT(i, got.size());
    EXPECT_EQ(got[i], R);
    for (++i; i < got.size(); ++i) EXPECT_EQ(got[i], RH);
}

TEST_F(Mouse, ThePointerCellComesWithEachPoll) {
    start("movepx 639 399\nwait 1");
    keysUntilEnd();
    EXPECT_EQ(mouseState.x, 639);
    EXPECT_EQ(mouseState.y, 399);
    EXPECT_EQ(mouseState.column, 80);
    EXPECT_EQ(mouseState.row, 25);
}

TEST_F(Mouse, CountersStopAtTheirCap) {
    mouseState.leftCounter = MOUSE_COUNTER_CAP - 1;
    mouseState.rightCounter = 7;
    pollMouse(input);
    pollMouse(input);
    EXPECT_EQ(mouseState.leftCounter, MOUSE_COUNTER_CAP);
    EXPECT_EQ(mouseState.rightCounter, 9);
}

TEST_F(Mouse, ClicksOnTheButtonBar) {
    struct Case {
        const char* name;
        const char* script;
        int enabledKey;  // function key enabled, 0 for none
        bool covered;    // a window over the bottom right corner
        KeyCode want;
    } cases[] = {
        {"x 639 on button 10", "movepx 639 390\nclick", 10, false, KeyCode::F10},
        {"button 10 disabled", "movepx 639 390\nclick", 9, false, L},
        {"button 10 under a window", "movepx 639 390\nclick", 10, true, L},
        {"button 1, top of the face", "movepx 0 378\nclick", 1, false, KeyCode::F1},
        {"above the face", "movepx 0 377\nclick", 1, false, L},
        {"button 5, left pixel", "movepx 256 399\nclick", 5, false, KeyCode::F5},
        {"button 5 from its neighbour", "movepx 255 399\nclick", 5, false, L},
        {"a right click stays a right click", "movepx 639 390\nclick right", 10, false, R},
    };
    for (const auto& c : cases) {
        start(c.script);
        if (c.enabledKey) setKeyEnable(1, functionKey(c.enabledKey), input);
        if (c.covered) openWindow(75, 20, 80, 25, WindowKind::Framed, 2, 0);
        EXPECT_EQ(keysUntilEnd(), Codes({c.want})) << c.name;
    }
}

TEST_F(Mouse, TheBarFollowsItsRow) {
    // With the bar on row 24 its face is y 362 .. 383.
    start("movepx 70 362\nclick\nmovepx 70 390\nclick");
    buttonBarRow = 24;
    setKeyEnable(1, KeyCode::F2, input);
    EXPECT_EQ(keysUntilEnd(), Codes({KeyCode::F2, L}));
}

}  // namespace
