// Keyboard and mouse as one stream of key codes, and the enable table through
// which each screen chooses the codes it reacts to.
//
// getKey never waits: every input loop spins on it, running the idle hook on
// every turn. acceptKey filters what getKey returned and records the accepted
// code in lastKey, which the screen reads once its loop has ended.
#pragma once
#include <cstdint>

#include "ui/hooks.h"

enum class KeyCode : int16_t {
    None = -2,  // nothing waiting (also: mouse off and no key)
    Char = -1,  // a printable character; its bytes are in the caller's buffer
    Help = 1,
    CtrlC = 3,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    CursorRight = 28,
    CursorUp = 30,
    CursorDown = 31,
    F1 = 32, F2, F3, F4, F5, F6, F7, F8, F9,
    F10 = 41,              // f·n, or a left click on button n of the bar
    ShiftHome = 42,
    Home = 43,
    ShiftFunction = 44,    // SHIFT+f·n and every other redefined combination
    RollUp = 45,
    RollDown = 46,
    Insert = 47,
    CursorLeft = 48,
    LeftClick = 49,
    RightClick = 50,
    LeftHeld = 51,
    RightHeld = 52,
    LeftDoubleClick = 53,
    RightDoubleClick = 54,
    Delete = 127,
};

// The code of function key n (1 .. 10).
constexpr KeyCode functionKey(int n) { return KeyCode(31 + n); }
// Given to setKeyEnable: every slot at once.
constexpr KeyCode AllKeys = KeyCode(100);

constexpr int KEY_SLOTS = 50;

// lastKey before anything has been accepted: not None, so that a text window's
// first loop draws the window (it skips the drawing after None).
constexpr KeyCode NoKeyYet = KeyCode(0);

// The program's one input state, shared by all screens.
struct InputState {
    KeyCode lastKey = NoKeyYet;         // the code most recently accepted
    uint8_t keyEnabled[KEY_SLOTS] = {};  // 1 = the codes of this slot are accepted
};

// The text row of the button bar, 1 .. 25.
extern int buttonBarRow;

// The slot of a code in the enable table, or -1 for a code that is never accepted.
int keySlot(KeyCode code);

// One poll of the keyboard, then of the mouse. buffer takes at least 3 bytes.
KeyCode getKey(char* buffer, InputState& state);
// 1 when the code is enabled (lastKey is set and the function-key routine runs
// for a function key), 0 when it is ignored.
int acceptKey(KeyCode code, InputState& state);
// Run by acceptKey with n when it accepts f·n: the button bar installs the
// press of button n here. None until then.
using FunctionKeyRoutine = int (*)(int n);
void setFunctionKeyRoutine(FunctionKeyRoutine routine);
// value 0 or 1 for the slot of code (AllKeys: every slot); -1 for a code
// without a slot.
int setKeyEnable(int value, KeyCode code, InputState& state);
int saveKeyEnables(uint8_t area[KEY_SLOTS], const InputState& state);
int restoreKeyEnables(const uint8_t area[KEY_SLOTS], InputState& state);

// Start-up reset of the input: the idle routine, the text cursor off, the bar
// row, lastKey at NoKeyYet, and every code off but the two clicks.
int initInput(InputState& state, IdleHook routine);
