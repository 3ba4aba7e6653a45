// CP932 through the generated table, and UTF-8.
#include "sjis/convert.h"

#include <algorithm>

#include "sjis/table.h"

// Converts between CP932, code points and UTF-8 in two layers: routines for one character, and
// loops over whole texts built on them. A decoder's 0 means that no character begins there, and
// each loop then either stops or puts out the replacement and moves on. Decoding CP932 indexes the
// table directly, while encoding searches its sorted list by code point. Nothing is kept between
// calls.
int decodeSjis(const uint8_t* p, size_t n, char32_t* c) {
    if (n == 0) return 0;
    const uint8_t b = p[0];
    if (isLead(b)) {
        if (n < 2 || !isTrail(p[1])) return 0;
        *c = sjis_table::pairs[leadIndex(b)][p[1] - 0x40];
        return *c ? 2 : 0;
    }
    *c = sjis_table::single[b];
    // The table has 0 both for 00h and for bytes with no character, so 00h needs its own test.
    return *c || b == 0 ? 1 : 0;
}

bool encodeSjis(char32_t c, std::string& out) {
    if (c == 0) {
        out += '\0';
        return true;
    }
    const uint32_t* begin = sjis_table::encodings;
    const uint32_t* end = begin + sjis_table::encodingCount;
    // The code point fills an entry's high half, so the search lands on the first entry at or
    // above it: U+3042 is sought as 30420000h. Codes from 10000h up would lose bits in the shift.
    const uint32_t* e = c < 0x10000 ? std::lower_bound(begin, end, uint32_t(c) << 16) : end;
    if (e == end || *e >> 16 != c) return false;
    const uint32_t bytes = *e & 0xFFFF;
    if (bytes > 0xFF) out += char(bytes >> 8);
    out += char(bytes & 0xFF);
    return true;
}

int decodeUtf8(const uint8_t* p, size_t n, char32_t* c) {
    if (n == 0) return 0;
    const uint8_t b = p[0];
    const int length = utf8Length(b);
    if (length == 1) {
        *c = b;
        return 1;
    }
    // C0h and C1h begin only overlong forms, F5h and up only codes past 10FFFFh; the length test
    // keeps the loop below inside n.
    if (length == 0 || b < 0xC2 || b > 0xF4 || size_t(length) > n) return 0;
    // The mask keeps the lead byte's payload bits: for E3h, length 3, it is 0Fh and v starts as 3.
    char32_t v = b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        v = v << 6 | (p[k] & 0x3F);
    }
    // The smallest code for each length: E0h 80h 80h gives 0, below 800h, and is refused as
    // overlong.
    static constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < least[length] || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) return 0;
    *c = v;
    return length;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Six bits go into each continuation byte: U+3042 becomes E3h 81h 82h.
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

namespace {

const uint8_t* bytesOf(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

// On success *badOffset is left as it was.
bool isValidUtf8(std::string_view s, size_t* badOffset) {
    char32_t c;
    for (size_t i = 0; i < s.size();) {
        const int n = decodeUtf8(bytesOf(s) + i, s.size() - i, &c);
        if (n == 0) {
            if (badOffset) *badOffset = i;
            return false;
        }
        i += size_t(n);
    }
    return true;
}

char32_t codePointAt(std::string_view s, size_t offset) {
    char32_t c;
    // The bounds test comes first because the unsigned subtraction would wrap for an offset past
    // the end.
    if (offset >= s.size() || decodeUtf8(bytesOf(s) + offset, s.size() - offset, &c) == 0) return 0xFFFD;
    return c;
}

std::string sjisToUtf8(std::string_view sjis, std::string_view bad) {
    std::string out;
    const uint8_t* p = bytesOf(sjis);
    for (size_t i = 0; i < sjis.size();) {
        char32_t c;
        const int n = decodeSjis(p + i, sjis.size() - i, &c);
        if (n > 0) {
            appendUtf8(out, c);
            i += size_t(n);
        } else {
            out += bad;
            i += std::min(size_t(charBytes(p[i])), sjis.size() - i);
        }
    }
    return out;
}

std::string utf8ToSjis(std::string_view utf8, std::string_view bad, bool* ok) {
    if (ok) *ok = true;
    std::string out;
    const uint8_t* p = bytesOf(utf8);
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        const int n = decodeUtf8(p + i, utf8.size() - i, &c);
        // A failed encodeSjis appends nothing, so the replacement follows the converted text
        // directly.
        if (n > 0 && encodeSjis(c, out)) {
            i += size_t(n);
            continue;
        }
        if (ok) *ok = false;
        out += bad;
        // A stray continuation byte has length 0; without the max the loop would stay on it.
        i += std::min(size_t(std::max(utf8Length(p[i]), 1)), utf8.size() - i);
    }
    return out;
}

bool utf8ToSjis(std::string_view utf8, std::string& sjis, size_t* badOffset) {
    // This happens before any reading, so utf8 must not be a view of sjis.
    sjis.clear();
    std::string out;
    const uint8_t* p = bytesOf(utf8);
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        const int n = decodeUtf8(p + i, utf8.size() - i, &c);
        if (n == 0 || !encodeSjis(c, out)) {
            if (badOffset) *badOffset = i;
            return false;
        }
        i += size_t(n);
    }
    sjis = std::move(out);
    return true;
}

bool sjisCharToUtf8(const uint8_t* bytes, int length, std::string& utf8, bool* exact) {
    if (exact) *exact = false;
    std::string made;
    for (int i = 0; i < length;) {
        char32_t c;
        const int n = decodeSjis(bytes + i, size_t(length - i), &c);
        if (n == 0) return false;
        appendUtf8(made, c);
        i += n;
    }
    // A length of 0 ends here as a failure.
    if (made.empty()) return false;
    // For example, 8790h decodes to U+2252, which encodes as 81E0h, so *exact stays false.
    if (exact) {
        std::string back;
        *exact = utf8ToSjis(made, back) && back == std::string(reinterpret_cast<const char*>(bytes), size_t(length));
    }
    utf8 += made;
    return true;
}

// Empty text gives true; a lead byte cut off at the end gives false.
bool readsAsSjis(std::string_view s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    size_t i = 0;
    char32_t c;
    while (i < s.size()) {
        const int n = decodeSjis(p + i, s.size() - i, &c);
        if (n == 0) return false;
        i += size_t(n);
    }
    return true;
}
