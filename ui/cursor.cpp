// The text cursor and the CTRL+C repair.
#include "ui/cursor.h"

#include <cstring>

#include "platform/pc98.h"

using namespace pc98;

TextCursorState textCursor;

namespace {

void screenOrigin(int* column, int* row) {
    *column = 1;
    *row = 1;
}

CursorOrigin originOf = screenOrigin;

// The cells kept around screen cell (sc, sr): one or two runs of a row.
struct RepairRun {
    int first, last, row;
    int offset;  // byte offset in the repair area
};

int repairRuns(int sc, int sr, RepairRun runs[2]) {
    if (sc == 1) {
        runs[0] = {1, 3, sr, 0};
        return 1;
    }
    if (sc == 79) {
        runs[0] = {78, 80, sr, 0};
        return 1;
    }
    if (sc == 80) {
        runs[0] = {79, 80, sr, 0};
        if (sr >= TEXT_ROWS) return 1;
        runs[1] = {1, 2, sr + 1, 8};
        return 2;
    }
    runs[0] = {sc - 1, sc + 2, sr, 0};
    return 1;
}

bool onScreen(int sc, int sr) { return sc >= 1 && sc <= TEXT_COLS && sr >= 1 && sr <= TEXT_ROWS; }

}  // namespace

void setCursorOrigin(CursorOrigin origin) { originOf = origin ? origin : screenOrigin; }

int setCursor(int column, int row) {
    int c0 = 1, r0 = 1;
    originOf(&c0, &r0);
    const int sc = column + c0 - 1, sr = row + r0 - 1;
    if (onScreen(sc, sr)) {
        RepairRun runs[2];
        const int n = repairRuns(sc, sr, runs);
        for (int i = 0; i < n; ++i)
            gettext(runs[i].first, runs[i].row, runs[i].last, runs[i].row, textCursor.repair + runs[i].offset);
    }
    if (sc != textCursor.column || sr != textCursor.row) {
        textCursor.column = sc;
        textCursor.row = sr;
        gotoxy(column, row);
    }
    return 0;
}

int returnCursor() {
    int c0 = 1, r0 = 1;
    originOf(&c0, &r0);
    gotoxy(textCursor.column - c0 + 1, textCursor.row - r0 + 1);
    return 0;
}

int showTextCursor() {
    if (!textCursor.visible) {
        bios_cursor(true);
        textCursor.visible = 1;
    }
    return 0;
}

int hideTextCursor() {
    if (textCursor.visible) {
        bios_cursor(false);
        textCursor.visible = 0;
    }
    return 0;
}

int breakHandler() {
    const int sc = textCursor.column, sr = textCursor.row;
    if (onScreen(sc, sr)) {
        RepairRun runs[2];
        const int n = repairRuns(sc, sr, runs);
        for (int i = 0; i < n; ++i)
            puttext(runs[i].first, runs[i].row, runs[i].last, runs[i].row, textCursor.repair + runs[i].offset);
        con_printf("\033[%d;%dH", sr, sc);
    }
    return 99;
}

int setTextColour(int colour, int attribute) {
    con_printf("\033[%d;%dm", attribute, colour);
    return 0;
}

int locate(int column, int row) {
    con_printf("\033[%d;%dH", row, column);
    return 0;
}
