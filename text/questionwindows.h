// The two text windows of a question screen: the question ("txq") at the top
// and its choices ("txchc") under it, down to row 22 above the choice selector
// and the button bar. The courseware creates them with these shapes and fits
// them to each question; coursetool lays every question out through the same
// windows to tell an author what does not fit.
#pragma once
#include <cstdint>

#include "text/textwindow.h"

// A text window's settings at creation: page cache, default attribute and
// continuation indent, and the rectangle in text cells.
struct WindowShape {
    int16_t cacheLines, defaultAttr, defaultIndent;
    int16_t left, top, right, bottom;
};

constexpr WindowShape kQuestionWindowShape{15, 1, 0, 5, 3, 80, 4};
constexpr WindowShape kChoicesWindowShape{30, 0, 2, 5, 5, 78, 22};

// The choices keep at least one row above the button bar however long the
// question is; the question window never shows more lines than it caches.
constexpr int kLastQuestionRow = 20;

// The settings of a shape; visibleRows the rectangle's height, no scroll regions.
void applyWindowShape(TextWindow& window, const WindowShape& shape);

// After a load into the question window: its bottom and visibleRows fitted to
// the text. A question of n lines takes rows 3 ... n + 2, but no row below
// kLastQuestionRow and no more lines than the cache holds, so at most 15; an
// empty one takes none. Returns the top row of the choices window, one blank
// row below the question.
int fitQuestionWindow(TextWindow& question);

// How one question and its choices stand on the screen.
struct QuestionFit {
    int questionLines = 0;  // laid-out lines of the question
    int questionShown = 0;  // of them on the screen
    int choiceLines = 0;    // laid-out lines of the choices
    int choicesTop = 0;     // first row of the choices window
    int choicesBottom = 0;  // its last row (22)
    // The row that the last line of the choices falls on (choicesTop - 1 when
    // there is none); past choicesBottom it shows only after scrolling.
    int lastChoiceRow() const { return choicesTop + choiceLines - 1; }
    bool questionFits() const { return questionLines <= questionShown; }
    bool choicesFit() const { return lastChoiceRow() <= choicesBottom; }
};

// Loads question key and its choices (key + 10000) into the two windows, as
// the question screen does (the choices window's top placed under the
// question), and says how they stand. The windows have the shapes above and
// their work files open; the text database and the key index are open.
QuestionFit fitQuestion(int32_t key, TextWindow& question, TextWindow& choices);
