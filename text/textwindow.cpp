#include "text/textwindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc98.h"
#include "text/layout.h"
#include "text/linebreak.h"
#include "text/scroll.h"
#include "text/workfile.h"
#include "ui/boxes.h"
#include "ui/cursor.h"
#include "ui/mouse.h"

namespace {

// Bytes of one slot in all tables.
constexpr size_t SLOT_BYTES = sizeof(int32_t[LINE_REFS]) + sizeof(DisplayAttr[LINE_RUNS]) + SLOT_TEXT_BYTES +
                              LINE_RUNS + 2 * LINE_REFS;

int wrap(int value, int modulus) {
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

void releaseCache(TextWindow& w) {
    std::free(w.cacheMemory);
    w.cacheMemory = nullptr;
    w.lineText = nullptr;
    w.runAttr = nullptr;
    w.runColumn = nullptr;
    w.refValue = nullptr;
    w.refStart = nullptr;
    w.refEnd = nullptr;
}

// One block for all the tables, the 32-bit ones first for their alignment; every
// slot starts empty, without runs or references.
void setUpCache(TextWindow& w, const char* routine) {
    releaseCache(w);
    if (w.cacheLines < 1) w.cacheLines = 1;
    const size_t n = size_t(w.cacheLines);
    auto* p = static_cast<unsigned char*>(std::calloc(n, SLOT_BYTES));
    if (!p) {
        char text[64];
        std::snprintf(text, sizeof text, "malloc in %s", routine);
        fatalError(text);
    }
    w.cacheMemory = p;
    w.refValue = reinterpret_cast<int32_t(*)[LINE_REFS]>(p);
    p += n * sizeof(int32_t[LINE_REFS]);
    w.runAttr = reinterpret_cast<DisplayAttr(*)[LINE_RUNS]>(p);
    p += n * sizeof(DisplayAttr[LINE_RUNS]);
    w.lineText = reinterpret_cast<char(*)[SLOT_TEXT_BYTES]>(p);
    p += n * SLOT_TEXT_BYTES;
    w.runColumn = reinterpret_cast<uint8_t(*)[LINE_RUNS]>(p);
    p += n * LINE_RUNS;
    w.refStart = reinterpret_cast<uint8_t(*)[LINE_REFS]>(p);
    p += n * LINE_REFS;
    w.refEnd = reinterpret_cast<uint8_t(*)[LINE_REFS]>(p);
    std::memset(w.runColumn, NO_COLUMN, n * LINE_RUNS);
    std::memset(w.refStart, NO_COLUMN, n * LINE_REFS);
    std::memset(w.refEnd, NO_COLUMN, n * LINE_REFS);
    w.topSlot = 0;
    w.bottomSlot = int16_t(w.cacheLines - 1);
    w.firstRowSlot = 0;
    w.topLine = 0;
    w.lastLine = -1;
    w.recordBytes = 0;
}

struct Area {
    int width, height;
};
Area currentArea() {
    pc98::text_info info;
    pc98::gettextinfo(&info);
    return {info.winright - info.winleft + 1, info.wintop <= info.winbottom ? info.winbottom - info.wintop + 1 : 0};
}

// Prints n bytes of s at (column, row) of the current text area, byte for byte,
// never past the area's right edge.
void putBytes(int column, int row, const char* s, int n) {
    const Area a = currentArea();
    if (n < 1 || column < 1 || row < 1 || column > a.width || row > a.height) return;
    char buf[SLOT_TEXT_BYTES + 2];
    if (n > int(sizeof buf) - 1) n = int(sizeof buf) - 1;
    std::memcpy(buf, s, size_t(n));
    buf[n] = 0;
    buf[fitBytes(0, buf, a.width - column + 1)] = 0;
    pc98::gotoxy(column, row);
    pc98::cputs(buf);
}

void drawRow(int row, TextWindow& w) {
    const int slot = slotOfRow(row, w);
    const int32_t line = lineOfSlot(slot, w);
    const int x = w.left, y = w.top + row - 1, width = w.right - w.left + 1;
    const DisplayAttr outside = DisplayAttr(w.defaultAttr) & DisplayAttr(~ATTR_PRINT_BOLD);
    if (line > w.lastLine) {
        pc98::textattr(outside);
        clearCells(x, y, width);
    } else {
        const char* text = w.lineText[slot];
        const int length = int(strnlen(text, SLOT_TEXT_BYTES - 1));
        int start = 0;
        DisplayAttr attr = DisplayAttr(w.defaultAttr);
        auto segment = [&](int end) {
            if (end > length) end = length;
            if (end <= start) return;
            pc98::textattr(attr & DisplayAttr(~ATTR_PRINT_BOLD));
            putBytes(x + start, y, text + start, end - start);
            start = end;
        };
        for (int k = 0; k < LINE_RUNS && w.runColumn[slot][k] != NO_COLUMN; ++k) {
            segment(w.runColumn[slot][k]);
            attr = w.runAttr[slot][k];
        }
        segment(length);
        pc98::textattr(outside);
        clearCells(x + length, y, width - length);
    }
    returnCursor();
}

}  // namespace

void openTextWindow(const char* name, TextWindow& window) {
    if (window.ownsWorkFile) closeWorkFile(window.workFile);
    window.workFile = -1;
    window.ownsWorkFile = false;
    const int fd = createWorkFile();
    if (fd < 0) {
        char text[64];
        std::snprintf(text, sizeof text, "fopen of %s", name);
        fatalError(text);
    }
    window.workFile = fd;
    window.ownsWorkFile = true;
    setUpCache(window, "openTextWindow");
}

void openTextWindowOn(TextWindow& window, const TextWindow& owner) {
    if (window.ownsWorkFile) closeWorkFile(window.workFile);
    window.workFile = owner.workFile;
    window.ownsWorkFile = false;
    setUpCache(window, "openTextWindowOn");
}

void closeTextWindow(const char*, TextWindow& window) {
    if (window.ownsWorkFile) closeWorkFile(window.workFile);
    window.workFile = -1;
    window.ownsWorkFile = false;
    releaseCache(window);
    window.lastLine = -1;
}

int slotOfRow(int row, const TextWindow& w) { return wrap(w.firstRowSlot + row - 1, w.cacheLines); }

int32_t lineOfSlot(int slot, const TextWindow& w) { return w.topLine + wrap(slot - w.topSlot, w.cacheLines); }

int shownRows(const TextWindow& w) {
    const int rows = w.visibleRows < w.cacheLines ? w.visibleRows : w.cacheLines;
    return rows < 0 ? 0 : rows;
}

void keepVisibleCached(TextWindow& w) {
    if (!w.cacheMemory || w.lastLine < 0) return;
    int32_t want = lineOfSlot(w.firstRowSlot, w) + shownRows(w) - 1;
    if (want > w.lastLine) want = w.lastLine;
    while (lineOfSlot(w.bottomSlot, w) < want)
        if (loadLineAfter(w) < 0) break;
}

void drawTextRows(int first, int last, TextWindow& window) {
    if (!window.cacheMemory) return;
    keepVisibleCached(window);
    if (first < 1) first = 1;
    if (last > window.visibleRows) last = window.visibleRows;
    if (first > last) return;
    hideMouse();
    for (int r = first; r <= last; ++r) {
        if (r <= shownRows(window)) {
            drawRow(r, window);
        } else {
            // Rows beyond the page cache show nothing.
            pc98::textattr(DisplayAttr(window.defaultAttr) & DisplayAttr(~ATTR_PRINT_BOLD));
            clearCells(window.left, window.top + r - 1, window.right - window.left + 1);
        }
    }
    showMouse();
}

void drawTextRow(int row, TextWindow& window) {
    if (!window.cacheMemory || row < 1 || row > shownRows(window)) return;
    hideMouse();
    drawRow(row, window);
    showMouse();
}

void clearCells(int column, int row, int n) {
    if (n < 1 || column > pc98::TEXT_COLS) return;
    if (n > pc98::TEXT_COLS + 1 - column) n = pc98::TEXT_COLS + 1 - column;
    static const char spaces[] = "                                                                                ";
    putBytes(column, row, spaces, n);
}

void putClippedText(int column, int row, const char* text) {
    const Area a = currentArea();
    if (row > a.height || row < 1 || column < 1) return;
    int n = int(std::strlen(text));
    if (n > a.width - column - 1) n = a.width - column - 1;
    if (n < 1) return;
    const int k = fitBytes(2, text, n);
    hideMouse();
    pc98::gotoxy(column, row);
    for (int i = 0; i < k; ++i) pc98::putch(static_cast<unsigned char>(text[i]));
    showMouse();
}
