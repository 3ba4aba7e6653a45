// A small program that shows the toolkit's windows over one another: a framed
// window, the quit question over it, a menu over the question; the framed
// window is closed first, under both, then the menu, then the question.
//
// The menu and the closing of the framed window are driven by the virtual
// clock from the idle hook, which runs while the question waits: at 200 ms the
// menu opens, at 400 ms the framed window closes. Run with --script (see
// demo.script) to get snapshots of each stage.
#include <cstdio>

#include "graphics/graphics.h"
#include "platform/pc98.h"
#include "platform/run.h"
#include "tests/support/toolkit_start.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/hooks.h"
#include "ui/input.h"
#include "ui/menus.h"
#include "ui/mouse.h"
#include "ui/windows.h"

using namespace pc98;

namespace {

InputState input;
int framed = -1;
int menuChoice = 0;
uint32_t start = 0;

enum class Stage { BoxUp, MenuUp, FramedClosed, MenuDone };
Stage stage = Stage::BoxUp;

void openMenu() {
    menuSpec = MenuSpec{};
    menuSpec.itemCount = 3;
    menuSpec.frameColour = 6;
    menuSpec.fillColour = 7;
    menuSpec.itemAttr = 4;
    menuSpec.labelAttr = 0;
    menuSpec.titleAttr = 1;
    menuSpec.title = "\xd2\xc6\xad\xb0";  // ﾒﾆｭｰ
    menuSpec.hotKey[0] = '1';
    menuSpec.itemText[0] = "\x89\xf0\x90\xe0\x82\xf0\x93\xc7\x82\xde";  // 解説を読む
    menuSpec.hotKey[1] = '2';
    menuSpec.itemText[1] = "\x96\xe2\x91\xe8\x82\xc9\x96\xdf\x82\xe9";  // 問題に戻る
    menuSpec.hotKey[2] = '3';
    menuSpec.itemText[2] = "\x8f\x49\x97\xb9";  // 終了
    menuChoice = popupMenu(40, 8, input);
    stage = Stage::MenuDone;
}

// Runs on every poll, also while the menu it opened waits.
void demoIdle() {
    const uint32_t t = millis() - start;
    if (stage == Stage::BoxUp && t >= 200) {
        stage = Stage::MenuUp;
        openMenu();
    } else if (stage == Stage::MenuUp && t >= 400) {
        stage = Stage::FramedClosed;
        closeWindow(framed);
    }
}

void background() {
    hideMouse();
    setfillstyle(SOLID_FILL, 1);
    bar(0, 0, 639, 399);
    drawLogo(520, 8, 630, 11, 15, 6, 5, 0);
    showMouse();
    textattr(7);
    gotoxy(2, 1);
    cputs("\x8c\x9b\x96\x40 toolkit \x8c\xa9\x96\x7b");  // 憲法 toolkit 見本
    for (int r = 3; r <= 22; ++r) {
        gotoxy(2, r);
        cprintf("base screen row %02d ....................................................", r);
    }
    drawButton(1, "\xcd\xd9\xcc\xdf");  // ﾍﾙﾌﾟ
    drawButton(10, "\xb5\xdc\xd8");     // ｵﾜﾘ
}

int demoMain(int, char**) {
    initGraphics();
    startToolkit(input);
    initPalette();
    buttonBarRow = 25;
    background();

    framed = openWindow(5, 3, 60, 14, WindowKind::Framed, 2, 0);
    textattr(6);
    gotoxy(2, 2);
    cputs("\x98\x67\x95\x74\x82\xab\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45 (level 1)");  // 枠付きウィンドウ
    gotoxy(2, 4);
    cputs("opened first, closed first: it lies under the");
    gotoxy(2, 5);
    cputs("question box and the menu when it goes.");
    setcolor(14);
    rectangle(20, 90, 300, 130);

    start = millis();
    restoreIdleHook();
    setIdleHook(demoIdle);
    // プログラムを終了しますか？
    const int answer = yesNoBox(30, "\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48", input);
    restoreIdleHook();

    textattr(7);
    gotoxy(2, 23);
    cprintf("answer %d, menu item %d, windows open %d; ESC ends", answer, menuChoice, topLevel());
    setKeyEnable(0, AllKeys, input);
    setKeyEnable(1, KeyCode::Escape, input);
    char buf[4];
    while (!acceptKey(getKey(buf, input), input)) {
    }

    hideMouse();
    closeAllWindows();
    closegraph();
    removeStopGuard();
    restoreFunctionKeys();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    static const ProgramInfo info{"ui_demo", "", "The toolkit's windows over one another, closed in another order."};
    return run(argc, argv, info, demoMain);
}
