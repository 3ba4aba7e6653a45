// The input probe of the browser test: a program on the platform that shows
// what reached it, one line an event, on its text plane and on standard output:
//   ready                      the probe waits for input
//   key NAME                   a PC-98 key (the names of the headless scripts)
//   text HEX                   one character typed, its Shift-JIS bytes in hex
//                              (the text plane shows the character too)
//   click left|right X Y COL ROW   a button pressed at pixel (X, Y), text cell
//                              (COL, ROW), 1-based as the scripts count cells
// Each special key is given a definition of its own (1Ch and a byte of its
// number), so that no two keys send the same bytes, and no key sends what typing
// can: the map of a host is seen as the keys it delivers.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "sjis/sjis.h"

namespace {

// Special-key service numbers and the names of their keys.
struct Defined {
    int keyno;
    const char* name;
};
const Defined defined[] = {
    {1, "F1"}, {2, "F2"}, {3, "F3"}, {4, "F4"}, {5, "F5"}, {6, "F6"}, {7, "F7"}, {8, "F8"}, {9, "F9"}, {10, "F10"},
    {11, "ShiftF1"}, {12, "ShiftF2"}, {13, "ShiftF3"}, {14, "ShiftF4"}, {15, "ShiftF5"},
    {16, "ShiftF6"}, {17, "ShiftF7"}, {18, "ShiftF8"}, {19, "ShiftF9"}, {20, "ShiftF10"},
    {21, "RollUp"}, {22, "RollDown"}, {23, "Ins"}, {24, "Del"}, {25, "Up"}, {26, "Left"}, {27, "Right"},
    {28, "Down"}, {29, "Home"}, {30, "Help"}, {31, "ShiftHome"},
    {42, "CtrlF1"}, {43, "CtrlF2"}, {44, "CtrlF3"}, {45, "CtrlF4"}, {46, "CtrlF5"},
    {47, "CtrlF6"}, {48, "CtrlF7"}, {49, "CtrlF8"}, {50, "CtrlF9"}, {51, "CtrlF10"},
};
constexpr int KEY_LEAD = 0x1C;

// Keys that interrupt instead of sending bytes; noted when they come, shown by
// the main loop.
std::vector<std::string> interrupts;
void onStop() { interrupts.push_back("key Stop"); }
int onBreak() {
    interrupts.push_back("key CtrlC");
    return 1;  // go on
}

// The line on the text plane, with the character typed after it (standard
// output gets the line alone: its bytes are Shift-JIS).
void show(const std::string& line, const std::string& typed = "") {
    pc98::cprintf("%s%s%s\r\n", line.c_str(), typed.empty() ? "" : " ", typed.c_str());
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string hex(const unsigned char* b, int n) {
    std::string s;
    char h[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(h, sizeof h, "%02X", b[i]);
        s += h;
    }
    return s;
}

void oneByte(int c) {
    switch (c) {
    case 0x0D: show("key Return"); return;
    case 0x1B: show("key Esc"); return;
    case 0x20: show("key Space"); return;
    case 0x09: show("key Tab"); return;
    case 0x08: show("key BS"); return;
    default: break;
    }
    if (c == KEY_LEAD) {
        const int n = pc98::getch() - 0x20;
        for (const Defined& d : defined)
            if (d.keyno == n) return show(std::string("key ") + d.name);
        return show("key unknown-" + std::to_string(n));
    }
    unsigned char b[2] = {(unsigned char)c, 0};
    int len = 1;
    if (isLead(uint8_t(c))) b[len++] = (unsigned char)pc98::getch();
    show("text " + hex(b, len), c > 0x20 && c != 0x7F ? std::string((const char*)b, len) : "");
}

void button(const char* which, void (*info)(int*, int*, int*, int*)) {
    int down = 0, presses = 0, x = 0, y = 0;
    info(&down, &presses, &x, &y);
    for (; presses > 0; --presses) {
        char line[64];
        std::snprintf(line, sizeof line, "click %s %d %d %d %d", which, x, y, x / 8 + 1, y / 16 + 1);
        show(line);
    }
}

int probeMain(int, char**) {
    for (const Defined& d : defined) {
        uint8_t def[16] = {KEY_LEAD, uint8_t(0x20 + d.keyno)};
        pc98::fnkey_write(d.keyno, def);
    }
    pc98::fnkey_mode(0);  // CTRL+f·1 ... f·10 send their definitions
    pc98::setvect(0x06, onStop);
    pc98::ctrlbrk(onBreak);
    pc98::clrscr();
    pc98::cputs("probe: the keys, clicks and text that reach the program");
    pc98::window(1, 3, 80, 25);
    pc98::mouse_reset();
    show("ready");
    for (;;) {
        std::vector<std::string> noted;
        noted.swap(interrupts);
        for (const std::string& s : noted) show(s);
        if (pc98::kbhit()) oneByte(pc98::getch());
        button("left", pc98::mouse_left_info);
        button("right", pc98::mouse_right_info);
    }
}

}  // namespace

int main(int argc, char** argv) {
    static const pc98::ProgramInfo info{"probe", "", "Shows the keys, clicks and text that reach it."};
    return pc98::run(argc, argv, info, probeMain);
}
