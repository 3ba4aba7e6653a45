/*
 * Walks a string from front to back and asks at each position whether a well-formed UTF-8
 * character starts there; such a character is copied whole, unless it is a control, and anything
 * else is escaped one byte at a time. Printing a line is a thin layer over that walk. The search
 * for controls is separate and does not check whether the UTF-8 around them is well formed.
 */
#include "tools/visible.h"

namespace {

// The length of the well-formed UTF-8 character at s[i], or 0.
size_t utf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    // Range of the second byte, narrowed for four lead bytes: E0 and F0 would otherwise admit
    // overlong forms, ED the surrogates, and F4 values above U+10FFFF.
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the trail bytes are read, as a character may be cut off by the end of s.
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

const char kHex[] = "0123456789abcdef";

}  // namespace

std::string visibleText(std::string_view s, bool keepLineFeeds) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if ((c < 0x20 && !(keepLineFeeds && c == '\n')) || c == 0x7F) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        const size_t n = utf8Length(s, i);
        if (n == 0) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            // Only the lead byte is consumed, so the next byte gets its own chance to start a
            // character: E3 81 41 becomes \xe3\x81A.
            ++i;
        } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            out += "\\u00";
            out += kHex[d >> 4];
            out += kHex[d & 15];
            i += 2;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

void printVisibleLine(std::FILE* f, std::string_view line) {
    // Line feeds inside line are escaped as well, so the output is one line.
    const std::string v = visibleText(line) + "\n";
    std::fwrite(v.data(), 1, v.size(), f);
}

int controlCharacter(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return c;
        if (c == 0xC2 && i + 1 < s.size()) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            if (d >= 0x80 && d <= 0x9F) return d;
        }
    }
    return -1;
}
