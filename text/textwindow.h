// Text windows: rectangles of the text plane that show a text fetched by key,
// laid out into lines by the Japanese breaking rules, with colours, emphasis and
// reference regions.
//
// A window never holds its whole text. Loading lays the text out once into line
// records written to the window's work file; a ring of line slots (the page
// cache) holds the lines around the visible part, and scrolling refills it from
// the work file.
//
// Work files are anonymous temporary files of the program's own (see workfile.h):
// nothing named after a window is ever created in the current directory, and
// nothing is left behind however the program ends.
#pragma once
#include <cstddef>
#include <cstdint>

// 16-bit text attribute: colour in bits 0 ... 3 (the text plane shows 0 ... 2),
// background 4 ... 7, blink 8, reverse 9, underline 10, vertical line 11, bit 12
// passed on, bit 13 bold on the printer (never sent to the screen).
using DisplayAttr = uint16_t;
constexpr DisplayAttr ATTR_REVERSE_VIDEO = 0x0200;
constexpr DisplayAttr ATTR_PRINT_BOLD = 0x2000;
// Emphasis: reversed on the screen, bold on paper.
constexpr DisplayAttr ATTR_EMPHASIS = ATTR_REVERSE_VIDEO | ATTR_PRINT_BOLD;

constexpr int LINE_RUNS = 20;       // attribute changes kept per line
constexpr int LINE_REFS = 5;        // reference regions kept per line
constexpr uint8_t NO_COLUMN = 0xFF; // an unused run or reference column
constexpr int32_t NO_REFERENCE = -1;
// The line being laid out holds at most this many bytes (and a NUL).
constexpr int MAX_LINE_BYTES = 80;
// Text bytes of a cache slot: enough for a line of any window width.
constexpr int SLOT_TEXT_BYTES = MAX_LINE_BYTES + 1;

// LineRecord, the unit of a work file (integers little-endian): 90 bytes of
// runs and references, then the line's text, NUL-terminated. A record takes
// lineRecordSize(right - left) bytes: its text field right - left + 2 of them.
struct LineRecord {
    uint8_t runAttr[LINE_RUNS][2];   // offset 0: the DisplayAttr of each run
    uint8_t runColumn[LINE_RUNS];    // 40: start columns, FFh = unused
    uint8_t refValue[LINE_REFS][4];  // 60: signed 32-bit reference values
    uint8_t refStart[LINE_REFS];     // 80: FFh = unused
    uint8_t refEnd[LINE_REFS];       // 85: FFh = unused
    char text[MAX_LINE_BYTES + 1];   // 90
};
static_assert(offsetof(LineRecord, runColumn) == 40 && offsetof(LineRecord, refValue) == 60 &&
              offsetof(LineRecord, refStart) == 80 && offsetof(LineRecord, refEnd) == 85 &&
              offsetof(LineRecord, text) == 90);
constexpr int lineRecordSize(int width) { return width + 92; }  // width = right - left
// Windows are laid out for widths 1 ... 79; the widest record fills the struct.
static_assert(sizeof(LineRecord) == lineRecordSize(MAX_LINE_BYTES - 1));

// Screen cells (absolute) where a left click scrolls: region 0 one line forward,
// 1 one line back, 2 one page forward, 3 one page back; -1 = unused.
struct ScrollRegions {
    int16_t left[4] = {-1, -1, -1, -1};
    int16_t top[4] = {-1, -1, -1, -1};
    int16_t right[4] = {-1, -1, -1, -1};
    int16_t bottom[4] = {-1, -1, -1, -1};
};

struct TextWindow {
    int16_t defaultAttr = 0;    // attribute at the start of every text and outside it
    int16_t defaultIndent = 0;  // continuation indent at the start of every text
    int16_t cacheLines = 0;     // line slots of the page cache (fixed at creation)
    int16_t visibleRows = 0;    // rows shown
    int16_t topSlot = 0;        // slot of the first cached line
    int16_t bottomSlot = 0;     // slot of the last cached line
    int16_t firstRowSlot = 0;   // slot shown on the first visible row
    // Per slot: the line's text, its attribute runs, its reference regions.
    char (*lineText)[SLOT_TEXT_BYTES] = nullptr;
    DisplayAttr (*runAttr)[LINE_RUNS] = nullptr;
    uint8_t (*runColumn)[LINE_RUNS] = nullptr;
    int32_t (*refValue)[LINE_REFS] = nullptr;
    uint8_t (*refStart)[LINE_REFS] = nullptr;
    uint8_t (*refEnd)[LINE_REFS] = nullptr;
    int32_t lastLine = -1;      // line count - 1; -1 = empty
    int32_t topLine = 0;        // text line held in topSlot
    int16_t left = 1, top = 1, right = 1, bottom = 1;  // inside the current text area
    int16_t textValue = 0;      // of the loaded text; 0 when none was found
    char charBuffer[3] = {};    // a character typed during the window's input loop
    ScrollRegions scrollRegions;
    int workFile = -1;          // the work file (a descriptor)

    // Bookkeeping of this implementation.
    bool ownsWorkFile = false;  // false for a window that uses another's work file
    int16_t recordBytes = 0;    // record size of the lines in the work file
    void* cacheMemory = nullptr;
};

// Creates the window's work file and its page cache (cacheLines slots, each with
// an empty text); the window's own settings are set before the call. Failure:
// "fopen of NAME".
void openTextWindow(const char* name, TextWindow& window);
// A window without a work file of its own (the preface, the mock-examination
// start, the evaluation comment): its page cache is set up as openTextWindow
// does, and it writes its lines into owner's work file.
void openTextWindowOn(TextWindow& window, const TextWindow& owner);
// Closes the work file (when the window owns it) and frees the page cache.
void closeTextWindow(const char* name, TextWindow& window);

// Lays out the text stored under key (0) or leaves the window empty when the
// key is not in the index (-1, textValue 0), and shows its start. Draws nothing.
int loadText(int32_t key, TextWindow& window);

// Visible rows first ... last (1-based), and one row. Row r shows the line
// after the one on row r - 1 (the page cache, text/pagecache.h, says which);
// rows past the end of the text are blank.
void drawTextRows(int first, int last, TextWindow& window);
void drawTextRow(int row, TextWindow& window);

// n spaces at (column, row) of the current text area in the current attribute.
void clearCells(int column, int row, int n);
// A title (an entry's, from a content file) put at the cursor as cputs puts it,
// its control bytes shown as blanks as in a text window (blankControls): those
// of a damaged file would move the cursor, scroll the screen or ring.
void putTitle(const char* title);
// The text at (column, row) of the current text area, clipped to stay inside it
// (one closing mark may hang over the last two columns).
void putClippedText(int column, int row, const char* text);
