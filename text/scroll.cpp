#include "text/scroll.h"

#include <algorithm>

#include "pc98.h"
#include "text/layout.h"
#include "ui/cursor.h"
#include "ui/mouse.h"
#include "ui/windows.h"

int32_t scrollDelay = 0;
int32_t repeatCounter = 0;

namespace {

int step(int slot, int by, int modulus) {
    const int r = (slot + by) % modulus;
    return r < 0 ? r + modulus : r;
}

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

// Moves the cache's place in the text by k lines without reading them: each
// line keeps its slot, and the loads that follow replace every slot.
void skipLines(TextWindow& w, int32_t k) {
    const int by = int(k % w.cacheLines);
    w.topSlot = int16_t(step(w.topSlot, by, w.cacheLines));
    w.bottomSlot = int16_t(step(w.bottomSlot, by, w.cacheLines));
    w.topLine += k;
}

bool inRegion(const ScrollRegions& r, int k, int column, int row) {
    return r.left[k] <= column && column <= r.right[k] && r.top[k] <= row && row <= r.bottom[k];
}

}  // namespace

int loadLineAfter(TextWindow& w) {
    const int32_t c = lineOfSlot(w.bottomSlot, w);
    if (c >= w.lastLine) return -1;
    readtwork(c + 1, w);
    copyToSlot(w.topSlot, w);
    w.topSlot = int16_t(step(w.topSlot, 1, w.cacheLines));
    w.bottomSlot = int16_t(step(w.bottomSlot, 1, w.cacheLines));
    ++w.topLine;
    return 0;
}

int loadLineBefore(TextWindow& w) {
    if (w.topLine <= 0) return -1;
    readtwork(w.topLine - 1, w);
    copyToSlot(w.bottomSlot, w);
    w.topSlot = int16_t(step(w.topSlot, -1, w.cacheLines));
    w.bottomSlot = int16_t(step(w.bottomSlot, -1, w.cacheLines));
    --w.topLine;
    return 0;
}

// How many lines a refill loads: at least those the view lacks after the move,
// a batch of visibleRows when it can, never one that the view still shows.
// More than the cache holds: the lines in between are skipped, not read.
void refillForward(TextWindow& w, int n) {
    const int rows = shownRows(w);
    const int32_t last = lineOfSlot(slotOfRow(rows, w), w) + n;  // shown last after the move
    const int32_t keepFrom = lineOfSlot(w.firstRowSlot, w) + n;   // shown first after the move
    const int32_t bottom = lineOfSlot(w.bottomSlot, w);
    int32_t count = std::max<int32_t>(rows, last - bottom);
    count = std::min(count, keepFrom - w.topLine);
    count = std::min(count, w.lastLine - bottom);
    if (count > w.cacheLines) skipLines(w, count - w.cacheLines), count = w.cacheLines;
    for (int32_t i = 0; i < count; ++i)
        if (loadLineAfter(w) < 0) break;
}

void refillBack(TextWindow& w, int n) {
    const int rows = shownRows(w);
    const int32_t first = lineOfSlot(w.firstRowSlot, w) + n;            // shown first after the move
    const int32_t keepTo = lineOfSlot(slotOfRow(rows, w), w) + n;        // shown last after the move
    const int32_t bottom = lineOfSlot(w.bottomSlot, w);
    int32_t count = std::max<int32_t>(rows, w.topLine - first);
    count = std::min(count, bottom - keepTo);
    count = std::min(count, w.topLine);
    if (count > w.cacheLines) skipLines(w, -(count - w.cacheLines)), count = w.cacheLines;
    for (int32_t i = 0; i < count; ++i)
        if (loadLineBefore(w) < 0) break;
}

int scrollForward(int n, TextWindow& w) {
    if (!w.cacheMemory) return 0;
    keepVisibleCached(w);
    const int rows = shownRows(w);
    if (rows < 1) return 0;
    const int32_t b = lineOfSlot(slotOfRow(rows, w), w);
    const int32_t c = lineOfSlot(w.bottomSlot, w);
    if (n > w.lastLine - b) n = int(w.lastLine - b);
    if (n <= 0) return 0;
    if (c - b < n) refillForward(w, n);
    w.firstRowSlot = int16_t(step(w.firstRowSlot, n, w.cacheLines));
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
    const int32_t f = lineOfSlot(w.firstRowSlot, w);
    if (n < -f) n = int(-f);
    if (n >= 0) return 0;
    if (f + n < w.topLine) refillBack(w, n);
    w.firstRowSlot = int16_t(step(w.firstRowSlot, n, w.cacheLines));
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

int runTextWindow(TextWindow& window) {
    InputState& in = activeInput();
    if (in.lastKey != KeyCode::None) drawTextRows(1, window.visibleRows, window);
    for (;;) {
        setCursor(1, 1);
        const KeyCode k = getKey(window.charBuffer, in);
        const KeyCode c = mapScrollClick(k, window);
        switch (c) {
        case KeyCode::CursorUp: scrollTextWindow(-1, window); break;
        case KeyCode::CursorDown: scrollTextWindow(1, window); break;
        case KeyCode::RollUp: scrollTextWindow(window.visibleRows, window); break;
        case KeyCode::RollDown: scrollTextWindow(-window.visibleRows, window); break;
        default:
            if (acceptKey(c, in)) return 0;
            break;
        }
    }
}
