// The text cursor, and the repair of the cells around it after CTRL+C; the
// console colour and cursor position by escape sequence.
//
// setCursor keeps a copy of a few cells around the cursor position; when DOS
// detects CTRL+C it echoes at the cursor, and breakHandler writes the copy back.
// Positions are counted from the origin the window stack above installs (the
// top window's text area).
#pragma once
#include <cstdint>

struct TextCursorState {
    int visible = 0;           // 1 while the text cursor is shown
    int column = 0, row = 0;   // screen cell last given to setCursor (0 = none yet)
    uint8_t repair[16] = {};   // up to four cells of 4 bytes
};
extern TextCursorState textCursor;

// The screen cell where column 1, row 1 of setCursor and returnCursor lies.
// The window stack installs the first cell of the top window's text area;
// until then it is the screen's first cell.
using CursorOrigin = void (*)(int* column, int* row);
void setCursorOrigin(CursorOrigin origin);

// Moves the cursor to (column, row) of the top window's text area, saving the
// repair cells; the cursor moves only when the position changed.
int setCursor(int column, int row);
// The cursor back to the remembered position.
int returnCursor();
// BIOS cursor on / off, only when the state changes.
int showTextCursor();
int hideTextCursor();
// The CTRL+C routine: repairs the cells, puts the cursor back, and tells DOS to
// go on (non-zero).
int breakHandler();

// Console colour and cursor position by escape sequence.
int setTextColour(int colour, int attribute);
int locate(int column, int row);
