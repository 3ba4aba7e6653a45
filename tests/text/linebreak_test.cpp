#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/text/sjis_literal.h"
#include "text/linebreak.h"

namespace {

TEST(CharBytes, LeadBytesAreTwoColumnsWide) {
    struct Case {
        int byte, bytes;
    } cases[] = {
        {0x00, 1}, {0x20, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 1}, {0x81, 2}, {0x88, 2}, {0x9F, 2}, {0xA0, 1},
        {0xA1, 1}, {0xB1, 1}, {0xDF, 1}, {0xE0, 2}, {0xEA, 2}, {0xFC, 2}, {0xFD, 1}, {0xFF, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(charBytes(uint8_t(c.byte)), c.bytes) << std::hex << c.byte;
}

std::string wide(int code) { return {char(code >> 8), char(code & 0xFF)}; }
std::string narrow(int code) { return {char(code)}; }

TEST(Kinsoku, EverySetMemberIsFoundWithItsLength) {
    const int startWide[] = {0x8142, 0x8141, 0x8143, 0x8145, 0x8144, 0x816A, 0x8176, 0x8170, 0x816C,
                             0x8178, 0x817A, 0x8174, 0x8172, 0x86A4, 0x86A5, 0x86A8, 0x86A9, 0x86AC,
                             0x86AD, 0x86B2, 0x86B3, 0x86B4, 0x86B5, 0x86BA, 0x86BB, 0x86BC, 0x86BD,
                             0x86C6, 0x86C7, 0x86C8, 0x86C9, 0x86CA, 0x86CB, 0x86CC, 0x86CD};
    const int startNarrow[] = {0xA1, 0x29, 0x5D, 0xA5, 0x7D, 0xA3, 0xA4, 0x2C, 0xDF, 0xDE};
    const int endWide[] = {0x8169, 0x816F, 0x8175, 0x816B, 0x8177, 0x8179, 0x8173, 0x8171};
    const int endNarrow[] = {0x28, 0x5B, 0x7B, 0xA2};
    for (int c : startWide) {
        std::string s = "x" + wide(c);
        EXPECT_EQ(noLineStart(s.c_str(), 1), 2) << std::hex << c;
        EXPECT_EQ(noLineEnd(s.c_str(), 1), 0) << std::hex << c;
    }
    for (int c : startNarrow) {
        std::string s = narrow(c);
        EXPECT_EQ(noLineStart(s.c_str(), 0), 1) << std::hex << c;
        EXPECT_EQ(noLineEnd(s.c_str(), 0), 0) << std::hex << c;
    }
    for (int c : endWide) {
        std::string s = wide(c);
        EXPECT_EQ(noLineEnd(s.c_str(), 0), 2) << std::hex << c;
        EXPECT_EQ(noLineStart(s.c_str(), 0), 0) << std::hex << c;
    }
    for (int c : endNarrow) {
        std::string s = narrow(c);
        EXPECT_EQ(noLineEnd(s.c_str(), 0), 1) << std::hex << c;
        EXPECT_EQ(noLineStart(s.c_str(), 0), 0) << std::hex << c;
    }
}

TEST(Kinsoku, OtherCharactersAreInNeitherSet) {
    const std::string others[] = {
        sj("あ"), sj("ア"), sj("漢"), sj("１"), sj("？"), sj("！"), "A", "a", " ", ".", "0",
        wide(0x86A6),  // a row 12 code that is not listed
        wide(0x86CE), wide(0x86A3),
        wide(0x8242),  // trail byte of "。" after another lead byte
        wide(0x8181),
    };
    for (const auto& s : others) {
        EXPECT_EQ(noLineStart(s.c_str(), 0), 0) << s;
        EXPECT_EQ(noLineEnd(s.c_str(), 0), 0) << s;
    }
    // A trail byte that equals a single-byte entry belongs to the double-byte
    // character: ")" 29h is not seen inside 8129h, nor "(" inside 8128h.
    std::string s = wide(0x8129) + wide(0x8128);
    EXPECT_EQ(noLineStart(s.c_str(), 0), 0);
    EXPECT_EQ(noLineEnd(s.c_str(), 2), 0);
    // A lead byte alone at the end of a string matches nothing.
    std::string lone = "\x81";
    EXPECT_EQ(noLineStart(lone.c_str(), 0), 0);
}

TEST(Kinsoku, SetsMatchTheCharactersTheyName) {
    EXPECT_EQ(noLineStart(sj("。").c_str(), 0), 2);
    EXPECT_EQ(noLineStart(sj("」").c_str(), 0), 2);
    EXPECT_EQ(noLineStart(sj("）").c_str(), 0), 2);
    EXPECT_EQ(noLineStart(sj("ﾞ").c_str(), 0), 1);
    EXPECT_EQ(noLineStart(sj("｡").c_str(), 0), 1);
    EXPECT_EQ(noLineEnd(sj("「").c_str(), 0), 2);
    EXPECT_EQ(noLineEnd(sj("『").c_str(), 0), 2);
    EXPECT_EQ(noLineEnd(sj("｢").c_str(), 0), 1);
    EXPECT_EQ(noLineStart(sj("あ").c_str(), 0), 0);
}

TEST(FitBytes, Cases) {
    struct Case {
        int mode;
        std::string text;
        int n;
        int bytes;
    } cases[] = {
        {0, sj("あいう"), 5, 4},  // the third character would end at byte 6
        {2, sj("あいう"), 5, 4},  // "う" may begin a line: no hanging
        {0, sj("あ。"), 3, 2},
        {2, sj("あ。"), 3, 4},    // "。" hangs over
        {1, sj("あ。"), 3, 4},    // every mode other than 0 hangs
        {-1, sj("あ。"), 3, 4},
        {2, sj("あ。"), 2, 4},    // "。" crosses at once
        {2, sj("あ「"), 3, 2},    // only closing marks hang
        {2, sj("あ、、"), 3, 4},  // at most one character hangs
        {0, sj("あいう"), 6, 6},
        {0, sj("あいう"), 100, 6}, // stops at the NUL
        {0, sj("あいう"), 0, 0},
        {0, sj("あいう"), 1, 0},
        {0, sj("あいう"), -1, 0},
        {2, sj("。"), -5, 0},     // n < 0 gives 0 in every mode
        {2, sj("。"), 0, 2},
        {0, "abc", 2, 2},
        {2, "ab,", 2, 3},
        {2, sj("abﾞ"), 2, 3},
        {0, sj("aあb"), 2, 1},
        {0, "", 5, 0},
        {0, "ab\x81", 10, 2},     // a lead byte cut off by the NUL is not a character
        {2, "ab\x81", 2, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitBytes(c.mode, c.text.c_str(), c.n), c.bytes)
            << "mode " << c.mode << " n " << c.n << " text " << pc98::sjis_to_utf8(c.text);
}

TEST(BlankControls, DamagedBytesBecomeBlanksOfTheirWidth) {
    struct Case {
        std::string text, shown;
    } cases[] = {
        {sj("憲法の前文 ABCｱｲｳ"), sj("憲法の前文 ABCｱｲｳ")},  // sound text stays
        {"", ""},
        {"a\nb\rc\ad\be", "a b c d e"},
        {std::string("a\0b\x1b\x1f\x7f", 6), "a b   "},
        {sj("あ") + "\x81", sj("あ") + " "},             // a lead byte at the end
        {"\x81\n" + sj("い"), sj("　い")},              // a line feed as second byte
        {"\x88\x3f\x88\x7f\x88\xfd", sj("　　　")},  // no Shift-JIS second byte
        {"\x88\x40\x88\x7e\x88\x80\x88\xfc", "\x88\x40\x88\x7e\x88\x80\x88\xfc"},
        {"\xa0\xfd\xff", "\xa0\xfd\xff"},            // single bytes above 7Fh stay
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        blankControls(t.data(), int(t.size()));
        EXPECT_EQ(t, c.shown) << pc98::sjis_to_utf8(c.text);
    }
    // Only the n bytes given are looked at: a lead byte at the n-th is cut off.
    std::string t = "ab\x81\x40";
    blankControls(t.data(), 3);
    EXPECT_EQ(t, "ab \x40");
}

TEST(BreakCarry, Cases) {
    struct Case {
        const char* what;
        std::string line;
        std::string next;
        int carry;
    } cases[] = {
        {"an ordinary pair breaks where it is", sj("あいう"), sj("え"), 0},
        {"a closing mark takes the last character along", sj("あいう"), sj("。"), 2},
        {"two closing marks in a row go back further", sj("あいう、"), sj("。"), 4},
        {"an opening bracket at the end moves", sj("あい「"), sj("え"), 2},
        {"two opening brackets move together", sj("あい「「"), sj("え"), 4},
        {"bracket then a closing mark both move", sj("あい「う"), sj("。"), 4},
        {"the first character never moves", sj("「あ"), sj("。"), 2},
        {"a single-character line never carries", sj("あ"), sj("。"), 0},
        {"a single bracket line never carries", sj("「"), sj("え"), 0},
        {"a line of closing marks stops at its start", sj("、、、"), sj("。"), 4},
        {"a line of brackets stops at its start", sj("「「「"), sj("あ"), 4},
        {"half-width marks", "abc(", "d", 1},
        {"half-width closing after half-width", "abc", ")", 1},
        {"half-width sound mark", sj("ｱｲｳ"), sj("ﾞ"), 1},
        {"mixed widths", sj("ab「"), "c", 2},
        {"empty line", "", sj("。"), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(breakCarry(c.line.c_str(), int(c.line.size()), c.next.c_str()), c.carry) << c.what;
        // Told where the line's last character starts, the same.
        int last = -1;
        for (int i = 0; i < int(c.line.size()); i += charBytes(uint8_t(c.line[size_t(i)]))) last = i;
        EXPECT_EQ(breakCarry(c.line.c_str(), int(c.line.size()), c.next.c_str(), last), c.carry)
            << c.what << ", its last character at " << last;
    }
}

TEST(PlaceChar, LimitsAAndBWithHanging) {
    const std::string maru = sj("。"), a = sj("あ"), comma = ",", x = "x";
    struct Case {
        int len, width, margin;
        const std::string* ch;
        Placement want;
    } cases[] = {
        // width 20: the window shows 21 columns, limit A 19, limit B 21
        {17, 20, 0, &a, Placement::Append},   // ends at 19 = A
        {18, 20, 0, &a, Placement::Break},    // 20 > A, not a closing mark
        {18, 20, 0, &x, Placement::Append},   // 19 = A
        {19, 20, 0, &x, Placement::Break},
        {18, 20, 0, &maru, Placement::Hang},  // 20: between A and B
        {19, 20, 0, &maru, Placement::Hang},  // 21 = B
        {20, 20, 0, &maru, Placement::Break}, // 22 > B
        {20, 20, 0, &comma, Placement::Hang}, // 21 = B
        {21, 20, 0, &comma, Placement::Break},
        // a right margin lowers both limits
        {13, 20, 4, &a, Placement::Append},   // 15 = A
        {14, 20, 4, &a, Placement::Break},
        {15, 20, 4, &maru, Placement::Hang},  // 17 = B
        {16, 20, 4, &maru, Placement::Break},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeChar(c.len, c.ch->c_str(), int(c.ch->size()), c.width, c.margin), c.want)
            << "len " << c.len << " width " << c.width << " margin " << c.margin;
}

// The edge cases of the rule as a whole: a line filled to limit A, then the
// character that comes next.
TEST(PlaceChar, FullLineFollowedByAClosingMark) {
    const int width = 9;  // limits A 8, B 10
    const std::string maru = sj("。");
    // "あいうえ" fills limit A; "。" still fits within B and hangs.
    std::string line = sj("あいうえ");
    EXPECT_EQ(placeChar(int(line.size()), maru.c_str(), 2, width, 0), Placement::Hang);
    // With one more half-width letter the mark would end at 11 > B: the line
    // breaks and its last character goes along with the mark.
    line = sj("あいうえa");
    ASSERT_EQ(placeChar(int(line.size()), maru.c_str(), 2, width, 0), Placement::Break);
    EXPECT_EQ(breakCarry(line.c_str(), int(line.size()), maru.c_str()), 1);
    // Already hung: the next mark cannot hang as well.
    line = sj("あいうえ。");
    ASSERT_EQ(placeChar(int(line.size()), maru.c_str(), 2, width, 0), Placement::Break);
    EXPECT_EQ(breakCarry(line.c_str(), int(line.size()), maru.c_str()), 4);
}

}  // namespace
