// The text cursor, and the repair of the cells around it after CTRL+C.
//
// setCursor keeps a copy of a few cells around the cursor position; when DOS
// detects CTRL+C it echoes at the cursor, and breakHandler writes the copy back.
#pragma once
#include <cstdint>

struct TextCursorState {
    int visible = 0;           // 1 while the text cursor is shown
    int column = 0, row = 0;   // screen cell last given to setCursor (0 = none yet)
    uint8_t repair[16] = {};   // up to four cells of 4 bytes
};
extern TextCursorState textCursor;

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
