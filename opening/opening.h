// The opening of the course: the title fades in and out, the landscape comes up
// with "憲法", three credit panels play in a random order, the prologue of
// CONSTTN.DAT scrolls in vertical columns on the text plane, and a white wipe
// closes it. SPACE cuts it short at every check.
#pragma once
#include <cstddef>

// Six orders of the three panels, three digits each: '1' writer, '2' maker,
// '3' product family.
extern const char panelOrders[19];

struct OpeningState {
    char orders[sizeof panelOrders];  // the working copy of panelOrders
    int order;                        // 0 .. 5, chosen before the title plays
};
extern OpeningState opening;

// The author's name in the writer panel (Shift-JIS, four full-width characters).
extern const char openingAuthor[];

// The prologue: a column holds at most this many bytes (24 full-width
// characters), and one more "、" or "。" pulled into its 25th row.
constexpr int PROLOGUE_COLUMN_BYTES = 48;
constexpr int PROLOGUE_COLUMN_CHARS = 24;
constexpr int PROLOGUE_LINE_BUFFER = 2048;
constexpr int PROLOGUE_FIRST_COLUMN = 79;  // text columns 79-80
constexpr int PROLOGUE_COLUMN_STEP = 3;

// Milliseconds between two prologue columns, and of the steps of a fade.
constexpr unsigned PROLOGUE_COLUMN_MS = 500;
constexpr unsigned FADE_STEP_MS = 100;
constexpr int FADE_STEPS = 45;

int runOpening();  // the whole opening; 0
void startOpening();
int chooseOrder();  // rand() * 6 / 32768: 0 .. 5

// Each scene returns 1 when SPACE stopped it, else 0.
int playTitle();
int playWriterPanel();
int playMakerPanel();
int playLibraryPanel();
int scrollPrologue();
int playFinalWipe();

// Writes text down column x from row y, one character a row, with "、" and "。"
// turned into the marks that stand in the upper right of their cell. Stops at the
// bottom row; control bytes and a lead byte without its second byte show blank,
// a lead byte followed by a byte that is no trail byte a full-width blank.
void writeColumn(int x, int y, const char* text);
void writeColumn(int x, int y, const char* text, size_t length);

// How many bytes of text (length bytes, the rest of a line) the next prologue
// column takes: at most 24 characters in 48 bytes, never half a character, and a
// "、" or "。" right after them pulled in.
size_t prologueColumnBytes(const char* text, size_t length);

// Reads every waiting key; 1 when one of them was SPACE.
int spacePressed();
void finishOpening();
[[noreturn]] void openingError(const char* message);
