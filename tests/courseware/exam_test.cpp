// The idle routines of the mock examination and the score sheet, on the
// headless machine with the toolkit started: the clock's digits and colours,
// the cells a window covers, the bouncing block's court, and the scoring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/textdb.h"
#include "courseware/course.h"
#include "platform/machine.h"
#include "tests/support/toolkit_start.h"
#include "ui/windows.h"

namespace {

std::string sj(const char* utf8) { return pc98::utf8_to_sjis(utf8); }

// Row 1 from column 70 to 77 as Shift-JIS bytes.
std::string clockCells() {
    std::string s;
    for (int c = 70; c <= 77; ++c) s.push_back(char(pc98::vm.text[0][c - 1].ch));
    return s;
}

int colourAt(int column, int row) { return pc98::vm.text[row - 1][column - 1].attr & 7; }

// The text colour (attribute order black, blue, green, cyan, red, magenta,
// yellow, white) of a console colour code 30 ... 37.
int textColourOf(int code) {
    static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return map[code - 30];
}

class Exam : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(powerOnHeadless("", &err)) << err;
        startToolkit(courseInput);
        course = CourseState{};
    }
    void TearDown() override { closeAllWindows(); }

    // The clock of an examination with this limit, started `elapsed` seconds ago.
    void clockAfter(double limit, int elapsed) {
        course.timeLimit = limit;
        course.examStart = int32_t(pc98::time()) - elapsed;
        examClock();
    }
};

struct ClockCase {
    double limit;
    int elapsed;
    FrameId frame;
    bool mockTocDrawn;  // the examination's table of contents set the other frames' colour
    const char* shown;
    int colourCode;
    bool timeUp;
};

const ClockCase clockCases[] = {
    {600, 0, QuestionFrame, false, "10分 0秒", 30, false},
    {600, 1, QuestionFrame, false, " 9分59秒", 30, false},
    {600, 50, QuestionFrame, false, " 9分10秒", 30, false},
    {600, 1, MockTocFrame, true, " 9分59秒", 36, false},
    {600, 1, ExplanationFrame, false, " 9分59秒", 33, false},
    {600, 540, QuestionFrame, false, " 1分 0秒", 30, false},
    {600, 541, QuestionFrame, false, " 0分59秒", 31, false},
    {600, 541, MockTocFrame, true, " 0分59秒", 31, false},
    {600, 599, QuestionFrame, false, " 0分 1秒", 31, false},
    {600, 600, QuestionFrame, false, " 0分 0秒", 31, true},
    {600, 900, MockTocFrame, true, " 0分 0秒", 31, true},
    {2940, 0, QuestionFrame, false, "49分 0秒", 30, false},
    {2940, 2339, QuestionFrame, false, "10分 1秒", 30, false},
};

TEST_F(Exam, ClockDigitsColoursAndTimeLimit) {
    for (const ClockCase& c : clockCases) {
        SCOPED_TRACE(std::to_string(int(c.limit)) + " s, " + std::to_string(c.elapsed) + " elapsed");
        course = CourseState{};
        course.currentFrame = c.frame;
        if (c.mockTocDrawn) course.clockColours[1] = 36;
        pc98::clrscr();
        clockAfter(c.limit, c.elapsed);
        EXPECT_EQ(clockCells(), sj(c.shown));
        for (int col : {71, 72, 75, 76}) EXPECT_EQ(colourAt(col, 1), textColourOf(c.colourCode)) << "column " << col;
        EXPECT_EQ(course.timeUp, c.timeUp ? 1 : 0);
        EXPECT_EQ(course.examNow, int32_t(pc98::time()));
    }
}

// Cells a window covers keep what the window shows; a character is drawn only
// when both its cells are free.
struct CoverCase {
    int left, right;     // the window's columns on rows 1 ... 3
    const char* shown;   // row 1, columns 70 ... 77; '#' where the window lies
};

const CoverCase coverCases[] = {
    {77, 80, " 9分59 #"},  // "秒" left out though column 76 is free
    {76, 80, " 9分59##"},
    {73, 74, " 9 ##9秒"},  // "分" left out though column 72 is free
    {60, 70, "#9分59秒"},
    {70, 71, "##分59秒"},
    {75, 75, " 9分5#秒"},
};

TEST_F(Exam, ClockLeavesCoveredCellsAlone) {
    for (const CoverCase& c : coverCases) {
        SCOPED_TRACE("window over columns " + std::to_string(c.left) + " ... " + std::to_string(c.right));
        course = CourseState{};
        course.currentFrame = QuestionFrame;
        pc98::clrscr();
        const int handle = openWindow(c.left, 1, c.right, 3, WindowKind::Plain, 0, 1);
        ASSERT_GT(handle, 1);
        // What the window shows on row 1.
        pc98::window(1, 1, 80, 25);
        pc98::textattr(15);
        for (int col = c.left; col <= c.right; ++col) {
            pc98::gotoxy(col, 1);
            pc98::putch('#');
        }
        clockAfter(600, 1);
        EXPECT_EQ(clockCells(), sj(c.shown));
        closeWindow(handle);
    }
}

TEST_F(Exam, ClockDrawsAgainWhenItsCellsWereOverwritten) {
    course.currentFrame = QuestionFrame;
    clockAfter(600, 1);
    ASSERT_EQ(clockCells(), sj(" 9分59秒"));
    // A frame clears the plane within the same second: the next poll draws again.
    pc98::clrscr();
    examClock();
    EXPECT_EQ(clockCells(), sj(" 9分59秒"));
    // Drawn while a window covered it, then the window closes within the
    // same second: the cells it gives back are drawn over.
    pc98::clrscr();
    const int handle = openWindow(60, 1, 79, 4, WindowKind::Plain, 0, 1);
    examClock();
    closeWindow(handle);
    ASSERT_EQ(clockCells(), sj("        "));
    examClock();
    EXPECT_EQ(clockCells(), sj(" 9分59秒"));
    // A new colour with the same time.
    course.currentFrame = MockTocFrame;
    course.clockColours[1] = 36;
    examClock();
    EXPECT_EQ(colourAt(71, 1), textColourOf(36));
}

// The moving label: one column a second, from the left edge, in the other
// colour on each crossing; nothing on covered cells.
TEST_F(Exam, MovingLabelStepsOncePerSecond) {
    const std::string label = sj("QVRｿﾌﾄﾗｲﾌﾞﾗﾘｰ");
    auto row24 = [](int from, int n) {
        std::string s;
        for (int c = from; c < from + n; ++c) s.push_back(char(pc98::vm.text[23][c - 1].ch));
        return s;
    };
    course.marqueePos = -12;
    course.marqueeColour = 37;
    course.marqueeTick = int32_t(pc98::time());
    movingLabel();  // the same second: nothing moves
    EXPECT_EQ(course.marqueePos, -12);
    EXPECT_EQ(row24(1, 1), " ");
    course.marqueeTick -= 1;
    movingLabel();
    EXPECT_EQ(course.marqueePos, -11);
    EXPECT_EQ(row24(1, 2), label.substr(12, 1) + " ");
    course.marqueePos = 0;
    course.marqueeTick -= 1;
    movingLabel();
    EXPECT_EQ(row24(1, 13), label);
    EXPECT_EQ(colourAt(1, 24), textColourOf(37));
    course.marqueePos = 80;
    course.marqueeTick -= 1;
    movingLabel();
    EXPECT_EQ(course.marqueePos, -12);
    EXPECT_EQ(course.marqueeColour, 30);
    // Under a window the row stays as the window shows it.
    const int handle = openWindow(5, 22, 20, 25, WindowKind::Plain, 0, 1);
    pc98::window(1, 1, 80, 25);
    pc98::gotoxy(10, 24);
    pc98::putch('#');
    course.marqueePos = 0;
    course.marqueeTick -= 1;
    movingLabel();
    EXPECT_EQ(row24(1, 4), label.substr(0, 4));
    EXPECT_EQ(row24(10, 1), "#");
    EXPECT_EQ(row24(5, 1), " ");
    closeWindow(handle);
}

// The scoring: wrong answers in entry order, an unanswered question counts as
// wrong, the cursor on line 1 or 0.
TEST_F(Exam, PrepareScoringListsTheWrongAnswers) {
    course.entryCount = 6;
    const uint8_t answers[7] = {0, 1, 2, 0, 3, 5, 4};
    const uint8_t correct[7] = {0, 1, 3, 6, 3, 4, 4};
    for (int n = 1; n <= 6; ++n) {
        course.mockAnswers[n] = answers[n];
        course.mockCorrect[n] = correct[n];
    }
    course.wrongCount = 9;
    prepareScoring();
    ASSERT_EQ(course.wrongCount, 3);
    EXPECT_EQ(course.wrongList[0], 2);
    EXPECT_EQ(course.wrongList[1], 3);
    EXPECT_EQ(course.wrongList[2], 5);
    EXPECT_EQ(course.wrongCursor, 1);
    EXPECT_EQ(course.wrongTop, 0);
    EXPECT_EQ(course.squashBall.column, 4);
    EXPECT_EQ(course.squashBall.row, 17);

    course.mockAnswers[2] = 3;
    course.mockAnswers[3] = 6;
    course.mockAnswers[5] = 4;
    course.wrongTop = 4;
    prepareScoring();
    EXPECT_EQ(course.wrongCount, 0);
    EXPECT_EQ(course.wrongCursor, 0);
    EXPECT_EQ(course.wrongTop, 0);
}

// The block's speed is at most 99 / squashSpeed cells a poll; a stored 0 counts
// as the slowest setting of the dialog, 10.
TEST_F(Exam, SquashSpeedBoundsTheBlocksVelocity) {
    struct {
        int16_t squashSpeed;
        double limit;
    } cases[] = {{0, 9.9}, {10, 9.9}, {12000, 99.0 / 12000}, {20000, 99.0 / 20000}};
    for (const auto& c : cases) {
        SCOPED_TRACE("squashSpeed " + std::to_string(c.squashSpeed));
        textDatabase.header.settings.squashSpeed = c.squashSpeed;
        for (int i = 0; i < 200; ++i) {
            prepareScoring();
            const SquashBall& b = course.squashBall;
            ASSERT_TRUE(std::isfinite(b.velocityX) && std::isfinite(b.velocityY));
            EXPECT_LE(std::hypot(b.velocityX, b.velocityY), c.limit + 1e-9);
        }
    }
}

// Whatever its speed and direction, the block stays in columns 3 ... 14 and
// rows 16 ... 22, moves at most one cell per axis and poll, and is drawn
// reversed at its cell and erased behind it.
TEST_F(Exam, SquashBallStaysInItsCourt) {
    const double speeds[] = {0.004, 0.3, 1.0, 9.9};
    for (double v : speeds) {
        for (int d = 0; d < 16; ++d) {
            SCOPED_TRACE("speed " + std::to_string(v) + ", direction " + std::to_string(d));
            pc98::clrscr();
            SquashBall& b = course.squashBall;
            b = SquashBall{};
            b.colour = 32;
            const double angle = 2 * M_PI * d / 16 + 0.1;
            b.velocityX = v * std::cos(angle);
            b.velocityY = v * std::sin(angle);
            int moves = 0;
            for (int i = 0; i < 3000; ++i) {
                const int oldColumn = b.column, oldRow = b.row;
                squashBallStep();
                ASSERT_GE(b.column, 3);
                ASSERT_LE(b.column, 14);
                ASSERT_GE(b.row, 16);
                ASSERT_LE(b.row, 22);
                ASSERT_LE(std::abs(b.column - oldColumn), 1);
                ASSERT_LE(std::abs(b.row - oldRow), 1);
                if (b.column != oldColumn || b.row != oldRow) {
                    ++moves;
                    const auto& now = pc98::vm.text[b.row - 1][b.column - 1];
                    const auto& old = pc98::vm.text[oldRow - 1][oldColumn - 1];
                    ASSERT_TRUE(now.attr & pc98::ATTR_REVERSE);
                    ASSERT_EQ(now.attr & 7, textColourOf(32));
                    ASSERT_FALSE(old.attr & pc98::ATTR_REVERSE);
                }
            }
            if (v >= 0.3) {
                EXPECT_GT(moves, 100);
            }
        }
    }
}

// Under a window the block goes on at its pace and leaves the window's cells
// alone.
TEST_F(Exam, SquashBallSkipsCoveredCells) {
    const int handle = openWindow(8, 14, 30, 23, WindowKind::Plain, 0, 1);
    pc98::window(1, 1, 80, 25);
    pc98::textattr(15);
    for (int r = 16; r <= 22; ++r) {
        pc98::gotoxy(8, r);
        pc98::cputs("#######");
    }
    SquashBall& b = course.squashBall;
    b = SquashBall{};
    b.colour = 31;
    b.velocityX = 0.9;
    b.velocityY = 0.45;
    bool reachedCover = false;
    for (int i = 0; i < 2000; ++i) {
        squashBallStep();
        reachedCover = reachedCover || b.column >= 8;
    }
    EXPECT_TRUE(reachedCover);
    for (int r = 16; r <= 22; ++r)
        for (int c = 8; c <= 14; ++c) {
            EXPECT_EQ(pc98::vm.text[r - 1][c - 1].ch, '#') << c << ", " << r;
            EXPECT_FALSE(pc98::vm.text[r - 1][c - 1].attr & pc98::ATTR_REVERSE);
        }
    closeWindow(handle);
}

}  // namespace
