// Message boxes: layout, answers by key and mouse, dragging, the fatal error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/ui/ui_fixture.h"

using namespace pc98;
using uitest::Planes;
using uitest::Toolkit;

namespace {

// マウスを使用しますか？
const char* const MOUSE_QUESTION = "\x83\x7d\x83\x45\x83\x58\x82\xf0\x8e\x67\x97\x70\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";
// プログラムを終了しますか？
const char* const QUIT_QUESTION =
    "\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";

using Boxes = Toolkit;

// The top window's rectangle as an idle hook sees it while a box waits.
CellRect seen;
void noteTopWindow() { seen = levelRect(topLevel()); }

TEST_F(Boxes, Layout) {
    struct Case {
        int width;
        const char* message;
        BoxOffset offset;
        int left, top, right, bottom;
        std::vector<int> lines;
    } cases[] = {
        {24, MOUSE_QUESTION, {0, 0}, 29, 10, 52, 15, {18, 4}},
        {30, QUIT_QUESTION, {0, 0}, 26, 10, 55, 15, {24, 2}},
        {40, QUIT_QUESTION, {0, 0}, 21, 11, 60, 15, {26}},
        {30, "", {0, 0}, 26, 11, 55, 14, {}},
        {24, MOUSE_QUESTION, {-10, 0}, 19, 10, 42, 15, {18, 4}},
        {24, MOUSE_QUESTION, {-30, 0}, 1, 10, 24, 15, {18, 4}},
        {24, MOUSE_QUESTION, {40, 20}, 57, 20, 80, 25, {18, 4}},
        {24, MOUSE_QUESTION, {0, -12}, 29, 1, 52, 6, {18, 4}},
        // Closing punctuation hangs into the two spare columns.
        {22, "\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x81\x42", {0, 0}, 30, 11, 51, 15, {18}},
        // A lone lead byte at the end of a message is left out, and the layout ends.
        {30, "abc\x82", {0, 0}, 26, 11, 55, 15, {3}},
    };
    for (const auto& c : cases) {
        boxOffset = c.offset;
        BoxLayout b;
        layoutBox(c.width, c.message, &b);
        EXPECT_EQ(b.left, c.left) << c.width << " " << c.offset.column;
        EXPECT_EQ(b.top, c.top) << c.width << " " << c.offset.row;
        EXPECT_EQ(b.right, c.right);
        EXPECT_EQ(b.bottom, c.bottom);
        EXPECT_EQ(std::vector<int>(b.lineLength, b.lineLength + b.lineCount), c.lines);
    }
}

TEST_F(Boxes, ALongMessageKeepsToTenLines) {
    std::string longText(500, 'x');
    BoxLayout b;
    layoutBox(30, longText.c_str(), &b);
    EXPECT_EQ(b.lineCount, MAX_BOX_LINES);
    for (int i = 0; i < MAX_BOX_LINES; ++i) EXPECT_EQ(b.lineLength[i], 24);
}

TEST_F(Boxes, TheMouseQuestion) {
    script("wait 5");
    EXPECT_TRUE(uitest::untilScriptEnds([&] { yesNoBox(24, MOUSE_QUESTION, input); }));
    const CellRect r = levelRect(topLevel());
    EXPECT_EQ(r.left, 29);
    EXPECT_EQ(r.right, 52);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.bottom, 15);
    // Lines at text-area column 3; buttons at text-area columns 4 and 13 of row 4.
    EXPECT_EQ(uitest::row(11, 32).substr(0, 27), "\xe3\x83\x9e\xe3\x82\xa6\xe3\x82\xb9\xe3\x82\x92\xe4\xbd\xbf\xe7\x94\xa8\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99");  // マウスを使用します
    EXPECT_EQ(uitest::row(12, 32).substr(0, 6), "\xe3\x81\x8b\xef\xbc\x9f");  // か？
    EXPECT_EQ(uitest::row(14, 29 + 4).substr(0, 9), "\xe3\x81\xaf\xe3\x80\x80\xe3\x81\x84");  // は　い
    EXPECT_EQ(uitest::row(14, 29 + 13).substr(0, 9), "\xe3\x81\x84\xe3\x81\x84\xe3\x81\x88");  // いいえ
    EXPECT_EQ(uitest::attrAt(33, 14), 14 | ATTR_REVERSE);  // selected
    EXPECT_EQ(uitest::attrAt(42, 14), 14);
    EXPECT_EQ(uitest::attrAt(32, 11), 3);
    // The frame in colour 2 on fill 0.
    const PixelRect p = pixelRect(WindowKind::Framed, r);
    EXPECT_EQ(uitest::px(p.x0 + 3, p.y0 + 40), 2);
    EXPECT_EQ(uitest::px(p.x0 + 20, p.y0 + 40), 0);
}

TEST_F(Boxes, Answers) {
    struct Case {
        const char* name;
        const char* script;
        int want;
    } cases[] = {
        {"RETURN at once", "key Return", 0},
        {"ESC", "key Esc", -1},
        {"right click", "move 40 12\nclick right", -1},
        {"right click on yes", "move 34 14\nclick right", -1},
        {"right, RETURN", "key Right\nkey Return", -1},
        {"right, left, RETURN", "key Right\nkey Left\nkey Return", 0},
        {"click on yes", "move 38 14\nclick", 0},
        {"click on the first cell of no", "move 42 14\nclick", -1},
        {"click on the last cell of no", "move 47 14\nclick", -1},
        {"click on the first cell of yes", "key Right\nmove 33 14\nclick", 0},
        {"click beside the buttons", "move 39 14\nclick\nmove 48 14\nclick\nkey Return", 0},
        {"click on a message line", "key Right\nmove 33 11\nclick\nkey Return", -1},
        {"other keys", "key Up\nkey F1\ntype a\nkey Return", 0},
    };
    for (const auto& c : cases) {
        start(c.script);
        setKeyEnable(0, AllKeys, input);  // the box does not look at the table
        int got = 99;
        EXPECT_FALSE(uitest::untilScriptEnds([&] { got = yesNoBox(24, MOUSE_QUESTION, input); })) << c.name;
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_EQ(topLevel(), 0) << c.name;
    }
}

TEST_F(Boxes, TheBoxLeavesTheScreenAndCursorAsTheyWere) {
    uitest::busyScreen();
    const Planes before;
    for (bool shown : {false, true}) {
        if (shown) showTextCursor();
        else hideTextCursor();
        script("key Return");
        EXPECT_EQ(yesNoBox(30, QUIT_QUESTION, input), 0);
        EXPECT_EQ(textCursor.visible, shown ? 1 : 0);
        script("key Space");
        EXPECT_EQ(anyKeyBox(30, QUIT_QUESTION, input), 0);
        EXPECT_EQ(textCursor.visible, shown ? 1 : 0);
        EXPECT_EQ(before.textDifferences(), 0);
        EXPECT_EQ(before.pixelDifferences(), 0);
    }
}

TEST_F(Boxes, TheCallersAttributeComesBackAndTheNextBoxIsPlain) {
    // "いいえ" is drawn last; when it ends selected its reverse attribute must not
    // stay set, or the next window's cells become a solid slab.
    struct Case {
        const char* name;
        const char* script;
        bool yesNo;
    } cases[] = {
        {"no by the cursor", "key Right\nkey Return", true},
        {"no by ESC", "key Esc", true},
        {"no by a click", "move 43 14\nclick", true},
        {"yes", "key Return", true},
        {"any key", "key Return", false},
    };
    for (const auto& c : cases) {
        start(std::string(c.script) + "\nwait 3");
        textattr(5);
        if (c.yesNo) yesNoBox(30, QUIT_QUESTION, input);
        else anyKeyBox(30, QUIT_QUESTION, input);
        EXPECT_EQ(uitest::currentAttr(), 5) << c.name;
        // The next question: only "は　い" shows selected, every other cell is plain.
        EXPECT_TRUE(uitest::untilScriptEnds([&] { yesNoBox(30, "abc", input); })) << c.name;
        EXPECT_EQ(uitest::visibleBlanks(1, 1, TEXT_COLS, TEXT_ROWS), uitest::yesButtonCells()) << c.name;
    }
    start("key Return");
    textattr(6);
    errorBox("broken", input);
    EXPECT_EQ(uitest::currentAttr(), 6);
}

// While the error box waits with a button held since before it opened.
bool boxStillOpenAfter40ms = false;
uint32_t boxOpenedAt = 0;
void noteStillOpen() {
    if (!boxStillOpenAfter40ms && topLevel() > 0 && pc98::millis() - boxOpenedAt >= 40) {
        boxStillOpenAfter40ms = true;
        std::fprintf(stderr, "still open\n");
    }
}

TEST_F(Boxes, AButtonHeldSinceBeforeDoesNotEndTheErrorBox) {
    // The press was seen by the screen underneath (held-button scrolling, say);
    // its held codes must not close the report unread. A key or a new press does.
    struct Case {
        const char* name;
        const char* button;
        const char* then;
        bool ends;
    } cases[] = {
        {"left held, released", "left", "wait 50\nrelease left\nwait 50", false},
        {"right held, released", "right", "wait 50\nrelease right\nwait 50", false},
        {"a key while held", "left", "wait 50\nkey Return", true},
        {"a new press after the release", "left", "wait 50\nrelease left\nwait 5\nclick", true},
    };
    for (const auto& c : cases) {
        start(std::string("move 40 3\npress ") + c.button + "\n" + c.then);
        ASSERT_EQ(nextKey(), std::string(c.button) == "left" ? KeyCode::LeftClick : KeyCode::RightClick) << c.name;
        boxStillOpenAfter40ms = false;
        boxOpenedAt = pc98::millis();
        setIdleHook(noteStillOpen);
        const bool open = uitest::untilScriptEnds([&] { errorBox("fseek in readtwork", input); });
        EXPECT_EQ(!open, c.ends) << c.name;
        EXPECT_TRUE(boxStillOpenAfter40ms) << c.name;
    }
    // The fatal report the same way: it ends on the key, not on the held button.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start("move 40 3\npress\nwait 50\nrelease\nwait 10\nkey Return");
            nextKey();
            boxStillOpenAfter40ms = false;
            boxOpenedAt = pc98::millis();
            setIdleHook(noteStillOpen);
            fatalError("fseek in readtwork");
        },
        ::testing::ExitedWithCode(1), "still open\nError: fseek in readtwork\n");
}

TEST_F(Boxes, WidthsAreClamped) {
    struct Case {
        bool yesNo;
        int width, left, right;
    } cases[] = {
        {true, 10, 30, 51}, {true, 22, 30, 51}, {true, 100, 1, 80},
        {false, 10, 27, 54}, {false, 28, 27, 54}, {false, 81, 1, 80},
    };
    for (const auto& c : cases) {
        start("key Esc");
        setIdleHook(noteTopWindow);
        if (c.yesNo) yesNoBox(c.width, "a", input);
        else anyKeyBox(c.width, "a", input);
        EXPECT_EQ(seen.left, c.left) << c.yesNo << " " << c.width;
        EXPECT_EQ(seen.right, c.right) << c.yesNo << " " << c.width;
    }
}

TEST_F(Boxes, ADraggedBoxMovesEveryLaterBox) {
    // Grab the top border of the mouse question and pull it 10 columns left.
    start("move 35 10\npress\nmove 25 10\nrelease\nwait 5\nkey Return\nkey Return\nkey Esc");
    setIdleHook(noteTopWindow);
    EXPECT_EQ(yesNoBox(24, MOUSE_QUESTION, input), 0);
    EXPECT_EQ(boxOffset.column, -10);
    EXPECT_EQ(boxOffset.row, 0);
    // The next box of another width is placed 10 columns left of centre.
    anyKeyBox(40, QUIT_QUESTION, input);
    EXPECT_EQ(seen.left, 21 - 10);
    EXPECT_EQ(seen.right, 60 - 10);
    // Another drag adds to the offset; a box that would start left of column 1
    // starts there.
    start("move 35 10\npress\nmove 5 12\nrelease\nwait 5\nkey Esc\nkey Esc");
    boxOffset = {-10, 0};
    setIdleHook(noteTopWindow);
    EXPECT_EQ(yesNoBox(24, MOUSE_QUESTION, input), -1);
    EXPECT_EQ(seen.left, 1);  // pulled past the left edge: against it
    EXPECT_EQ(boxOffset.column, -10 - 18);
    EXPECT_EQ(boxOffset.row, 2);
    yesNoBox(24, MOUSE_QUESTION, input);
    EXPECT_EQ(seen.left, 1);
    EXPECT_EQ(seen.top, 12);
}

TEST_F(Boxes, AnyKeyBox) {
    struct Case {
        const char* script;
    } cases[] = {{"key Esc"}, {"type x"}, {"move 3 3\nclick"}, {"move 3 3\nclick right"}, {"key F5"}};
    for (const auto& c : cases) {
        start(std::string("wait 3\n") + c.script);
        EXPECT_FALSE(uitest::untilScriptEnds([&] { anyKeyBox(30, "abc", input); })) << c.script;
        EXPECT_EQ(topLevel(), 0);
    }
    // The prompt under the message, in its own colour.
    start("wait 3");
    EXPECT_TRUE(uitest::untilScriptEnds([&] { anyKeyBox(30, "abc", input); }));
    // 何かキーを押して下さい
    EXPECT_EQ(uitest::row(14, 29).substr(0, 33),
              "\xe4\xbd\x95\xe3\x81\x8b\xe3\x82\xad\xe3\x83\xbc\xe3\x82\x92\xe6\x8a\xbc\xe3\x81\x97\xe3\x81\xa6\xe4\xb8\x8b\xe3\x81\x95\xe3\x81\x84");
    EXPECT_EQ(uitest::attrAt(29, 14), 15);
    EXPECT_EQ(uitest::row(12, 29).substr(0, 3), "abc");
}

TEST_F(Boxes, ADragOfTheAnyKeyBoxEndsIt) {
    start("move 40 11\npress\nmove 30 11\nrelease\nwait 5");
    EXPECT_FALSE(uitest::untilScriptEnds([&] { anyKeyBox(30, "abc", input); }));
    EXPECT_EQ(boxOffset.column, -10);
}

TEST_F(Boxes, ErrorBoxColours) {
    start("wait 3");
    EXPECT_TRUE(uitest::untilScriptEnds([&] { errorBox("broken", input); }));
    const CellRect r = levelRect(topLevel());
    EXPECT_EQ(r.left, 26);
    EXPECT_EQ(r.right, 55);
    const PixelRect p = pixelRect(WindowKind::Framed, r);
    EXPECT_EQ(uitest::px(p.x0 + 3, p.y0 + 30), 4);
    EXPECT_EQ(uitest::attrAt(29, 12), 4);
    // Back to the defaults afterwards.
    start("key Return");
    errorBox("broken", input);
    EXPECT_EQ(boxColours.frame, 2);
    EXPECT_EQ(boxColours.text, 3);
    EXPECT_EQ(boxColours.fill, 0);
    EXPECT_EQ(boxColours.prompt, 15);
    EXPECT_EQ(boxColours.button, 14);
}

// What the error box shows: its text area, line by line, to standard error.
void printShownText() {
    static bool done = false;
    if (done) return;
    done = true;
    const CellRect r = levelRect(topLevel());
    std::string all;
    for (int row = r.top + 1; row < r.bottom - 2; ++row) {
        std::string line = pc98::text_row_utf8(row, r.left + 3).substr(0, size_t(r.right - r.left - 3));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        all += line;
    }
    std::fprintf(stderr, "shown: [%s]\n", all.c_str());
}

TEST_F(Boxes, FatalErrorShowsTheTextAndEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string text;
    for (int i = 0; i < 80; ++i) text += char('A' + i % 26);
    const std::string shown = "Error: " + text.substr(0, 72);
    EXPECT_EXIT(
        {
            start("wait 10\nkey Return");
            addExitRoutine([] { std::fprintf(stderr, "cleanup\n"); });
            setIdleHook(printShownText);
            fatalError(text.c_str());
        },
        ::testing::ExitedWithCode(1), "shown: \\[" + shown + "\\]\n" + shown + "\ncleanup\n");
    // A short text, a double-byte text cut at a character boundary.
    EXPECT_EXIT(
        {
            start("key Return");
            fatalError("fread in readnode");
        },
        ::testing::ExitedWithCode(1), "Error: fread in readnode\n");
    std::string kanji;
    for (int i = 0; i < 40; ++i) kanji += "\x96\x40";  // 法
    EXPECT_EXIT(
        {
            start("key Return");
            fatalError(("x" + kanji).c_str());
        },
        ::testing::ExitedWithCode(1), "Error: x" + kanji.substr(0, 70) + "\n");
}

TEST(EarlyFatalError, ShownBeforeTheWindowSystemStarts) {
    // A failure before initWindows and initInput (the window stack untouched
    // in the child that the death test runs).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string err;
            headless_parse("wait 5\nkey Return", "test", &err);
            headless_install();
            machine_reset();
            int driver = DETECT;
            int mode = 0;
            initgraph(&driver, &mode, "");
            setIdleHook(printShownText);
            fatalError("fopen in tcd_open");
        },
        ::testing::ExitedWithCode(1), "shown: \\[Error: fopen in tcd_open\\]\nError: fopen in tcd_open\n");
    // A box before the window system: it opens above the base screen, not as it.
    EXPECT_EXIT(
        {
            std::string err;
            headless_parse("key Return", "test", &err);
            headless_install();
            machine_reset();
            int driver = DETECT;
            int mode = 0;
            initgraph(&driver, &mode, "");
            InputState input;  // never given to initInput
            const int answer = yesNoBox(24, MOUSE_QUESTION, input);
            std::exit(answer == 0 && topLevel() == 0 && findLevel(1) == 0 ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(Boxes, MessageLine) {
    struct Case {
        int row, column;
        int want;
        int storedColumn;
    } cases[] = {{0, 1, -1, 1}, {26, 1, -1, 1}, {1, 80, -1, 80}, {23, 1, 0, 1}, {1, 46, 0, 46}, {5, 0, 0, 1}, {5, -3, 0, 1}};
    for (const auto& c : cases) {
        messagePosition = {int16_t(c.row), int16_t(c.column)};
        const Planes before;
        const unsigned bells = headless_bell_count();
        EXPECT_EQ(locateMessageLine(31, 1), c.want) << c.row << "," << c.column;
        EXPECT_EQ(messagePosition.column, c.storedColumn);
        EXPECT_EQ(before.textDifferences(), 0);
        if (c.want < 0) {
            EXPECT_EQ(headless_bell_count(), bells);
            continue;
        }
        EXPECT_EQ(headless_bell_count(), bells + 1);
        EXPECT_EQ(vm.cursorRow, c.row - 1);
        EXPECT_EQ(vm.cursorCol, c.storedColumn - 1);
        con_puts("!");
        EXPECT_EQ(vm.text[c.row - 1][c.storedColumn - 1].attr & ATTR_COLOUR_MASK, 4);  // red
    }
    messagePosition = {1, 46};
    const unsigned bells = headless_bell_count();
    EXPECT_EQ(locateMessageLine(37, 0), 0);
    EXPECT_EQ(headless_bell_count(), bells);
}

TEST_F(Boxes, FullStackMeansNoQuestion) {
    for (int i = 0; i < MAX_WINDOWS; ++i) openWindow(1, 1, 10, 3, WindowKind::Plain, 1, 1);
    const Planes before;
    script("wait 999999");
    EXPECT_EQ(yesNoBox(24, MOUSE_QUESTION, input), -1);
    EXPECT_EQ(anyKeyBox(30, "abc", input), 0);
    EXPECT_EQ(before.textDifferences(), 0);
}

}  // namespace
