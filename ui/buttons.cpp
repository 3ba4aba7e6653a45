// The button bar: faces, labels and the press animation.
#include "ui/buttons.h"

#include <cstdio>

#include "graphics/graphics.h"
#include "platform/pc98.h"
#include "ui/input.h"
#include "ui/mouse.h"

using namespace pc98;

PixelRect buttonFace(int n) {
    const int x = (n - 1) * 64;
    return {x, (buttonBarRow - 1) * 16 - 6, x + 63, buttonBarRow * 16 - 1};
}

int drawButton(int n, const char* label) {
    if (n < 1 || n > 10) return -1;
    if (buttonBarRow < 1 || buttonBarRow > TEXT_ROWS) return 0;
    char key[4];
    if (n < 10) std::snprintf(key, sizeof key, "f%d", n);
    else std::snprintf(key, sizeof key, "10");
    settextjustify(LEFT_TEXT, TOP_TEXT);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    const PixelRect f = buttonFace(n);
    const int textY = (buttonBarRow - 1) * 16 - 3;
    // The bar lies on the base screen, whatever window's viewport is current.
    viewporttype saved;
    getviewsettings(&saved);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    hideMouse();
    setfillstyle(SOLID_FILL, 2);
    bar(f.x0, f.y0, f.x1, f.y1);
    drawEdgeFrame(f.x0 + 1, f.y0 + 1, f.x1 - 1, f.y1 - 1, 10, 8);
    setcolor(14);
    outtextxy(f.x0 + 5, textY, key);
    if (label) {
        setcolor(15);
        outtextxy(f.x0 + 25, textY, label);
    }
    showMouse();
    setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
    return 0;
}

int pressButton(int n) {
    if (n < 1 || n > 10 || buttonBarRow < 1 || buttonBarRow > TEXT_ROWS) return 0;
    viewporttype saved;
    getviewsettings(&saved);
    const PixelRect f = buttonFace(n);
    for (int l = topLevel(); l >= 1; --l) {
        const CellRect r = levelRect(l);
        const int x0 = (r.left - 1) * 8, y0 = (r.top - 1) * 16, x1 = r.right * 8 - 1, y1 = r.bottom * 16 - 1;
        if (x0 <= f.x1 && f.x0 <= x1 && y0 <= f.y1 && f.y0 <= y1) return 0;
    }
    hideMouse();
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    pressEdgeFrame(f.x0 + 1, f.y0 + 1, f.x1 - 1, f.y1 - 1, 10, 8);
    setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
    showMouse();
    return 0;
}

int installButtonBar() {
    setFunctionKeyRoutine(pressButton);
    return 0;
}
