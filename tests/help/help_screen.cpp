// A small test screen for help, settings and the version screen: started as
// the courseware starts, over a course given on the command line, it shows a
// status line and a button bar and opens help (HELP, f·1, a right click, the
// button "ﾍﾙﾌﾟ") and the settings dialog (f·9, "環境"). TAB takes the next
// help topic; f·10 or ESC ends it. Driven by headless scripts (see *.script).
#include <cstdio>

#include "content/keyindex.h"
#include "content/textdb.h"
#include "graphics/graphics.h"
#include "help/help.h"
#include "platform/options.h"
#include "platform/pc98.h"
#include "platform/run.h"
#include "tests/support/toolkit_start.h"
#include "text/scroll.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/hooks.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/windows.h"

namespace {

InputState input;
int topic = 1;

void openHelpTextWindow() {
    txhlp.cacheLines = 50;
    txhlp.defaultAttr = 15;
    txhlp.defaultIndent = 0;
    txhlp.left = 1;
    txhlp.top = 3;
    txhlp.right = 80;
    txhlp.bottom = int16_t(helpRect.height - 3);
    openTextWindow("txhlp", txhlp);
    placeHelpTextWindow();
    setHelpTextGeometry();
}

void drawScreen() {
    hideMouse();
    pc98::setfillstyle(pc98::SOLID_FILL, 6);
    pc98::bar(0, 0, 639, 377);
    showMouse();
    pc98::textattr(7);
    pc98::clrscr();
    pc98::gotoxy(2, 1);
    pc98::cputs("help test screen");
    // Rows that the scripts read again once the pop-ups are closed.
    for (int r = 3; r <= 22; ++r) {
        pc98::gotoxy(2, r);
        pc98::cprintf("base screen row %02d ..................................................", r);
    }
    drawButton(1, "\xcd\xd9\xcc\xdf");  // ﾍﾙﾌﾟ
    drawButton(9, "\x8a\xc2\x8b\xab");  // 環境
    drawButton(10, "\xb5\xdc\xd8");     // ｵﾜﾘ
}

// What the scripts check after each step: the topic and every setting.
void drawStatus() {
    const Settings& s = textDatabase.header.settings;
    pc98::textattr(7);
    pc98::gotoxy(2, 24);
    pc98::cprintf("topic %d click %d scroll %d squash %d printer %d limit %d delay %d", topic, s.clickSpeed,
                  s.scrollSpeed, s.squashSpeed, s.printerMode, int(mouseState.doubleClickLimit), int(scrollDelay));
}

int screenMain(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: help_screen [options] DATABASE INDEX\n");
        return 2;
    }
    initGraphics();
    startToolkit(input);
    initPalette();
    buttonBarRow = 25;
    setIndexPath(argv[2]);
    tcd_open(argv[1]);
    tc_read();
    const Settings& s = textDatabase.header.settings;
    mouseState.doubleClickLimit = s.clickSpeed;
    scrollDelay = s.scrollSpeed;
    indexOp('O', nullptr, 0, 0);
    openHelpTextWindow();

    drawScreen();
    setKeyEnable(0, AllKeys, input);
    for (KeyCode k : {KeyCode::Help, KeyCode::F1, KeyCode::RightClick, KeyCode::F9, KeyCode::F10, KeyCode::Escape,
                      KeyCode::Tab, KeyCode::LeftClick, KeyCode::LeftDoubleClick})
        setKeyEnable(1, k, input);
    char buf[4];
    for (bool done = false; !done;) {
        drawStatus();
        KeyCode k;
        do {
            setCursor(1, 1);
            k = getKey(buf, input);
        } while (!acceptKey(k, input));
        switch (input.lastKey) {
        case KeyCode::Help:
        case KeyCode::F1:
        case KeyCode::RightClick: showHelp(topic, input); break;
        case KeyCode::F9: showSettings(input); break;
        case KeyCode::Tab: topic = (topic + 1) % SCREEN_HELP_TOPICS; break;
        case KeyCode::F10:
        case KeyCode::Escape: done = true; break;
        default: break;
        }
    }

    closeTextWindow("txhlp", txhlp);
    indexOp('C', nullptr, 0, 0);
    tcd_close();
    hideMouse();
    closeAllWindows();
    restoreIdleHook();
    pc98::closegraph();
    removeStopGuard();
    restoreFunctionKeys();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    static const pc98::ProgramInfo info{"help_screen", "DATABASE INDEX",
                                        "A test screen for help, settings and the version screen."};
    return pc98::run(argc, argv, info, screenMain);
}
