// The glyph table of the text plane (from GNU Unifont, made by glyphgen): natively
// compiled into the machine; in the browser read once from /glyphs.bin, which the
// page puts into each program's file system, so that the three programs share
// one copy of it (glyphs.bin, the arrays below one after another).
#pragma once
#include <cstddef>
#include <cstdint>

#include "sjis/sjis.h"

namespace pc98::font {

struct Table {
    const uint8_t* single;        // 256 x 16 rows
    const uint8_t* singleHas;     // 256: 1 where single has a glyph
    const uint16_t* doubleIndex;  // [leadIndex(lead) * 189 + trail - 40h]: 0 none, else a glyph of doubleGlyphs
    const uint8_t* doubleGlyphs;  // 32 bytes a glyph
    size_t doubleCount;           // glyphs in doubleGlyphs
};

constexpr size_t SINGLE_BYTES = 256 * 16;
constexpr size_t INDEX_ENTRIES = size_t(LEAD_BYTES) * 189;

const Table& table();

}  // namespace pc98::font
