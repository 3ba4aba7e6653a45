// The browser host: the machine's picture on the page's canvas, the page's keys,
// mouse and text as PC-98 input, the page's clock and a Web Audio bell. Built
// with Emscripten only. The program's waits give the browser its turn: the host's
// sleeps (emscripten_sleep, and for an idle program a sleep that input ends) are
// made under Asyncify, so the page draws, takes events and stays idle while a
// program waits on a screen.
//
// The page (web/page.js) calls the exported web_* functions from its event
// handlers; they run while the program sleeps in a poll or a delay, the moments
// at which the other hosts deliver input too.
#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/host.h"
#include "platform/host_web.h"
#include "platform/inject.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/waits.h"

// The page's side (window.kenpoHost of web/page.js).
EM_JS(void, web_draw, (const uint8_t* rgba), {
    if (window.kenpoHost) kenpoHost.draw(HEAPU8.subarray(rgba, rgba + 640 * 400 * 4));
});
// The text plane as text (25 lines of UTF-8) and its reverse-video runs (what a
// menu or a list shows selected), when either has changed.
EM_JS(void, web_screen_text, (const char* text, const char* selected), {
    if (window.kenpoHost && kenpoHost.text) kenpoHost.text(UTF8ToString(text), UTF8ToString(selected));
});
EM_JS(void, web_count_poll, (), { if (window.kenpoHost) kenpoHost.polled(); });
EM_JS(void, web_bell, (), { if (window.kenpoHost) kenpoHost.bell(); });
// A sleep of at most ms that input on the page ends at once (kenpoHost.wake):
// an idle program can sleep long and still answer a key without delay.
EM_JS(void, web_wait, (unsigned ms), {
    Asyncify.handleSleep(function(wakeUp) {
        var done = false;
        var timer = 0;
        var wake = function() {
            if (done) return;
            done = true;
            clearTimeout(timer);
            if (window.kenpoHost && kenpoHost.wake === wake) kenpoHost.wake = null;
            wakeUp();
        };
        timer = setTimeout(wake, ms);
        if (window.kenpoHost) kenpoHost.wake = wake;
    });
});

namespace pc98 {

namespace {

struct Web {
    std::vector<uint32_t> picture = std::vector<uint32_t>(size_t(GFX_W) * GFX_H);  // 0x00RRGGBB
    std::vector<uint32_t> rgba = std::vector<uint32_t>(size_t(GFX_W) * GFX_H);     // bytes R, G, B, 255
    bool open = false;
    bool drawn = false;
    uint32_t shownChanges = 0;
    double start = 0;
    uint64_t lastPresent = 0;
    uint64_t lastYield = 0;
    uint64_t nextPoll = 0;
    std::string text, selected;  // what the page was last told the screen says
    WaitChain waits;  // times the program's waits (waits.h)
    uint64_t lastActivity = 0;  // the last input, or the last poll that found the picture changed
    uint32_t lastChanges = 0;
} web;

uint64_t nowMs() { return uint64_t(emscripten_get_now() - web.start); }

// The colour of the graphics plane behind a text cell (1-based), when its
// corners agree; -1 when they do not, or outside the screen.
int cellBackground(int col, int row) {
    if (col < 1 || col > TEXT_COLS || row < 1 || row > TEXT_ROWS || !vm.graphicsOn) return -1;
    const int x = (col - 1) * 8, y = (row - 1) * 16;
    const int c = vm.gfx[y + 2][x + 1];
    if (vm.gfx[y + 2][x + 6] != c || vm.gfx[y + 13][x + 1] != c || vm.gfx[y + 13][x + 6] != c) return -1;
    return c;
}

// A cell shown selected: in reverse video below the title row, or on a bar of
// the graphics plane one row high (a table of contents' bar): its background
// differs from the background above and below it, which agree.
bool cellSelected(int col, int row) {
    if (vm.text[row - 1][col - 1].attr & ATTR_REVERSE) return row > 1;
    if (row <= 1 || row >= TEXT_ROWS) return false;
    const int c = cellBackground(col, row), above = cellBackground(col, row - 1);
    return c >= 0 && above >= 0 && c != above && above == cellBackground(col, row + 1);
}

// The runs of selected cells that hold more than blanks, row by row, each
// trimmed, " / " between them.
std::string selectedText() {
    std::string out;
    for (int row = 1; row <= TEXT_ROWS; ++row) {
        const std::string bytes = text_row_sjis(row, 1);  // one byte a cell
        for (int c = 1; c <= TEXT_COLS;) {
            if (!cellSelected(c, row)) {
                ++c;
                continue;
            }
            const int from = c;
            while (c <= TEXT_COLS && cellSelected(c, row)) ++c;
            std::string run = sjis_to_utf8(bytes.substr(size_t(from - 1), size_t(c - from)));
            const size_t a = run.find_first_not_of(' '), b = run.find_last_not_of(' ');
            if (a == std::string::npos) continue;
            if (!out.empty()) out += " / ";
            out += run.substr(a, b - a + 1);
        }
    }
    return out;
}

// Tells the page what the screen says, when that has changed.
void tellText() {
    std::string text = text_dump();
    std::string selected = selectedText();
    if (text == web.text && selected == web.selected) return;
    web.text = std::move(text);
    web.selected = std::move(selected);
    web_screen_text(web.text.c_str(), web.selected.c_str());
}
long nowSeconds() { return options.startTime + long(nowMs() / 1000); }

// The picture onto the canvas when it has changed or its blinking cells have
// changed phase; at most once a display frame unless the program is about to
// sleep (then what it drew is what the page shows meanwhile).
void present(bool beforeSleep) {
    if (!web.open) return;
    const uint64_t now = nowMs();
    if (web.drawn && web.shownChanges == vm.changes && !blink_due(now)) return;
    if (!beforeSleep && web.drawn && now - web.lastPresent < 16) return;
    compose(web.picture.data());
    for (size_t i = 0; i < web.picture.size(); ++i) {
        const uint32_t p = web.picture[i];
        // Little-endian memory: R, G, B, A in this order.
        web.rgba[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
    web_draw(reinterpret_cast<const uint8_t*>(web.rgba.data()));
    if (web.shownChanges != vm.changes || !web.drawn) tellText();
    web.shownChanges = vm.changes;
    web.lastPresent = now;
    web.drawn = true;
}

void sleepMs(unsigned ms) {
    present(true);
    emscripten_sleep(ms);
    web.lastYield = nowMs();
}

// A program is idle when for this long it has had no input and drawn nothing:
// then each poll that finds nothing sleeps until input comes, or for at most
// IDLE_POLL_MS (the program's own clock, a timer shown on the screen, goes on).
// While it is busy, polls come at the window's rate.
constexpr uint64_t IDLE_AFTER_MS = 250;
constexpr unsigned IDLE_POLL_MS = 50;

void poll(bool empty) {
    if (signalled) request_close(0);
    web_count_poll();
    present(false);
    uint64_t now = nowMs();
    if (!empty || vm.changes != web.lastChanges) {
        web.lastActivity = now;
        web.lastChanges = vm.changes;
    }
    if (!empty) {
        // Input the program does not read must not keep the page from its turn.
        if (now - web.lastYield >= 16) sleepMs(1);
        return;
    }
    if (now - web.lastActivity >= IDLE_AFTER_MS) {
        present(true);
        web_wait(IDLE_POLL_MS);
        web.lastYield = web.nextPoll = nowMs();
        return;
    }
    // One poll a millisecond on average, as in the window, with a sleep of ten
    // milliseconds or more every few polls: the browser's timers are coarse, and
    // each turn given to the page costs more than a poll.
    if (web.nextPoll + 20 < now) web.nextPoll = now;
    web.nextPoll += unsigned(options.pollMs);
    if (web.nextPoll > now + 10) sleepMs(unsigned(web.nextPoll - now));
    else if (now - web.lastYield >= 50) sleepMs(1);
}

// Shorter sleeps are left to add up (the chain counts the next wait from this
// one's deadline): a browser timer is not that exact.
constexpr uint64_t SHORTEST_SLEEP_MS = 4;

void pause(unsigned ms) {
    if (signalled) request_close(0);
    uint64_t now = nowMs();
    const uint64_t end = web.waits.begin(now, ms);
    if (end < now + SHORTEST_SLEEP_MS && now - web.lastYield < 16) {
        present(false);
        web.waits.end(now);
        return;
    }
    do {
        const uint64_t left = end > now ? end - now : 0;
        sleepMs(unsigned(left > 50 ? 50 : left));  // blinking cells change phase meanwhile
        now = nowMs();
    } while (now < end);
    web.nextPoll = now;
    web.waits.end(now);
}

bool openDisplay(std::string*) {
    web.open = true;
    web.drawn = false;
    present(true);
    return true;
}

void closeDisplay() {
    present(true);
    web.open = false;
}

void bell() { web_bell(); }

// The key map, as the window's: the page's key names (KeyboardEvent.key) and what
// they are plainly, with Shift and with Ctrl; -1 where a key stands for nothing.
struct WebKey {
    const char* name;
    int plain, shift, ctrl;
};
constexpr int K(Key k) { return int(k); }
const WebKey keyMap[] = {
    {"Enter", K(Key::Return), K(Key::Return), K(Key::Return)},
    {"Escape", K(Key::Esc), K(Key::Esc), K(Key::Esc)},
    {" ", K(Key::Space), K(Key::Space), K(Key::Space)},
    {"Tab", K(Key::Tab), K(Key::Tab), K(Key::Tab)},
    {"Backspace", K(Key::BS), K(Key::BS), K(Key::BS)},
    {"ArrowUp", K(Key::Up), K(Key::Up), K(Key::Up)},
    {"ArrowDown", K(Key::Down), K(Key::Down), K(Key::Down)},
    {"ArrowLeft", K(Key::Left), K(Key::Left), K(Key::Left)},
    {"ArrowRight", K(Key::Right), K(Key::Right), K(Key::Right)},
    {"PageDown", K(Key::RollUp), K(Key::RollUp), K(Key::RollUp)},
    {"PageUp", K(Key::RollDown), K(Key::RollDown), K(Key::RollDown)},
    {"Insert", K(Key::Ins), K(Key::Ins), K(Key::Ins)},
    {"Delete", K(Key::Del), K(Key::Del), K(Key::Del)},
    {"Home", K(Key::Home), K(Key::ShiftHome), K(Key::Home)},
    {"End", K(Key::Help), K(Key::Help), K(Key::Help)},
    {"F11", K(Key::Help), K(Key::Help), K(Key::Help)},
    {"Pause", K(Key::Stop), K(Key::Stop), K(Key::Stop)},
    {"Cancel", K(Key::Stop), K(Key::Stop), K(Key::Stop)},  // Ctrl+Break
    {"c", -1, -1, K(Key::CtrlC)},
    {"C", -1, -1, K(Key::CtrlC)},
};

// The PC-98 key a page key stands for; -1 for none.
int mapKey(const std::string& name, bool shift, bool ctrl) {
    if (name.size() >= 2 && name[0] == 'F' && name != "F11" && name != "F12") {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 10 && name == "F" + std::to_string(n))
            return int(ctrl ? Key::CtrlF1 : shift ? Key::ShiftF1 : Key::F1) + n - 1;
    }
    for (const auto& k : keyMap)
        if (name == k.name) return ctrl ? k.ctrl : shift ? k.shift : k.plain;
    return -1;
}

bool running = false;  // between the host's installation and the program's end
void inputArrived() { web.lastActivity = nowMs(); }

}  // namespace

// The page reads no configuration file.
std::string config_path() { return ""; }

void web_install() {
    web = Web{};
    web.start = emscripten_get_now();
    running = true;
    std::atexit([] { running = false; });
    set_host(Host{openDisplay, closeDisplay, poll, pause, nowMs, nowSeconds, bell, nullptr});
}

}  // namespace pc98

extern "C" {

// A key pressed on the page (KeyboardEvent.key and the modifiers): 1 when it is
// a key of the map (the page keeps it from the browser and types no text for it).
EMSCRIPTEN_KEEPALIVE int web_key(const char* name, int shift, int ctrl) {
    const int k = pc98::mapKey(name, shift, ctrl);
    if (k < 0) return 0;
    if (pc98::running) {
        pc98::press_key(pc98::Key(k));
        pc98::inputArrived();
    }
    return 1;
}

// Text typed or composed on the page, UTF-8, typed as Shift-JIS (a character
// without a Shift-JIS form as ?, as in the window).
EMSCRIPTEN_KEEPALIVE void web_text(const char* utf8) {
    if (!pc98::running) return;
    pc98::type_sjis(pc98::utf8_to_sjis(utf8));
    pc98::inputArrived();
}

// The pointer on the canvas, in screen pixels.
EMSCRIPTEN_KEEPALIVE void web_mouse_move(int x, int y) {
    if (!pc98::running) return;
    pc98::mouse_move(x, y);
    pc98::inputArrived();
}

EMSCRIPTEN_KEEPALIVE void web_mouse_button(int button, int down, int x, int y) {
    if (!pc98::running || (button != 0 && button != 1)) return;
    pc98::mouse_move(x, y);
    pc98::mouse_button(button, down != 0);
    pc98::inputArrived();
}

}  // extern "C"
