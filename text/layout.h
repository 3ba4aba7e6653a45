// The layout: a text stream broken into lines, with the attribute runs and the
// reference regions of each line, written to a window's work file.
//
// There is one layout state for the whole program; one layout runs at a time.
// Scrolling and printing read line records back into line buffers of their own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "text/textwindow.h"

constexpr int LINE_COPY_SLACK = 15;

// The fields before `text` are laid out as a line record's (LineRecord), so
// that on a little-endian machine a record is the line's first bytes as they
// stand: writing one is a single copy, and so is reading one back.
struct LayoutLine {
    DisplayAttr runAttr[LINE_RUNS] = {};
    uint8_t runColumn[LINE_RUNS] = {};
    int32_t refValue[LINE_REFS] = {};
    uint8_t refStart[LINE_REFS] = {};
    uint8_t refEnd[LINE_REFS] = {};
    // The text and its NUL; the layout copies characters sixteen bytes at a
    // time, the last copy reaching up to 15 bytes past the NUL.
    char text[MAX_LINE_BYTES + 1 + LINE_COPY_SLACK] = {};
    int16_t length = 0;
    int16_t runCount = 0;
    int16_t refCount = 0;
};
static_assert(offsetof(LayoutLine, runColumn) == offsetof(LineRecord, runColumn) &&
              offsetof(LayoutLine, refValue) == offsetof(LineRecord, refValue) &&
              offsetof(LayoutLine, refStart) == offsetof(LineRecord, refStart) &&
              offsetof(LayoutLine, refEnd) == offsetof(LineRecord, refEnd) &&
              offsetof(LayoutLine, text) == offsetof(LineRecord, text));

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
    int16_t lastChar = -1;            // where the line's last character starts; -1: none past lineStart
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

// The record of a line for a window of this width (right - left), and back:
// lineRecordSize(width) bytes. The runs and references past the line's own
// and the text bytes past its NUL hold nothing that a reader looks at.
void encodeLineRecord(const LayoutLine& line, int width, unsigned char* record);
void decodeLineRecord(const unsigned char* record, int width, LayoutLine& line);
