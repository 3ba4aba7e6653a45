// Where a pop-up of this module stands, in text cells, kept for the whole run
// so that the next opening finds it where the learner left it.
#pragma once
#include <cstdint>

// The window occupies columns column ... column + width and rows
// row ... row + height (the frame included).
struct CellBox {
    int16_t column, row, width, height;
};
