// The glyph table compiled in (glyphs.cpp, made by glyphgen).
#include "platform/glyphs.h"

namespace pc98::font {

extern const uint8_t single[SINGLE_BYTES];
extern const uint8_t singleHas[256];
extern const uint16_t doubleIndex[INDEX_ENTRIES];
extern const uint8_t doubleGlyphs[];

namespace {
size_t countGlyphs() {
    size_t n = 0;
    for (size_t i = 0; i < INDEX_ENTRIES; ++i)
        if (doubleIndex[i] >= n) n = size_t(doubleIndex[i]) + 1;
    return n;
}
}  // namespace

const Table& table() {
    static const Table t{single, singleHas, doubleIndex, doubleGlyphs, countGlyphs()};
    return t;
}

}  // namespace pc98::font
