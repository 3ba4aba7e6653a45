// Shift-JIS (CP932, with the NEC extensions) to and from UTF-8 in the browser
// build: the tables sjisgen made from the native iconv, used the way the native
// conversion uses iconv (an unconvertible character becomes □ or ?).
#include <algorithm>
#include <cstdint>
#include <string>

#include "machine.h"

namespace pc98 {

extern const uint16_t sjisSingle[256];
extern const uint8_t sjisLeadIndex[256];
extern const uint16_t sjisPairs[];
extern const uint32_t sjisEncodingCount;
extern const uint32_t sjisEncodings[];

namespace {

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// One character of UTF-8 at s[i]: its code and length; false for bytes that are
// no character (then *len is how many bytes to skip, as the lead byte says).
bool decodeUtf8(const std::string& s, size_t i, uint32_t* c, size_t* len) {
    const unsigned char b = (unsigned char)s[i];
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    *len = std::min(n, s.size() - i);
    if (b < 0x80) {
        *c = b;
        return true;
    }
    if (b < 0xC2 || b > 0xF4 || i + n > s.size()) return false;
    uint32_t v = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        const unsigned char t = (unsigned char)s[i + k];
        if ((t & 0xC0) != 0x80) return false;
        v = v << 6 | (t & 0x3F);
    }
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) return false;
    *c = v;
    return true;
}

}  // namespace

std::string sjis_to_utf8(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        uint32_t c = 0;
        if (!sjisLeadIndex[b]) {
            c = sjisSingle[b];
            ++i;
            if (b == 0) {
                out += '\0';
                continue;
            }
        } else if (i + 1 < s.size()) {
            c = sjisPairs[size_t(sjisLeadIndex[b] - 1) * 256 + uint8_t(s[i + 1])];
            i += 2;
        } else {
            ++i;  // a lead byte at the end: a character cut short
        }
        if (c) appendUtf8(out, c);
        else out += "\xE2\x96\xA1";  // □
    }
    return out;
}

std::string utf8_to_sjis(const std::string& s, bool* ok) {
    if (ok) *ok = true;
    std::string out;
    for (size_t i = 0; i < s.size();) {
        uint32_t c = 0;
        size_t len = 1;
        const bool valid = decodeUtf8(s, i, &c, &len);
        i += len;
        if (valid && c == 0) {
            out += '\0';
            continue;
        }
        const uint32_t* end = sjisEncodings + sjisEncodingCount;
        const uint32_t* e = valid && c < 0x10000 ? std::lower_bound(sjisEncodings, end, c << 16) : end;
        if (e == end || *e >> 16 != c) {
            if (ok) *ok = false;
            out += '?';
            continue;
        }
        const uint32_t bytes = *e & 0xFFFF;
        if (bytes > 0xFF) out += char(bytes >> 8);
        out += char(bytes & 0xFF);
    }
    return out;
}

}  // namespace pc98
