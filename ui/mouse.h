// The mouse: driver detection, the arrow pointer, and the poll that turns button
// presses into click codes, with double clicks counted in polls.
#pragma once
#include <cstdint>

#include "ui/input.h"

// Counters stop growing here; it is also their start, so that the first press
// after initMouse is a single click.
constexpr int32_t MOUSE_COUNTER_CAP = 100000000;

struct MouseState {
    int x = 0, y = 0;           // pixel position from the last poll
    int column = 1, row = 1;    // text cell under the pointer, 1-based
    char enabled = '0';         // '1' = a driver is there and the learner uses it
    int32_t leftCounter = MOUSE_COUNTER_CAP;   // polls since the last single click
    int32_t rightCounter = MOUSE_COUNTER_CAP;
    int32_t doubleClickLimit = 400;  // a second press below this count is a double click
    int lastClickColumn = -1, lastClickRow = -1;  // cell of the last press of either button
};
extern MouseState mouseState;

// While the mouse is off every mouse operation does nothing, and the pointer
// cell of the last poll means nothing.
inline bool mouseOn() { return mouseState.enabled == '1'; }

// 16 rows of two bytes: the pointer's shape, hot spot at its top-left pixel.
extern const uint8_t arrowPattern[32];

// Graphics display on, driver reset; with a driver, the arrow pointer, shown,
// and the counters. mouseState.enabled says whether a driver was found.
// hideMouse becomes the pointer's remover for restoreMachine.
int initMouse();
// Pointer on / off (nested: each hide wants its show); nothing while the mouse is off.
int showMouse();
int hideMouse();
// One poll of the driver: a click, double-click or held code, None when nothing
// happened, 0 while the mouse is off; double clicks only where the state enables
// them. Used by getKey.
KeyCode pollMouse(const InputState& state);
// A left click on an enabled, uncovered button of the bar becomes that button's
// function key; any other left click stays LeftClick.
KeyCode mapClick(InputState& state);
// The test mapClick asks whether a cell of the bar lies uncovered (1) or under
// an open window (0). The window stack installs it; until then nothing covers
// the bar.
using UncoveredTest = int (*)(int column, int row);
void setUncoveredTest(UncoveredTest test);
