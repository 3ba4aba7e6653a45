// Pop-up menus.
#include "ui/menus.h"

#include <cstring>

#include "platform/pc98.h"
#include "sjis/sjis.h"
#include "ui/cursor.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/windows.h"

using namespace pc98;

MenuSpec menuSpec;

namespace {

// An item text runs from text-area column 4 to the area's last column (24).
constexpr int ITEM_TEXT_COLUMNS = MENU_WIDTH - 4 - 3;
// The reverse bar of the selected item ends at column 23.
constexpr int ITEM_BAR_COLUMNS = 20;
// The first screen column, from the menu's left edge, that counts as an item:
// the text area starts two columns in, the hot-key mark and its space take
// text-area columns 2 and 3, the item text starts at column 4.
constexpr int ITEM_HIT_FROM = 5;

int itemCount() {
    const int n = menuSpec.itemCount;
    return n < 0 ? 0 : n > MAX_MENU_ITEMS ? MAX_MENU_ITEMS : n;
}

bool present(int i) { return i >= 1 && i <= itemCount() && menuSpec.hotKey[i - 1] != 0; }

int itemRow(int i) { return menuSpec.title ? i + 1 : i; }

}  // namespace

int prevMenuItem(int item) {
    const int n = itemCount();
    for (int step = 0; step < n; ++step) {
        item = item - 1 < 1 ? n : item - 1;
        if (present(item)) return item;
    }
    return item;  // no present item at all
}

int nextMenuItem(int item) {
    const int n = itemCount();
    for (int step = 0; step < n; ++step) {
        item = item + 1 > n || item < 1 ? 1 : item + 1;
        if (present(item)) return item;
    }
    return item;
}

int drawMenuItems(int selected) {
    for (int i = 1; i <= itemCount(); ++i) {
        if (!present(i)) continue;
        const int row = itemRow(i);
        const bool sel = i == selected;
        textattr(menuSpec.itemAttr | (sel ? ATTR_REVERSE : 0));
        gotoxy(2, row);
        cprintf("%c ", menuSpec.hotKey[i - 1]);
        if (!sel) textattr(menuSpec.labelAttr);
        const char* text = menuSpec.itemText[i - 1] ? menuSpec.itemText[i - 1] : "";
        // A longer text is cut so that it never wraps into the next item.
        const int len = fitBytes(0, text, ITEM_TEXT_COLUMNS);
        gotoxy(4, row);
        cprintf("%.*s", len, text);
        if (len < ITEM_BAR_COLUMNS) {
            gotoxy(len + 4, row);
            cprintf("%*s", ITEM_BAR_COLUMNS - len, "");
        }
    }
    returnCursor();
    return 0;
}

int menuHitTest() {
    if (!mouseOn()) return -1;  // no pointer: the last polled cell means nothing
    const CellRect r = levelRect(topLevel());
    const int c = mouseState.column, w = mouseState.row;
    if (c < r.left || c > r.right || w < r.top || w > r.bottom) return -1;
    if (w == r.top) return 0;
    if (c >= r.left + ITEM_HIT_FROM) {
        const int i = w - r.bottom + itemCount() + 1;
        if (present(i)) return i;
    }
    return -2;
}

int popupMenu(int left, int top, InputState& state) {
    menuSpec.left = int16_t(left);
    menuSpec.top = int16_t(top);
    const int n = itemCount();
    int selected = -1;
    for (int i = 1; i <= n; ++i)
        if (present(i)) {
            selected = i;
            break;
        }
    if (selected < 0) return -1;
    int right = left + MENU_WIDTH - 1;
    int bottom = top + n + (menuSpec.title ? 2 : 1);
    auto shift = [&](int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    };
    if (left < 1) shift(1 - left, 0);
    if (top < 1) shift(0, 1 - top);
    if (right > TEXT_COLS) shift(-(right - TEXT_COLS), 0);
    if (bottom > TEXT_ROWS) shift(0, -(bottom - TEXT_ROWS));
    if (left < 1 || top < 1 || right > TEXT_COLS || bottom > TEXT_ROWS) return -1;
    text_info callerText;
    gettextinfo(&callerText);
    const int handle = openWindow(left, top, right, bottom, WindowKind::Panel, menuSpec.frameColour, menuSpec.fillColour);
    if (handle < 0) return -1;
    if (menuSpec.title) {
        textattr(menuSpec.titleAttr);
        gotoxy(3, 1);
        cputs(menuSpec.title);
    }
    drawMenuItems(selected);
    const int cursorWasShown = textCursor.visible;
    hideTextCursor();
    setCursor(1, 1);
    char buf[4];
    for (bool done = false; !done;) {
        setCursor(1, 1);
        const KeyCode k = getKey(buf, state);
        switch (k) {
        case KeyCode::None: {
            const int h = menuHitTest();
            if (h >= 1 && h != selected) {
                selected = h;
                drawMenuItems(selected);
            }
            break;
        }
        case KeyCode::Char:
            if (buf[1] != 0) break;  // a double-byte character is no hot key
            for (int i = 1; i <= n; ++i) {
                if (!present(i) || menuSpec.hotKey[i - 1] != buf[0]) continue;
                selected = i;
                drawMenuItems(selected);
                done = true;
                break;
            }
            break;
        case KeyCode::Return: done = true; break;
        case KeyCode::Escape:
        case KeyCode::RightClick:
            selected = -1;
            done = true;
            break;
        case KeyCode::CursorUp:
            selected = prevMenuItem(selected);
            drawMenuItems(selected);
            break;
        case KeyCode::CursorDown:
            selected = nextMenuItem(selected);
            drawMenuItems(selected);
            break;
        case KeyCode::LeftClick:
        case KeyCode::LeftDoubleClick: {
            const int h = menuHitTest();
            if (h == 0) {
                dragWindow(handle, state);
                const CellRect r = windowRect(handle);
                menuSpec.left = int16_t(r.left);
                menuSpec.top = int16_t(r.top);
            } else if (h != -2) {
                selected = h;
                done = true;
            }
            break;
        }
        default: break;
        }
    }
    if (cursorWasShown) showTextCursor();
    else hideTextCursor();
    closeWindow(handle);
    textattr(callerText.attribute);  // the items leave theirs, reversed for the selection
    return selected;
}
