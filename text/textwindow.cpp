#include "text/textwindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pc98.h"
#include "text/linebreak.h"
#include "text/pagecache.h"
#include "text/workfile.h"
#include "ui/boxes.h"
#include "ui/cursor.h"
#include "ui/mouse.h"

namespace {

struct Area {
    int width, height;
};
Area currentArea() {
    pc98::text_info info;
    pc98::gettextinfo(&info);
    return {info.winright - info.winleft + 1, info.wintop <= info.winbottom ? info.winbottom - info.wintop + 1 : 0};
}

// Prints n bytes of s at (column, row) of the current text area, byte for byte,
// never past the area's right edge. The control bytes of a damaged text show as
// blanks (blankControls): put to the console, a line feed, carriage return, bell
// or backspace would move the cursor, scroll the screen or ring.
void putBytes(int column, int row, const char* s, int n) {
    const Area a = currentArea();
    if (n < 1 || column < 1 || row < 1 || column > a.width || row > a.height) return;
    char buf[SLOT_TEXT_BYTES + 2];
    if (n > int(sizeof buf) - 1) n = int(sizeof buf) - 1;
    std::memcpy(buf, s, size_t(n));
    buf[n] = 0;
    blankControls(buf, n);
    buf[fitBytes(0, buf, a.width - column + 1)] = 0;
    pc98::gotoxy(column, row);
    pc98::cputs(buf);
}

// Row r of the window: its line in segments of one attribute each, then blanks
// to the right edge; a row without a line is all blanks.
void drawRow(int row, TextWindow& w) {
    const int slot = rowSlot(row, w);
    const int x = w.left, y = w.top + row - 1, width = w.right - w.left + 1;
    const DisplayAttr outside = DisplayAttr(w.defaultAttr) & DisplayAttr(~ATTR_PRINT_BOLD);
    if (slot < 0) {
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
    createPageCache(window, "openTextWindow");
}

void openTextWindowOn(TextWindow& window, const TextWindow& owner) {
    if (window.ownsWorkFile) closeWorkFile(window.workFile);
    window.workFile = owner.workFile;
    window.ownsWorkFile = false;
    createPageCache(window, "openTextWindowOn");
}

void closeTextWindow(const char*, TextWindow& window) {
    if (window.ownsWorkFile) closeWorkFile(window.workFile);
    window.workFile = -1;
    window.ownsWorkFile = false;
    freePageCache(window);
    window.lastLine = -1;
}

void drawTextRows(int first, int last, TextWindow& window) {
    if (!window.cacheMemory) return;
    keepVisibleCached(window);
    if (first < 1) first = 1;
    if (last > window.visibleRows) last = window.visibleRows;
    if (first > last) return;
    hideMouse();
    for (int r = first; r <= last; ++r) drawRow(r, window);
    showMouse();
}

void drawTextRow(int row, TextWindow& window) {
    if (!window.cacheMemory || row < 1 || row > window.visibleRows) return;
    keepVisibleCached(window);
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

void putTitle(const char* title) {
    std::string shown(title);
    blankControls(shown.data(), int(shown.size()));
    pc98::cputs(shown.c_str());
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
