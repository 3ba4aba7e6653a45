// Drawing the rows of a text window, clearing cells, clipped text and titles.
#include <string>

#include "platform/pc98.h"
#include "tests/text/text_fixture.h"
#include "ui/cursor.h"
#include "ui/windows.h"

using namespace texttest;

namespace {

using Drawing = TextFixture;

void fillRow(int row, char ch, int attr) {
    for (auto& c : pc98::vm.text[row - 1]) c = pc98::TextCell{uint8_t(ch), 0, uint16_t(attr)};
}

int cellsLike(int row, char ch, int attr) {
    int n = 0;
    for (const auto& c : pc98::vm.text[row - 1]) n += c.ch == uint8_t(ch) && c.attr == attr;
    return n;
}

TEST_F(Drawing, PercentSignsArePrintedAsTheyAre) {
    course("@text 100\n100%d%s%%n です\n");
    TextWindow& w = window("txq", 3, 2, 40, 3, 15, 1, 0);
    ASSERT_EQ(loadText(100, w), 0);
    drawTextRows(1, w.visibleRows, w);
    EXPECT_EQ(screenRow(2, 3, 15), "100%d%s%%n です");
}

TEST_F(Drawing, RowsAreDrawnInSegmentsByRunAndClearedToTheWindowEdge) {
    course("@text 100\nab{colour 4}cd{attr 0x2405}ef{plain}g\n");
    TextWindow& w = window("txtut", 5, 3, 20, 4, 10, 0x2006, 0);
    ASSERT_EQ(loadText(100, w), 0);
    fillRow(3, 'x', 7);
    fillRow(4, 'x', 7);
    drawTextRows(1, w.visibleRows, w);
    EXPECT_EQ(screenRow(3, 5, 16), "abcdefg         ");
    // {plain} keeps the high byte and ORs in the whole default attribute.
    const int want[] = {6, 6, 4, 4, 0x0405, 0x0405, 0x0406};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(attrAt(5 + i, 3), want[i]) << "column " << 5 + i;
    for (int c = 12; c <= 20; ++c) EXPECT_EQ(attrAt(c, 3), 6) << c;
    // The row below the text: cleared in the window's attribute, bit 13 off.
    EXPECT_EQ(cellsLike(4, ' ', 6), 16);
    // Nothing outside the rectangle.
    EXPECT_EQ(attrAt(4, 3), 7);
    EXPECT_EQ(attrAt(21, 3), 7);
    EXPECT_EQ(cellsLike(4, 'x', 7), 64);
}

TEST_F(Drawing, CoordinatesAreThoseOfTheCurrentTextArea) {
    course("@text 100\n憲法\n");
    const int handle = openWindow(10, 5, 50, 15, WindowKind::Framed, 2, 0);  // text area from (11, 6)
    ASSERT_GE(handle, 2);
    TextWindow& w = window("txans", 2, 2, 20, 4, 50, 15, 2);
    ASSERT_EQ(loadText(100, w), 0);
    drawTextRows(1, w.visibleRows, w);
    EXPECT_EQ(screenRow(7, 12, 4), "憲法");
    EXPECT_EQ(attrAt(12, 7), 15);
    closeWindow(handle);
}

TEST_F(Drawing, DrawingPutsTheCursorBackWhereItWas) {
    course("@text 100\nあいう\n");
    TextWindow& w = window("txq", 5, 3, 40, 4, 15, 1, 0);
    ASSERT_EQ(loadText(100, w), 0);
    setCursor(7, 9);
    drawTextRow(1, w);
    EXPECT_EQ(pc98::vm.cursorCol, 6);
    EXPECT_EQ(pc98::vm.cursorRow, 8);
}

TEST_F(Drawing, ClearCells) {
    struct Case {
        int areaRight;  // the text area is columns 1 ... areaRight
        int column, n;
        int cleared;    // cells that become spaces, from column on
    } cases[] = {
        {80, 1, 80, 80}, {80, 5, 10, 10}, {80, 75, 10, 6}, {80, 80, 3, 1},
        {80, 3, 0, 0},   {80, 3, -4, 0},  {80, 81, 5, 0},
        {40, 35, 10, 6},  // never past the area's right edge into the next row
    };
    for (const auto& c : cases) {
        pc98::window(1, 1, c.areaRight, 25);
        fillRow(10, 'x', 7);
        fillRow(11, 'x', 7);
        pc98::textattr(5);
        clearCells(c.column, 10, c.n);
        EXPECT_EQ(cellsLike(10, ' ', 5), c.cleared) << c.column << " " << c.n;
        for (int k = 0; k < c.cleared; ++k) EXPECT_EQ(pc98::vm.text[9][c.column - 1 + k].ch, ' ');
        EXPECT_EQ(cellsLike(11, 'x', 7), 80);
    }
    pc98::window(1, 1, 80, 25);
}

TEST_F(Drawing, PutClippedTextStaysInsideTheArea) {
    struct Case {
        int column, row;
        std::string text;
        std::string shown;  // what the row shows from column on ("" = nothing written)
    } cases[] = {
        {1, 2, "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqr"},
        {1, 2, sj("あいうえおかきくけこ"), sj("あいうえおかきくけ")},
        {1, 2, sj("あいうえおかきくけ。"), sj("あいうえおかきくけ。")},  // the mark hangs into 19 and 20
        {1, 2, sj("あいうえおかきくけ「"), sj("あいうえおかきくけ")},
        {5, 2, "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmn"},
        {5, 2, "%d%s", "%d%s"},
        {18, 2, "abc", "a"},
        {19, 2, "abc", ""},
        {1, 11, "abc", ""},  // below the area
        {1, 0, "abc", ""},
    };
    for (const auto& c : cases) {
        pc98::window(1, 1, 20, 10);
        for (int r = 1; r <= 11; ++r) fillRow(r, '.', 7);
        putClippedText(c.column, c.row, c.text.c_str());
        std::string dots(size_t(20 - (c.column - 1) - c.shown.size()), '.');
        if (c.row >= 1 && c.row <= 10) {
            EXPECT_EQ(screenRow(c.row, c.column, 21 - c.column), pc98::sjis_to_utf8(c.shown) + dots)
                << c.column << " " << pc98::sjis_to_utf8(c.text);
        }
        int written = 0;
        for (int r = 1; r <= 11; ++r) written += 80 - cellsLike(r, '.', 7);
        EXPECT_EQ(written, int(c.shown.size())) << c.column << " " << pc98::sjis_to_utf8(c.text);
    }
    pc98::window(1, 1, 80, 25);
}

TEST_F(Drawing, ATitlesControlBytesAndALeadByteAloneShowAsBlanks) {
    // Each title at (3, 5), then "YZ" as the next output: the title keeps its row
    // and its width, and what follows stands right after it.
    struct Case {
        std::string title, shown;
    } cases[] = {
        {sj("前文と国民主権"), sj("前文と国民主権")},
        {"AB\nCD", "AB CD"},
        {"AB\rCD", "AB CD"},
        {"AB\a\bCD", "AB  CD"},
        {"AB\x1b[2JCD", "AB [2JCD"},
        {"UVW\x81", "UVW "},                    // a lead byte at the end
        {"\x81\n" + sj("う"), sj("　う")},      // a line feed as the second byte
    };
    for (const Case& c : cases) {
        for (int r = 1; r <= 25; ++r) fillRow(r, '.', 7);
        pc98::gotoxy(3, 5);
        putTitle(c.title.c_str());
        pc98::cputs("YZ");
        const std::string want = pc98::sjis_to_utf8(c.shown) + "YZ";
        EXPECT_EQ(screenRow(5, 3, int(c.shown.size()) + 2), want) << pc98::sjis_to_utf8(c.title);
        EXPECT_EQ(pc98::wherey(), 5) << pc98::sjis_to_utf8(c.title);
        EXPECT_EQ(pc98::wherex(), 3 + int(c.title.size()) + 2) << pc98::sjis_to_utf8(c.title);
        int written = 0;
        for (int r = 1; r <= 25; ++r) written += 80 - cellsLike(r, '.', 7);
        EXPECT_EQ(written, int(c.title.size()) + 2) << pc98::sjis_to_utf8(c.title);
    }
}

}  // namespace
