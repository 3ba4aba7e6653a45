// The button bar and pop-up menus.
#include <cstdio>
#include <cstring>

#include "graphics/graphics.h"
#include "tests/ui/ui_fixture.h"

using namespace pc98;
using uitest::Planes;
using uitest::Toolkit;

namespace {

// ------------------------------------------------------------- button bar

using Buttons = Toolkit;

TEST_F(Buttons, FacesAndLabels) {
    struct Case {
        int n;
        const char* key;
        const char* label;
    } cases[] = {{1, "f1", "\xcd\xd9\xcc\xdf"}, {3, "f3", "abc"}, {9, "f9", "x"}, {10, "10", "\xcd\xd9\xcc\xdf"}};
    for (const auto& c : cases) {
        start("wait 999999999");
        // What the button must look like, drawn by hand on a copy of the plane.
        const int x = (c.n - 1) * 64;
        setfillstyle(SOLID_FILL, 2);
        bar(x, 378, x + 63, 399);
        drawEdgeFrame(x + 1, 379, x + 62, 398, 10, 8);
        settextjustify(LEFT_TEXT, TOP_TEXT);
        setcolor(14);
        outtextxy(x + 5, 381, c.key);
        setcolor(15);
        outtextxy(x + 25, 381, c.label);
        const Planes want;
        std::memset(vm.gfx, 0, sizeof vm.gfx);
        // Drawn while a window is current: the bar still lands on the base screen.
        const int h = openWindow(30, 2, 50, 8, WindowKind::Framed, 2, 1);
        viewporttype vp0;
        getviewsettings(&vp0);
        EXPECT_EQ(drawButton(c.n, c.label), 0);
        viewporttype vp;
        getviewsettings(&vp);
        EXPECT_EQ(vp.left, vp0.left);
        closeWindow(h);
        EXPECT_EQ(want.pixelDifferences(), 0) << c.n;
    }
    EXPECT_EQ(buttonFace(10).x0, 576);
    EXPECT_EQ(buttonFace(10).x1, 639);
    EXPECT_EQ(buttonFace(10).y0, 378);
    EXPECT_EQ(buttonFace(10).y1, 399);
}

TEST_F(Buttons, RefusedNumbersAndRows) {
    const Planes before;
    EXPECT_EQ(drawButton(0, "x"), -1);
    EXPECT_EQ(drawButton(11, "x"), -1);
    for (int r : {0, 26}) {
        buttonBarRow = r;
        EXPECT_EQ(drawButton(1, "x"), 0);
    }
    EXPECT_EQ(before.pixelDifferences(), 0);
    buttonBarRow = 1;  // the face starts 6 rows above the screen: clipped
    EXPECT_EQ(drawButton(1, "x"), 0);
    EXPECT_EQ(uitest::px(10, 5), 2);
}

// A host that notes what the face's top edge shows at the first pause.
Host headless;
int topEdgeAtFirstPause = -1;
unsigned pauses = 0;
void notingPause(unsigned ms) {
    if (pauses++ == 0) topEdgeAtFirstPause = vm.gfx[379][2 * 64 + 30];
    headless.pause(ms);
}

TEST_F(Buttons, PressAnimation) {
    struct Case {
        const char* name;
        int left, top, right, bottom;  // a window, or 0
        bool plays;
    } cases[] = {
        {"no window", 0, 0, 0, 0, true},
        {"window down to row 24 over the face", 17, 20, 30, 24, false},
        {"window over the last pixel column", 1, 20, 17, 24, false},
        {"window down to row 23", 17, 20, 30, 23, true},
        {"window beside it", 25, 20, 40, 25, true},
        {"window on row 25", 24, 25, 60, 25, false},
    };
    for (const auto& c : cases) {
        start("wait 999999999");
        drawButton(3, "abc");
        if (c.left) openWindow(c.left, c.top, c.right, c.bottom, WindowKind::Panel, 1, 1);
        const Planes before;
        headless = host();
        Host h = headless;
        h.pause = notingPause;
        set_host(h);
        pauses = 0;
        topEdgeAtFirstPause = -1;
        const uint32_t t0 = millis();
        EXPECT_EQ(pressButton(3), 0);
        set_host(headless);
        EXPECT_EQ(millis() - t0, c.plays ? 500u : 0u) << c.name;
        EXPECT_EQ(pauses, c.plays ? 2u : 0u) << c.name;
        if (c.plays) {
            EXPECT_EQ(topEdgeAtFirstPause, 8) << c.name;  // sunk: dark on top
        }
        EXPECT_EQ(before.pixelDifferences(), 0) << c.name;        // raised again
    }
}

// ------------------------------------------------------------------ menus

struct Menus : Toolkit {
    // Items "item 1" .. with hot keys '1' ..; absent ones get hot key 0.
    std::string texts[MAX_MENU_ITEMS];
    void menu(int n, bool title, std::initializer_list<int> absent = {}) {
        menuSpec = MenuSpec{};
        menuSpec.itemCount = int16_t(n);
        menuSpec.frameColour = 6;
        menuSpec.fillColour = 3;
        menuSpec.itemAttr = 6;
        menuSpec.labelAttr = 7;
        menuSpec.titleAttr = 5;
        menuSpec.title = title ? "Title" : nullptr;
        for (int i = 0; i < n && i < MAX_MENU_ITEMS; ++i) {
            texts[i] = "item " + std::to_string(i + 1);
            menuSpec.hotKey[i] = char('1' + i);
            menuSpec.itemText[i] = texts[i].c_str();
        }
        for (int a : absent) menuSpec.hotKey[a - 1] = 0;
    }
    // The selected item as the screen shows it (its mark column reversed), or 0.
    static int highlighted(const CellRect& r, int n, bool title) {
        int found = 0;
        for (int i = 1; i <= n; ++i) {
            const int row = r.top + i + (title ? 1 : 0);
            if (uitest::attrAt(r.left + 3, row) & ATTR_REVERSE) found = found ? -1 : i;
        }
        return found;
    }
    int run(const std::string& steps) {
        script(steps);
        int got = 99;
        if (uitest::untilScriptEnds([&] { got = popupMenu(20, 5, input); })) return 99;
        return got;
    }
};

TEST_F(Menus, Placement) {
    struct Case {
        int left, top, n;
        bool title;
        CellRect want;
    } cases[] = {
        {70, 5, 7, false, {53, 5, 80, 13}},
        {20, 5, 7, false, {20, 5, 47, 13}},
        {-3, 2, 3, false, {1, 2, 28, 6}},
        {10, 20, 7, true, {10, 16, 37, 25}},
        {0, 0, 1, false, {1, 1, 28, 3}},
        {60, 25, 16, true, {53, 7, 80, 25}},
    };
    for (const auto& c : cases) {
        start("wait 3");
        menu(c.n, c.title);
        EXPECT_TRUE(uitest::untilScriptEnds([&] { popupMenu(c.left, c.top, input); }));
        const CellRect r = levelRect(topLevel());
        EXPECT_EQ(r.left, c.want.left) << c.left << "," << c.top;
        EXPECT_EQ(r.top, c.want.top) << c.left << "," << c.top;
        EXPECT_EQ(r.right, c.want.right) << c.left << "," << c.top;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.left << "," << c.top;
        EXPECT_EQ(windowStack.level[topLevel()].kind, WindowKind::Panel);
        EXPECT_EQ(menuSpec.left, c.left);  // the position asked for is kept
    }
}

TEST_F(Menus, TitleAndItemRows) {
    menu(7, true);
    script("wait 3");
    EXPECT_TRUE(uitest::untilScriptEnds([&] { popupMenu(20, 5, input); }));
    const CellRect r = levelRect(topLevel());
    EXPECT_EQ(r.bottom - r.top + 1, 10);
    // Text area from (22, 6): the title at its column 3, item i on its row i + 1.
    EXPECT_EQ(uitest::row(6, 24).substr(0, 5), "Title");
    EXPECT_EQ(uitest::attrAt(24, 6), 5);
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(uitest::row(6 + i, 23).substr(0, 8), std::string(1, char('0' + i)) + " item " + std::to_string(i)) << i;
    }
    // Item 1 is selected: a reverse bar from text-area column 2 to 23.
    for (int col = 22; col <= 46; ++col) {
        const bool bar = col >= 23 && col <= 44;
        EXPECT_EQ((uitest::attrAt(col, 7) & ATTR_REVERSE) != 0, bar) << col;
    }
    EXPECT_EQ(uitest::attrAt(23, 7), 6 | ATTR_REVERSE);
    EXPECT_EQ(uitest::attrAt(23, 8), 6);  // the mark of an item not selected
    EXPECT_EQ(uitest::attrAt(25, 8), 7);  // and its text
}

TEST_F(Menus, Answers) {
    struct Case {
        const char* name;
        std::initializer_list<int> absent;
        const char* script;
        int want;  // 99: the menu is still open when the script ends
    } cases[] = {
        {"RETURN", {}, "key Return", 1},
        {"RETURN, first absent", {1, 2}, "key Return", 3},
        {"ESC", {}, "key Esc", -1},
        {"hot key", {}, "type 4", 4},
        {"hot key of an absent item", {4}, "type 4\nwait 3", 99},
        {"hot key not in the menu", {}, "type z\nwait 3", 99},
        {"a double-byte character", {}, "type \xe6\xb3\x95\nwait 3", 99},
        {"down, down", {2}, "key Down\nkey Down\nkey Return", 4},
        {"up wraps to the last present", {5}, "key Up\nkey Return", 4},
        {"down wraps to the first present", {1}, "key Up\nkey Down\nkey Return", 2},
        {"click on an item", {}, "move 30 8\nclick", 3},
        {"double click on an item", {}, "move 30 9\ndblclick", 4},
        {"click on the right border of an item", {}, "move 47 7\nclick", 2},
        {"click outside", {}, "move 60 8\nclick", -1},
        {"right click on an item", {}, "move 30 8\nclick right", -1},
        {"click on the mark", {}, "move 23 8\nclick\nwait 3", 99},
        {"click on the bottom border", {}, "move 30 11\nclick\nwait 3", 99},
        {"click on an absent item", {3}, "move 30 8\nclick\nwait 3", 99},
    };
    for (const auto& c : cases) {
        start("wait 1");
        menu(5, false, c.absent);
        EXPECT_EQ(run(c.script), c.want) << c.name;
    }
}

TEST_F(Menus, NoPresentItemOpensNothing) {
    menu(3, false, {1, 2, 3});
    const Planes before;
    EXPECT_EQ(popupMenu(20, 5, input), -1);
    EXPECT_EQ(topLevel(), 0);
    EXPECT_EQ(before.pixelDifferences(), 0);
    menu(0, false);
    EXPECT_EQ(popupMenu(20, 5, input), -1);
}

TEST_F(Menus, TheHighlightFollowsThePointer) {
    // Window (20, 5) .. (47, 12) with a title: items on rows 7 .. 11; text area
    // from column 22, marks on 23, item texts from 25.
    struct Case {
        const char* name;
        int col, row;
        int want;
    } cases[] = {
        {"item text", 30, 9, 3},
        {"first text column", 25, 8, 2},
        {"right border", 47, 11, 5},
        {"title row", 30, 6, 1},
        {"top border", 30, 5, 1},
        {"bottom border", 30, 12, 1},
        {"mark column", 23, 9, 1},
        {"space after the mark", 24, 9, 1},
        {"blank first column", 22, 9, 1},
        {"left border", 20, 9, 1},
        {"outside", 60, 9, 1},
        {"absent item", 30, 10, 1},
    };
    for (const auto& c : cases) {
        start("wait 1");
        menu(5, true, {4});
        char steps[64];
        std::snprintf(steps, sizeof steps, "move %d %d\nwait 3", c.col, c.row);
        EXPECT_EQ(run(steps), 99);
        EXPECT_EQ(highlighted(levelRect(topLevel()), 5, true), c.want) << c.name;
        EXPECT_EQ(menuHitTest() >= 1 ? menuHitTest() : 1, c.want) << c.name;
    }
    // The highlight then chooses with RETURN.
    start("wait 1");
    menu(5, true);
    EXPECT_EQ(run("move 30 10\nwait 2\nkey Return"), 4);
}

TEST_F(Menus, WithTheMouseOffThePointerPlaysNoPart) {
    // The pointer was last polled over item 4 (row 9 of the menu at (20, 5)),
    // then the learner declined the mouse.
    for (const bool keys : {true, false}) {
        start("move 30 9\nwait 3");
        for (int i = 0; i < 10 && mouseState.row != 9; ++i) pollMouse(input);
        ASSERT_EQ(mouseState.row, 9);
        hideMouse();
        mouseState.enabled = '0';
        menu(5, false);
        if (keys) {
            EXPECT_EQ(run("key Down\nkey Down\nkey Return"), 3);
        } else {
            EXPECT_EQ(run("wait 3"), 99);
            EXPECT_EQ(highlighted(levelRect(topLevel()), 5, false), 1);
            EXPECT_EQ(menuHitTest(), -1);
        }
    }
}

TEST_F(Menus, TheCallersAttributeComesBackAndTheNextBoxIsPlain) {
    // The selected item is drawn reversed; when it is the last one drawn its
    // attribute must not stay set for the window that opens next.
    struct Case {
        const char* name;
        const char* script;
        int want;
    } cases[] = {
        {"last item by the cursor", "key Up\nkey Return", 5},
        {"last item by its hot key", "type 5", 5},
        {"last item by a click", "move 30 10\nclick", 5},
        {"first item", "key Return", 1},
        {"cancelled on the last item", "key Up\nkey Esc", -1},
    };
    for (const auto& c : cases) {
        start("wait 1");
        menu(5, false);
        textattr(5);
        EXPECT_EQ(run(c.script), c.want) << c.name;
        EXPECT_EQ(uitest::currentAttr(), 5) << c.name;
        script("wait 3");
        EXPECT_TRUE(uitest::untilScriptEnds([&] { yesNoBox(30, "abc", input); })) << c.name;
        EXPECT_EQ(uitest::visibleBlanks(1, 1, TEXT_COLS, TEXT_ROWS), uitest::yesButtonCells()) << c.name;
    }
}

TEST_F(Menus, HitTest) {
    start("wait 1");
    menu(5, false, {2});
    EXPECT_EQ(run("wait 2"), 99);
    struct Case {
        int col, row, want;
    } cases[] = {{30, 5, 0}, {20, 5, 0}, {47, 5, 0}, {19, 6, -1}, {48, 6, -1}, {30, 12, -1}, {30, 6, 1},
                 {30, 7, -2}, {24, 6, -2}, {25, 6, 1}, {21, 8, -2}, {46, 10, 5}, {30, 11, -2}};
    for (const auto& c : cases) {
        mouseState.column = c.col;
        mouseState.row = c.row;
        EXPECT_EQ(menuHitTest(), c.want) << c.col << "," << c.row;
    }
}

TEST_F(Menus, PreviousAndNextSkipAbsentItems) {
    menu(6, false, {1, 4, 6});
    struct Case {
        int from, prev, next;
    } cases[] = {{2, 5, 3}, {3, 2, 5}, {5, 3, 2}, {1, 5, 2}, {6, 5, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(prevMenuItem(c.from), c.prev) << c.from;
        EXPECT_EQ(nextMenuItem(c.from), c.next) << c.from;
    }
    // With nothing present they give up instead of going round for ever.
    menu(3, false, {1, 2, 3});
    EXPECT_EQ(nextMenuItem(1), 1);
    EXPECT_EQ(prevMenuItem(2), 2);
}

TEST_F(Menus, ATopBorderClickDragsAndTheMenuStaysOpen) {
    // Grab the top border at column 30 and drop it 10 columns right, 3 down.
    start("wait 1");
    uitest::busyScreen();
    menu(5, false);
    EXPECT_EQ(run("move 30 5\npress\nmove 40 8\nrelease\nwait 3"), 99);
    const CellRect r = levelRect(topLevel());
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 8);
    EXPECT_EQ(menuSpec.left, 30);
    EXPECT_EQ(menuSpec.top, 8);
    EXPECT_EQ(uitest::row(9, 33).substr(0, 8), "1 item 1");
    // Again, and then choose: the screen comes back whole.
    start("wait 1");
    uitest::busyScreen();
    const Planes before;
    menu(5, false);
    EXPECT_EQ(run("move 30 5\npress\nmove 40 8\nrelease\nwait 2\nkey Down\nkey Return"), 2);
    EXPECT_EQ(menuSpec.left, 30);
    EXPECT_EQ(before.textDifferences(), 0);
    EXPECT_EQ(before.pixelDifferences(), 0);
}

TEST_F(Menus, LongTextsAndManyItemsStayInside) {
    menu(16, false);
    menuSpec.itemCount = 40;  // more than the descriptor holds: the first 16 count
    const std::string longText(60, 'L');
    menuSpec.itemText[0] = longText.c_str();
    script("wait 3");
    EXPECT_TRUE(uitest::untilScriptEnds([&] { popupMenu(1, 1, input); }));
    const CellRect r = levelRect(topLevel());
    EXPECT_EQ(r.bottom, 18);
    // Item 1 is cut at the text area's edge; item 2 is untouched.
    EXPECT_EQ(uitest::row(2, 6).substr(0, 21), std::string(21, 'L'));
    EXPECT_EQ(uitest::row(2, 27).substr(0, 1), " ");
    EXPECT_EQ(uitest::row(3, 4).substr(0, 8), "2 item 2");
}

TEST_F(Menus, TheTextCursorComesBackAsItWas) {
    for (bool shown : {false, true}) {
        start("wait 1");
        menu(3, false);
        if (shown) showTextCursor();
        EXPECT_EQ(run("key Return"), 1);
        EXPECT_EQ(textCursor.visible, shown ? 1 : 0);
        EXPECT_EQ(vm.cursorOn, shown);
        EXPECT_EQ(topLevel(), 0);
    }
}

}  // namespace
