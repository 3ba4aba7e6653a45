#include "help/version.h"

#include "graphics/graphics.h"
#include "platform/pc98.h"
#include "ui/cursor.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/windows.h"

CellBox versionRect = {20, 5, 40, 16};

namespace {

constexpr char TEXT_LIBRARY[] = "QVR \xbf\xcc\xc4\xd7\xb2\xcc\xde\xd7\xd8\xb0";  // QVR ｿﾌﾄﾗｲﾌﾞﾗﾘｰ
constexpr char TEXT_COURSE[] = "\x83\x6b\x83\x72\x83\x47\x83\x89\x81\x77\x8c\x9b\x96\x40\x81\x78";  // ヌビエラ『憲法』
constexpr char TEXT_EDITION[] =
    "\x95\xbd\x90\xac" "10\x94\x4e\x93\x78\x94\xc5\xca\xde\xb0\xbc\xde\xae\xdd" "1.1";  // 平成10年度版ﾊﾞｰｼﾞｮﾝ1.1
// The author line and the maker's notice of the sample course (course/credits.md).
constexpr char TEXT_AUTHOR[] = "\x92\x98\x8e\xd2\x81\x40\x96\x40\x8a\x77\x8d\x48\x96\x5b";  // 著者　法学工房
constexpr char TEXT_NOTICE1[] =
    "\x90\xa7\x8d\xec\x81\x40QVR\xbf\xcc\xc4\xd7\xb2\xcc\xde\xd7\xd8\xb0\x95\x9c\x8d\x8f\xc1\xb0\xd1";  // 制作　QVRｿﾌﾄﾗｲﾌﾞﾗﾘｰ復刻ﾁｰﾑ
constexpr char TEXT_NOTICE2[] =
    "\x96\x7b\x8d\x75\x8d\xc0\x82\xcc\x96\xb3\x92\x66\x95\xa1\x90\xbb\x82\xf0\x8b\xd6\x82\xb6\x82\xdc\x82\xb7";  // 本講座の無断複製を禁じます
constexpr char TEXT_BUTTON[] = "\x97\xb9 \x89\xf0";  // 了 解

struct PlacedText {
    int column, row;
    const char* text;
};
constexpr PlacedText TEXTS[] = {
    {18, 2, TEXT_LIBRARY}, {16, 4, TEXT_COURSE},   {16, 6, TEXT_EDITION}, {22, 8, TEXT_AUTHOR},
    {4, 10, TEXT_NOTICE1}, {6, 11, TEXT_NOTICE2}, {6, 14, TEXT_BUTTON},
};

// The button's face inside its etched frame, in viewport pixels; a click must
// land inside it, the frame's own lines excluded.
constexpr int BUTTON_X0 = 30, BUTTON_Y0 = 204, BUTTON_X1 = 90, BUTTON_Y1 = 228;

bool onButton(int px, int py) {
    const int x0 = 8 * versionRect.column, y0 = 16 * versionRect.row;  // the viewport's corner
    return px >= x0 + BUTTON_X0 && px <= x0 + BUTTON_X1 && py >= y0 + BUTTON_Y0 && py <= y0 + BUTTON_Y1;
}

void drawVersionScreen() {
    hideMouse();
    drawGrooveFrame(22, 30, 106, 114, 0, 15);
    drawLogoInBox(24, 32, 104, 112, 3, 15, 13, 5, 0);
    drawGrooveFrame(BUTTON_X0 - 1, BUTTON_Y0 - 1, BUTTON_X1 + 1, BUTTON_Y1 + 1, 0, 15);
    pc98::textattr(0);
    for (const PlacedText& t : TEXTS) {
        pc98::gotoxy(t.column, t.row);
        pc98::cputs(t.text);
    }
    showMouse();
}

}  // namespace

int showVersion(InputState& in) {
    const CellBox& r = versionRect;
    const int handle = openWindow(r.column, r.row, r.column + r.width, r.row + r.height, WindowKind::Framed, 1, 7);
    drawVersionScreen();
    char buf[4];
    for (bool confirmed = false; !confirmed;) {
        setCursor(1, 1);
        // Every code is looked at here, enabled or not.
        const KeyCode k = getKey(buf, in);
        if (k == KeyCode::Return) {
            confirmed = true;
        } else if (k == KeyCode::LeftClick) {
            const CellRect w = levelRect(topLevel());
            if (mouseState.row == w.top && mouseState.column >= w.left && mouseState.column <= w.right) {
                dragWindow(handle, in);
                const CellRect moved = windowRect(handle);
                versionRect.column = int16_t(moved.left);
                versionRect.row = int16_t(moved.top);
            } else if (onButton(mouseState.x, mouseState.y)) {
                confirmed = true;
            }
        }
    }
    hideMouse();
    pressEdgeFrame(BUTTON_X0, BUTTON_Y0, BUTTON_X1, BUTTON_Y1, 15, 0);
    showMouse();
    closeWindow(handle);
    return 0;
}
