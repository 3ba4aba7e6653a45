// The key stream: keyboard bytes and mouse polls turned into key codes, the
// enable table, and the idle hook run on every poll.
#include "ui/input.h"

#include <cstring>

#include "platform/pc98.h"
#include "sjis/sjis.h"
#include "ui/cursor.h"
#include "ui/hooks.h"
#include "ui/mouse.h"

using namespace pc98;

int buttonBarRow = 24;

namespace {

constexpr int KEY_PREFIX = 0x1D;  // the redefined special keys send 1Dh, then their code

FunctionKeyRoutine functionKeyRoutine = nullptr;

void doNothing() {}

}  // namespace

int keySlot(KeyCode code) {
    const int c = int(code);
    if (c < 0) return c + 2 >= 0 ? c + 2 : -1;
    switch (c) {
    case 1: return 2;
    case 3: return 3;
    case 8: return 4;
    case 9: return 5;
    case 13: return 6;
    case 27: return 7;
    case 28: return 8;
    case 127: return 29;
    default: break;
    }
    if (c >= 30 && c <= 49) return c - 21;
    if (c >= 50 && c <= 54) return c - 20;
    if (c < 32) return 35;
    return -1;
}

KeyCode getKey(char* buffer, InputState& state) {
    runIdleHook();
    if (kbhit()) {
        const int b = getch() & 0xFF;
        if (isLead(uint8_t(b))) {
            buffer[0] = char(b);
            buffer[1] = char(getch());
            buffer[2] = 0;
            return KeyCode::Char;
        }
        if (b == KEY_PREFIX) return KeyCode(getch() & 0xFF);
        if (b < 0x20 || b == 0x7F) return KeyCode(b);
        buffer[0] = char(b);
        buffer[1] = 0;
        return KeyCode::Char;
    }
    if (!mouseOn()) return KeyCode::None;
    const KeyCode r = pollMouse(state);
    if (r == KeyCode::LeftClick) return mapClick(state);
    return r;
}

int acceptKey(KeyCode code, InputState& state) {
    const int slot = keySlot(code);
    if (slot < 0 || state.keyEnabled[slot] != 1) return 0;
    state.lastKey = code;
    const int c = int(code);
    if (c >= int(KeyCode::F1) && c <= int(KeyCode::F10) && functionKeyRoutine) functionKeyRoutine(c - 31);
    return 1;
}

void setFunctionKeyRoutine(FunctionKeyRoutine routine) { functionKeyRoutine = routine; }

int setKeyEnable(int value, KeyCode code, InputState& state) {
    if (code == AllKeys) {
        std::memset(state.keyEnabled, value, sizeof state.keyEnabled);
        return 0;
    }
    const int slot = keySlot(code);
    if (slot < 0) return -1;
    state.keyEnabled[slot] = uint8_t(value);
    return 0;
}

int saveKeyEnables(uint8_t area[KEY_SLOTS], const InputState& state) {
    std::memcpy(area, state.keyEnabled, KEY_SLOTS);
    return 0;
}

int restoreKeyEnables(const uint8_t area[KEY_SLOTS], InputState& state) {
    std::memcpy(state.keyEnabled, area, KEY_SLOTS);
    return 0;
}

int initInput(InputState& state, IdleHook routine) {
    setIdleHook(routine ? routine : doNothing);
    bios_cursor(false);
    textCursor.visible = 0;
    buttonBarRow = 24;
    state.lastKey = NoKeyYet;
    setKeyEnable(0, AllKeys, state);
    setKeyEnable(1, KeyCode::LeftClick, state);
    setKeyEnable(1, KeyCode::RightClick, state);
    return 0;
}
