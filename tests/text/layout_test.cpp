// The layout of texts built with the course tools: line breaking in a window,
// indents, the keep flag, attribute runs, emphasis, references, the records in
// the work file and the page cache.
#include <malloc.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "content/textdb.h"
#include "tests/text/text_fixture.h"
#include "ui/input.h"

using namespace texttest;
using namespace std::string_literals;

namespace {

using Layout = TextFixture;

std::vector<std::string> texts(const std::vector<Line>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}
using Texts = std::vector<std::string>;

// A window 20 columns wide: right - left = 19, so limit A is 18 bytes and a
// closing mark may hang up to 20.
TEST_F(Layout, LinesBreakByTheJapaneseRules) {
    struct Case {
        const char* what;
        const char* body;
        Texts want;
    } cases[] = {
        {"a paragraph continues with the default indent, every paragraph starts at column 0",
         "あいうえおかきくけこさし\nすせそ", {"あいうえおかきくけ", "  こさし", "すせそ"}},
        {"a closing mark after a full line hangs in the free columns",
         "あいうえおかきくけ。こ", {"あいうえおかきくけ。", "  こ"}},
        {"a closing mark that does not fit within limit B takes the last character along",
         "あいうえおかきくけ{margin 2}。", {"あいうえおかきく", "  け。"}},
        {"a second closing mark cannot hang as well",
         "あいうえおかきくけ。。", {"あいうえおかきく", "  け。。"}},
        {"an opening bracket moves to the next line", "あいうえおかきく「け」", {"あいうえおかきく", "  「け」"}},
        {"the line's first character never moves", "{indent 0}{margin 14}「あ。。", {"「", "あ。。"}},
        {"half-width text", "abcdefghijklmnopqrstu", {"abcdefghijklmnopqr", "  stu"}},
        {"an empty line between paragraphs", "あ\n\nい", {"あ", "", "い"}},
        {"a right margin shortens both limits", "{margin 4}あいうえおかきくけ", {"あいうえおかき", "  くけ"}},
        {"indent from the text, then back to the window's",
         "{indent 4}あいうえおかきくけこ\n{defindent}あいうえおかきくけこ",
         {"あいうえおかきくけ", "    こ", "あいうえおかきくけ", "  こ"}},
        {"the break never moves in front of a continuation line's first character",
         "{margin 14}あいうえ「「か", {"あい", "  う", "  え", "  「", "  「", "  か"}},
        {"a continuation line holds its indent and carried bytes", "あいうえおかきくけこさしすせそたちつてとなにぬねの",
         {"あいうえおかきくけ", "  こさしすせそたち", "  つてとなにぬねの"}},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        course(std::string("@text 100\n") + c.body + "\n");
        TextWindow& w = window("txchc", 1, 1, 20, 10, 30, 0, 2);
        ASSERT_EQ(loadText(100, w), 0) << c.what;
        EXPECT_EQ(texts(lines(w)), c.want) << c.what;
    }
}

TEST_F(Layout, KeepFlagOffKeepsOnlyFirstLinesAndCountsThem) {
    course("@text 100\n"
           "{keep 0}あいうえおかきくけこさしすせそたちつてとなに\n"
           "ぬねの\n"
           "はひふへほまみむめもやゆよ\n"
           "{keep 1}らりるれろわをんがぎぐげござじずぜぞ\n");
    TextWindow& w = window("txchc", 1, 1, 20, 10, 30, 0, 2);
    ASSERT_EQ(loadText(100, w), 0);
    EXPECT_EQ(texts(lines(w)), (Texts{"あいうえおかきくけ", "ぬねの", "はひふへほまみむめ", "らりるれろわをんが",
                                      "  ぎぐげござじずぜ", "  ぞ"}));
    EXPECT_EQ(w.lastLine, 5);
}

TEST_F(Layout, TheFirstTwentyAttributeChangesOfALineAreRecordedAndDrawn) {
    // 25 colour changes, one before each letter; the 21st and later are lost, so
    // the last five letters keep the 20th colour.
    std::string body;
    std::vector<int> colour;
    for (int i = 0; i < 25; ++i) {
        colour.push_back(1 + i % 7);
        body += "{colour " + std::to_string(colour.back()) + "}" + char('a' + i);
    }
    course("@text 100\n" + body + "\nx\n");
    TextWindow& w = window("txtut", 1, 1, 40, 5, 10, 0, 0);
    ASSERT_EQ(loadText(100, w), 0);
    const auto ls = lines(w);
    ASSERT_EQ(ls.size(), 2u);
    ASSERT_EQ(ls[0].runs.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(ls[0].runs[i].first, i);
        EXPECT_EQ(ls[0].runs[i].second, colour[i]);
    }
    // The attribute goes on into the next line.
    ASSERT_EQ(ls[1].runs.size(), 1u);
    EXPECT_EQ(ls[1].runs[0].second, colour[24]);

    drawTextRows(1, w.visibleRows, w);
    EXPECT_EQ(screenRow(1, 1, 25), "abcdefghijklmnopqrstuvwxy");
    for (int i = 0; i < 25; ++i) EXPECT_EQ(attrAt(1 + i, 1), colour[i < 20 ? i : 19]) << "letter " << i;
    // The rest of the row in the window's attribute.
    EXPECT_EQ(attrAt(26, 1), 0);
    EXPECT_EQ(attrAt(40, 1), 0);
}

TEST_F(Layout, AttributeOperations) {
    struct Case {
        const char* what;
        const char* markup;
        DisplayAttr want;
    } cases[] = {
        {"attr sets the whole attribute", "{attr 0x0403}", 0x0403},
        {"colour sets the low byte", "{attr 0x0403}{colour 5}", 0x0405},
        {"plain puts the window's colour back", "{attr 0x0403}{plain}", 0x0406},
        {"high sets the high byte", "{attr 0x0403}{high 0x0100}", 0x0103},
        {"emphasis on", "{attr 0x0403}{em}", 0x2603},
        {"emphasis off", "{attr 0x2603}{/em}", 0x0403},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        course(std::string("@text 100\nab") + c.markup + "cd\n");
        TextWindow& w = window("txq", 1, 1, 40, 5, 10, 6, 0);
        ASSERT_EQ(loadText(100, w), 0);
        const auto ls = lines(w);
        ASSERT_EQ(ls.size(), 1u) << c.what;
        ASSERT_FALSE(ls[0].runs.empty()) << c.what;
        EXPECT_EQ(ls[0].runs.back().first, 2) << c.what;
        EXPECT_EQ(ls[0].runs.back().second, c.want) << c.what;
    }
}

TEST_F(Layout, EmphasisDefaultIsNotRecordedUntilTheNextChange) {
    // The window's default attribute has bit 9: op 13 turns emphasis on, but the
    // change shows only from the next recorded change (here the colour at "d").
    course("@text 100\nab{emdefault}c{colour 2}d\ne\n");
    TextWindow& w = window("txq", 1, 1, 40, 5, 10, 0x0201, 0);
    ASSERT_EQ(loadText(100, w), 0);
    const auto ls = lines(w);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(ls[0].runs, (std::vector<std::pair<int, DisplayAttr>>{{0, 0x0201}, {3, 0x2202}}));
    EXPECT_EQ(ls[1].runs, (std::vector<std::pair<int, DisplayAttr>>{{0, 0x2202}}));
}

TEST_F(Layout, EmphasisIsReversedOnTheScreenAndBoldOnlyInTheRecord) {
    course("@text 100\n正解は{em}２{/em}。\n");
    TextWindow& w = window("txtut", 5, 3, 40, 6, 10, 3, 2);
    ASSERT_EQ(loadText(100, w), 0);
    const auto ls = lines(w);
    ASSERT_EQ(ls.size(), 1u);
    EXPECT_EQ(ls[0].runs, (std::vector<std::pair<int, DisplayAttr>>{{0, 3}, {6, 0x2203}, {8, 3}}));
    drawTextRows(1, w.visibleRows, w);
    EXPECT_EQ(screenRow(3, 5, 10), "正解は２。");
    for (int c = 5; c <= 10; ++c) EXPECT_EQ(attrAt(c, 3), 3) << c;
    EXPECT_EQ(attrAt(11, 3), 0x0203);  // 11, 12: "２" reversed, never bit 13
    EXPECT_EQ(attrAt(12, 3), 0x0203);
    EXPECT_EQ(attrAt(13, 3), 3);
}

TEST_F(Layout, ReferencesAreKeptWithTheLines) {
    course("@text 100\n"
           "{ref 7}abc{/ref}de{ref 9}fg\n"
           "{ref 1}a{ref 2}b{ref 3}c{ref 4}d{ref 5}e{ref 6}f{/ref}\n"
           "x{ref 300000}あいうえおかきくけこさし{/ref}す\n"
           "{ref 5}{/ref}z\n");
    TextWindow& w = window("txtut", 1, 1, 20, 10, 30, 0, 2);
    ASSERT_EQ(loadText(100, w), 0);
    const auto ls = lines(w);
    ASSERT_EQ(texts(ls), (Texts{"abcdefg", "abcdef", "xあいうえおかきく", "  けこさしす", "z"}));
    auto refs = [](const Line& l) {
        std::vector<std::tuple<int32_t, int, int>> out;
        for (const auto& r : l.refs) out.emplace_back(r.value, r.start, r.end);
        return out;
    };
    using R = std::vector<std::tuple<int32_t, int, int>>;
    // An open reference ends with its line.
    EXPECT_EQ(refs(ls[0]), (R{{7, 0, 2}, {9, 5, 6}}));
    // A new reference ends the one before it; five at most a line.
    EXPECT_EQ(refs(ls[1]), (R{{1, 0, 0}, {2, 1, 1}, {3, 2, 2}, {4, 3, 3}, {5, 4, 4}}));
    // A reference across a wrap ends with the first line and opens again at the
    // indent of the next.
    EXPECT_EQ(refs(ls[2]), (R{{300000, 1, 16}}));
    EXPECT_EQ(refs(ls[3]), (R{{300000, 2, 9}}));
    // A region that ends where it starts holds nothing and is dropped.
    EXPECT_EQ(refs(ls[4]), R{});
    // The cache slots carry the same.
    EXPECT_EQ(refs(TextFixture::slotLine(w, 3)), (R{{300000, 2, 9}}));
}

TEST_F(Layout, AMissingKeyLeavesTheWindowBlank) {
    course("@text 100 4\nあいう\n");
    TextWindow& w = window("txq", 5, 3, 30, 6, 15, 0x2001, 0);
    ASSERT_EQ(loadText(100, w), 0);
    EXPECT_EQ(w.textValue, 4);
    drawTextRows(1, w.visibleRows, w);
    EXPECT_EQ(screenRow(3, 5, 6), "あいう");
    // A key that is not in the index: nothing found, every row cleared.
    EXPECT_EQ(loadText(101, w), -1);
    EXPECT_EQ(w.textValue, 0);
    EXPECT_EQ(w.lastLine, -1);
    drawTextRows(1, w.visibleRows, w);
    for (int r = 3; r <= 6; ++r)
        for (int c = 5; c <= 30; ++c) {
            EXPECT_EQ(pc98::vm.text[r - 1][c - 1].ch, ' ');
            EXPECT_EQ(attrAt(c, r), 0x0001) << "bit 13 never reaches the screen";
        }
}

TEST_F(Layout, TextValueAndViewAfterALoad) {
    course("@text 100 3\nあ\nい\nう\n");
    TextWindow& w = window("txq", 5, 3, 80, 10, 15, 1, 0);
    w.firstRowSlot = 4;
    w.topSlot = 3;
    w.topLine = 9;
    ASSERT_EQ(loadText(100, w), 0);
    EXPECT_EQ(w.textValue, 3);
    EXPECT_EQ(w.lastLine, 2);
    EXPECT_EQ(w.firstRowSlot, 0);
    EXPECT_EQ(w.topSlot, 0);
    EXPECT_EQ(w.bottomSlot, 14);
    EXPECT_EQ(w.topLine, 0);
    EXPECT_EQ(w.visibleRows, 8);
}

TEST_F(Layout, ATextLongerThanTheCacheFillsTheFirstSlots) {
    std::string body;
    for (int i = 0; i < 12; ++i) body += "line" + std::to_string(i) + "\n";
    course("@text 100\n" + body);
    TextWindow& w = window("txq", 1, 1, 30, 3, 5, 0, 0);
    ASSERT_EQ(loadText(100, w), 0);
    EXPECT_EQ(w.lastLine, 11);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(TextFixture::slotLine(w, s).text, "line" + std::to_string(s));
    const auto ls = lines(w);
    ASSERT_EQ(ls.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ls[i].text, "line" + std::to_string(i));
}

TEST_F(Layout, LineRecordsHaveTheirByteLayout) {
    course("@text 100\n{ref -5}ab{colour 4}c{/ref}d\nxyz\n");
    TextWindow& w = window("txtut", 3, 1, 12, 5, 10, 0x0102, 0);  // right - left = 9
    ASSERT_EQ(loadText(100, w), 0);
    const int R = 9 + 92;
    EXPECT_EQ(lseek(w.workFile, 0, SEEK_END), 2 * R);
    std::vector<uint8_t> rec(size_t(2 * R));
    ASSERT_EQ(pread(w.workFile, rec.data(), rec.size(), 0), ssize_t(rec.size()));
    // Runs: (0, 0102h), (2, 0104h), unused columns FFh.
    EXPECT_EQ(rec[0], 0x02);
    EXPECT_EQ(rec[1], 0x01);
    EXPECT_EQ(rec[2], 0x04);
    EXPECT_EQ(rec[3], 0x01);
    EXPECT_EQ(rec[40], 0);
    EXPECT_EQ(rec[41], 2);
    for (int k = 42; k < 60; ++k) EXPECT_EQ(rec[k], 0xFF) << k;
    // Reference -5 over columns 0 ... 2.
    EXPECT_EQ(getLe32(&rec[60]), -5);
    EXPECT_EQ(rec[80], 0);
    EXPECT_EQ(rec[85], 2);
    for (int k = 81; k < 85; ++k) EXPECT_EQ(rec[k], 0xFF) << k;
    for (int k = 86; k < 90; ++k) EXPECT_EQ(rec[k], 0xFF) << k;
    // Text, NUL-terminated, in right - left + 2 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&rec[90])), "abcd");
    // Record 1 at byte R.
    EXPECT_EQ(rec[R + 40], 0);
    EXPECT_EQ(getLe16(&rec[R]), 0x0104);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&rec[R + 90])), "xyz");
}

TEST_F(Layout, ContinuationLinesNeverPassEightyBytes) {
    // Full-width window: limit A 78, B 80. A line of "a" and opening brackets
    // breaks before its 39th bracket, and all but "a" move on.
    std::string brackets;
    for (int i = 0; i < 39; ++i) brackets += "「";
    std::string b38;
    for (int i = 0; i < 38; ++i) b38 += "「";
    course("@text 100\n"
           "a" + brackets + "\n"              // indent 4 + 78 bytes would pass 80: the indent gives way
           "{indent 2}a" + b38 + ")))。\n");  // 79 carried + "。" would pass 80: nothing is carried
    TextWindow& w = window("txtut", 1, 1, 80, 20, 30, 0, 4);
    ASSERT_EQ(loadText(100, w), 0);
    const auto ls = lines(w);
    ASSERT_EQ(ls.size(), 4u);
    EXPECT_EQ(ls[0].text, "a");
    EXPECT_EQ(ls[1].text, "  " + brackets);
    EXPECT_EQ(ls[1].sjis.size(), 80u);
    EXPECT_EQ(ls[2].text, "a" + b38 + ")))");
    EXPECT_EQ(ls[2].sjis.size(), 80u);
    EXPECT_EQ(ls[3].text, "  。");
    for (const auto& l : ls) EXPECT_LE(l.sjis.size(), 80u);
}

TEST_F(Layout, AMarginWiderThanTheWindowPutsACharacterOnEveryLine) {
    course("@text 100\n{margin 30}あいう\n");
    TextWindow& w = window("txq", 1, 1, 10, 5, 10, 0, 1);
    ASSERT_EQ(loadText(100, w), 0);
    EXPECT_EQ(texts(lines(w)), (Texts{"あ", " い", " う"}));
}

TEST_F(Layout, StreamEdges) {
    course({
        {100, 5, "\x02" "abc"s},                    // ends at once: no lines
        {101, 0, "ab\x01\x01" "c\x00" "d"s},        // filler skipped
        {102, 0, "a\x03\x0a" "b\x03\x0e\x01" "c"s}, // undefined operations skipped
        {103, 0, "a\x00\x00"s},                     // line ends at the end are lines
        {104, 0, "a\x88\x00" "b\x9f\x02" "c"s},     // lead bytes before a line end and the end byte
    });
    TextWindow& w = window("txq", 1, 1, 30, 5, 10, 0, 0);
    EXPECT_EQ(loadText(100, w), 0);
    EXPECT_EQ(w.lastLine, -1);
    EXPECT_EQ(w.textValue, 5);
    ASSERT_EQ(loadText(101, w), 0);
    EXPECT_EQ(texts(lines(w)), (Texts{"abc", "d"}));
    ASSERT_EQ(loadText(102, w), 0);
    EXPECT_EQ(texts(lines(w)), (Texts{"abc"}));
    ASSERT_EQ(loadText(103, w), 0);
    EXPECT_EQ(texts(lines(w)), (Texts{"a", ""}));
    ASSERT_EQ(loadText(104, w), 0);
    EXPECT_EQ(texts(lines(w)), (Texts{"a", "b"})) << "the lead bytes dropped, the line end and the end kept";
}

TEST_F(Layout, ControlBytesOfADamagedTextShowAsBlanks) {
    // A line feed, carriage return, bell and backspace inside a line: put to the
    // screen as they are, they would move the rest of the line and ring.
    course({{100, 0, "ab\x0a" "cd\x0d" "e\x07\x08" "f"s}});
    TextWindow& w = window("txq", 1, 1, 30, 3, 10, 0, 0);
    ASSERT_EQ(loadText(100, w), 0);
    const unsigned bells = pc98::headless_bell_count();
    drawTextRows(1, w.visibleRows, w);
    EXPECT_EQ(screenRow(1, 1, 12), "ab cd e  f  ");
    EXPECT_EQ(screenRow(2, 1, 12), "            ");
    EXPECT_EQ(pc98::headless_bell_count(), bells);
}

int idleCalls = 0;
void countIdle() { ++idleCalls; }

TEST_F(Layout, IdleHookRunsAtTheStartAndBeforeEveryDataBlock) {
    std::string body;
    for (int i = 0; i < 60; ++i) body += sj("あいうえおかきくけこ");  // 1200 bytes: 13 blocks
    course({{100, 0, body}});
    TextWindow& w = window("txtut", 1, 1, 80, 20, 44, 0, 2);
    setIdleHook(countIdle);
    idleCalls = 0;
    ASSERT_EQ(loadText(100, w), 0);
    EXPECT_EQ(idleCalls, 1 + 12);
    restoreIdleHook();
}

TEST_F(Layout, ANewTextReplacesTheOldOneFromRecordZero) {
    course("@text 100\na\nb\nc\nd\n@text 101\nx\n");
    TextWindow& w = window("txq", 1, 1, 30, 5, 3, 0, 0);
    ASSERT_EQ(loadText(100, w), 0);
    ASSERT_EQ(loadText(101, w), 0);
    EXPECT_EQ(w.lastLine, 0);
    EXPECT_EQ(texts(lines(w)), (Texts{"x"}));
    drawTextRows(1, w.visibleRows, w);
    EXPECT_EQ(screenRow(1, 1, 3), "x  ");
    EXPECT_EQ(screenRow(2, 1, 3), "   ");
}

TEST_F(Layout, WindowsWithoutAWorkFileOfTheirOwnWriteIntoTheOwnersFile) {
    course("@text 100\nexplanation\n@text 200\npreface one\npreface two\n");
    TextWindow& tut = window("txtut", 1, 1, 30, 5, 44, 0, 2);
    ASSERT_EQ(loadText(100, tut), 0);
    TextWindow preface;
    preface.left = 16;
    preface.top = 8;
    preface.right = 45;  // the same width: the records line up
    preface.bottom = 20;
    preface.cacheLines = 30;
    preface.defaultAttr = 3;
    openTextWindowOn(preface, tut);
    EXPECT_EQ(preface.workFile, tut.workFile);
    ASSERT_EQ(loadText(200, preface), 0);
    EXPECT_EQ(texts(lines(preface)), (Texts{"preface one", "preface two"}));
    // The explanation's first record was overwritten: it has to be laid out again.
    LayoutLine first;
    readtwork(0, tut, first);
    EXPECT_EQ(std::string(first.text), "preface one");
    closeTextWindow("", preface);
    // Closing the borrowing window leaves the owner's file open.
    ASSERT_EQ(loadText(100, tut), 0);
    EXPECT_EQ(texts(lines(tut)), (Texts{"explanation"}));
}

}  // namespace

namespace {

// The whole text lives in the work file: a window takes the same memory for a
// text of 50 lines or of 50 000, and a load takes none.
TEST_F(Layout, AWindowsMemoryDoesNotGrowWithItsText) {
    std::string shortText, longText;
    for (int i = 0; i < 50; ++i) shortText += "L" + std::to_string(i) + '\0';
    for (int i = 0; i < 50000; ++i) longText += "L" + std::to_string(i) + '\0';
    course({{100, 0, shortText}, {101, 0, longText}});
    size_t cache[2], growth[2];
    for (int k = 0; k < 2; ++k) {
        TextWindow w;
        w.left = 5, w.top = 3, w.right = 78, w.bottom = 23, w.cacheLines = 44;
        const size_t before = mallinfo2().uordblks;
        openTextWindow("txtut", w);
        const size_t opened = mallinfo2().uordblks;
        ASSERT_EQ(loadText(100 + k, w), 0);
        const size_t loaded = mallinfo2().uordblks;
        EXPECT_EQ(w.lastLine, k ? 49999 : 49);
        cache[k] = opened - before;
        growth[k] = loaded - opened;
        closeTextWindow("txtut", w);
    }
    EXPECT_EQ(cache[0], cache[1]);
    EXPECT_LT(cache[0], 44u * 200);
    EXPECT_EQ(growth[0], 0u);
    EXPECT_EQ(growth[1], 0u);
}

// A line as one string: its bytes, runs and references, for comparing layouts.
std::string described(const Line& l) {
    std::string out = "[" + l.text + "]";
    for (const auto& [column, attr] : l.runs) out += " run " + std::to_string(column) + ":" + std::to_string(attr);
    for (const auto& r : l.refs)
        out += " ref " + std::to_string(r.value) + ":" + std::to_string(r.start) + "-" + std::to_string(r.end);
    return out;
}

std::string le32(int32_t v) {
    std::string s(4, '\0');
    putLe32(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}

// Characters are taken from a block several at a time where they simply fit,
// and one by one elsewhere. A text gives the same lines with a filler byte after
// each of its items, so that no two characters stand side by side, and shifted
// by fillers before it, so that its characters meet the ends of the blocks and
// of the lines at every offset.
TEST_F(Layout, ATextGivesTheSameLinesWhereverItsBytesFall) {
    const std::string text =
        sj("日本国憲法は、国民主権、基本的人権の尊重、平和主義を基本原理とする。") + "\x03\x09\x01"s + sj("前文") +
        "\x03\x09\x00"s + sj("には法規範性があるが、裁判規範性はないとするのが通説である。") + '\0' +
        "\x03\x08\x04\x00"s + sj("（最大判昭和３４年１２月１６日）") + "\x03\x07"s + "\x03\x06"s + le32(31) +
        sj("「統治行為」") + "\x03\x05"s + sj("については、高度の政治性を有する国家行為は司法審査の対象外とされる。") +
        '\0' + '\0' + "Art. 9 (renunciation of war), " + sj("ｾﾝｿｳﾉﾎｳｷ、第九条「戦争の放棄」。") + "\x03\x02\x06"s +
        sj("右の余白を六桁とった段落は、ほかの段落よりも早く折り返される。") + "\x03\x02\x00"s + '\0' +
        "\x03\x01\x04"s + sj("字下げを四桁とした段落の続きの行は、四桁下がって始まる。") + "\x03\x0C"s +
        sj("既定の字下げに戻る。") + '\0' + "\x03\x03\x00"s +
        sj("保持しない段落では、折り返しで始まる行は書かれず、最初の行だけが残る。") + '\0' + "\x03\x03\x01"s +
        sj("「権利」「義務」（前段）（後段）、「公共の福祉」。」。」「（「「「あ」」」）」、、、。") + '\0' +
        sj("最後の段落。");
    std::string separated;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const size_t n = size_t(streamItemLength(bytes[i], i + 1 < text.size() ? bytes[i + 1] : 0));
        separated += text.substr(i, n) + '\x01';
        i += n;
    }
    constexpr int kShifts = 18;  // more than the sixteen bytes taken at once
    std::vector<StreamText> texts = {{100, 0, separated}};
    for (int shift = 0; shift < kShifts; ++shift) texts.push_back({101 + shift, 0, std::string(size_t(shift), '\x01') + text});
    course(texts);
    ASSERT_GT(text.size(), size_t(4 * kDataBlockTextSize));  // several blocks

    // Every width a window may have.
    for (int width = 1; width <= MAX_LINE_BYTES - 1; ++width) {
        TextWindow& w = window("txtut", 1, 1, 1 + width, 10, 60, 0x0005, width % 5);
        ASSERT_EQ(loadText(100, w), 0);
        std::vector<std::string> want, wantSlots;
        for (const auto& l : lines(w)) want.push_back(described(l));
        for (int s = 0; s <= w.lastLine && s < w.cacheLines; ++s) wantSlots.push_back(described(slotLine(w, s)));
        ASSERT_GT(want.size(), 8u) << "width " << width;
        for (int shift = 0; shift < kShifts; ++shift) {
            ASSERT_EQ(loadText(101 + shift, w), 0);
            std::vector<std::string> got, gotSlots;
            for (const auto& l : lines(w)) got.push_back(described(l));
            for (int s = 0; s <= w.lastLine && s < w.cacheLines; ++s) gotSlots.push_back(described(slotLine(w, s)));
            ASSERT_EQ(got, want) << "width " << width << ", " << shift << " fillers before";
            ASSERT_EQ(gotSlots, wantSlots) << "width " << width << ", " << shift << " fillers before";
        }
    }
}

}  // namespace
