// The score sheet of the mock examination: the score, the time used, the
// evaluation band with its comment, the pages of the wrong-answer list, and the
// block that bounces in its court while the sheet waits.
#include <cmath>
#include <cstring>

#include "content/contentfile.h"
#include "content/textdb.h"
#include "courseware/course.h"
#include "graphics/graphics.h"
#include "platform/pc98.h"
#include "text/textwindow.h"
#include "courseware/texts.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/mouse.h"
#include "ui/windows.h"

namespace {

constexpr char SCORE_HEADER_COURSE[] = "\x83\x6b\x83\x72\x83\x47\x83\x89(\x8c\x9b\x96\x40\x83\x66\x83\x82\x94\xc5)";  // ヌビエラ(憲法デモ版)
constexpr char SCORE_HEADER_TITLE[] = "\x97\x82\x94\x4e\x93\x78\x97\x5c\x91\x7a\x96\xe2\x91\xe8\x8f\x57\x93\xbe\x93\x5f\x95\x5d\x89\xbf";  // 翌年度予想問題集得点評価
constexpr char SCORE_LABEL[] = "\x93\xbe\x93\x5f";  // 得点
constexpr char POINTS[] = "\x93\x5f";  // 点
constexpr char TIME_LABEL[] = "\x8f\x8a\x97\x76\x8e\x9e\x8a\xd4";  // 所要時間
constexpr char RATING_LABEL[] = "\x95\x5d\x89\xbf";  // 評価
constexpr char COMMENT_LABEL[] = "\x90\xa1  \x95\x5d";  // 寸  評
constexpr char WRONG_LABEL[] = "\x8c\xeb\x93\x9a\x82\xb5\x82\xbd\x96\xe2\x91\xe8";  // 誤答した問題
constexpr char NEXT_PAGE[] = "\x8e\x9f\x95\xc5";  // 次頁
constexpr char PREVIOUS_PAGE[] = "\x91\x4f\x95\xc5";  // 前頁
constexpr char ALL_CORRECT[] = "\x91\x53\x96\xe2\x90\xb3\x89\xf0\x82\xc5\x82\xb7";  // 全問正解です

struct Band {
    int minCorrect;
    const char* text;
    int attr;
    int blockColour;
    int32_t commentKey;
};
// By the number of correct answers, not the percentage.
constexpr Band BANDS[] = {
    {25, "\x8d\x87\x8a\x69\x8a\x6d\x8e\xc0\x8c\x97", 15, 37, 60010},  // 合格確実圏
    {20, "\x81\x40\x8d\x87\x8a\x69\x8c\x97", 2, 32, 60020},            // 　合格圏
    {15, "\x8d\x87\x8a\x69\x89\xc2\x94\x5c\x8c\x97", 14, 33, 60030},  // 合格可能圏
    {-32768, "  \x93\x77\x97\xcd\x8c\x97", 4, 31, 60040},              //   努力圏
};

const Band& bandFor(int correct) {
    for (const Band& b : BANDS)
        if (correct >= b.minCorrect) return b;
    return BANDS[3];
}

struct FixedText {
    const char* text;
    int attr, column, row;
};
constexpr FixedText FIXED_TEXTS[] = {
    {SCORE_HEADER_COURSE, 0, 1, 1}, {SCORE_HEADER_TITLE, 0, 26, 1}, {SCORE_LABEL, 1, 14, 3},
    {POINTS, 2, 24, 3},             {TIME_LABEL, 1, 30, 3},         {MINUTES, 2, 44, 3},
    {SECONDS, 2, 50, 3},            {RATING_LABEL, 1, 56, 3},       {COMMENT_LABEL, 1, 4, 4},
    {WRONG_LABEL, 1, 19, 16},       {NEXT_PAGE, 15, 43, 23},        {PREVIOUS_PAGE, 15, 51, 23},
};

constexpr int LIST_LINES = 6;
constexpr int LIST_FIRST_ROW = 17;
constexpr int COURT_LEFT = 3, COURT_RIGHT = 14, COURT_TOP = 16, COURT_BOTTOM = 22;

// Written by the make-up loop of the bouncing block, so that it is not left out.
volatile int paceSink;

// The evaluation comment's window; it uses the work file of "txtut".
TextWindow commentWindow;

// The block (reverse) or its erasure at the ball's cell.
void drawBlock(int column, int row, bool shown) {
    setTextColour(course.squashBall.colour, shown ? 7 : 0);
    putAt(column, row, " ");
}

void filledBox(int x1, int y1, int x2, int y2, int colour, bool outline) {
    pc98::setfillstyle(pc98::SOLID_FILL, colour);
    pc98::bar(x1, y1, x2, y2);
    if (outline) {
        pc98::setcolor(2);
        pc98::rectangle(x1, y1, x2, y2);
    }
}

// The slowest speed the settings dialog offers stands in for a stored 0, which
// would make the speed infinite.
int squashDivisor() {
    const int v = textDatabase.header.settings.squashSpeed;
    return v == 0 ? 10 : v;
}

bool listIndexValid(int i) { return i >= 0 && i < course.wrongCount; }

void redrawList() {
    for (int a = 1; a <= LIST_LINES; ++a) {
        drawWrongLine(a);
        drawWrongBar(a);
    }
}

ScreenState courseFromScore() {
    selectContentFile(MainContentFile);
    course.entryCount = readEntryCount();
    firstSelectableEntry();
    return TocScreen;
}

}  // namespace

void prepareScoring() {
    course.scoreUnrecorded = 1;
    course.wrongCount = 0;
    for (int n = 1; n <= course.entryCount && n <= kMaxCourseEntries; ++n)
        if (course.mockAnswers[n] != course.mockCorrect[n] && course.wrongCount < WRONG_SLOTS)
            course.wrongList[course.wrongCount++] = int16_t(n);
    if (course.wrongCount > 0) {
        course.wrongCursor = 1;
        course.wrongTop = 0;
    } else {
        course.wrongCursor = 0;
        course.wrongTop = 0;
    }
    SquashBall& b = course.squashBall;
    b.column = 4;
    b.row = 17;
    b.fractionX = 0;
    b.fractionY = 0;
    const int a = pc98::rand() * 30000 / 32768;
    const double angle = 2 * M_PI * a / 30000;
    b.velocityX = std::cos(angle);
    b.velocityY = std::sin(angle);
    const int speed = pc98::rand() * 100 / 32768;
    const double s = double(speed) / squashDivisor();
    b.velocityX *= s;
    b.velocityY *= s;
}

void drawScoreBackground() {
    using namespace pc98;
    hideMouse();
    filledBox(0, 0, 639, 399, 3, false);
    filledBox(94, 30, 145, 49, 14, true);
    filledBox(145, 30, 209, 49, 1, true);
    filledBox(222, 30, 305, 49, 14, true);
    filledBox(305, 30, 417, 49, 1, true);
    filledBox(430, 30, 481, 49, 14, true);
    filledBox(481, 30, 577, 49, 1, true);
    filledBox(14, 44, 81, 63, 14, true);
    filledBox(6, 63, 633, 225, 0, true);
    filledBox(134, 236, 249, 255, 14, true);
    filledBox(126, 255, 465, 353, 1, true);
    filledBox(326, 353, 377, 369, 6, false);
    filledBox(390, 353, 441, 369, 6, false);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    setcolor(15);
    outtextxy(8, 349, LIBRARY_LABEL);
    drawLogo(474, 270, 635, 3, 15, 13, 5, 0);
    filledBox(14, 238, 112, 352, 7, true);
    if (course.wrongCount == 0) {
        setcolor(15);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
        outtextxy(176, 288, ALL_CORRECT);
    }
    showMouse();
}

void showComment(int32_t key) {
    prepareUnnamedWindow(commentWindow, 20, 3, 2, 5, 79, 14);
    loadText(key, commentWindow);
    course.shownExplanationKey = -1;
    drawTextRows(1, commentWindow.visibleRows, commentWindow);
    // Drawn once and never scrolled: the window is not needed any more.
    releaseUnnamedWindow(commentWindow);
}

void drawWrongLine(int a) {
    if (a < 1 || a > LIST_LINES) return;
    const int row = a + 16;
    const int i = course.wrongTop + a - 1;
    pc98::textattr(15);
    if (!listIndexValid(i)) {
        clearCells(18, row, 42);
        return;
    }
    readEntry(course.wrongList[i]);
    char title[kEntryTitleSize + 1];
    entryTitle(title);
    const int length = int(std::strlen(title));
    pc98::gotoxy(18, row);
    putTitle(title);
    clearCells(18 + length, row, 41 - length);
}

void drawWrongBar(int a) {
    if (a < 1 || a > LIST_LINES) return;
    hideMouse();
    pc98::setfillstyle(pc98::SOLID_FILL, a == course.wrongCursor ? 4 : 1);
    pc98::bar(135, 16 * (a + 15) + 1, 456, 16 * (a + 16) - 1);
    showMouse();
}

bool pickWrongLine(bool doubleClick) {
    const int c = mouseState.column, r = mouseState.row;
    if (c < 17 || c > 58 || r < LIST_FIRST_ROW || r > LIST_FIRST_ROW + LIST_LINES - 1) return false;
    const int b = r - 16;
    const int i = course.wrongTop + b - 1;
    if (!listIndexValid(i)) return false;
    course.wrongCursor = int16_t(b);
    course.currentEntry = course.wrongList[i];
    return true;
}

void drawScoreSheet() {
    if (course.currentFrame == ScoreFrame) return;
    restoreIdleHook();  // the examination clock stops; examNow keeps its last update
    pc98::clrscr();
    drawScoreBackground();
    InputState& in = courseInput;
    setKeyEnable(0, AllKeys, in);
    for (KeyCode k : {KeyCode::F1, KeyCode::F3, KeyCode::F5, KeyCode::F7, KeyCode::Return, KeyCode::Escape,
                      KeyCode::CursorLeft, KeyCode::CursorRight, KeyCode::Help, KeyCode::CursorUp,
                      KeyCode::CursorDown, KeyCode::RollUp, KeyCode::RollDown, KeyCode::LeftClick,
                      KeyCode::RightClick, KeyCode::LeftHeld, KeyCode::LeftDoubleClick})
        setKeyEnable(1, k, in);
    drawButton(1, BUTTON_HELP);
    drawButton(3, BUTTON_COURSE);
    drawButton(5, BUTTON_EXPLANATION);
    drawButton(7, BUTTON_QUIT);
    for (const FixedText& t : FIXED_TEXTS) {
        pc98::textattr(t.attr);
        pc98::gotoxy(t.column, t.row);
        pc98::cputs(t.text);
    }
    const int n = course.entryCount;
    const int correct = n - course.wrongCount;
    const int score = n > 0 ? correct * 100 / n : 0;
    pc98::textattr(15);
    pc98::gotoxy(20, 3);
    pc98::cprintf("%3d", score);
    const long used = long(course.examNow) - long(course.examStart);
    pc98::gotoxy(40, 3);
    pc98::cprintf("%3ld", used / 60);
    pc98::gotoxy(47, 3);
    pc98::cprintf("%2ld", used % 60);
    // Once a scoring: the sheet drawn again after the review adds nothing.
    if (course.scoreUnrecorded) recordExamination(score, used);
    course.scoreUnrecorded = 0;
    const Band& band = bandFor(correct);
    pc98::textattr(band.attr);
    pc98::gotoxy(62, 3);
    pc98::cputs(band.text);
    course.squashBall.colour = int16_t(band.blockColour);
    showComment(band.commentKey);
    if (course.wrongCount > 0) redrawList();
    course.currentFrame = ScoreFrame;
    resetInputTiming(0.6, 0.6);
    installIdle(squashBallStep);
    drawBlock(course.squashBall.column, course.squashBall.row, true);
    returnCursor();
}

ScreenState scoreScreen(ScreenState s) {
    if (s != ScoreScreen) return s;
    drawScoreSheet();
    ScreenState result = ScoreScreen;
    char buffer[4];
    while (result == ScoreScreen) {
        setCursor(1, 1);
        KeyCode k = getKey(buffer, courseInput);
        if ((k == KeyCode::LeftClick || k == KeyCode::LeftDoubleClick) && mouseState.row == 23) {
            if (mouseState.column >= 42 && mouseState.column <= 47) k = KeyCode::RollUp;
            else if (mouseState.column >= 50 && mouseState.column <= 55) k = KeyCode::RollDown;
        }
        if (!acceptKey(k, courseInput)) continue;
        const int oldCursor = course.wrongCursor;
        SquashBall& ball = course.squashBall;
        int16_t& cursor = course.wrongCursor;
        int16_t& top = course.wrongTop;
        const int count = course.wrongCount;
        switch (courseInput.lastKey) {
        case KeyCode::Help:
        case KeyCode::F1:
        case KeyCode::RightClick:
            drawBlock(ball.column, ball.row, false);
            returnCursor();
            courseHelp(8);
            break;
        case KeyCode::Return: {
            const int i = top + cursor - 1;
            if (listIndexValid(i)) {
                course.currentEntry = course.wrongList[i];
                result = ReviewQuestionScreen;
            }
            break;
        }
        case KeyCode::CursorUp:
            if (count < 1) break;
            if (cursor > 1) {
                --cursor;
            } else if (top > 0) {
                --top;
                pc98::movetext(17, LIST_FIRST_ROW, 58, LIST_FIRST_ROW + LIST_LINES - 2, 17, LIST_FIRST_ROW + 1);
                drawWrongLine(cursor);
            }
            break;
        case KeyCode::CursorDown:
            if (cursor < LIST_LINES) {
                if (cursor + top < count) ++cursor;
            } else if (top + LIST_LINES < count) {
                ++top;
                pc98::movetext(17, LIST_FIRST_ROW + 1, 58, LIST_FIRST_ROW + LIST_LINES - 1, 17, LIST_FIRST_ROW);
                drawWrongLine(cursor);
            }
            break;
        case KeyCode::RollUp:
            if (top + LIST_LINES < count) {
                top = int16_t(top + LIST_LINES);
                if (count - top < cursor) cursor = int16_t(count - top);
                redrawList();
            }
            break;
        case KeyCode::RollDown:
            if (count >= 1 && cursor != 0) {
                top = int16_t(top - LIST_LINES < 0 ? 0 : top - LIST_LINES);
                redrawList();
            }
            break;
        case KeyCode::LeftClick: pickWrongLine(false); break;
        case KeyCode::LeftDoubleClick:
            if (pickWrongLine(true)) result = ReviewQuestionScreen;
            break;
        case KeyCode::F3: result = courseFromScore(); break;
        case KeyCode::F5:
            firstSelectableEntry();
            result = ReviewTocScreen;
            break;
        case KeyCode::F7: result = confirmQuit(ScoreScreen); break;
        default: break;  // Escape, the side arrows, a held button
        }
        if (course.wrongCursor != oldCursor) {
            drawWrongBar(oldCursor);
            drawWrongBar(course.wrongCursor);
        }
    }
    return result;
}

void squashBallStep() {
    SquashBall& b = course.squashBall;
    const int oldColumn = b.column, oldRow = b.row;
    b.fractionX += b.velocityX;
    b.fractionY += b.velocityY;
    if ((b.fractionX > 1 && b.column == COURT_RIGHT) || (b.fractionX < -1 && b.column == COURT_LEFT)) {
        b.fractionX = -b.fractionX;
        b.velocityX = -b.velocityX;
    }
    if ((b.fractionY > 1 && b.row == COURT_BOTTOM) || (b.fractionY < -1 && b.row == COURT_TOP)) {
        b.fractionY = -b.fractionY;
        b.velocityY = -b.velocityY;
    }
    if (b.fractionX > 1) {
        ++b.column;
        b.fractionX -= 1;
    } else if (b.fractionX < -1) {
        --b.column;
        b.fractionX += 1;
    }
    if (b.fractionY > 1) {
        ++b.row;
        b.fractionY -= 1;
    } else if (b.fractionY < -1) {
        --b.row;
        b.fractionY += 1;
    }
    if (b.column == oldColumn && b.row == oldRow) return;
    // A draw that a window hides is replaced by the same amount of work, so that
    // the block keeps its pace under the window.
    auto pace = [&]() {
        const double limit = 5 * std::sqrt(b.velocityX * b.velocityX + b.velocityY * b.velocityY);
        for (int i = 0; i < limit; ++i) paceSink = i;
    };
    if (isUncovered(b.column, b.row)) drawBlock(b.column, b.row, true);
    else pace();
    if (isUncovered(oldColumn, oldRow)) drawBlock(oldColumn, oldRow, false);
    else pace();
    returnCursor();
}
