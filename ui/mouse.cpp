// The mouse driver as a source of key codes.
#include "ui/mouse.h"

#include "platform/pc98.h"
#include "ui/hooks.h"

using namespace pc98;

MouseState mouseState;

const uint8_t arrowPattern[32] = {
    0x80, 0x00, 0xC0, 0x00, 0xE0, 0x00, 0xF0, 0x00, 0xF8, 0x00, 0xFC, 0x00, 0xFE, 0x00, 0xFF, 0x00,
    0xFF, 0x80, 0xFF, 0xC0, 0xFF, 0xE0, 0xFF, 0xF0, 0xF8, 0x00, 0xE0, 0x00, 0xC0, 0x00, 0x80, 0x00,
};

namespace {

int nothingCovers(int, int) { return 1; }

UncoveredTest uncovered = nothingCovers;

bool doubleClickEnabled(KeyCode code, const InputState& state) {
    // The table is read directly: asking acceptKey would overwrite lastKey on
    // every poll.
    const int slot = keySlot(code);
    return slot >= 0 && state.keyEnabled[slot] == 1;
}

// One button's part of the poll: click, double click, held, or None when up.
KeyCode button(bool down, int presses, int32_t& counter, bool doubleEnabled, KeyCode click, KeyCode dbl,
               KeyCode held) {
    if (!down) return KeyCode::None;
    if (presses == 0) return held;
    const bool sameCell =
        mouseState.column == mouseState.lastClickColumn && mouseState.row == mouseState.lastClickRow;
    KeyCode r;
    if (counter < mouseState.doubleClickLimit && doubleEnabled && sameCell) {
        r = dbl;
    } else {
        r = click;
        counter = 0;
    }
    mouseState.lastClickColumn = mouseState.column;
    mouseState.lastClickRow = mouseState.row;
    return r;
}

}  // namespace

int initMouse() {
    setPointerRemover(hideMouse);
    bios_graphics_400_lines();
    bios_graphics_display(true);
    mouseState.enabled = '0';
    if (mouse_reset() == 0) return 0;
    mouseState.enabled = '1';
    uint8_t pattern[64] = {};
    for (int i = 0; i < 32; ++i) pattern[i] = arrowPattern[i];
    mouse_set_pointer(0, 0, pattern);
    // The reset leaves the driver's show counter at -1 and every later hide has
    // its show: one show here makes the pointer visible from now on.
    showMouse();
    mouseState.leftCounter = MOUSE_COUNTER_CAP;
    mouseState.rightCounter = MOUSE_COUNTER_CAP;
    mouseState.doubleClickLimit = 400;
    mouseState.lastClickColumn = -1;
    mouseState.lastClickRow = -1;
    return 0;
}

int showMouse() {
    if (mouseOn()) mouse_show();
    return 0;
}

int hideMouse() {
    if (mouseOn()) mouse_hide();
    return 0;
}

KeyCode pollMouse(const InputState& state) {
    if (mouseState.leftCounter < MOUSE_COUNTER_CAP) ++mouseState.leftCounter;
    if (mouseState.rightCounter < MOUSE_COUNTER_CAP) ++mouseState.rightCounter;
    if (!mouseOn()) return KeyCode(0);
    int buttons = 0;
    mouse_position(&mouseState.x, &mouseState.y, &buttons);
    mouseState.column = mouseState.x / 8 + 1;
    mouseState.row = mouseState.y / 16 + 1;
    const bool leftDouble = doubleClickEnabled(KeyCode::LeftDoubleClick, state);
    const bool rightDouble = doubleClickEnabled(KeyCode::RightDoubleClick, state);
    int down = 0, presses = 0, px = 0, py = 0;
    mouse_left_info(&down, &presses, &px, &py);
    if (down)
        return button(true, presses, mouseState.leftCounter, leftDouble, KeyCode::LeftClick,
                      KeyCode::LeftDoubleClick, KeyCode::LeftHeld);
    mouse_right_info(&down, &presses, &px, &py);
    return button(down != 0, presses, mouseState.rightCounter, rightDouble, KeyCode::RightClick,
                  KeyCode::RightDoubleClick, KeyCode::RightHeld);
}

KeyCode mapClick(InputState& state) {
    const int y0 = (buttonBarRow - 1) * 16 - 6, y1 = buttonBarRow * 16 - 1;
    if (mouseState.y < y0 || mouseState.y > y1) return KeyCode::LeftClick;
    const KeyCode code = KeyCode((mouseState.column - 1) / 8 + 32);
    const int slot = keySlot(code);
    if (slot >= 0 && state.keyEnabled[slot] == 1 && uncovered(mouseState.column, mouseState.row)) return code;
    return KeyCode::LeftClick;
}

void setUncoveredTest(UncoveredTest test) { uncovered = test ? test : nothingCovers; }
