#include "text/pagecache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/layout.h"
#include "ui/boxes.h"

namespace {

// Bytes of one slot in all tables.
constexpr size_t SLOT_BYTES = sizeof(int32_t[LINE_REFS]) + sizeof(DisplayAttr[LINE_RUNS]) + SLOT_TEXT_BYTES +
                              LINE_RUNS + 2 * LINE_REFS;

int wrap(int32_t value, int modulus) {
    const int r = int(value % modulus);
    return r < 0 ? r + modulus : r;
}

// Moves the ring's place in the text by k lines without reading them: each
// slot keeps its bytes, and the loads that follow replace every slot.
void skipLines(TextWindow& w, int32_t k) {
    w.topSlot = int16_t(wrap(w.topSlot + k % w.cacheLines, w.cacheLines));
    w.bottomSlot = int16_t(wrap(w.bottomSlot + k % w.cacheLines, w.cacheLines));
    w.topLine += k;
}

// One slot further (by = 1) or back (by = -1) at both ends of the ring.
void turnRing(TextWindow& w, int by) {
    w.topSlot = int16_t(wrap(w.topSlot + by, w.cacheLines));
    w.bottomSlot = int16_t(wrap(w.bottomSlot + by, w.cacheLines));
    w.topLine += by;
}

}  // namespace

void freePageCache(TextWindow& w) {
    std::free(w.cacheMemory);
    w.cacheMemory = nullptr;
    w.lineText = nullptr;
    w.runAttr = nullptr;
    w.runColumn = nullptr;
    w.refValue = nullptr;
    w.refStart = nullptr;
    w.refEnd = nullptr;
}

// One block for all the tables, the 32-bit ones first for their alignment.
void createPageCache(TextWindow& w, const char* routine) {
    freePageCache(w);
    if (w.cacheLines < 1) w.cacheLines = 1;
    const size_t n = size_t(w.cacheLines);
    auto* p = static_cast<unsigned char*>(std::calloc(n, SLOT_BYTES));
    if (!p) {
        char text[64];
        std::snprintf(text, sizeof text, "malloc in %s", routine);
        fatalError(text);
    }
    w.cacheMemory = p;
    w.refValue = reinterpret_cast<int32_t(*)[LINE_REFS]>(p);
    p += n * sizeof(int32_t[LINE_REFS]);
    w.runAttr = reinterpret_cast<DisplayAttr(*)[LINE_RUNS]>(p);
    p += n * sizeof(DisplayAttr[LINE_RUNS]);
    w.lineText = reinterpret_cast<char(*)[SLOT_TEXT_BYTES]>(p);
    p += n * SLOT_TEXT_BYTES;
    w.runColumn = reinterpret_cast<uint8_t(*)[LINE_RUNS]>(p);
    p += n * LINE_RUNS;
    w.refStart = reinterpret_cast<uint8_t(*)[LINE_REFS]>(p);
    p += n * LINE_REFS;
    w.refEnd = reinterpret_cast<uint8_t(*)[LINE_REFS]>(p);
    std::memset(w.runColumn, NO_COLUMN, n * LINE_RUNS);
    std::memset(w.refStart, NO_COLUMN, n * LINE_REFS);
    std::memset(w.refEnd, NO_COLUMN, n * LINE_REFS);
    w.recordBytes = 0;
    resetView(w, 0);
}

void resetView(TextWindow& w, int32_t lines) {
    w.firstRowSlot = 0;
    w.topSlot = 0;
    w.bottomSlot = int16_t(w.cacheLines - 1);
    w.topLine = 0;
    w.lastLine = lines - 1;
}

void copyToSlot(int slot, const LayoutLine& line, TextWindow& window) {
    if (!window.cacheMemory || slot < 0 || slot >= window.cacheLines) return;
    // Whole tables at a time: a line's text ends with its NUL, and its unused
    // runs and references have FFh columns.
    static_assert(sizeof line.text >= SLOT_TEXT_BYTES);
    std::memcpy(window.lineText[slot], line.text, SLOT_TEXT_BYTES);
    window.lineText[slot][SLOT_TEXT_BYTES - 1] = 0;
    std::memcpy(window.runColumn[slot], line.runColumn, LINE_RUNS);
    std::memcpy(window.runAttr[slot], line.runAttr, sizeof line.runAttr);
    std::memcpy(window.refStart[slot], line.refStart, LINE_REFS);
    std::memcpy(window.refEnd[slot], line.refEnd, LINE_REFS);
    std::memcpy(window.refValue[slot], line.refValue, sizeof line.refValue);
}

void keepLoadedLine(int32_t n, const LayoutLine& line, TextWindow& window) {
    if (n >= 0 && n < window.cacheLines) copyToSlot(int(n), line, window);
}

int slotOfRow(int row, const TextWindow& w) { return wrap(w.firstRowSlot + row - 1, w.cacheLines); }

int32_t lineOfSlot(int slot, const TextWindow& w) { return w.topLine + wrap(slot - w.topSlot, w.cacheLines); }

int32_t firstShownLine(const TextWindow& w) { return lineOfSlot(w.firstRowSlot, w); }

int32_t lineOfRow(int row, const TextWindow& w) { return firstShownLine(w) + row - 1; }

int32_t lastCachedLine(const TextWindow& w) { return w.topLine + w.cacheLines - 1; }

int shownRows(const TextWindow& w) {
    const int rows = w.visibleRows < w.cacheLines ? w.visibleRows : w.cacheLines;
    return rows < 0 ? 0 : rows;
}

int rowSlot(int row, const TextWindow& w) {
    if (!w.cacheMemory || row < 1 || row > shownRows(w)) return -1;
    const int32_t line = lineOfRow(row, w);
    if (line > w.lastLine || line > lastCachedLine(w)) return -1;
    return slotOfRow(row, w);
}

void keepVisibleCached(TextWindow& w) {
    if (!w.cacheMemory || w.lastLine < 0) return;
    const int32_t want = std::min(lineOfRow(shownRows(w), w), w.lastLine);
    while (lastCachedLine(w) < want)
        if (loadLineAfter(w) < 0) break;
}

void moveView(TextWindow& w, int n) { w.firstRowSlot = int16_t(wrap(w.firstRowSlot + n % w.cacheLines, w.cacheLines)); }

int loadLineAfter(TextWindow& w) {
    const int32_t c = lastCachedLine(w);
    if (c >= w.lastLine) return -1;
    LayoutLine line;
    readtwork(c + 1, w, line);
    copyToSlot(w.topSlot, line, w);  // the first cached line gives way to the new last one
    turnRing(w, 1);
    return 0;
}

int loadLineBefore(TextWindow& w) {
    if (w.topLine <= 0) return -1;
    LayoutLine line;
    readtwork(w.topLine - 1, w, line);
    copyToSlot(w.bottomSlot, line, w);  // the last cached line gives way to the new first one
    turnRing(w, -1);
    return 0;
}

// How many lines a refill loads: at least those the view lacks after the move,
// a batch of visibleRows when it can, never one that the view still shows.
void refillForward(TextWindow& w, int n) {
    const int rows = shownRows(w);
    const int32_t last = lineOfRow(rows, w) + n;     // shown last after the move
    const int32_t keepFrom = firstShownLine(w) + n;  // shown first after the move
    const int32_t bottom = lastCachedLine(w);
    int32_t count = std::max<int32_t>(rows, last - bottom);
    count = std::min(count, keepFrom - w.topLine);
    count = std::min(count, w.lastLine - bottom);
    if (count > w.cacheLines) skipLines(w, count - w.cacheLines), count = w.cacheLines;
    for (int32_t i = 0; i < count; ++i)
        if (loadLineAfter(w) < 0) break;
}

void refillBack(TextWindow& w, int n) {
    const int rows = shownRows(w);
    const int32_t first = firstShownLine(w) + n;    // shown first after the move
    const int32_t keepTo = lineOfRow(rows, w) + n;  // shown last after the move
    const int32_t bottom = lastCachedLine(w);
    int32_t count = std::max<int32_t>(rows, w.topLine - first);
    count = std::min(count, bottom - keepTo);
    count = std::min(count, w.topLine);
    if (count > w.cacheLines) skipLines(w, -(count - w.cacheLines)), count = w.cacheLines;
    for (int32_t i = 0; i < count; ++i)
        if (loadLineBefore(w) < 0) break;
}
