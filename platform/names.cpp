/*
 * Works out an edit distance row by row, keeping three rows instead of the whole table.
 */
#include "platform/names.h"

#include <algorithm>
#include <vector>

namespace pc98 {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

size_t name_distance(const std::string& a, const std::string& b) {
    // Three rows of the table: i - 2, i - 1 and i.
    std::vector<size_t> before(b.size() + 1), above(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // The two swaps move the rows down one; row then holds old values, all overwritten below.
        before.swap(above);
        above.swap(row);
        row[0] = i;
        const char ai = lowerAscii(a[i - 1]);
        for (size_t j = 1; j <= b.size(); ++j) {
            const char bj = lowerAscii(b[j - 1]);
            row[j] = std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + (ai != bj)});
            // "Tba" against "Tab" costs 1 here, before[1] + 1, where two substitutions would cost
            // 2.
            if (i > 1 && j > 1 && ai == lowerAscii(b[j - 2]) && lowerAscii(a[i - 2]) == bj)
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
    }
    // With a empty, this is still the first row's b.size().
    return row[b.size()];
}

}  // namespace pc98
