// The browser build's iconv gives what the native iconv gives, run the way the
// platform and the printed pages run it: every byte, every lead/trail pair, every
// BMP character, damaged input, and output buffers too small.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>

extern "C" {
void* web_iconv_open(const char* to, const char* from);
size_t web_iconv(void* cd, char** in, size_t* inLeft, char** out, size_t* outLeft);
int web_iconv_close(void* cd);
}

namespace {

struct Iconv {
    void* (*open)(const char*, const char*);
    size_t (*convert)(void*, char**, size_t*, char**, size_t*);
    int (*close)(void*);
};
const Iconv native{[](const char* t, const char* f) -> void* { return iconv_open(t, f); },
                   [](void* cd, char** i, size_t* il, char** o, size_t* ol) { return iconv(iconv_t(cd), i, il, o, ol); },
                   [](void* cd) { return iconv_close(iconv_t(cd)); }};
const Iconv web{web_iconv_open, web_iconv, web_iconv_close};

bool isLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The platform's loop: an unconvertible character becomes `bad` and is skipped (a
// lead byte with its trail, UTF-8 by its lead byte); the output goes through a
// buffer of `chunk` bytes.
std::string convert(const Iconv& ic, const char* to, const char* from, const std::string& s, const char* bad,
                    size_t chunk = 256) {
    void* cd = ic.open(to, from);
    if (cd == (void*)-1) return "(no converter)";
    std::string out;
    char buf[256];
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = chunk;
        errno = 0;
        size_t r = ic.convert(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, o - buf);
        if (r == (size_t)-1 && errno != E2BIG) {
            out += bad;
            out += errno == EINVAL ? "<cut>" : "<bad>";
            size_t skip = 1;
            if (std::string(from) == "CP932" && inLeft >= 2 && isLead((unsigned char)*in)) skip = 2;
            else if (std::string(from) == "UTF-8") {
                unsigned char c = (unsigned char)*in;
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (skip > inLeft) skip = inLeft;
            }
            in += skip;
            inLeft -= skip;
            ic.convert(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    ic.close(cd);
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

TEST(WebIconv, EveryByteAndPairDecodesAsNatively) {
    for (const char* to : {"UTF-8", "UTF-32LE"})
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, char(b));
            ASSERT_EQ(hex(convert(web, to, "CP932", one, "?")), hex(convert(native, to, "CP932", one, "?"))) << hex(one);
            for (int t = 0; t < 256 && isLead(uint8_t(b)); ++t) {
                const std::string two{char(b), char(t), 'A'};
                ASSERT_EQ(hex(convert(web, to, "CP932", two, "?")), hex(convert(native, to, "CP932", two, "?")))
                    << to << " " << hex(two);
            }
        }
}

TEST(WebIconv, EveryCharacterEncodesAsNatively) {
    for (unsigned c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const std::string s = utf8(c) + "x";
        ASSERT_EQ(hex(convert(web, "CP932", "UTF-8", s, "?")), hex(convert(native, "CP932", "UTF-8", s, "?")))
            << std::hex << c;
    }
}

TEST(WebIconv, DamagedInputAndSmallBuffersAsNatively) {
    struct Case {
        const char* name;
        std::string text;
        const char* to;
        const char* from;
        size_t chunk;
    };
    const Case cases[] = {
        {"a lead byte at the end", "\x8C\x9B\x96", "UTF-8", "CP932", 256},
        {"a lead byte before a control", "\x96\x0A" "A", "UTF-8", "CP932", 256},
        {"a zero byte inside", std::string("A\0B", 3), "UTF-8", "CP932", 256},
        {"kanji through a buffer of four bytes", "\x8C\x9B\x96\x40\x87\x40", "UTF-8", "CP932", 4},
        {"kanji through a buffer of five bytes", "\x8C\x9B\x96\x40\x87\x40", "UTF-32LE", "CP932", 5},
        {"a cut UTF-8 character at the end", "\xE6\x86", "CP932", "UTF-8", 256},
        {"a stray continuation byte", "A\x80" "B", "CP932", "UTF-8", 256},
        {"a character beyond the BMP", "\xF0\x9F\x98\x80" "A", "CP932", "UTF-8", 256},
        {"an overlong form", "\xC0\xAF" "A", "CP932", "UTF-8", 256},
        {"a zero byte in UTF-8", std::string("A\0B", 3), "CP932", "UTF-8", 256},
        {"a surrogate in UTF-8", "\xED\xA0\x80" "A", "CP932", "UTF-8", 256},
        {"kanji through a buffer of three bytes", "\xE6\x86\xB2\xE6\xB3\x95", "CP932", "UTF-8", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(convert(web, c.to, c.from, c.text, "?", c.chunk)),
                  hex(convert(native, c.to, c.from, c.text, "?", c.chunk)))
            << c.name;
}

TEST(WebIconv, OtherConversionsAreRefused) {
    for (const auto& [to, from] : {std::pair{"UTF-16", "CP932"}, {"CP932", "EUC-JP"}, {"CP932", "UTF-32LE"}}) {
        errno = 0;
        EXPECT_EQ(web_iconv_open(to, from), (void*)-1) << to << " from " << from;
        EXPECT_EQ(errno, EINVAL);
    }
}
