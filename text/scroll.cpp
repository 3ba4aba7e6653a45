#include "text/scroll.h"

#include "platform/pc98.h"
#include "text/pagecache.h"
#include "ui/cursor.h"
#include "ui/mouse.h"
#include "ui/windows.h"

int32_t scrollDelay = 0;
int32_t repeatCounter = 0;

namespace {

// Moves the visible rows of the window by `by` rows on the screen (negative:
// up), the part that stays in view; false when the block lies off the screen.
bool shiftRows(const TextWindow& w, int rows, int by) {
    int column = 1, row = 1;
    textAreaOrigin(&column, &row);
    const int left = w.left + column - 1, right = w.right + column - 1;
    const int top = w.top + row - 1;
    const int keep = rows - (by < 0 ? -by : by);
    hideMouse();
    const int moved = by < 0 ? pc98::movetext(left, top - by, right, top + rows - 1, left, top)
                             : pc98::movetext(left, top, right, top + keep - 1, left, top + by);
    showMouse();
    return moved != 0;
}

bool inRegion(const ScrollRegions& r, int k, int column, int row) {
    return r.left[k] <= column && column <= r.right[k] && r.top[k] <= row && row <= r.bottom[k];
}

}  // namespace

int scrollForward(int n, TextWindow& w) {
    if (!w.cacheMemory) return 0;
    keepVisibleCached(w);
    const int rows = shownRows(w);
    if (rows < 1) return 0;
    // The line the last row stands for: past the end of the text when the rows
    // below the text are blank, and then the view cannot move forward.
    const int32_t b = lineOfRow(rows, w);
    if (n > w.lastLine - b) n = int(w.lastLine - b);
    if (n <= 0) return 0;
    if (lastCachedLine(w) - b < n) refillForward(w, n);
    moveView(w, n);
    if (n < rows && shiftRows(w, rows, -n))
        drawTextRows(rows - n + 1, rows, w);
    else
        drawTextRows(1, rows, w);
    return 1;
}

int scrollBack(int n, TextWindow& w) {
    if (!w.cacheMemory) return 0;
    keepVisibleCached(w);
    const int rows = shownRows(w);
    if (rows < 1) return 0;
    const int32_t f = firstShownLine(w);
    if (n < -f) n = int(-f);
    if (n >= 0) return 0;
    if (f + n < w.topLine) refillBack(w, n);
    moveView(w, n);
    if (-n < rows && shiftRows(w, rows, -n))
        drawTextRows(1, -n, w);
    else
        drawTextRows(1, rows, w);
    return 1;
}

int scrollTextWindow(int n, TextWindow& window) { return n < 0 ? scrollBack(n, window) : scrollForward(n, window); }

KeyCode mapScrollClick(KeyCode code, TextWindow& window) {
    if (code != KeyCode::LeftClick && code != KeyCode::LeftHeld && code != KeyCode::LeftDoubleClick) return code;
    static constexpr KeyCode regionCode[4] = {KeyCode::CursorDown, KeyCode::CursorUp, KeyCode::RollUp,
                                              KeyCode::RollDown};
    for (int k = 0; k < 4; ++k) {
        if (!inRegion(window.scrollRegions, k, mouseState.column, mouseState.row)) continue;
        if (code == KeyCode::LeftHeld) {
            if (repeatCounter < scrollDelay) {
                ++repeatCounter;
                return KeyCode::None;
            }
            repeatCounter = 0;
        }
        return regionCode[k];
    }
    return code;
}

int runTextWindow(TextWindow& window, InputState& state) {
    if (state.lastKey != KeyCode::None) drawTextRows(1, window.visibleRows, window);
    for (;;) {
        setCursor(1, 1);
        const KeyCode k = getKey(window.charBuffer, state);
        const KeyCode c = mapScrollClick(k, window);
        switch (c) {
        case KeyCode::CursorUp: scrollTextWindow(-1, window); break;
        case KeyCode::CursorDown: scrollTextWindow(1, window); break;
        case KeyCode::RollUp: scrollTextWindow(window.visibleRows, window); break;
        case KeyCode::RollDown: scrollTextWindow(-window.visibleRows, window); break;
        default:
            if (acceptKey(c, state)) return 0;
            break;
        }
    }
}
