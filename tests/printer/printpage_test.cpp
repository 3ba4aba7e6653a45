// The printer-stream reader: where each character of a stream lands on the sheet.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "printer/stream.h"

namespace {

using S = std::string;
constexpr PrinterCommands ESCP = PrinterCommands::EscP;
constexpr PrinterCommands NM = PrinterCommands::Nm;

// ESC @ resets the printer and ESC M picks 12 characters per inch, so a column is 72 / 12 = 6
// points; most of the expected x values below are multiples of 6.
const S INIT = "\x1b@\x1bM";                                 // ESC/P, elite
// The literal is broken after \x1b because a hex escape takes in all the hex digits that follow
// it, and c1 would become part of it. At 6 points a column, margin 3 lies at x = 18 and margin 83
// leaves 80 columns.
const S NM_INIT = "\x1b" "c1\x1bL003\x1b/083";               // NM, margins 3 and 83
// Wraps two-byte JIS codes in FS & and FS ., with FS S setting 3 dots of space on either side. The
// argument is a C string, so it cannot carry a zero byte, and the single bytes that follow are
// read as ordinary text again.
S kanji(const char* jis) { return S("\x1c&\x1cS\x03\x03") + jis + "\x1c."; }

// The printed characters other than blanks, as (page, character) with the cell.
struct Seen {
    int page;
    char32_t code;
    // In points from the sheet's left and top edges: the first line has y = TOP_MARGIN, and
    // without a left margin the first column has x = 0.
    double x, y, width;
    bool wide, bold, underline;
};
// Blanks are dropped here but have already moved the position, so their effect still shows in the
// x of the next character.
std::vector<Seen> seen(const PrintedDocument& d) {
    std::vector<Seen> out;
    for (size_t p = 0; p < d.pages.size(); ++p)
        for (const PrintedChar& c : d.pages[p].chars)
            if (c.code != U' ') out.push_back({int(p), c.code, c.x, c.y, c.width, c.wide, c.bold, c.underline});
    return out;
}
// Keeps the characters but not the page count or the counts of unknown characters and skipped
// codes; tests that need those call readPrinterStream themselves.
std::vector<Seen> seen(const S& stream, PrinterCommands m) { return seen(readPrinterStream(stream, m)); }

std::u32string codes(const std::vector<Seen>& v) {
    std::u32string s;
    for (const Seen& c : v) s += c.code;
    return s;
}

TEST(PrintPage, EscpPlacesTheMarginKanjiAndLinesAsThePrinterDoes) {
    // Eleven blanks take x to 66, the kanji is 12 wide and puts a at 78, and a is 6 wide and puts
    // b at 84. CR LF then brings c back to 0, one line lower.
    const auto v = seen(INIT + "\x1c.           " + kanji("!Z") + "ab\r\n" + "c\x0c", ESCP);
    // The checks below index v, so a wrong count has to end the test here.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].code, U'【');
    EXPECT_DOUBLE_EQ(v[0].x, 66);  // eleven elite columns
    EXPECT_FLOAT_EQ(v[0].y, TOP_MARGIN);
    EXPECT_FLOAT_EQ(v[0].width, 12);  // 3 + 24 + 3 dots of 1/180 inch
    EXPECT_TRUE(v[0].wide);
    EXPECT_FLOAT_EQ(v[1].x, 78);
    EXPECT_FLOAT_EQ(v[1].width, 6);
    EXPECT_FLOAT_EQ(v[2].x, 84);
    EXPECT_FLOAT_EQ(v[3].x, 0);
    EXPECT_FLOAT_EQ(v[3].y, TOP_MARGIN + LINE_PITCH);
    EXPECT_EQ(readPrinterStream(INIT + "x\x0c", ESCP).pages.size(), 1u) << "the last form feed makes no empty sheet";
}

TEST(PrintPage, PitchesAndKanjiSpacing) {
    struct Case {
        const char* what;
        S stream;
        PrinterCommands m;
        // The first character stands at 0 in ESC/P and at 18 in NM, so this is its advance plus
        // that margin. Pica gives 72 / 10 = 7.2; kanji spacing 0 0 gives 24 dots of 1/180 inch,
        // 9.6 points; NM pica gives 18 + 7.2 = 25.2, the margin staying where the elite pitch put
        // it. Streams with zero operands pass their length, as a zero byte would otherwise end the
        // string.
        double second;  // x of the second character
    } cases[] = {
        {"pica after ESC @", "\x1b@ab", ESCP, 7.2},
        {"elite", "\x1b@\x1bMab", ESCP, 6},
        {"15 cpi", "\x1b@\x1bgab", ESCP, 4.8},
        {"master select, elite bit", "\x1b@\x1b!\x01" "ab", ESCP, 6},
        {"kanji spacing 3 3", "\x1b@\x1c&\x1cS\x03\x03$\"$\"", ESCP, 12},
        {"kanji spacing 0 0", S("\x1b@\x1c&\x1cS\x00\x00$\"$\"", 12), ESCP, 9.6},
        {"kanji spacing 6 0", S("\x1b@\x1c&\x1cS\x06\x00$\"$\"", 12), ESCP, 12},
        {"NM columns", NM_INIT + "ab", NM, 24},
        {"NM kanji", NM_INIT + "\x82\xa0\x82\xa0", NM, 30},
        {"NM pica", NM_INIT + "\x1bN" "ab", NM, 25.2},
    };
    for (const Case& c : cases) {
        const auto v = seen(c.stream, c.m);
        ASSERT_EQ(v.size(), 2u) << c.what;
        // Values such as 7.2 and 9.6 have no exact binary form, hence a tolerance.
        EXPECT_NEAR(v[1].x, c.second, 1e-4) << c.what;
    }
}

TEST(PrintPage, BoldAndUnderline) {
    // ESC/P: ESC - underlines single bytes only, FS - kanji only.
    const auto e = seen(INIT + "\x1b" "Ea\x1b" "Fb\x1b-\x01" "c" + kanji("$\"") + S("\x1b-\x00", 3) + "d\x1c-\x01" "e" + kanji("$$") +
                            S("\x1c-\x00", 3) + kanji("$&"),
                        ESCP);
    // Also fixes the length at eight, which the two tables below rely on. あ is printed while ESC -
    // is on and e while FS - is on, and neither may be underlined; of the kanji, い alone is.
    ASSERT_EQ(codes(e), U"abcあdeいう");
    const bool bold[] = {true, false, false, false, false, false, false, false};
    const bool under[] = {false, false, true, false, false, false, true, false};
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].bold, bold[i]) << i;
        EXPECT_EQ(e[i].underline, under[i]) << i;
    }
    // NM: ESC ! / ESC " bold, ESC X / ESC Y underline for every character.
    const auto n = seen(NM_INIT + "\x1b!\x1bX" "a\x82\xa0\x1b\"\x1bY" "b\x1b_\x01" "c", NM);
    ASSERT_EQ(codes(n), U"aあbc");
    EXPECT_TRUE(n[0].bold && n[0].underline && n[1].bold && n[1].underline);
    EXPECT_FALSE(n[2].bold || n[2].underline || n[3].bold);
    // From the margin at 18, a takes one column, あ two and b one, so c stands at 42; a printed
    // operand would push it further right.
    EXPECT_FLOAT_EQ(n[3].x, 18 + 4 * 6) << "ESC _ 1 takes its operand and prints nothing";
}

TEST(PrintPage, NmMarginsWrapAtColumn83) {
    // Columns 3 to 82 hold 80 characters, the last at 18 + 79 * 6 = 492 and ending on the right
    // margin at 498. The CR LF after the wrapped 81st moves down one more line, and z starts at
    // the left margin, not at 0.
    const auto v = seen(NM_INIT + S(81, 'a') + "\r\n" + "\x1b_\x01z", NM);
    ASSERT_EQ(v.size(), 82u);
    EXPECT_FLOAT_EQ(v[0].x, 18);  // margin 3
    EXPECT_FLOAT_EQ(v[79].x, 18 + 79 * 6);
    EXPECT_FLOAT_EQ(v[79].y, TOP_MARGIN);
    EXPECT_FLOAT_EQ(v[80].x, 18) << "the 81st character goes to the next line";
    EXPECT_FLOAT_EQ(v[80].y, TOP_MARGIN + LINE_PITCH);
    EXPECT_FLOAT_EQ(v[81].x, 18);
    EXPECT_FLOAT_EQ(v[81].y, TOP_MARGIN + 2 * LINE_PITCH);
}

TEST(PrintPage, MarginsThatLeaveTheLineOrNoColumnAreIgnored) {
    struct Case {
        const char* what;
        S stream;
        PrinterCommands m;
        double firstX;   // of "ab"'s a
        // Equal to firstX where the margins leave a single column: b no longer fits beside a and
        // wraps to the same x on the next line. Where a margin is ignored, b follows 6 points
        // after a. With ESC l 10 and then ESC Q 5, the left margin of 60 points stays and the
        // right one is dropped, giving 60 and 66.
        double secondX;  // of b
    } cases[] = {
        {"ESC/P left margin 5, elite", INIT + S("\x1bl\x05") + "ab", ESCP, 30, 36},
        {"ESC/P left margin past the line", INIT + S("\x1bli") + "ab", ESCP, 0, 6},
        {"ESC/P left margin at the right one", INIT + S("\x1bQ\x0a\x1bl\x0a") + "ab", ESCP, 0, 6},
        {"ESC/P right margin past the line", INIT + S("\x1bQ\xff\x1b$\xe0\x01") + "ab", ESCP, 0, 6},
        {"ESC/P right margin 1 column", INIT + S("\x1bQ\x01") + "ab", ESCP, 0, 0},
        {"ESC/P right margin left of the left one", INIT + S("\x1bl\x0a\x1bQ\x05") + "ab", ESCP, 60, 66},
        {"NM margins 3 and 4", NM_INIT + S("\x1b/004") + "ab", NM, 18, 18},
        {"NM left margin past the line", NM_INIT + S("\x1bL200") + "ab", NM, 18, 24},
        {"NM right margin past the line", S("\x1b" "c1\x1b/999\x1b" "F1270") + "ab", NM, 0, 6},
    };
    for (const Case& c : cases) {
        const auto v = seen(c.stream, c.m);
        ASSERT_EQ(v.size(), 2u) << c.what;
        EXPECT_FLOAT_EQ(v[0].x, c.firstX) << c.what;
        EXPECT_FLOAT_EQ(v[1].x, c.secondX) << c.what;
        for (const Seen& ch : v) EXPECT_LE(ch.x + ch.width, PAGE_WIDTH) << c.what;
    }
}

TEST(PrintPage, ATabAfterMovesFarPastTheMarginStillWrapsTheNextCharacter) {
    // ESC \ moves 32767/120 inch each time: five million of them, at 1/15 inch
    // pitch, lie more tab stops away than an int can count.
    S stream = INIT + "\x1bg";
    // The operand is little-endian, 0x7FFF = 32767. The sum is about 1.37e9 inches, or 2.05e10
    // columns of 1/15 inch; with a stop each 8 columns that is some 2.56e9 stops, above the
    // 2147483647 a 32-bit int can hold.
    for (int i = 0; i < 5000000; ++i) stream += S("\x1b\\\xff\x7f");
    stream += "\tA";
    const auto v = seen(stream, ESCP);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_FLOAT_EQ(v[0].x, 0);
    // However far right the position was, the wrap costs a single line.
    EXPECT_FLOAT_EQ(v[0].y, TOP_MARGIN + LINE_PITCH);
}

TEST(PrintPage, FormFeedsAndFullSheetsMakePages) {
    struct Case {
        S stream;
        // A form feed ends a sheet, and the one after it counts once something is printed there or
        // another form feed ends it. So two form feeds alone make two sheets, while CR LF after
        // the last form feed adds none, and an empty stream still has one.
        size_t pages;
    } cases[] = {
        {"", 1}, {"a", 1}, {"a\x0c", 1}, {"a\x0c" "b\x0c", 2}, {"\x0c\x0c", 2}, {"a\x0c\r\n", 1}, {"a\x0c" "b", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(readPrinterStream(INIT + c.stream, ESCP).pages.size(), c.pages) << c.stream;

    // An A4 sheet between half-inch margins holds 64 lines of 1/6 inch.
    S lines;
    // Six lines more than a sheet holds, so indexes 64 to 69 fall on the second page.
    for (int i = 0; i < 70; ++i) lines += "x\r\n";
    const auto v = seen(INIT + lines, ESCP);
    ASSERT_EQ(v.size(), 70u);
    EXPECT_EQ(v[63].page, 0);
    EXPECT_FLOAT_EQ(v[63].y, TOP_MARGIN + 63 * LINE_PITCH);
    EXPECT_EQ(v[64].page, 1);
    EXPECT_FLOAT_EQ(v[64].y, TOP_MARGIN);
    EXPECT_EQ(readPrinterStream(INIT + lines, ESCP).pages.size(), 2u);
}

TEST(PrintPage, LinesOfAPitchBelowOneSixthInchNeverPassTheBottomMargin) {
    // 6-point lines (ESC 3 15, NM ESC T 10): the 128th would start 7.9 points
    // above the margin, and its characters, 1/6 inch tall, would pass it.
    S lines;
    for (int i = 0; i < 140; ++i) lines += "x\r\n";
    // 15/180 inch and 10/120 inch are both 6 points, so the two command sets must break the page
    // at the same line.
    for (const auto& [stream, m] : {std::pair{INIT + "\x1b" "3\x0f" + lines, ESCP}, std::pair{NM_INIT + "\x1bT10" + lines, NM}}) {
        const auto v = seen(stream, m);
        ASSERT_EQ(v.size(), 140u);
        // This line starts 756 points below the top margin and ends at 768, inside the roughly
        // 769.9 available. The next would end at 774 and so opens a new page.
        EXPECT_EQ(v[126].page, 0);
        EXPECT_NEAR(v[126].y, TOP_MARGIN + 126 * 6, 0.01);
        EXPECT_EQ(v[127].page, 1);
        EXPECT_FLOAT_EQ(v[127].y, TOP_MARGIN);
        for (const Seen& c : v) EXPECT_LE(c.y + LINE_PITCH, PAGE_HEIGHT - BOTTOM_MARGIN + 0.01);
    }
    // Lines wider apart than 1/6 inch still need their whole pitch: 36 points.
    const auto wide = seen(INIT + "\x1b" "A\x1e" + lines, ESCP);
    EXPECT_EQ(wide[20].page, 0);
    EXPECT_EQ(wide[21].page, 1);
}

TEST(PrintPage, CharacterCodesOfBothCommandSets) {
    struct Case {
        const char* what;
        S stream;
        PrinterCommands m;
        std::u32string want;
        // An unknown code prints U+25A1 in its place and is counted once. The stray byte 0x80 must
        // not swallow the a after it.
        int unknown;
    } cases[] = {
        {"ESC/P JIS", INIT + kanji("$\"") + kanji("(!") + kanji("!D") + kanji("0!"), ESCP, U"あ─…亜", 0},
        {"ESC/P row 12 outside the table", INIT + kanji(",\""), ESCP, U"\u25A1", 1},
        {"NM Shift-JIS", NM_INIT + "\x82\xa0\x88\x9f\x87\x40\xfa\x40", NM, U"あ亜①ⅰ", 0},
        {"NM NEC box pieces", NM_INIT + "\x86\xa2\x86\xa4\x86\xae\x86\xde", NM, U"─│┌┼", 0},
        {"NM row 12 outside the table", NM_INIT + "\x86\xa0", NM, U"\u25A1", 1},
        {"half-width katakana", INIT + "\xb1\xdf", ESCP, U"ｱﾟ", 0},
        {"a stray byte", INIT + "\x80" "a", ESCP, U"\u25A1a", 1},
    };
    for (const Case& c : cases) {
        const PrintedDocument d = readPrinterStream(c.stream, c.m);
        EXPECT_EQ(codes(seen(d)), c.want) << c.what;
        EXPECT_EQ(d.unknownCharacters, c.unknown) << c.what;
    }
}

// Each stream ends in A after the operands. Reading too few operand bytes would print some of them
// before A, and reading too many would lose A. For example, ESC * mode 39 has 3 bytes a column, so
// a count of 2 covers the 6 bytes abcdef; FS 2 takes a two-byte code and 72 bytes of dots (24 x 24
// / 8).
TEST(PrintPage, CodesAreSkippedWithTheirOperandsNeverPrinted) {
    struct Case {
        const char* what;
        S stream;
        PrinterCommands m;
        // Codes whose length is known add nothing here even though they print nothing. For an
        // unknown one the code letter is dropped with its ESC or FS, and reading goes on at the
        // next byte.
        int skipped;  // codes the reader does not know
    } cases[] = {
        {"bit image", INIT + S("\x1b*\x27\x02\x00" "abcdef", 11) + "A", ESCP, 0},
        {"8-dot image", INIT + S("\x1bK\x03\x00xyz", 7) + "A", ESCP, 0},
        {"tab stops", INIT + S("\x1b" "D\x08\x10\x00", 5) + "A", ESCP, 0},
        {"extended command", INIT + S("\x1b(U\x01\x00\x0a", 6) + "A", ESCP, 0},
        {"user kanji", INIT + "\x1c" "2!!" + S(72, 'Q') + "A", ESCP, 0},
        {"page length in inches", INIT + S("\x1b" "C\x00\x0b", 4) + "A", ESCP, 0},
        {"unknown ESC/P code", INIT + "\x1b" "zA", ESCP, 1},
        {"unknown FS code", INIT + "\x1c" "zA", ESCP, 1},
        {"NM bit image", NM_INIT + "\x1bS0003xyzA", NM, 0},
        {"NM tabs", NM_INIT + "\x1b(008,016.A", NM, 0},
        {"NM position", NM_INIT + "\x1b" "F0160A", NM, 0},
        {"unknown NM code", NM_INIT + "\x1bzA", NM, 1},
    };
    for (const Case& c : cases) {
        const PrintedDocument d = readPrinterStream(c.stream, c.m);
        EXPECT_EQ(codes(seen(d)), U"A") << c.what;
        EXPECT_EQ(d.skippedCodes, c.skipped) << c.what;
    }
}

TEST(PrintPage, AnyStreamIsReadToItsEndWithoutLeavingTheSheet) {
    // Holds codes of both command sets, so whichever set reads it also meets codes of the other.
    const S sample = INIT + "\x1c.           " + kanji("!Z") + "\x1b" "E\x1b-\x01" "ab" + S("\x1b*\x00\x05\x00", 5) + "12345\r\n\x0c" +
                     NM_INIT + "\x82\xa0\x1b(1,2.\x1bS0002xy";
    std::vector<S> streams;
    // Each prefix, from empty to whole, cuts the sample at another byte, so codes also end before
    // or within their operands.
    for (size_t n = 0; n <= sample.size(); ++n) streams.push_back(sample.substr(0, n));
    // A fixed seed repeats the same streams from run to run with the same C library.
    std::srand(7);
    for (int k = 0; k < 200; ++k) {
        S s;
        // About a quarter of the bytes are ESC, FS, form feed, CR or LF, so that codes and page
        // breaks come up often; the rest can be any byte value.
        for (int i = 0; i < 300; ++i) s += char(std::rand() % 4 == 0 ? "\x1b\x1c\x0c\r\n"[std::rand() % 5] : std::rand() & 0xFF);
        streams.push_back(s);
    }
    for (const S& s : streams) {
        for (PrinterCommands m : {ESCP, NM}) {
            const PrintedDocument d = readPrinterStream(s, m);
            ASSERT_GE(d.pages.size(), 1u);
            for (const PrintedPage& p : d.pages)
                for (const PrintedChar& c : p.chars) {
                    ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
                    ASSERT_GE(c.x, 0);
                    ASSERT_GE(c.y, TOP_MARGIN - 0.01);
                    // Characters are LINE_PITCH tall whatever line spacing the stream sets, so the
                    // bottom edge is tested, not just y. The 0.01 allows for rounding.
                    ASSERT_LE(c.y + LINE_PITCH, PAGE_HEIGHT - BOTTOM_MARGIN + 0.01);
                }
        }
    }
}

TEST(PrintPage, TheCommandSetIsGuessedFromTheFirstBytes) {
    struct Case {
        S stream;
        // A Shift-JIS pair such as 82 A0 in the text points to NM and FS & to ESC/P. The 0x82
        // right after an ESC is followed by 0x1C, which is no trail byte, and does not make the
        // stream NM. With no sign either way the answer is ESC/P.
        PrinterCommands want;
    } cases[] = {
        {"\x1b@\x1bM", ESCP}, {"\x1b" "c1\x1bL003", NM}, {"abc\x1c&$\"", ESCP}, {"ab\x82\xa0", NM},
        {"\x1b\x82\x1c&", ESCP}, {"", ESCP}, {"plain text\r\n", ESCP},
    };
    for (const Case& c : cases)
        EXPECT_EQ(guessPrinterCommands(reinterpret_cast<const uint8_t*>(c.stream.data()), c.stream.size()), c.want)
            << c.stream;
}

TEST(PrintPage, ShiftJisConversions) {
    EXPECT_EQ(utf8OfSjis("\x96\xe2\x91\xe8-03"), "問題-03");
    // The NEC box piece becomes the standard line character, and a lead byte with nothing after it
    // becomes one □.
    EXPECT_EQ(utf8OfSjis("\x86\xa2" "a\x82"), "─a□");
    EXPECT_EQ(sjisOfJis(0x2422), 0x82A0);
    // Trail bytes skip 0x7F: in this row 0x5F maps to 0x7E and 0x60 to 0x80.
    EXPECT_EQ(sjisOfJis(0x2160), 0x8180);
    // Lead bytes jump from 0x9F to 0xE0, since the values between include the single-byte
    // katakana; row 0x5F is the first beyond the gap.
    EXPECT_EQ(sjisOfJis(0x5F21), 0xE040);
    // The leads include both sides of that gap, 0x9F and 0xE0, and 0xEA, which holds the last JIS
    // row, 0x74.
    for (unsigned lead : {0x81u, 0x88u, 0x9Fu, 0xE0u, 0xEAu})
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            EXPECT_EQ(sjisOfJis(jisOfSjis(uint8_t(lead), uint8_t(trail))), lead << 8 | trail) << std::hex << lead << trail;
        }
    EXPECT_EQ(jisOfNecBoxPiece(0x86A2), 0x2821);
    EXPECT_EQ(jisOfNecBoxPiece(0x86A0), 0);
}

// Every code prints as iconv's CP932 reads it (a printable byte, or a lead byte and
// a trail byte), the NEC box row as the standard character for it, anything else
// as nothing.
TEST(PrintPage, EveryCodeAsIconvReadsIt) {
    // Naming the byte order keeps iconv from writing a byte order mark, so one character is
    // exactly 4 bytes.
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    ASSERT_NE(cd, (iconv_t)-1);
    auto viaIconv = [&](unsigned code) -> char32_t {
        // A single-byte code sits in the second element, which is why ip starts at in + 1 for it.
        char in[2] = {char(code >> 8), char(code & 0xFF)};
        char* ip = code < 0x100 ? in + 1 : in;
        size_t il = code < 0x100 ? 1 : 2;
        // Room for two characters, so that two bytes read as two characters, such as 0x4141, fill
        // the buffer and can be told from one.
        unsigned char out[8];
        char* op = reinterpret_cast<char*>(out);
        size_t ol = sizeof out;
        // Returns the converter to its initial state, so a code that failed leaves nothing behind
        // for the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Accepts a code only if all its input was used and exactly one character came out;
        // otherwise 0 stands for nothing printed.
        if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0 || ol != sizeof out - 4) return 0;
        // The top byte is made unsigned before the shift, as a large one would overflow int.
        return char32_t(out[0] | out[1] << 8 | out[2] << 16 | unsigned(out[3]) << 24);
    };
    for (unsigned code = 0; code < 0x10000; ++code) {
        // Two bytes that are not one character give iconv two characters, or none.
        char32_t want = 0;
        if (code >= 0x100) {
            const uint16_t box = jisOfNecBoxPiece(uint16_t(code));
            // A box code is looked up by its standard twin: 0x86A2 gives JIS 0x2821, then
            // Shift-JIS 0x849F, and iconv is asked for that.
            want = viaIconv(box ? sjisOfJis(box) : code);
        } else if (code >= 0x20 && code != 0x7F) {
            want = viaIconv(code);
        }
        ASSERT_EQ(unsigned(unicodeOfSjis(code)), unsigned(want)) << std::hex << code;
    }
    // The low 16 bits are the box code 0x86A2, so cutting the argument to 16 bits would wrongly
    // find a character.
    EXPECT_EQ(unicodeOfSjis(0x186A2), 0u);
    iconv_close(cd);
}

}  // namespace
