// The glyph table of the browser build: read once from /glyphs.bin, which the
// page writes into the program's file system before it starts. Without it every
// character shows as the placeholder box, and standard error says why.
#include <cstdio>
#include <vector>

#include "platform/glyphs.h"

namespace pc98::font {

namespace {

struct Loaded {
    std::vector<uint8_t> single = std::vector<uint8_t>(SINGLE_BYTES);
    std::vector<uint8_t> singleHas = std::vector<uint8_t>(256);
    std::vector<uint16_t> doubleIndex = std::vector<uint16_t>(INDEX_ENTRIES);
    std::vector<uint8_t> doubleGlyphs = std::vector<uint8_t>(32);
    Table table{};
};

bool read(Loaded& g, const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    const size_t fixed = SINGLE_BYTES + 256 + INDEX_ENTRIES * 2;
    if (bytes.size() < fixed + 32 || (bytes.size() - fixed) % 32 != 0) return false;
    const uint8_t* p = bytes.data();
    g.single.assign(p, p + SINGLE_BYTES);
    p += SINGLE_BYTES;
    g.singleHas.assign(p, p + 256);
    p += 256;
    const size_t count = (bytes.size() - fixed) / 32;
    for (size_t i = 0; i < INDEX_ENTRIES; ++i, p += 2) {
        g.doubleIndex[i] = uint16_t(p[0] | p[1] << 8);  // little-endian
        if (g.doubleIndex[i] >= count) return false;
    }
    g.doubleGlyphs.assign(p, static_cast<const uint8_t*>(bytes.data() + bytes.size()));
    return true;
}

Loaded load() {
    Loaded g;
    if (!read(g, "/glyphs.bin")) {
        std::fprintf(stderr, "the glyph table /glyphs.bin is missing or damaged: characters show as boxes\n");
        g = Loaded{};
    }
    g.table = Table{g.single.data(), g.singleHas.data(), g.doubleIndex.data(), g.doubleGlyphs.data(),
                    g.doubleGlyphs.size() / 32};
    return g;
}

}  // namespace

const Table& table() {
    static const Loaded g = load();
    return g.table;
}

}  // namespace pc98::font
