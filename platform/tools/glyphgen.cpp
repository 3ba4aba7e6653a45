// Build-time tool: turns Unifont's Japanese hex font into the glyph table of the
// virtual PC-98 (single-byte codes 8 x 16, Shift-JIS double-byte codes 16 x 16),
// each double-byte code drawn as the character sjis/ converts it to.
// Usage: glyphgen unifont_jp.hex out.cpp
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sjis/convert.h"
#include "sjis/sjis.h"

namespace {

std::map<unsigned, std::vector<unsigned char>> font;  // code point -> 16 or 32 bytes

bool loadHex(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        char* colon = std::strchr(line, ':');
        if (!colon) continue;
        unsigned cp = std::strtoul(line, nullptr, 16);
        std::vector<unsigned char> bits;
        for (char* p = colon + 1; p[0] && p[1] && p[0] != '\n'; p += 2) {
            char hex[3] = {p[0], p[1], 0};
            bits.push_back((unsigned char)std::strtoul(hex, nullptr, 16));
        }
        if (bits.size() == 16 || bits.size() == 32) font[cp] = bits;
    }
    std::fclose(f);
    return true;
}

// A Shift-JIS (CP932) pair -> its Unicode code point, 0 when unmapped.
unsigned toUnicode(const unsigned char sj[2]) {
    char32_t c = 0;
    return decodeSjis(sj, 2, &c) == 2 ? unsigned(c) : 0;
}

// The opening quotation marks stand in for "、" and "。" in vertical text, so
// their full-width forms sit in the upper right of the cell, as on the PC-98.
bool upperRight(unsigned cp) { return cp == 0x2018 || cp == 0x201C; }

// 16 x 16 glyph of a code point; an 8-wide glyph is centred, or put in the right
// half for the marks above.
bool wideGlyph(unsigned cp, unsigned char out[32]) {
    auto it = font.find(cp);
    if (it == font.end()) return false;
    const auto& b = it->second;
    if (b.size() == 32) {
        std::memcpy(out, b.data(), 32);
    } else {
        const int shift = upperRight(cp) ? 0 : 4;
        for (int r = 0; r < 16; ++r) {
            unsigned v = (unsigned)b[r] << shift;
            out[2 * r] = (unsigned char)(v >> 8);
            out[2 * r + 1] = (unsigned char)v;
        }
    }
    return true;
}

// NEC row 12 (box drawing and dots, Shift-JIS 86xxh) drawn with the standard JIS
// characters that the printer uses for them.
const unsigned necRow12[][2] = {
    {0x86A2, 0x2821}, {0x86A3, 0x282C}, {0x86A4, 0x2822}, {0x86A5, 0x282D}, {0x86A6, 0x2144},
    {0x86A7, 0x2144}, {0x86A8, 0x2127}, {0x86A9, 0x2127}, {0x86AA, 0x2144}, {0x86AB, 0x2144},
    {0x86AC, 0x2127}, {0x86AD, 0x2127}, {0x86AE, 0x2823}, {0x86B1, 0x282E}, {0x86B2, 0x2824},
    {0x86B5, 0x282F}, {0x86B6, 0x2826}, {0x86B9, 0x2831}, {0x86BA, 0x2825}, {0x86BD, 0x2830},
    {0x86BE, 0x2827}, {0x86BF, 0x283C}, {0x86C2, 0x2837}, {0x86C5, 0x2832}, {0x86C6, 0x2829},
    {0x86C7, 0x283E}, {0x86CA, 0x2839}, {0x86CD, 0x2834}, {0x86CE, 0x2828}, {0x86D1, 0x2838},
    {0x86D2, 0x283D}, {0x86D5, 0x2833}, {0x86D6, 0x282A}, {0x86D9, 0x283A}, {0x86DA, 0x283F},
    {0x86DD, 0x2835}, {0x86DE, 0x282B}, {0x86E1, 0x283B}, {0x86E4, 0x2840}, {0x86ED, 0x2836},
};

void jisToSjis(unsigned jis, unsigned char out[2]) {
    unsigned j1 = jis >> 8, j2 = jis & 0xFF;
    unsigned s1 = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
    unsigned s2 = (j1 & 1) ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E;
    out[0] = (unsigned char)s1;
    out[1] = (unsigned char)s2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: glyphgen unifont_jp.hex out.cpp\n");
        return 2;
    }
    if (!loadHex(argv[1])) {
        std::fprintf(stderr, "glyphgen: cannot read %s\n", argv[1]);
        return 1;
    }
    // Single-byte codes: ASCII with the yen sign and overline of JIS X 0201, and the
    // half-width katakana.
    std::vector<unsigned char> single(256 * 16, 0);
    std::vector<unsigned char> singleHas(256, 0);
    for (unsigned c = 0x20; c <= 0xDF; ++c) {
        unsigned cp = 0;
        if (c <= 0x7E) cp = c == 0x5C ? 0xA5 : c == 0x7E ? 0x203E : c;
        else if (c >= 0xA1) cp = 0xFF61 + (c - 0xA1);
        else continue;
        auto it = font.find(cp);
        if (it == font.end() || it->second.size() != 16) continue;
        std::memcpy(&single[c * 16], it->second.data(), 16);
        singleHas[c] = 1;
    }
    // Double-byte codes: the lead bytes x 189 trail slots (40h..FCh, 7Fh empty).
    std::vector<unsigned short> index(LEAD_BYTES * 189, 0);
    std::vector<unsigned char> glyphs(32, 0);  // glyph 0: unused
    std::map<unsigned, unsigned> row12;
    for (auto& m : necRow12) row12[m[0]] = m[1];
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLead(uint8_t(lead))) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (!isTrail(uint8_t(trail))) continue;
            unsigned char sj[2] = {(unsigned char)lead, (unsigned char)trail};
            unsigned code = lead << 8 | trail;
            auto r12 = row12.find(code);
            if (r12 != row12.end()) jisToSjis(r12->second, sj);
            unsigned cp = toUnicode(sj);
            unsigned char g[32];
            if (!cp || !wideGlyph(cp, g)) continue;
            index[leadIndex(uint8_t(lead)) * 189 + (trail - 0x40)] = (unsigned short)(glyphs.size() / 32);
            glyphs.insert(glyphs.end(), g, g + 32);
        }
    }

    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "glyphgen: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Generated by glyphgen from GNU Unifont (unifont_jp.hex). Do not edit.\n");
    std::fprintf(out, "#include <cstdint>\nnamespace pc98::font {\n");
    auto dump = [&](const char* decl, const unsigned char* p, size_t n) {
        std::fprintf(out, "%s[%zu] = {", decl, n);
        for (size_t i = 0; i < n; ++i) std::fprintf(out, "%s%u,", i % 32 ? "" : "\n", p[i]);
        std::fprintf(out, "\n};\n");
    };
    dump("extern const uint8_t single", single.data(), single.size());
    dump("extern const uint8_t singleHas", singleHas.data(), singleHas.size());
    std::fprintf(out, "extern const uint16_t doubleIndex[%zu] = {", index.size());
    for (size_t i = 0; i < index.size(); ++i) std::fprintf(out, "%s%u,", i % 24 ? "" : "\n", index[i]);
    std::fprintf(out, "\n};\n");
    dump("extern const uint8_t doubleGlyphs", glyphs.data(), glyphs.size());
    std::fprintf(out, "}  // namespace pc98::font\n");
    std::fclose(out);
    std::printf("glyphgen: %zu double-byte glyphs\n", glyphs.size() / 32 - 1);
    return 0;
}
