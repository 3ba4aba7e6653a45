// The prologue: lines of CONSTTN.DAT cut into columns, the turned punctuation, the
// shift of the whole text, and files that are not what the opening expects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "opening/opening.h"
#include "tests/opening/opening_fixture.h"

namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class Prologue : public InScratchFolder {
protected:
    // Plays the prologue of these bytes to its end, or to SPACE at spaceAt.
    int play(const std::string& bytes, uint64_t spaceAt = 0) {
        writePrologue(bytes);
        installTestHost();
        startScreen();
        if (spaceAt) testHost.typing.push_back({spaceAt, " "});
        return scrollPrologue();
    }
    // The columns from the right, as columnText gives them, up to the last one
    // that holds anything.
    static std::vector<std::string> columns() {
        std::vector<std::string> out;
        for (int x = PROLOGUE_FIRST_COLUMN; x >= 1; x -= PROLOGUE_COLUMN_STEP) out.push_back(columnText(x));
        while (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    }
    // Nothing outside the columns: the cells between them, and the rows below a
    // column's 25 rows, stay blank.
    static void expectOnlyColumns() {
        for (int row = 1; row <= pc98::TEXT_ROWS; ++row)
            for (int x = 3; x <= 78; x += 3) EXPECT_TRUE(cellBlank(x, row)) << "cell " << x << ", " << row;
    }
};

const std::string A = "あ", I = "い", STOP = "。", COMMA = "、";

struct ColumnCase {
    const char* name;
    std::string text;                  // UTF-8, lines ended as written
    std::vector<std::string> columns;  // from the right; "_" a blank row
};

TEST_F(Prologue, LinesBecomeColumns) {
    const std::string a24 = repeat(A, 24);
    const ColumnCase cases[] = {
        {"48 bytes: one column", a24 + "\r\n", {a24}},
        {"50 bytes: two columns", a24 + A + "\r\n", {a24, A}},
        {"50 bytes ending in 。: one column to row 25", a24 + STOP + "\r\n", {a24 + "“"}},
        {"50 bytes ending in 、: one column to row 25", a24 + COMMA + "\r\n", {a24 + "‘"}},
        {"52 bytes with 。 at 49-50: 50 and 2 bytes", a24 + STOP + I + "\r\n", {a24 + "“", I}},
        {"52 bytes with 、 at 49-50: 50 and 2 bytes", a24 + COMMA + I + "\r\n", {a24 + "‘", I}},
        {"52 bytes without: 48 and 4 bytes", a24 + A + I + "\r\n", {a24, A + I}},
        {"52 bytes with 、 at 51-52: 48 and 4 bytes", a24 + A + COMMA + "\r\n", {a24, A + "‘"}},
        {"。 opening a line stays in its column", STOP + A + "\r\n", {"“" + A}},
        {"98 bytes, 。 at 49-50 and 97-98", a24 + STOP + repeat(I, 23) + STOP + "\r\n",
         {a24 + "“", repeat(I, 23) + "“"}},
        {"an empty line is an empty column", A + "\r\n\r\n" + I + "\r\n", {A, "", I}},
        {"a last line without a line end", A + I + "\r\n" + "うえお", {A + I, "うえお"}},
        {"lines of exactly 48 bytes, CR LF: no column of a CR", a24 + "\r\n" + a24 + "\r\n", {a24, a24}},
        {"lines ended by LF alone", A + "\n" + I + "\n", {A, I}},
        {"1Ah ends the file", A + "\r\n\x1A" + I + "\r\n", {A}},
        {"other characters unchanged", "「憲法」は最高法規ー…？！\r\n", {"「憲法」は最高法規ー…？！"}},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(play(sjis(c.text)), 0);
        EXPECT_EQ(columns(), c.columns);
        expectOnlyColumns();
    }
}

TEST_F(Prologue, ColumnsAreBlueAndHalfASecondApart) {
    ASSERT_EQ(play(sjis("あい\r\nう\r\n\r\nえ\r\n")), 0);
    std::vector<unsigned> waits;
    for (const auto& w : testHost.waits) waits.push_back(w.ms);
    EXPECT_EQ(waits, std::vector<unsigned>(4, PROLOGUE_COLUMN_MS));
    EXPECT_EQ(pc98::vm.text[0][78].attr & 7, 1);
    EXPECT_EQ(pc98::vm.text[1][78].attr & 7, 1);
    EXPECT_FALSE(pc98::vm.cursorOn);
    EXPECT_TRUE(pc98::vm.fnRowHidden);
}

// One line a column, each a different character: where each one ends up.
std::string numbered(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) text += sjis(std::string("line ") + std::to_string(i)) + "\r\n";
    return text;
}

TEST_F(Prologue, TheTwentyEighthColumnMovesTheWholeText) {
    ASSERT_EQ(play(numbered(27)), 0);
    EXPECT_EQ(columnText(79), "line_1");  // a space shows as a blank row
    EXPECT_EQ(columnText(1), "line_27");

    ASSERT_EQ(play(numbered(28)), 0);
    // Everything moved three columns to the right: the first column dropped off.
    EXPECT_EQ(columnText(79), "line_2");
    EXPECT_EQ(columnText(4), "line_27");
    EXPECT_EQ(columnText(1), "line_28");
    expectOnlyColumns();

    ASSERT_EQ(play(numbered(40)), 0);
    EXPECT_EQ(columnText(79), "line_14");
    EXPECT_EQ(columnText(1), "line_40");
    expectOnlyColumns();
}

TEST_F(Prologue, ANewColumnOnTheLeftBlanksAllItsRows) {
    // A long column dropped to the left, then a short one written over it.
    std::string text = numbered(27) + sjis(repeat(A, 24) + STOP) + "\r\n" + sjis(I) + "\r\n";
    ASSERT_EQ(play(text), 0);
    EXPECT_EQ(columnText(4), repeat(A, 24) + "“");
    EXPECT_EQ(columnText(1), I);
}

TEST_F(Prologue, SpaceStopsItAtTheNextColumn) {
    EXPECT_EQ(play(numbered(10), 1200), 1);
    EXPECT_EQ(columnText(70), "line_4");
    EXPECT_EQ(columnText(67), "");
}

TEST_F(Prologue, MissingFileEndsTheProgramWithFileOpenError) {
    installTestHost();
    startScreen();
    // Where the message lands on the text plane, seen as the program ends.
    EXPECT_EXIT(
        {
            std::atexit([] { std::fprintf(stderr, "text row 1: %s\n", pc98::text_row_utf8(1, 1).c_str()); });
            scrollPrologue();
        },
        ::testing::ExitedWithCode(1), "Error: file open error\ntext row 1: Error: file open error ");
}

// Files that are not what the opening expects: each must play to its end (or to
// SPACE) with every character inside its column.
struct BadFile {
    const char* name;
    std::string bytes;
    uint64_t spaceAt;  // 0: plays to the end
};

std::vector<BadFile> badFiles() {
    const std::string fw = sjis("日本国憲法は昭和二十一年十一月三日に公布され");
    std::vector<BadFile> out;
    out.push_back({"empty file", "", 0});
    out.push_back({"only a line end", "\r\n", 0});
    out.push_back({"a huge line", repeat(fw, 3000) + "\r\n" + sjis("終") + "\r\n", 0});
    out.push_back({"no line end at all", repeat(fw, 500), 0});
    out.push_back({"single bytes, 100 to a line", repeat(repeat("abcdefghij", 10) + "\r\n", 3), 0});
    out.push_back({"half-width katakana and ASCII", repeat("\xB1\xB2\xB3 ABC ", 20) + "\r\n", 0});
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != '\r' && b != 0x1A) bytes.push_back(char(b));
    out.push_back({"every byte value", repeat(bytes + "\r\n", 4), 0});
    out.push_back({"zero bytes inside a line", std::string("\x82\xA0\0\x82\xA2\0\0", 7) + "\r\n", 0});
    out.push_back({"a lead byte at the line's end", "\x82\xA0\x82\r\n\x82\r\n", 0});
    out.push_back({"lead bytes with bad second bytes", "\x82\x01\x82\x7F\x82\xFF\x81\x0D\r\n", 0});
    out.push_back({"text in UTF-8", "日本国憲法は、最高法規である。\n", 0});
    out.push_back({"CR without LF", "\x82\xA0\r\x82\xA2\r\r\r\n", 0});
    out.push_back({"a huge file", repeat(fw + "\r\n" + fw + sjis("。") + "\r\n\r\n", 40000), 90000});
    return out;
}

TEST_F(Prologue, BadFilesNeverCrashHangOrOverrun) {
    for (const BadFile& f : badFiles()) {
        SCOPED_TRACE(f.name);
        const int r = play(f.bytes, f.spaceAt);
        EXPECT_EQ(r, f.spaceAt ? 1 : 0);
        if (f.spaceAt) {
            EXPECT_LE(testHost.now, f.spaceAt + PROLOGUE_COLUMN_MS);
        }
        expectOnlyColumns();
        // A column never holds more than 24 characters and a turned mark (or the
        // full-width spaces that blank a new column on the left).
        for (int x = 79; x >= 1; x -= 3) {
            if (cellBlank(x, 25)) continue;
            const std::string mark = pc98::sjis_to_utf8(
                std::string{char(pc98::vm.text[24][x - 1].ch), char(pc98::vm.text[24][x].ch)});
            EXPECT_TRUE(mark == "‘" || mark == "“" || mark == "　") << "row 25 of column " << x << ": " << mark;
        }
    }
}

TEST_F(Prologue, AHugeLineIsCutAsAnyOther) {
    // 3000 x 44 bytes = 2750 columns of 48 bytes: the last on the screen are the
    // line's last columns, then the line after it.
    const std::string fw = sjis("日本国憲法は昭和二十一年十一月三日に公布され");
    const std::string line = repeat(fw, 3000);
    ASSERT_EQ(play(line + "\r\n" + sjis("終") + "\r\n"), 0);
    EXPECT_EQ(columnText(1), "終");
    const std::string lastColumn = line.substr((line.size() - 1) / 48 * 48);
    EXPECT_EQ(columnText(4), pc98::sjis_to_utf8(lastColumn));
    const std::string before = line.substr((line.size() - 1) / 48 * 48 - 48, 48);
    EXPECT_EQ(columnText(7), pc98::sjis_to_utf8(before));
}

TEST(PrologueCut, ColumnBytes) {
    struct Case {
        const char* name;
        std::string text;
        size_t bytes;
    } cases[] = {
        {"empty", "", 0},
        {"24 full-width", sjis(repeat(A, 24)), 48},
        {"25 full-width", sjis(repeat(A, 25)), 48},
        {"24 and 。", sjis(repeat(A, 24) + STOP), 50},
        {"24, 。 and more", sjis(repeat(A, 24) + STOP + I), 50},
        {"24, 、、", sjis(repeat(A, 24) + COMMA + COMMA), 50},
        {"30 single bytes: 24 characters", repeat("x", 30), 24},
        {"24 single bytes and 。", repeat("x", 24) + sjis(STOP) + "y", 26},
        {"a full-width character across byte 48", "x" + sjis(repeat(A, 24)), 47},
        {"a lead byte ending the text", "x\x82", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(prologueColumnBytes(c.text.data(), c.text.size()), c.bytes) << c.name;
}

TEST(WriteColumn, OneCharacterARowDownToTheBottomRow) {
    installTestHost();
    startScreen();
    const std::string text = sjis(repeat("一", 30));
    writeColumn(40, 1, text.c_str());
    EXPECT_EQ(columnText(40), repeat("一", 25));
    for (int row = 1; row <= 25; ++row) {
        EXPECT_TRUE(cellBlank(39, row));
        EXPECT_TRUE(cellBlank(42, row));
    }
    // From row 20: six rows left.
    installTestHost();
    startScreen();
    writeColumn(10, 20, text.c_str());
    EXPECT_EQ(columnText(10), repeat("_", 19) + repeat("一", 6));
}

TEST(WriteColumn, TurnsThePunctuationAndBlanksControlBytes) {
    installTestHost();
    startScreen();
    const std::string text = sjis("、。，．") + "a\x07\x1B" + "b\x7F" + "\x82";
    writeColumn(1, 1, text.data(), text.size());
    EXPECT_EQ(columnText(1), "‘“，．a__b");
    EXPECT_EQ(testHost.bells, 0u);
    EXPECT_TRUE(cellBlank(1, 9));
    EXPECT_TRUE(cellBlank(1, 10));
}

TEST(WriteColumn, ALeadByteBeforeAByteThatIsNoTrailByteShowsAFullWidthBlank) {
    installTestHost();
    startScreen();
    const std::string text = std::string("\x82\x01\x82\x3F\x82\x7F\x82\xFD\x81\x0D\x88\x1B", 12) + sjis("あ");
    writeColumn(7, 1, text.data(), text.size());
    EXPECT_EQ(columnText(7), "______あ");
    for (int row = 1; row <= 6; ++row) {
        const pc98::TextCell& a = pc98::vm.text[row - 1][6];
        const pc98::TextCell& b = pc98::vm.text[row - 1][7];
        EXPECT_EQ(unsigned(a.ch) << 8 | b.ch, 0x8140u) << "row " << row;
        EXPECT_EQ(a.part, 1) << "row " << row;
        EXPECT_EQ(b.part, 2) << "row " << row;
    }
    EXPECT_EQ(testHost.bells, 0u);
}

}  // namespace
