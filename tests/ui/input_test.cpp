// The key stream: special keys, byte sequences, the enable table, the idle hook.
#include <cstring>

#include "tests/ui/ui_fixture.h"

using namespace pc98;
using uitest::Toolkit;

namespace {

using KeyStream = Toolkit;

TEST_F(KeyStream, SpecialKeysArriveAsTheirCodes) {
    struct Case {
        Key key;
        KeyCode code;
    } cases[] = {
        {Key::F1, KeyCode::F1},          {Key::F5, KeyCode::F5},
        {Key::F10, KeyCode::F10},        {Key::ShiftF1, KeyCode::ShiftFunction},
        {Key::ShiftF10, KeyCode::ShiftFunction}, {Key::CtrlF3, KeyCode::ShiftFunction},
        {Key::RollUp, KeyCode::RollUp},  {Key::RollDown, KeyCode::RollDown},
        {Key::Ins, KeyCode::Insert},     {Key::Del, KeyCode::Delete},
        {Key::Up, KeyCode::CursorUp},    {Key::Left, KeyCode::CursorLeft},
        {Key::Right, KeyCode::CursorRight}, {Key::Down, KeyCode::CursorDown},
        {Key::Home, KeyCode::Home},      {Key::ShiftHome, KeyCode::ShiftHome},
        {Key::Help, KeyCode::Help},      {Key::Return, KeyCode::Return},
        {Key::Esc, KeyCode::Escape},     {Key::Tab, KeyCode::Tab},
        {Key::BS, KeyCode::Backspace},
    };
    char buf[4];
    for (const auto& c : cases) {
        press_key(c.key);
        EXPECT_EQ(getKey(buf, input), c.code) << int(c.key);
        EXPECT_FALSE(input_pending()) << "a byte left over after key " << int(c.key);
    }
}

TEST_F(KeyStream, ByteSequencesGiveCodesAndCharacters) {
    struct Case {
        const char* bytes;
        size_t n;
        KeyCode code;
        const char* chars;  // the buffer for Char
    } cases[] = {
        {"\x1d\x7f", 2, KeyCode::Delete, nullptr},
        {"\x1d\x20", 2, KeyCode::F1, nullptr},
        {"\x1d\x41", 2, KeyCode(65), nullptr},  // no slot: returned as it is
        {"\x1d\x00", 2, KeyCode(0), nullptr},
        {"\x7f", 1, KeyCode::Delete, nullptr},
        {"\x05", 1, KeyCode(5), nullptr},
        {"\x03", 1, KeyCode::CtrlC, nullptr},
        {" ", 1, KeyCode::Char, " "},
        {"A", 1, KeyCode::Char, "A"},
        {"\xb1", 1, KeyCode::Char, "\xb1"},  // half-width katakana
        {"\xdf", 1, KeyCode::Char, "\xdf"},
        {"\xa0", 1, KeyCode::Char, "\xa0"},
        {"\x82\xa0", 2, KeyCode::Char, "\x82\xa0"},  // あ
        {"\xe0\x40", 2, KeyCode::Char, "\xe0\x40"},
        {"\x81\x1d", 2, KeyCode::Char, "\x81\x1d"},  // the byte after a lead byte, whatever it is
        {"\xfc\x0d", 2, KeyCode::Char, "\xfc\x0d"},
    };
    for (const auto& c : cases) {
        type_sjis(std::string(c.bytes, c.n));
        char buf[4] = {'?', '?', '?', '?'};
        EXPECT_EQ(getKey(buf, input), c.code) << "bytes " << std::string(c.bytes, c.n);
        EXPECT_FALSE(input_pending());
        if (c.chars) {
            EXPECT_EQ(std::memcmp(buf, c.chars, std::strlen(c.chars) + 1), 0) << c.chars;
        }
    }
}

TEST_F(KeyStream, CodesAfterThePrefixWithoutASlotAreNeverAccepted) {
    setKeyEnable(1, AllKeys, input);
    type_sjis("\x1d\x41");
    char buf[4];
    const KeyCode k = getKey(buf, input);
    EXPECT_EQ(int(k), 65);
    input.lastKey = KeyCode::Return;
    EXPECT_EQ(acceptKey(k, input), 0);
    EXPECT_EQ(input.lastKey, KeyCode::Return);
}

TEST(KeySlots, FollowTheTable) {
    struct Case {
        int code, slot;
    } cases[] = {
        {-2, 0}, {-1, 1}, {-3, -1}, {1, 2}, {3, 3}, {8, 4}, {9, 5}, {13, 6}, {27, 7}, {28, 8},
        {30, 9}, {31, 10}, {32, 11}, {41, 20}, {44, 23}, {48, 27}, {49, 28}, {127, 29},
        {50, 30}, {54, 34}, {0, 35}, {2, 35}, {29, 35}, {4, 35}, {55, -1}, {65, -1},
        {100, -1}, {126, -1}, {128, -1}, {255, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(keySlot(KeyCode(c.code)), c.slot) << c.code;
}

TEST_F(KeyStream, EnableTable) {
    // After initInput only the two clicks are on.
    for (int s = 0; s < KEY_SLOTS; ++s) {
        const bool click = s == keySlot(KeyCode::LeftClick) || s == keySlot(KeyCode::RightClick);
        EXPECT_EQ(input.keyEnabled[s], click ? 1 : 0) << s;
    }
    setKeyEnable(1, AllKeys, input);
    for (uint8_t v : input.keyEnabled) EXPECT_EQ(v, 1);
    EXPECT_EQ(acceptKey(KeyCode::None, input), 1);
    EXPECT_EQ(acceptKey(KeyCode::Char, input), 1);
    setKeyEnable(0, AllKeys, input);
    for (uint8_t v : input.keyEnabled) EXPECT_EQ(v, 0);
    EXPECT_EQ(acceptKey(KeyCode::None, input), 0);

    EXPECT_EQ(setKeyEnable(1, KeyCode(65), input), -1);
    for (uint8_t v : input.keyEnabled) EXPECT_EQ(v, 0);
    EXPECT_EQ(setKeyEnable(1, KeyCode::Return, input), 0);
    EXPECT_EQ(setKeyEnable(1, KeyCode(7), input), 0);  // shares slot 35 with every other control byte
    EXPECT_EQ(acceptKey(KeyCode(2), input), 1);

    input.lastKey = KeyCode::None;
    EXPECT_EQ(acceptKey(KeyCode::Escape, input), 0);
    EXPECT_EQ(input.lastKey, KeyCode::None);
    EXPECT_EQ(acceptKey(KeyCode::Return, input), 1);
    EXPECT_EQ(input.lastKey, KeyCode::Return);

    uint8_t saved[KEY_SLOTS];
    EXPECT_EQ(saveKeyEnables(saved, input), 0);
    setKeyEnable(0, AllKeys, input);
    EXPECT_EQ(restoreKeyEnables(saved, input), 0);
    EXPECT_EQ(std::memcmp(saved, input.keyEnabled, KEY_SLOTS), 0);
    EXPECT_EQ(input.keyEnabled[keySlot(KeyCode::Return)], 1);
}

TEST_F(KeyStream, AcceptingAFunctionKeyPressesItsButton) {
    setKeyEnable(1, AllKeys, input);
    drawButton(3, "abc");
    const uint32_t t0 = millis();
    EXPECT_EQ(acceptKey(KeyCode::F3, input), 1);
    EXPECT_EQ(millis() - t0, 500u);  // sunk 400 ms, raised, 100 ms pause
    const uint32_t t1 = millis();
    EXPECT_EQ(acceptKey(KeyCode::LeftClick, input), 1);
    EXPECT_EQ(acceptKey(KeyCode::ShiftFunction, input), 1);
    EXPECT_EQ(millis(), t1);
}

TEST_F(KeyStream, SpecialKeyDefinitionsAndTheirRestoration) {
    uint8_t def[16];
    struct Case {
        int key;
        uint8_t a, b;
    } cases[] = {
        {1, 0x1D, 0x20}, {10, 0x1D, 0x29}, {11, 0x1D, 0x2C}, {20, 0x1D, 0x2C}, {21, 0x1D, 0x2D},
        {24, 0x1D, 0x7F}, {25, 0x1E, 0}, {27, 0x1C, 0}, {30, 0x01, 0}, {31, 0x1D, 0x2A},
        {32, 0x1D, 0x2C}, {35, 0x1D, 0x2C}, {37, 0x1D, 0x2C}, {56, 0x1D, 0x2C},
    };
    for (const auto& c : cases) {
        fnkey_read(c.key, def);
        EXPECT_EQ(def[0], c.a) << c.key;
        EXPECT_EQ(def[1], c.b) << c.key;
        EXPECT_EQ(def[2], 0) << c.key;
    }
    // vf·5 keeps the machine's own definition (none here).
    fnkey_read(36, def);
    EXPECT_EQ(def[0], 0);

    // The machine's definitions of keys 1 .. 31 come back; the others stay.
    restoreFunctionKeys();
    fnkey_read(1, def);
    EXPECT_EQ(def[0], 0x1B);
    EXPECT_EQ(def[1], 'S');
    fnkey_read(25, def);
    EXPECT_EQ(def[0], 0x0B);
    fnkey_read(37, def);
    EXPECT_EQ(def[1], 0x2C);
    char buf[4];
    press_key(Key::Up);
    EXPECT_EQ(getKey(buf, input), KeyCode(0x0B));
}

int idleCalls = 0;
void countIdle() { ++idleCalls; }
void otherIdle() { idleCalls += 100; }

TEST_F(KeyStream, IdleHookRunsOnEveryPoll) {
    char buf[4];
    idleCalls = 0;
    restoreIdleHook();
    setIdleHook(countIdle);
    for (int i = 0; i < 5; ++i) getKey(buf, input);
    EXPECT_EQ(idleCalls, 5);
    // The slot holds what was installed before: the do-nothing routine of initInput.
    restoreIdleHook();
    getKey(buf, input);
    EXPECT_EQ(idleCalls, 5);
    // Without a restore in between the slot holds the replaced routine.
    setIdleHook(countIdle);
    setIdleHook(otherIdle);
    getKey(buf, input);
    EXPECT_EQ(idleCalls, 105);
    restoreIdleHook();
    getKey(buf, input);
    EXPECT_EQ(idleCalls, 106);
    // The hook runs before the keyboard is read.
    press_key(Key::Return);
    EXPECT_EQ(getKey(buf, input), KeyCode::Return);
    EXPECT_EQ(idleCalls, 107);
}

TEST_F(KeyStream, NoMouseMeansNoneWhenNoKeyWaits) {
    mouseState.enabled = '0';
    mouse_move(100, 100);
    mouse_button(0, true);
    char buf[4];
    EXPECT_EQ(getKey(buf, input), KeyCode::None);
    EXPECT_EQ(pollMouse(input), KeyCode(0));
    press_key(Key::Esc);
    EXPECT_EQ(getKey(buf, input), KeyCode::Escape);
}

TEST_F(KeyStream, EscapeIfOutsideTheTopWindow) {
    setKeyEnable(1, KeyCode::Escape, input);
    input.lastKey = KeyCode::LeftClick;
    const int h = openWindow(10, 5, 30, 10, WindowKind::Framed, 2, 0);
    struct Case {
        int col, row;
        bool escapeOn;
        KeyCode want;
    } cases[] = {
        {9, 7, true, KeyCode::Escape}, {31, 7, true, KeyCode::Escape}, {20, 4, true, KeyCode::Escape},
        {20, 11, true, KeyCode::Escape}, {10, 5, true, KeyCode::LeftClick}, {30, 10, true, KeyCode::LeftClick},
        {9, 7, false, KeyCode::LeftClick},
    };
    for (const auto& c : cases) {
        setKeyEnable(c.escapeOn ? 1 : 0, KeyCode::Escape, input);
        input.lastKey = KeyCode::LeftClick;
        mouseState.column = c.col;
        mouseState.row = c.row;
        EXPECT_EQ(escapeIfOutside(input), c.want) << c.col << "," << c.row;
    }
    // With the mouse off the pointer is nowhere, wherever it was last polled.
    setKeyEnable(1, KeyCode::Escape, input);
    mouseState.enabled = '0';
    mouseState.column = 9;
    mouseState.row = 7;
    EXPECT_EQ(escapeIfOutside(input), KeyCode::LeftClick);
    EXPECT_EQ(input.lastKey, KeyCode::LeftClick);
    mouseState.enabled = '1';
    closeWindow(h);
    // Only the base screen: never outside.
    mouseState.column = 1;
    input.lastKey = KeyCode::LeftClick;
    setKeyEnable(1, KeyCode::Escape, input);
    EXPECT_EQ(escapeIfOutside(input), KeyCode::LeftClick);
}

TEST_F(KeyStream, LastKeyStartsAtACodeOtherThanNone) {
    // A text window's loop draws on entry unless lastKey is None: the first one
    // of the program must draw.
    EXPECT_NE(InputState{}.lastKey, KeyCode::None);
    InputState fresh;
    fresh.lastKey = KeyCode::None;
    initInput(fresh, nullptr);
    EXPECT_NE(fresh.lastKey, KeyCode::None);
    EXPECT_EQ(fresh.lastKey, NoKeyYet);
    // It is no code a screen acts on: nothing enables it.
    EXPECT_EQ(acceptKey(NoKeyYet, fresh), 0);
    initInput(input, nullptr);
}

TEST_F(KeyStream, UncoveredCells) {
    EXPECT_EQ(isUncovered(40, 12), 1);
    const int a = openWindow(10, 5, 30, 10, WindowKind::Framed, 2, 0);
    const int b = openWindow(50, 20, 60, 25, WindowKind::Panel, 2, 0);
    struct Case {
        int col, row, uncovered;
    } cases[] = {
        {10, 5, 0}, {30, 10, 0}, {9, 5, 1}, {31, 10, 1}, {20, 11, 1}, {50, 25, 0}, {61, 25, 1}, {40, 12, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(isUncovered(c.col, c.row), c.uncovered) << c.col << "," << c.row;
    closeWindow(b);
    EXPECT_EQ(isUncovered(50, 25), 1);
    closeWindow(a);
}

// The layers below reach the ones above only through routines those install:
// each works on its own without them, and with them as the toolkit started.
TEST_F(KeyStream, LowerLayersWorkAloneUntilTheUpperOnesInstallTheirRoutines) {
    setKeyEnable(1, AllKeys, input);
    drawButton(3, "abc");
    struct Case {
        bool installed;
        uint32_t pressMillis;  // acceptKey of f·3: the press of button 3, or nothing
        KeyCode click;         // a left click on button 3 under a window
        int cursorColumn;      // setCursor(3, 2) in that window: from its text area, or the screen's
    } cases[] = {
        {false, 0, KeyCode::F3, 3},
        {true, 500, KeyCode::LeftClick, 20},
    };
    for (const auto& c : cases) {
        setFunctionKeyRoutine(c.installed ? pressButton : nullptr);
        const uint32_t t0 = millis();
        EXPECT_EQ(acceptKey(KeyCode::F3, input), 1);
        EXPECT_EQ(millis() - t0, c.pressMillis) << c.installed;
        // Opening a window installs the window stack's routines again.
        const int h = openWindow(17, 20, 30, 25, WindowKind::Framed, 2, 0);  // over button 3
        setUncoveredTest(c.installed ? isUncovered : nullptr);
        setCursorOrigin(c.installed ? textAreaOrigin : nullptr);
        mouseState.x = 2 * 64 + 10;
        mouseState.y = 24 * 16 + 4;
        mouseState.column = mouseState.x / 8 + 1;
        mouseState.row = 25;
        EXPECT_EQ(mapClick(input), c.click) << c.installed;
        setCursor(3, 2);
        EXPECT_EQ(textCursor.column, c.cursorColumn) << c.installed;
        closeWindow(h);
    }
}

}  // namespace
