// The text cursor with its repair cells, the system hooks, and the way out.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tests/ui/ui_fixture.h"

using namespace pc98;
using uitest::Planes;
using uitest::Toolkit;

namespace {

struct Cursor : Toolkit {
    void SetUp() override {
        Toolkit::SetUp();
        uitest::busyScreen();
    }
};

TEST_F(Cursor, RepairCellsAroundThePosition) {
    struct Case {
        int col, row;
        int first1, last1, row1;  // the run copied into bytes 0 ..
        int first2, last2, row2;  // a second run into bytes 8 .., or 0
    } cases[] = {
        {1, 4, 1, 3, 4, 0, 0, 0},     {2, 4, 1, 4, 4, 0, 0, 0},    {40, 7, 39, 42, 7, 0, 0, 0},
        {78, 4, 77, 80, 4, 0, 0, 0},  {79, 4, 78, 80, 4, 0, 0, 0}, {80, 10, 79, 80, 10, 1, 2, 11},
        {80, 25, 79, 80, 25, 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::memset(textCursor.repair, 0xEE, sizeof textCursor.repair);
        setCursor(c.col, c.row);
        TextCell want[4];
        gettext(c.first1, c.row1, c.last1, c.row1, want);
        const size_t n1 = size_t(c.last1 - c.first1 + 1) * 4;
        EXPECT_EQ(std::memcmp(textCursor.repair, want, n1), 0) << c.col << "," << c.row;
        if (c.first2) {
            gettext(c.first2, c.row2, c.last2, c.row2, want);
            EXPECT_EQ(std::memcmp(textCursor.repair + 8, want, 8), 0) << c.col << "," << c.row;
        } else if (c.col == 80) {
            // Row 25 has no next row: bytes 8 .. stay as they were.
            for (int i = 8; i < 16; ++i) EXPECT_EQ(textCursor.repair[i], 0xEE) << i;
        }
    }
}

TEST_F(Cursor, BreakHandlerRepairsTheCellsAndGoesOn) {
    installBreakHandler();
    const Planes before;
    setCursor(80, 10);
    // Something writes over the kept cells (DOS echoes ^C at the cursor).
    for (int col : {79, 80}) vm.text[9][col - 1] = TextCell{'^', 0, 7};
    for (int col : {1, 2}) vm.text[10][col - 1] = TextCell{'C', 0, 7};
    vm.cursorCol = 5;
    vm.cursorRow = 20;
    press_key(Key::CtrlC);  // the routine runs and the program goes on
    EXPECT_EQ(before.textDifferences(), 0);
    EXPECT_EQ(vm.cursorCol, 79);
    EXPECT_EQ(vm.cursorRow, 9);
    EXPECT_EQ(breakHandler(), 99);
}

TEST_F(Cursor, PositionIsRelativeToTheTopWindowAndMovesOnlyOnChange) {
    openWindow(10, 5, 30, 12, WindowKind::Framed, 2, 0);
    setCursor(3, 2);
    EXPECT_EQ(textCursor.column, 13);
    EXPECT_EQ(textCursor.row, 7);
    EXPECT_EQ(vm.cursorCol, 12);
    EXPECT_EQ(vm.cursorRow, 6);
    // Moved elsewhere by writing; the same position again does not move it back.
    gotoxy(8, 4);
    setCursor(3, 2);
    EXPECT_EQ(vm.cursorCol, 10 + 8 - 1);
    EXPECT_EQ(vm.cursorRow, 5 + 4 - 1);
    returnCursor();
    EXPECT_EQ(vm.cursorCol, 12);
    EXPECT_EQ(vm.cursorRow, 6);
    setCursor(4, 2);
    EXPECT_EQ(vm.cursorCol, 13);
}

TEST_F(Cursor, ShownAndHiddenOnlyOnChange) {
    EXPECT_EQ(textCursor.visible, 0);  // initInput hides it
    EXPECT_FALSE(vm.cursorOn);
    showTextCursor();
    EXPECT_TRUE(vm.cursorOn);
    EXPECT_EQ(textCursor.visible, 1);
    vm.cursorOn = false;  // changed behind the toolkit's back
    showTextCursor();      // already shown as far as it knows: no BIOS call
    EXPECT_FALSE(vm.cursorOn);
    hideTextCursor();
    EXPECT_EQ(textCursor.visible, 0);
    vm.cursorOn = true;
    hideTextCursor();
    EXPECT_TRUE(vm.cursorOn);
}

int stops = 0;
void countStop() { ++stops; }
void programIdle() {}

TEST_F(Cursor, StopIsIgnoredAndTheGuardComesOff) {
    // The fixture installed the guard over an empty vector.
    stops = 0;
    press_key(Key::Stop);  // ignored; the program goes on
    EXPECT_EQ(stops, 0);
    removeStopGuard();
    EXPECT_EQ(getvect(0x06), nullptr);
    setvect(0x06, countStop);
    installSystemHooks();
    press_key(Key::Stop);
    EXPECT_EQ(stops, 0);
    removeStopGuard();
    press_key(Key::Stop);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(criticalErrorHandler(0x0A, 0, 0, 0), HARDERR_FAIL);
}

std::vector<int> ran;
void first() { ran.push_back(1); }
void second() { ran.push_back(2); }

TEST_F(Cursor, RestoringTheMachineLeavesNoHookBehind) {
    ran.clear();
    EXPECT_EQ(addExitRoutine(first), 0);
    EXPECT_EQ(addExitRoutine(second), 0);
    EXPECT_EQ(addExitRoutine(first), 0);  // once only
    setIdleHook(programIdle);
    showMouse();
    restoreMachine();
    EXPECT_EQ(ran, (std::vector<int>{2, 1}));
    EXPECT_EQ(getvect(0x06), nullptr);
    EXPECT_EQ(getvect(0x0A), nullptr);
    uint8_t def[16];
    fnkey_read(1, def);
    EXPECT_EQ(def[0], 0x1B);  // the machine's own f·1 again
    EXPECT_EQ(def[1], 'S');
    EXPECT_TRUE(vm.cursorOn);
    // CTRL+C no longer calls into the toolkit: DOS ends the program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(press_key(Key::CtrlC), ::testing::ExitedWithCode(0), "");
    // The list is spent.
    restoreMachine();
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(Cursor, ExitRoutineListIsBounded) {
    static void (*const routines[])() = {
        [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {},
    };
    for (int i = 0; i < EXIT_ROUTINES; ++i) EXPECT_EQ(addExitRoutine(routines[i]), 0) << i;
    EXPECT_EQ(addExitRoutine(routines[EXIT_ROUTINES]), -1);
    EXPECT_EQ(removeExitRoutine(routines[3]), 0);
    EXPECT_EQ(removeExitRoutine(routines[3]), -1);
    EXPECT_EQ(addExitRoutine(routines[EXIT_ROUTINES]), 0);
    runExitRoutines();
    EXPECT_EQ(addExitRoutine(nullptr), -1);
}

}  // namespace
