// The opening's start, its scenes on the graphics plane and its way out.
#include "opening/opening.h"

#include <cstdlib>
#include <cstring>

#include "graphics/graphics.h"
#include "platform/pc98.h"
#include "ui/hooks.h"

using namespace pc98;

const char panelOrders[19] = "123132213231312321";
OpeningState opening{{}, 0};
const char openingAuthor[] = "\x96\x40\x8A\x77\x8D\x48\x96\x5B";  // 法学工房

namespace {

// The scene's check: SPACE ends the running scene at once.
#define CHECK()                      \
    do {                             \
        if (spacePressed()) return 1; \
    } while (0)

void wait(unsigned ms) { delay(ms); }

void solidBar(int left, int top, int right, int bottom, int colour) {
    setfillstyle(SOLID_FILL, colour);
    bar(left, top, right, bottom);
}

void text(int x, int y, int colour, int size, const char* sjis) {
    setcolor(colour);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, size);
    outtextxy(x, y, sjis);
}

// Fades colour in from (0, 0, 0), one channel a step in the order red, green,
// blue, until (15, 15, 15).
int fadeIn(int colour) {
    int value[3] = {0, 0, 0}, channel = 0;
    for (int step = 0; step < FADE_STEPS; ++step) {
        CHECK();
        wait(FADE_STEP_MS);
        setPaletteEntry(colour, value[0], value[1], value[2]);
        ++value[channel];
        channel = (channel + 1) % 3;
    }
    return 0;
}

// Both title colours back from (15, 15, 15) to black the same way.
int fadeOut(int colourA, int colourB) {
    int value[3] = {15, 15, 15}, channel = 0;
    for (int step = 0; step < FADE_STEPS; ++step) {
        CHECK();
        wait(FADE_STEP_MS);
        setPaletteEntry(colourA, value[0], value[1], value[2]);
        setPaletteEntry(colourB, value[0], value[1], value[2]);
        --value[channel];
        channel = (channel + 1) % 3;
    }
    return 0;
}

bool exitHookSet = false;

}  // namespace

int spacePressed() {
    int space = 0;
    while (kbhit())
        if (getch() == 0x20) space = 1;
    return space;
}

int chooseOrder() { return (int)((long)pc98::rand() * 6 / 32768); }

void startOpening() {
    installSystemHooks();
    installBreakHandler();
    // Every way out gives the STOP key back, the failed graphics start-up included.
    if (!exitHookSet) {
        std::atexit(removeStopGuard);
        exitHookSet = true;
    }
    set_close_routine(removeStopGuard);
    initGraphics();
    initPalette();
    for (int c = 5; c <= 7; ++c) setPaletteEntry(c, 0, 0, 0);
    con_puts("\033[>1h");
    cleardevice();
    std::memcpy(opening.orders, panelOrders, sizeof panelOrders);
    pc98::srand((unsigned)pc98::time());
}

int playTitle() {
    settextjustify(CENTER_TEXT, 1);
    text(319, 109, 6, 3, "\x8C\xF6\x96\xB1\x88\xF5\x8E\x8E\x8C\xB1\x8E\xF3\x8C\xB1\x8D\x75\x8D\xC0");  // 公務員試験受験講座
    text(319, 199, 7, 5, "\x83\x6B\x83\x72\x83\x47\x83\x89");  // ヌビエラ
    if (fadeIn(6) || fadeIn(7)) return 1;
    wait(1500);
    if (fadeOut(6, 7)) return 1;
    for (int c = 0; c < 16; ++c) setPaletteEntry(c, 0, 0, 0);
    wait(1500);
    // Drawn while every colour is black; the palette then shows it at once.
    drawLogo(0, 0, 639, 11, 15, 6, 5, 0);
    CHECK();
    initPalette();
    setPaletteEntry(5, 0, 2, 2);
    setPaletteEntry(6, 7, 3, 1);
    text(169, 391, 15, 1, "\xBD\xCD\xDF\xB0\xBD\xB7\xB0\x3A\xCC\xDF\xDB\xDB\xB0\xB8\xDE\x92\x86\x92\x66");  // ｽﾍﾟｰｽｷｰ:ﾌﾟﾛﾛｰｸﾞ中断
    wait(1000);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 6);
    outtextxy(219, 219, "\x8C\x9B");  // 憲
    CHECK();
    wait(800);
    outtextxy(319, 219, "\x81\x40");  // full-width space
    CHECK();
    wait(100);
    outtextxy(419, 219, "\x96\x40");  // 法
    CHECK();
    wait(100);
    return 0;
}

int playWriterPanel() {
    CHECK();
    wait(1000);
    for (int i = 0; i <= 220; ++i) {  // a blue panel grows to the right
        CHECK();
        solidBar(20, 20, 20 + i, 150, 1);
    }
    wait(1000);
    for (int i = 0; i <= 210; ++i) {
        CHECK();
        solidBar(30, 30, 30 + i, 140, 15);
    }
    wait(1000);
    for (int i = 0; i <= 10; ++i) {  // the right border grows back to the left
        CHECK();
        solidBar(240 - i, 30, 240, 140, 1);
    }
    wait(1000);
    CHECK();
    text(80, 50, 5, 2, "\x8E\xB7\x20\x95\x4D");  // 執 筆
    wait(1000);
    CHECK();
    text(130, 100, 0, 3, openingAuthor);
    wait(1000);
    return 0;
}

int playMakerPanel() {
    CHECK();
    wait(1000);
    for (int i = 0; i <= 240; ++i) {
        CHECK();
        solidBar(380, 20, 380 + i, 150, 4);
    }
    wait(1000);
    for (int i = 0; i <= 230; ++i) {
        CHECK();
        solidBar(390, 30, 390 + i, 140, 2);
    }
    wait(1000);
    for (int i = 0; i <= 50; ++i) {
        CHECK();
        solidBar(620 - i, 30, 620, 140, 4);
    }
    wait(1000);
    for (int i = 0; i <= 40; ++i) {  // a red frame around a green inside
        CHECK();
        solidBar(570, 30, 570 + i, 140, 2);
    }
    wait(1000);
    text(480, 50, 5, 2, "\x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x80");  // プログラム
    CHECK();
    wait(1000);
    text(500, 110, 0, 2, "\x83\x67\x83\x8B\x83\x94\x83\x46\x83\x43\x83\x93");  // トルヴェイン
    wait(1000);
    return 0;
}

int playLibraryPanel() {
    CHECK();
    wait(1000);
    for (int i = 0; i <= 598; ++i) {
        CHECK();
        solidBar(21, 300, 21 + i, 380, 14);
    }
    wait(1000);
    for (int i = 0; i <= 60; ++i) {  // the grey inside grows downwards
        CHECK();
        solidBar(31, 310, 609, 310 + i, 7);
    }
    wait(1000);
    // ＱＶＲソフトライブラリー: twelve full-width characters.
    static const char title[] =
        "\x82\x70\x82\x75\x82\x71\x83\x5C\x83\x74\x83\x67\x83\x89\x83\x43\x83\x75\x83\x89\x83\x8A\x81\x5B";
    char letter[3] = {};
    auto character = [&](int i) {
        letter[0] = title[2 * i];
        letter[1] = title[2 * i + 1];
        return letter;
    };
    setcolor(4);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    CHECK();
    wait(1000);
    outtextxy(55, 340, character(1));
    CHECK();
    wait(1000);
    outtextxy(103, 340, character(2));
    CHECK();
    wait(1000);
    outtextxy(151, 340, character(0));
    CHECK();
    wait(1000);
    for (int i = 0; i <= 150; ++i) {  // a grey wipe to the left erases the letters
        CHECK();
        solidBar(181 - i, 310, 181, 370, 7);
    }
    for (int i = 0; i <= 11; ++i) {
        CHECK();
        wait(1000);
        outtextxy(51 + 48 * i, 340, character(i));
    }
    wait(1000);
    return 0;
}

int playFinalWipe() {
    CHECK();
    wait(1000);
    CHECK();
    wait(1000);
    // A white rectangle of the screen's shape grows from the bottom-right corner.
    for (int i = 0; i <= 639; ++i) {
        CHECK();
        solidBar(639 - i, 398 - 5 * (i + 1) / 8, 639, 399, 15);
    }
    return 0;
}

void finishOpening() {
    setbkcolor(0);
    clearviewport();
    removeStopGuard();
}

void openingError(const char* message) {
    con_printf("Error: %s", message);
    // The window closes with the program: the words go to the terminal as well.
    term_eprintf("Error: %s\n", message);
    removeStopGuard();
    pc98::exit(1);
}

int runOpening() {
    startOpening();
    opening.order = chooseOrder();
    if (!playTitle()) {
        wait(1000);
        bool stopped = false;
        for (int k = 0; k < 3 && !stopped; ++k) {
            const char digit = opening.orders[3 * opening.order + k];
            stopped = (digit == '1' ? playWriterPanel() : digit == '2' ? playMakerPanel() : playLibraryPanel()) != 0;
        }
        if (!stopped && !scrollPrologue() && !playFinalWipe()) wait(1000);
    }
    finishOpening();
    return 0;
}
