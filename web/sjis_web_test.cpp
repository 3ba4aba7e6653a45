// The browser build's table conversion gives what the native iconv gives: every
// byte, every lead/trail pair, every BMP character, and damaged input.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>

#include "machine.h"

namespace {

// The native conversion as platform/sjis.cpp does it: an unconvertible character
// becomes `bad` and is skipped (a lead byte with its trail, UTF-8 by its lead).
std::string native(const char* to, const char* from, const std::string& s, const char* bad, bool* ok) {
    *ok = true;
    iconv_t cd = iconv_open(to, from);
    std::string out;
    char buf[256];
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, o - buf);
        if (r == (size_t)-1 && errno != E2BIG) {
            *ok = false;
            out += bad;
            size_t skip = 1;
            if (std::string(from) == "CP932" && inLeft >= 2 && pc98::is_lead_byte((uint8_t)*in)) skip = 2;
            else if (std::string(from) == "UTF-8") {
                unsigned char c = (unsigned char)*in;
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (skip > inLeft) skip = inLeft;
            }
            in += skip;
            inLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::string hex(const std::string& s) {
    std::string h;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X ", c);
        h += b;
    }
    return h;
}

std::string utf8(unsigned c) {
    std::string s;
    if (c < 0x80) s += char(c);
    else if (c < 0x800) s += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
    else s += {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
    return s;
}

}  // namespace

// The lead bytes of the table are those of the machine's own test.
namespace pc98 {
bool is_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
}  // namespace pc98

TEST(SjisTable, EveryByteAndPairDecodesAsIconvDoes) {
    bool ok;
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, char(b));
        ASSERT_EQ(pc98::sjis_to_utf8(one), native("UTF-8", "CP932", one, "\xE2\x96\xA1", &ok)) << hex(one);
        for (int t = 0; t < 256 && pc98::is_lead_byte(uint8_t(b)); ++t) {
            const std::string two{char(b), char(t), 'A'};
            ASSERT_EQ(pc98::sjis_to_utf8(two), native("UTF-8", "CP932", two, "\xE2\x96\xA1", &ok)) << hex(two);
        }
    }
}

TEST(SjisTable, EveryCharacterEncodesAsIconvDoes) {
    for (unsigned c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const std::string s = utf8(c) + "x";
        bool want = true, got = true;
        ASSERT_EQ(hex(pc98::utf8_to_sjis(s, &got)), hex(native("CP932", "UTF-8", s, "?", &want))) << std::hex << c;
        ASSERT_EQ(got, want) << std::hex << c;
    }
}

TEST(SjisTable, DamagedInputAsIconv) {
    struct Case {
        const char* name;
        std::string text;
        bool toSjis;
    };
    const Case cases[] = {
        {"a lead byte at the end", "\x8C\x9B\x96", false},
        {"a lead byte before a control", "\x96\x0A" "A", false},
        {"a zero byte inside", std::string("A\0B", 3), false},
        {"a cut UTF-8 character at the end", "\xE6\x86", true},
        {"a stray continuation byte", "A\x80" "B", true},
        {"a character beyond the BMP", "\xF0\x9F\x98\x80" "A", true},
        {"an overlong form", "\xC0\xAF" "A", true},
        {"a zero byte in UTF-8", std::string("A\0B", 3), true},
        {"a surrogate in UTF-8", "\xED\xA0\x80" "A", true},
    };
    for (const auto& c : cases) {
        bool want = true, got = true;
        if (c.toSjis) {
            EXPECT_EQ(hex(pc98::utf8_to_sjis(c.text, &got)), hex(native("CP932", "UTF-8", c.text, "?", &want))) << c.name;
            EXPECT_EQ(got, want) << c.name;
        } else {
            EXPECT_EQ(pc98::sjis_to_utf8(c.text), native("UTF-8", "CP932", c.text, "\xE2\x96\xA1", &want)) << c.name;
        }
    }
}
