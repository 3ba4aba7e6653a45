// The page cache of a text window: a ring of cacheLines line slots holding the
// lines around the visible part of the text, refilled from the window's work
// file as the view moves. Every piece of slot arithmetic lives here; drawing and
// scrolling ask these operations and never compute a slot themselves.
//
// Invariants, kept by every operation of this file (and by nothing else, which
// is why no other file writes topSlot, bottomSlot, firstRowSlot or topLine):
//
//  1. The ring always stands for cacheLines consecutive line numbers: slot
//     topSlot holds line topLine, the next slot (mod cacheLines) line
//     topLine + 1, and so on; bottomSlot = topSlot + cacheLines - 1 (mod
//     cacheLines) holds line topLine + cacheLines - 1. A number past lastLine
//     stands for no line: whatever its slot holds is never shown.
//  2. The first visible line f = lineOfSlot(firstRowSlot) lies in the ring,
//     topLine <= f <= topLine + cacheLines - 1, and within the text
//     (f <= lastLine, or f = 0 for an empty text).
//  3. Visible row r (1-based) shows line f + r - 1, never wrapped round: a row
//     whose line lies past lastLine is blank, and so is every row past
//     shownRows (a window taller than its cache shows cacheLines lines).
//  4. Before a row is drawn, its line is in the ring (keepVisibleCached), so
//     its slot is slotOfRow(r) = (firstRowSlot + r - 1) mod cacheLines.
//
// Slot arithmetic wraps modulo cacheLines; a negative remainder has cacheLines
// added. Line numbers are 32-bit: a text may have more than 32 767 lines.
#pragma once
#include <cstdint>

#include "text/textwindow.h"

struct LayoutLine;

// The ring's memory: cacheLines slots (at least 1), each empty, without runs or
// references; the view at the start of an empty text. routine names the caller
// in the failure text ("malloc in ROUTINE").
void createPageCache(TextWindow& window, const char* routine);
void freePageCache(TextWindow& window);
// After a load of lines lines (the first cacheLines of them copied into slots
// 0, 1, ...): the view at the start of the text.
void resetView(TextWindow& window, int32_t lines);
// A line read from the work file or just laid out into a slot.
void copyToSlot(int slot, const LayoutLine& line, TextWindow& window);
// During a load, line number n, just laid out, into its slot when the ring
// holds it at the start of the text (lines 0 ... cacheLines - 1).
void keepLoadedLine(int32_t n, const LayoutLine& line, TextWindow& window);

// Slot arithmetic, modulo cacheLines.
int slotOfRow(int row, const TextWindow& window);
int32_t lineOfSlot(int slot, const TextWindow& window);

// The line on visible row 1.
int32_t firstShownLine(const TextWindow& window);
// The line that visible row r stands for: firstShownLine + r - 1, whether or not
// the text has it.
int32_t lineOfRow(int row, const TextWindow& window);
// The rows that can show lines: visibleRows, but never more than the cache holds.
int shownRows(const TextWindow& window);
// The slot that row r shows, or -1 when the row is blank: its line lies past the
// end of the text, or the row past shownRows (or, never after
// keepVisibleCached, the line is not in the ring).
int rowSlot(int row, const TextWindow& window);
// The last line in the ring (the line of bottomSlot).
int32_t lastCachedLine(const TextWindow& window);

// Loads the lines of the visible rows that the ring lacks (after the window
// grew taller); the first visible line stays in the ring.
void keepVisibleCached(TextWindow& window);
// Moves the view by n lines (negative: toward the start); the lines it will
// show must be in the ring already (refillForward / refillBack).
void moveView(TextWindow& window, int n);

// Cache maintenance before a move of n lines. The refills load the lines past
// one end of the ring that the view will show, a batch of visibleRows when that
// drops no line the view keeps; each load drops the line at the other end. A
// refill longer than the ring skips the lines in between without reading them.
void refillForward(TextWindow& window, int n);
void refillBack(TextWindow& window, int n);
// One line past either end of the ring: 0 when a line was loaded, -1 at the
// end (start) of the text.
int loadLineAfter(TextWindow& window);
int loadLineBefore(TextWindow& window);
