// web-glyphbin: the glyph table that the browser's programs share, as one file:
// the single-byte glyphs (256 x 16 bytes), which of them exist (256 bytes), the
// double-byte index (60 x 189 entries, 16 bits little-endian) and the double-byte
// glyphs (32 bytes each), one after another (platform/glyphs_web.cpp reads it).
//
//   web-glyphbin FILE
#include <cstdio>
#include <string>

#include "platform/glyphs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: web-glyphbin FILE\n");
        return 2;
    }
    const pc98::font::Table& t = pc98::font::table();
    std::string out(reinterpret_cast<const char*>(t.single), pc98::font::SINGLE_BYTES);
    out.append(reinterpret_cast<const char*>(t.singleHas), 256);
    for (size_t i = 0; i < pc98::font::INDEX_ENTRIES; ++i) {
        out += char(t.doubleIndex[i] & 0xFF);
        out += char(t.doubleIndex[i] >> 8);
    }
    out.append(reinterpret_cast<const char*>(t.doubleGlyphs), t.doubleCount * 32);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "web-glyphbin: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
