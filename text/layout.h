// The layout: a text stream broken into lines, with the attribute runs and the
// reference regions of each line, written to a window's work file.
//
// There is one layout state for the whole program; one layout runs at a time.
// Scrolling and printing read line records back into line buffers of their own.
#pragma once
#include <cstdint>

#include "text/textwindow.h"

struct LayoutLine {
    char text[MAX_LINE_BYTES + 1] = {};
    int16_t length = 0;
    DisplayAttr runAttr[LINE_RUNS] = {};
    uint8_t runColumn[LINE_RUNS] = {};
    int16_t runCount = 0;
    int32_t refValue[LINE_REFS] = {};
    uint8_t refStart[LINE_REFS] = {};
    uint8_t refEnd[LINE_REFS] = {};
    int16_t refCount = 0;
};

struct LayoutState {
    LayoutLine line;                  // the line being built
    DisplayAttr attr = 0;             // current attribute
    int16_t indent = 0;               // continuation indent
    int16_t margin = 0;               // right margin
    bool keep = true;                 // keep the lines that wrapping starts
    bool paragraphStart = true;       // the next line starts a paragraph
    int32_t reference = NO_REFERENCE; // current reference value
    int32_t linesWritten = 0;
    int16_t lineStart = 0;            // bytes of indent the current line began with
    int16_t width = 0;                // right - left of the window being laid out
    int16_t capacity = 0;             // bytes the current window's lines may hold
};
extern LayoutState layoutState;

// Lays out the text whose header block is block into the window (lines written
// from record 0, the first cacheLines of them also into the cache slots).
void layoutText(int32_t block, TextWindow& window);
// Ends the current line of length bytes ("hard" at a line end, else wrapped):
// written and numbered when kept, then its runs and references are reset.
void emitLine(int length, bool hard, TextWindow& window);
// The attribute from this column on (at most 20 changes a line).
void recordAttr(int column, DisplayAttr attribute);
// A reference region with this value from this column on (none: nothing).
void openRef(int32_t value, int column);

// Line records: record number n of the window's work file into out, and in
// into it. Failures: "fseek in readtwork", "fread in readtwork", "fseek in
// writetwork", "fwrite in writetwork".
void readtwork(int32_t n, TextWindow& window, LayoutLine& out);
void writetwork(int32_t n, TextWindow& window, const LayoutLine& in);

// The record of a line for a window of this width (right - left), and back.
void encodeLineRecord(const LayoutLine& line, int width, LineRecord& record);
void decodeLineRecord(const LineRecord& record, int width, LayoutLine& line);
