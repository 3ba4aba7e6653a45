// The characters that may not begin or end a line, and cutting at a width.
#include "sjis/sjis.h"

namespace {

struct Wide {
    uint8_t lead, trail;
};

// Closing punctuation and brackets, then the NEC row 12 box-drawing codes that
// join to the left.
constexpr Wide kNoStartWide[] = {
    {0x81, 0x42}, {0x81, 0x41}, {0x81, 0x43}, {0x81, 0x45}, {0x81, 0x44}, {0x81, 0x6A},
    {0x81, 0x76}, {0x81, 0x70}, {0x81, 0x6C}, {0x81, 0x78}, {0x81, 0x7A}, {0x81, 0x74},
    {0x81, 0x72},
    {0x86, 0xA4}, {0x86, 0xA5}, {0x86, 0xA8}, {0x86, 0xA9}, {0x86, 0xAC}, {0x86, 0xAD},
    {0x86, 0xB2}, {0x86, 0xB3}, {0x86, 0xB4}, {0x86, 0xB5}, {0x86, 0xBA}, {0x86, 0xBB},
    {0x86, 0xBC}, {0x86, 0xBD}, {0x86, 0xC6}, {0x86, 0xC7}, {0x86, 0xC8}, {0x86, 0xC9},
    {0x86, 0xCA}, {0x86, 0xCB}, {0x86, 0xCC}, {0x86, 0xCD},
};
constexpr uint8_t kNoStartNarrow[] = {0xA1, 0x29, 0x5D, 0xA5, 0x7D, 0xA3, 0xA4, 0x2C, 0xDF, 0xDE};

constexpr Wide kNoEndWide[] = {
    {0x81, 0x69}, {0x81, 0x6F}, {0x81, 0x75}, {0x81, 0x6B},
    {0x81, 0x77}, {0x81, 0x79}, {0x81, 0x73}, {0x81, 0x71},
};
constexpr uint8_t kNoEndNarrow[] = {0x28, 0x5B, 0x7B, 0xA2};

// Which lead bytes and which single bytes a list has at all: most characters
// are in neither, and are told so by one look-up.
struct Present {
    bool lead[256] = {};
    bool single[256] = {};
};

template <int W, int N>
constexpr Present presentIn(const Wide (&wide)[W], const uint8_t (&narrow)[N]) {
    Present p;
    for (const Wide& w : wide) p.lead[w.lead] = true;
    for (uint8_t b : narrow) p.single[b] = true;
    return p;
}

constexpr Present kNoStart = presentIn(kNoStartWide, kNoStartNarrow);
constexpr Present kNoEnd = presentIn(kNoEndWide, kNoEndNarrow);

template <int W>
int member(const char* text, int offset, const Wide (&wide)[W], const Present& present) {
    const auto* p = reinterpret_cast<const uint8_t*>(text) + offset;
    // A lead byte never equals a single-byte entry, so the pair is compared only
    // when the character is double-byte; the trail byte of a lead byte at the
    // end of a string is its NUL, which matches no entry.
    if (charBytes(p[0]) == 2) {
        if (!present.lead[p[0]]) return 0;
        for (const Wide& w : wide)
            if (p[0] == w.lead && p[1] == w.trail) return 2;
        return 0;
    }
    return present.single[p[0]] ? 1 : 0;
}

}  // namespace

int noLineStart(const char* text, int offset) { return member(text, offset, kNoStartWide, kNoStart); }

int noLineEnd(const char* text, int offset) { return member(text, offset, kNoEndWide, kNoEnd); }

int fitBytes(int mode, const char* text, int n) {
    if (n < 0) return 0;
    int p = 0;
    for (;;) {
        const auto b = static_cast<uint8_t>(text[p]);
        if (b == 0) return p;
        const int len = charBytes(b);
        // A lead byte whose trail is the terminating NUL ends the text there.
        if (len == 2 && text[p + 1] == 0) return p;
        if (p + len > n) break;
        p += len;
    }
    return mode == 0 ? p : p + noLineStart(text, p);
}
