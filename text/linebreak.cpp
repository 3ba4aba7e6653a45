/*
 * Tests whether a character fits the line and, for one that breaks, walks back character by
 * character to an allowed break.
 */
#include "text/linebreak.h"

int breakCarry(const char* line, int length, const char* next, int lastStart) {
    int pos = length;
    for (;;) {
        const int carry = length - pos;
        const int prev = carry == 0 && lastStart >= 0 ? lastStart : fitBytes(0, line, pos - 1);
        // Moving the first character too would empty the line, so even a forbidden break stands
        // here.
        if (prev == 0) return carry;
        if (noLineStart(next, 0) == 0 && noLineEnd(line, prev) == 0) return carry;
        pos = prev;
        next = line + prev;
    }
}

Placement placeChar(int len, const char* ch, int n, int width, int margin) {
    const int limitA = width - 1 - margin;
    const int limitB = width + 1 - margin;
    if (len + n <= limitA) return Placement::Append;
    // Width 40, margin 0, len 38, n 2: 40 exceeds 39 but not 41, so a closing mark hangs.
    if (len + n <= limitB && noLineStart(ch, 0)) return Placement::Hang;
    return Placement::Break;
}
