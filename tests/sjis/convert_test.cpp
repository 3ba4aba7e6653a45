// The conversions through the generated table give what glibc's iconv gives, run
// the way the system ran it before the table: every byte, every lead byte with
// every second byte, every BMP character, every two-byte UTF-8 string, damaged
// input, and output buffers too small for a character.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "sjis/convert.h"
#include "sjis/sjis.h"

namespace {

// What the conversions were: iconv, an unconvertible character becoming `bad`
// and passed over (a lead byte with its trail; UTF-8 by its first byte), the
// output going through a buffer of `chunk` bytes.
std::string iconvText(const char* to, const char* from, const std::string& s, const char* bad, size_t chunk = 256,
                      bool* ok = nullptr) {
    if (ok) *ok = true;
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return "(no converter)";
    std::string out;
    char buf[256];
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    while (inLeft > 0) {
        // Each round starts again at the front of buf, so chunk may be at most 256, and at least
        // as long as the longest converted character: with less, iconv would write nothing, report
        // E2BIG and the loop would never end.
        char* o = buf;
        size_t oLeft = chunk;
        errno = 0;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - buf));
        // E2BIG only means that the chunk is full, so the next round goes on from where in stands.
        // Malformed input, a character the target lacks and one cut off at the end all come here.
        if (r == (size_t)-1 && errno != E2BIG) {
            if (ok) *ok = false;
            out += bad;
            // The width is taken from the first byte alone, whatever follows it. For E6 86 41 42
            // iconv stops at E6, three bytes are passed over, the A among them, and the result is
            // "?B".
            size_t skip = 1;
            const auto c = (unsigned char)*in;
            if (std::string(from) == "CP932" && inLeft >= 2 && isLead(c))
                skip = 2;
            else if (std::string(from) == "UTF-8")
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            // A cut character announces more than is left: E6 86 asks for 3 of 2 bytes. Without
            // this limit inLeft, being unsigned, would wrap round.
            if (skip > inLeft) skip = inLeft;
            in += skip;
            inLeft -= skip;
            // A call without input puts the converter back into its initial state, so that nothing
            // of the failed character carries over.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

// All or nothing: the converted text, or where iconv stopped.
bool iconvStrict(const std::string& utf8, std::string* sjis, size_t* stop) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    // A CP932 character takes at most two bytes and comes from at least one UTF-8 byte, so this is
    // always room enough and a failure is never for want of space.
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = out.data();
    size_t oLeft = out.size();
    // On failure iconv leaves in at the first byte of the character it could not convert, which is
    // where stop comes from. On success in has reached the end.
    const bool done = iconv(cd, &in, &inLeft, &o, &oLeft) != (size_t)-1;
    iconv_close(cd);
    *stop = size_t(in - utf8.data());
    *sjis = done ? out.substr(0, out.size() - oLeft) : "";
    return done;
}

// Comparing in hex makes a failed check show the bytes, which could otherwise be unprintable or
// broken UTF-8.
std::string hex(const std::string& s) {
    std::string h;
    char b[4];
    // As unsigned char a byte from 80h up prints as two digits. As a negative char it would widen
    // to FFFFFF.. and be cut off by b, which holds two digits, a blank and the end.
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X ", c);
        h += b;
    }
    return h;
}

// The test's UTF-8 comes from the project's own appendUtf8, so a fault there would reach the input
// of both sides alike. ConvertUtf8 below compares it with literal bytes.
std::string utf8(unsigned c) {
    std::string s;
    appendUtf8(s, c);
    return s;
}

const std::string BOX = "\xE2\x96\xA1";  // □

TEST(ConvertSjis, EveryByteAndPairAsIconv) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, char(b));
        ASSERT_EQ(hex(sjisToUtf8(one, BOX)), hex(iconvText("UTF-8", "CP932", one, BOX.c_str()))) << hex(one);
        // The condition holds isLead, so for a byte that is no lead byte the inner loop does not
        // run at all.
        for (int t = 0; t < 256 && isLead(uint8_t(b)); ++t) {
            // The A behind the pair shows how many bytes were consumed: a conversion that takes
            // one too many loses it, one that takes too few puts something before it.
            const std::string two{char(b), char(t), 'A'};
            ASSERT_EQ(hex(sjisToUtf8(two, BOX)), hex(iconvText("UTF-8", "CP932", two, BOX.c_str()))) << hex(two);
            // The character alone: its code point, and whether it comes back as it was.
            std::string viaTable, viaIconv = iconvText("UTF-8", "CP932", two.substr(0, 2), "");
            // With an empty replacement, an empty result from iconv means that the pair has no
            // character.
            bool exact = false;
            const bool ok = sjisCharToUtf8(reinterpret_cast<const uint8_t*>(two.data()), 2, viaTable, &exact);
            ASSERT_EQ(ok, !viaIconv.empty()) << hex(two);
            ASSERT_EQ(hex(viaTable), hex(viaIconv)) << hex(two);
            if (ok) {
                // Some characters stand under two CP932 codes and go back to only one of them.
                // exact must be true for that code and false for the other.
                ASSERT_EQ(exact, iconvText("CP932", "UTF-8", viaIconv, "?") == two.substr(0, 2)) << hex(two);
            }
        }
    }
}

TEST(ConvertSjis, EveryCharacterAsIconv) {
    for (unsigned c = 0; c < 0x10000; ++c) {
        // The surrogates are no characters of their own. That leaves 65536 - 2048 = 63488 code
        // points to compare.
        if (c >= 0xD800 && c < 0xE000) continue;
        const std::string s = utf8(c) + "x";
        bool ok = false, iconvOk = false;
        const std::string want = iconvText("CP932", "UTF-8", s, "?", 256, &iconvOk);
        ASSERT_EQ(hex(utf8ToSjis(s, "?", &ok)), hex(want)) << std::hex << c;
        ASSERT_EQ(ok, iconvOk) << std::hex << c;
        std::string strict, iconvSjis;
        // The x behind the character always converts, so a failure can only be at offset 0.
        // Starting at 99 shows up a bad that was never set.
        size_t bad = 99, stop = 0;
        // This overload is the strict one: on failure it must return false and leave strict empty,
        // as iconvStrict does.
        ASSERT_EQ(utf8ToSjis(s, strict, &bad), iconvStrict(s, &iconvSjis, &stop)) << std::hex << c;
        ASSERT_EQ(hex(strict), hex(iconvSjis)) << std::hex << c;
        // After a success stop is the length of the text, and bad is not looked at.
        if (!iconvOk) {
            ASSERT_EQ(bad, stop) << std::hex << c;
        }
    }
}

TEST(ConvertSjis, EveryTwoByteUtf8StringAsIconv) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const std::string s = std::string{char(a), char(b)} + "\xE6\x86\xB2" "A";
            bool ok = false, iconvOk = false;
            ASSERT_EQ(hex(utf8ToSjis(s, "?", &ok)), hex(iconvText("CP932", "UTF-8", s, "?", 256, &iconvOk))) << hex(s);
            ASSERT_EQ(ok, iconvOk) << hex(s);
            // UTF-32 has room for every character, so iconv fails here only on malformed UTF-8.
            // iconvOk is set anew by the call to the left of && before it is read.
            ASSERT_EQ(isValidUtf8(s), iconvText("UTF-32LE", "UTF-8", s, "", 256, &iconvOk).size() && iconvOk) << hex(s);
        }
}

TEST(ConvertSjis, DamagedInputAndSmallBuffersAsIconv) {
    struct Case {
        const char* name;
        std::string text;
        bool toUtf8;
    };
    // Literals are split where a hex digit follows an escape, since "\x0AA" would be read as a
    // single escape. Texts with a zero byte give their length, or they would end there.
    const Case cases[] = {
        {"a lead byte at the end", "\x8C\x9B\x96", true},
        {"a lead byte before a control", "\x96\x0A" "A", true},
        {"a lead byte before 7Fh", "\x88\x7F" "A", true},
        {"a zero byte inside", std::string("A\0B", 3), true},
        {"bytes with no character", "\x80\xA0\xFD\xFE\xFF" "A", true},
        {"the NEC and IBM rows", "\x87\x40\x87\x9C\xED\x40\xFA\x40\xFC\x4B", true},
        {"kanji", "\x8C\x9B\x96\x40\x87\x40\xB1", true},
        {"a cut UTF-8 character at the end", "\xE6\x86", false},
        {"a cut UTF-8 character inside", "\xE6\x86" "AB", false},
        {"a stray continuation byte", "A\x80" "B", false},
        {"a character beyond the BMP", "\xF0\x9F\x98\x80" "A", false},
        {"above 10FFFFh", "\xF4\x90\x80\x80" "A", false},
        {"bytes that begin nothing", "\xF8\x88\x80\x80\x80\xFF" "A", false},
        {"an overlong form", "\xC0\xAF" "A\xE0\x80\xAF", false},
        {"a zero byte in UTF-8", std::string("A\0B", 3), false},
        {"a surrogate in UTF-8", "\xED\xA0\x80" "A", false},
        {"the yen sign and the overline", "\xC2\xA5\xE2\x80\xBE", false},
        {"kanji", "\xE6\x86\xB2\xE6\xB3\x95\xE2\x91\xA0", false},
    };
    for (const Case& c : cases)
        for (size_t chunk : {3, 4, 5, 7, 256}) {  // from the longest character up
            // Only iconv goes through the small buffer. The table conversion has one answer, which
            // all five sizes must match.
            const char* to = c.toUtf8 ? "UTF-8" : "CP932";
            const char* from = c.toUtf8 ? "CP932" : "UTF-8";
            const std::string want = iconvText(to, from, c.text, c.toUtf8 ? BOX.c_str() : "?", chunk);
            const std::string got = c.toUtf8 ? sjisToUtf8(c.text, BOX) : utf8ToSjis(c.text, "?");
            EXPECT_EQ(hex(got), hex(want)) << c.name << ", a buffer of " << chunk;
        }
}

TEST(ConvertSjis, OneCharacterAtATime) {
    struct Case {
        std::string sjis;
        int length;   // the bytes decodeSjis takes, 0 none
        char32_t code;
    } cases[] = {
        {"A", 1, U'A'},
        {std::string(1, '\0'), 1, 0},
        {"\xB1", 1, U'\uFF71'},
        {"\x88\x9F", 2, U'\u4E9C'},
        {"\x87\x40", 2, U'\u2460'},
        {"\x88", 0, 0},
        {"\x88\x7F", 0, 0},
        {"\x88\x3F", 0, 0},
        {"\x80", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so that the zero byte, whose code is 0, passes only if
        // decodeSjis really wrote it.
        char32_t code = 0xDEAD;
        const int n = decodeSjis(reinterpret_cast<const uint8_t*>(c.sjis.data()), c.sjis.size(), &code);
        EXPECT_EQ(n, c.length) << hex(c.sjis);
        if (n) {
            EXPECT_EQ(code, c.code) << hex(c.sjis);
            std::string back;
            EXPECT_TRUE(encodeSjis(code, back)) << hex(c.sjis);
            EXPECT_EQ(back, c.sjis) << hex(c.sjis);
        }
    }
    // Characters that come in two forms go back to one of them.
    std::string back;
    EXPECT_TRUE(encodeSjis(U'\u00A5', back));
    EXPECT_EQ(back, "\x5C");
    // back still holds the yen sign's byte from the call before: a refused character must add
    // nothing and remove nothing.
    EXPECT_FALSE(encodeSjis(U'\U0001F600', back));
    EXPECT_EQ(back, "\x5C");
}

TEST(ConvertUtf8, LengthsAndCodePoints) {
    struct Case {
        std::string text;
        int length;  // the bytes decodeUtf8 takes, 0 none
        char32_t code;
    } cases[] = {
        {"A", 1, U'A'},
        {"\xC2\xA5", 2, U'\u00A5'},
        {"\xE6\x86\xB2", 3, U'\u61B2'},
        {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"\xE6\x86", 0, 0},
        {"\x80", 0, 0},
        {"\xC1\xBF", 0, 0},
        {"\xED\xBF\xBF", 0, 0},
        {"\xF4\x90\x80\x80", 0, 0},
    };
    // The last three refused texts are well formed by their bits alone: C1 BF would be an overlong
    // 7Fh, ED BF BF the surrogate DFFFh, and F4 90 80 80 would be 110000h, one past the last code
    // point.
    for (const Case& c : cases) {
        char32_t code = 0;
        const int n = decodeUtf8(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), &code);
        EXPECT_EQ(n, c.length) << hex(c.text);
        EXPECT_EQ(codePointAt(c.text, 0), n ? c.code : U'\uFFFD') << hex(c.text);
        // Each text is a single character or a damaged one, so it is valid just when decodeUtf8
        // takes all of it.
        EXPECT_EQ(isValidUtf8(c.text), n == int(c.text.size())) << hex(c.text);
        if (n) {
            EXPECT_EQ(utf8(unsigned(code)), c.text) << hex(c.text);
        }
    }
    size_t bad = 0;
    EXPECT_FALSE(isValidUtf8("ab\xE6\x86\xB2\xE6", &bad));
    // The kanji fills bytes 2 to 4. The offset reported is that of the cut character's first byte.
    EXPECT_EQ(bad, 5u);
    // What a first byte announces, by its bits.
    const struct {
        int from, to, length;
    } lengths[] = {{0x00, 0x7F, 1}, {0x80, 0xBF, 0}, {0xC0, 0xDF, 2}, {0xE0, 0xEF, 3}, {0xF0, 0xFF, 4}};
    // utf8Length judges by the high bits only: C1 still announces 2 and FF still 4, although
    // decodeUtf8 refuses C1 BF. A length from here does not make the character valid.
    for (const auto& l : lengths)
        for (int b = l.from; b <= l.to; ++b) EXPECT_EQ(utf8Length(uint8_t(b)), l.length) << std::hex << b;
}

}  // namespace
