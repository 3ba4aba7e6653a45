// Keyboard, special-key service and mouse driver of the virtual PC-98, and the
// input poll through which every host sees the program wait.
#include <cstring>
#include <deque>

#include "platform/host.h"
#include "platform/inject.h"
#include "platform/machine.h"

namespace pc98 {

namespace {

std::deque<uint8_t> keyBuffer;

// Special-key definitions by service key number 1..56. Keys 21..31 hold 6 bytes
// (as the service's all-keys block has them), the others 16.
uint8_t keyDef[57][16];
int ctrlFnMode = 1;  // function 0Fh: 0 = CTRL+f·1..f·10 send their definitions

int defSize(int keyno) { return keyno >= 21 && keyno <= 31 ? 6 : 16; }

void setDef(int keyno, std::initializer_list<uint8_t> bytes) {
    std::memset(keyDef[keyno], 0, 16);
    int i = 0;
    for (uint8_t b : bytes) keyDef[keyno][i++] = b;
}

// The definitions the machine starts with, before any program writes its own.
void defaultDefs() {
    std::memset(keyDef, 0, sizeof keyDef);
    const uint8_t fn[10] = {'S', 'T', 'U', 'V', 'W', 'E', 'J', 'P', 'Q', 'Z'};
    for (int i = 0; i < 10; ++i) setDef(1 + i, {0x1B, fn[i]});
    setDef(21, {0x1B, 'v'});  // ROLL UP
    setDef(22, {0x1B, 'w'});  // ROLL DOWN
    setDef(23, {0x1B, 'P'});  // INS
    setDef(24, {0x7F});       // DEL
    setDef(25, {0x0B});       // up
    setDef(26, {0x08});       // left
    setDef(27, {0x0C});       // right
    setDef(28, {0x0A});       // down
    setDef(29, {0x1A});       // HOME/CLR
    setDef(30, {0x1B, '?'});  // HELP
    setDef(31, {0x1E});       // SHIFT+HOME/CLR
    ctrlFnMode = 1;
}

// Mouse driver state.
struct Button {
    bool down = false;
    int presses = 0;
    int lastX = 0, lastY = 0;
    bool seen = true;  // the program has looked at the button since it changed
};
// A pointer move (button -1) or a button edge that came while the program had not
// yet seen a press: a press and its release in one batch of events (a tap, an
// instant click) must still show as a press, where it was made.
struct LaterEvent {
    int button;
    bool down;
    int x, y;
};
// Events kept for a program that never looks; more are dropped.
constexpr size_t MAX_LATER_EVENTS = 64;
struct Mouse {
    bool reset = false;  // a program has reset the driver
    int x = 320, y = 200;
    Button b[2];
    int shown = -1;  // visible while 0
    int hotX = 0, hotY = 0;
    uint8_t pattern[64] = {};
    std::deque<LaterEvent> later;
} mouse;

// Poll detection: one poll is one round of input queries. A query of a kind
// already made in the current round starts the next round; each new round is
// one poll of the host.
enum { Q_KEY = 1, Q_POS = 2, Q_LEFT = 4, Q_RIGHT = 8 };
constexpr unsigned Q_ALL = Q_KEY | Q_POS | Q_LEFT | Q_RIGHT;
// Every kind counts as asked before the program's first query, so that the first
// query of all is a poll: a script's first step reaches the program's first look.
unsigned roundMask = Q_ALL;

bool pressUnseen() { return !mouse.b[0].seen || !mouse.b[1].seen; }

void movePointer(int x, int y) {
    if (x == mouse.x && y == mouse.y) return;
    mouse.x = x;
    mouse.y = y;
    if (mouse.shown == 0) touched();
}

void setButton(int button, bool down) {
    Button& b = mouse.b[button];
    if (b.down == down) return;
    b.down = down;
    if (down) {
        ++b.presses;
        b.lastX = mouse.x;
        b.lastY = mouse.y;
    }
    // Only a press that the program has not yet looked at holds the input back.
    b.seen = !down || !mouse.reset;
}

// At the start of a poll that follows the program's look at the buttons, the kept
// events up to and including the next button edge take effect: one edge a poll.
void applyLaterEvents() {
    while (!pressUnseen() && !mouse.later.empty()) {
        const LaterEvent e = mouse.later.front();
        mouse.later.pop_front();
        movePointer(e.x, e.y);
        if (e.button >= 0) {
            setButton(e.button, e.down);
            return;
        }
    }
}

void keepForLater(LaterEvent e) {
    if (mouse.later.size() < MAX_LATER_EVENTS) mouse.later.push_back(e);
}

void query(unsigned kind) {
    if (roundMask & kind) {
        roundMask = 0;
        applyLaterEvents();
        host().poll(!input_pending());
    }
    roundMask |= kind;
}

BreakHandler breakRoutine = nullptr;
bool breakChecking = false;

void breakKey() {
    if (breakRoutine && breakRoutine()) return;  // the routine repaired; go on
    request_close(0);                            // DOS ends the program
}

void sendDef(int keyno) {
    for (int i = 0; i < defSize(keyno) && keyDef[keyno][i]; ++i) keyBuffer.push_back(keyDef[keyno][i]);
    touched();
}

}  // namespace

bool input_pending() {
    return !keyBuffer.empty() || pressUnseen() || !mouse.later.empty();
}

void clear_input() {
    keyBuffer.clear();
    for (auto& b : mouse.b) b = Button{};
    mouse.later.clear();
}

void drop_typed_keys() { keyBuffer.clear(); }

void input_reset() {
    keyBuffer.clear();
    defaultDefs();
    mouse = Mouse{};
    roundMask = Q_ALL;
    breakRoutine = nullptr;
    breakChecking = false;
}

void press_key(Key k) {
    switch (k) {
    case Key::Return: keyBuffer.push_back(0x0D); return;
    case Key::Esc: keyBuffer.push_back(0x1B); return;
    case Key::Space: keyBuffer.push_back(0x20); return;
    case Key::Tab: keyBuffer.push_back(0x09); return;
    case Key::BS: keyBuffer.push_back(0x08); return;
    case Key::RollUp: sendDef(21); return;
    case Key::RollDown: sendDef(22); return;
    case Key::Ins: sendDef(23); return;
    case Key::Del: sendDef(24); return;
    case Key::Up: sendDef(25); return;
    case Key::Left: sendDef(26); return;
    case Key::Right: sendDef(27); return;
    case Key::Down: sendDef(28); return;
    case Key::Home: sendDef(29); return;
    case Key::Help: sendDef(30); return;
    case Key::ShiftHome: sendDef(31); return;
    case Key::Stop: {
        Vector v = getvect(0x06);
        if (v) v();
        else breakKey();
        return;
    }
    case Key::CtrlC: breakKey(); return;
    default: break;
    }
    int k0 = (int)k;
    if (k0 >= (int)Key::F1 && k0 <= (int)Key::F10) sendDef(1 + k0 - (int)Key::F1);
    else if (k0 >= (int)Key::ShiftF1 && k0 <= (int)Key::ShiftF10) sendDef(11 + k0 - (int)Key::ShiftF1);
    else if (k0 >= (int)Key::CtrlF1 && k0 <= (int)Key::CtrlF10 && ctrlFnMode == 0)
        sendDef(42 + k0 - (int)Key::CtrlF1);
}

void type_sjis(const std::string& bytes) {
    for (unsigned char c : bytes) keyBuffer.push_back(c);
}

int kbhit() {
    query(Q_KEY);
    return !keyBuffer.empty();
}

int getch() {
    if (vm.displayFailed && !vm.screenInUse) {
        // No screen: the key comes from the terminal, when there is one.
        extern int terminal_key();
        return terminal_key();
    }
    while (keyBuffer.empty()) kbhit();
    int c = keyBuffer.front();
    keyBuffer.pop_front();
    vm.textAnswered = vm.textWritten;
    return c;
}

void fnkey_read(int keyno, uint8_t* buf) {
    if (keyno == 0) {
        for (int k = 1; k <= 31; ++k) {
            std::memcpy(buf, keyDef[k], defSize(k));
            buf += defSize(k);
        }
    } else if (keyno >= 1 && keyno <= 56) {
        std::memset(buf, 0, 16);
        std::memcpy(buf, keyDef[keyno], defSize(keyno));
    }
}

void fnkey_write(int keyno, const uint8_t* buf) {
    if (keyno == 0) {
        for (int k = 1; k <= 31; ++k) {
            std::memset(keyDef[k], 0, 16);
            std::memcpy(keyDef[k], buf, defSize(k));
            keyDef[k][defSize(k) - 1] = 0;
            buf += defSize(k);
        }
    } else if (keyno >= 1 && keyno <= 56) {
        std::memset(keyDef[keyno], 0, 16);
        std::memcpy(keyDef[keyno], buf, defSize(keyno));
        keyDef[keyno][defSize(keyno) - 1] = 0;
    }
}

void fnkey_mode(int ax) { ctrlFnMode = ax; }

void setcbrk(int on) { breakChecking = on != 0; }
void ctrlbrk(BreakHandler h) { breakRoutine = h; }

// ------------------------------------------------------------------ mouse

int mouse_reset() {
    mouse = Mouse{};
    mouse.reset = true;
    touched();
    return -1;
}

void mouse_show() {
    if (mouse.shown < 0 && ++mouse.shown == 0) touched();
}

void mouse_hide() {
    if (mouse.shown-- == 0) touched();
}

void mouse_position(int* x, int* y, int* buttons) {
    query(Q_POS);
    *x = mouse.x;
    *y = mouse.y;
    *buttons = (mouse.b[0].down ? 1 : 0) | (mouse.b[1].down ? 2 : 0);
    mouse.b[0].seen = mouse.b[1].seen = true;
}

static void buttonInfo(int i, int* down, int* presses, int* x, int* y) {
    Button& b = mouse.b[i];
    *down = b.down;
    *presses = b.presses;
    *x = b.lastX;
    *y = b.lastY;
    b.presses = 0;
    b.seen = true;
}

void mouse_left_info(int* down, int* presses, int* x, int* y) {
    query(Q_LEFT);
    buttonInfo(0, down, presses, x, y);
}

void mouse_right_info(int* down, int* presses, int* x, int* y) {
    query(Q_RIGHT);
    buttonInfo(1, down, presses, x, y);
}

void mouse_set_pointer(int hotx, int hoty, const uint8_t* pattern) {
    mouse.hotX = hotx;
    mouse.hotY = hoty;
    std::memcpy(mouse.pattern, pattern, 64);
    touched();
}

void mouse_move(int x, int y) {
    x = x < 0 ? 0 : x > GFX_W - 1 ? GFX_W - 1 : x;
    y = y < 0 ? 0 : y > GFX_H - 1 ? GFX_H - 1 : y;
    if (pressUnseen() || !mouse.later.empty()) keepForLater({-1, false, x, y});
    else movePointer(x, y);
}

void mouse_button(int button, bool down) {
    if (pressUnseen() || !mouse.later.empty()) {
        // Made where the pointer is by then: after the moves kept before it.
        const LaterEvent at = mouse.later.empty() ? LaterEvent{-1, false, mouse.x, mouse.y} : mouse.later.back();
        keepForLater({button & 1, down, at.x, at.y});
    } else {
        setButton(button & 1, down);
    }
}

bool mouse_button_seen(int button) { return mouse.b[button & 1].seen; }
int mouse_button_down(int button) { return mouse.b[button & 1].down; }

// The pointer over the composed picture: pattern bits in white with a black rim.
void draw_pointer(uint32_t* out) {
    if (!mouse.reset || mouse.shown != 0) return;
    auto bit = [](int r, int c) {
        if (r < 0 || r > 15 || c < 0 || c > 15) return false;
        unsigned row = mouse.pattern[2 * r] << 8 | mouse.pattern[2 * r + 1];
        return (row >> (15 - c) & 1) != 0;
    };
    for (int r = -1; r <= 16; ++r)
        for (int c = -1; c <= 16; ++c) {
            int x = mouse.x - mouse.hotX + c, y = mouse.y - mouse.hotY + r;
            if (x < 0 || x >= GFX_W || y < 0 || y >= GFX_H) continue;
            if (bit(r, c)) out[y * GFX_W + x] = 0xFFFFFF;
            else if (bit(r - 1, c) || bit(r + 1, c) || bit(r, c - 1) || bit(r, c + 1))
                out[y * GFX_W + x] = 0x000000;
        }
}

}  // namespace pc98
