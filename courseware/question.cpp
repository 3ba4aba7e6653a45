// The question screens: the question text fitted to its lines, the choices
// under it, the choice selector on the button bar, and the keys that answer.
#include <cstring>

#include "content/contentfile.h"
#include "courseware/course.h"
#include "graphics/graphics.h"
#include "platform/pc98.h"
#include "text/questionwindows.h"
#include "text/scroll.h"
#include "text/textwindow.h"
#include "courseware/texts.h"
#include "ui/buttons.h"
#include "ui/boxes.h"
#include "ui/cursor.h"
#include "ui/mouse.h"
#include "ui/windows.h"

namespace {

// The title bar's last column with the longest title: " ", 40 bytes of title,
// "（デモ版）" and two blanks from column 2.
constexpr int HEADER_LAST_COLUMN = 2 + 1 + kEntryTitleSize + int(sizeof DEMO_SUFFIX - 1) + 2 - 1;
static_assert(HEADER_LAST_COLUMN == 54);

void drawQuestionBar(int type) {
    setButtonBar({KeyCode::Return, KeyCode::Escape, KeyCode::CursorLeft, KeyCode::CursorRight, KeyCode::LeftClick,
                  KeyCode::RightClick, KeyCode::Help, KeyCode::F1, KeyCode::LeftHeld, KeyCode::LeftDoubleClick,
                  KeyCode::F3, KeyCode::F7},
                 {{1, BUTTON_HELP}, {3, BUTTON_TOC}, {7, BUTTON_QUIT}});
    if (type == 1) {
        setKeyEnable(1, KeyCode::F6, courseInput);
        drawButton(6, BUTTON_PRINT);
    } else if (type == 2) {
        for (KeyCode k : {KeyCode::None, KeyCode::F4, KeyCode::F5}) setKeyEnable(1, k, courseInput);
        drawButton(4, BUTTON_SCORE);
        drawButton(5, BUTTON_COURSE);
    } else {
        for (KeyCode k : {KeyCode::F4, KeyCode::F5}) setKeyEnable(1, k, courseInput);
        drawButton(4, BUTTON_SCORE);
        drawButton(5, BUTTON_EXPLANATION);
    }
}

}  // namespace

void drawChoiceDigit(int n) {
    setTextColour(34, n == course.chosenAnswer ? 7 : 0);
    locate(68 + 2 * n, 24);
    pc98::con_printf("%d", n);
}

void drawQuestionFrame(int type) {
    if (course.currentFrame != QuestionFrame) {
        pc98::clrscr();
        hideMouse();
        drawBevelPanel(0, 0, 639, 399, 1, 15, 15, 7);
        drawBevelPanel(506, 354, 637, 397, 1, 10, 2, 8);
        drawBevelPanel(510, 366, 633, 385, 1, 8, 7, 10);
        showMouse();
        pc98::textattr(0x200);
        pc98::gotoxy(65, 24);
        pc98::cputs(ANSWER_LABEL);
        drawQuestionBar(type);
    }
    pc98::gotoxy(2, 1);
    pc98::textattr(0x204);
    pc98::cputs(" ");
    putTitle(course.currentTitle);
    pc98::cputs(DEMO_SUFFIX);
    pc98::cputs("  ");
    pc98::textattr(15);
    // The blanks run to the end of the longest header, so that a shorter title
    // leaves nothing of the one before.
    const int length = int(std::strlen(course.currentTitle)) + int(sizeof DEMO_SUFFIX - 1);
    clearCells(length + 5, 1, HEADER_LAST_COLUMN - (length + 5) + 1);
    for (int n = 1; n <= 5; ++n) drawChoiceDigit(n);
    course.currentFrame = QuestionFrame;
    if (type != 2) {
        resetInputTiming(1, 1);
        installIdle(idleNothing);
    }
}

void showQuestion(int type) {
    const int32_t key = entryKey();
    if (key != course.shownQuestionKey) {
        loadText(key, txq);
        course.shownQuestionKey = key;
    }
    const int choicesTop = fitQuestionWindow(txq);
    const int32_t choicesKey = offsetKey(key, 10000);
    if (choicesKey != course.shownChoicesKey || txchc.top != choicesTop) {
        txchc.top = int16_t(choicesTop);
        loadText(choicesKey, txchc);
        course.shownChoicesKey = choicesKey;
    }
    entryTitle(course.currentTitle);
    drawQuestionFrame(type);
    if (txq.visibleRows >= 1) drawTextRows(1, txq.visibleRows, txq);
    clearCells(1, txq.bottom + 1, 80);
}

int handleQuestionKey(ScreenState state) {
    const int before = course.chosenAnswer;
    int result = state;
    switch (courseInput.lastKey) {
    case KeyCode::Char: {
        const char* c = txchc.charBuffer;
        if (c[0] >= '1' && c[0] <= '5' && c[1] == 0) {
            course.chosenAnswer = int8_t(c[0] - '0');
            result = AnswerChosen;
        }
        break;
    }
    case KeyCode::Return: result = AnswerChosen; break;
    case KeyCode::CursorRight: course.chosenAnswer = int8_t(course.chosenAnswer % 5 + 1); break;
    case KeyCode::CursorLeft: course.chosenAnswer = int8_t((course.chosenAnswer + 3) % 5 + 1); break;
    case KeyCode::LeftClick:
    case KeyCode::LeftDoubleClick:
        if (mouseState.row == 24) {
            const int d = (mouseState.column - 68) / 2;
            if (d >= 1 && d <= 5 && mouseState.column == 68 + 2 * d) {
                course.chosenAnswer = int8_t(d);
                result = AnswerChosen;
            }
        }
        break;
    case KeyCode::Help:
    case KeyCode::F1:
    case KeyCode::RightClick: result = HelpRequest; break;
    case KeyCode::F3: result = QuestionF3; break;
    case KeyCode::F4: result = QuestionF4; break;
    case KeyCode::F5: result = QuestionF5; break;
    case KeyCode::F6: printCurrentQuestion(); break;
    case KeyCode::F7: result = confirmQuit(state); break;
    default: break;
    }
    if (course.chosenAnswer != before) {
        drawChoiceDigit(before);
        drawChoiceDigit(course.chosenAnswer);
    }
    return result;
}

ScreenState questionScreen(ScreenState s) {
    if (s != QuestionScreen) return s;
    if (readEntryKey(course.currentEntry) == -1) return MockStartScreen;
    readEntry(course.currentEntry);
    showQuestion(1);
    setKeyEnable(1, KeyCode::Char, courseInput);
    ScreenState next = QuestionScreen;
    for (;;) {
        runTextWindow(txchc, courseInput);
        const int r = handleQuestionKey(QuestionScreen);
        if (r == HelpRequest) {
            courseHelp(2);
            continue;
        }
        if (r == AnswerChosen) next = AnswerScreen;
        else if (r == QuestionF3) next = TocScreen;
        else if (r != QuestionScreen) next = ScreenState(r);
        if (next != QuestionScreen) break;
    }
    setKeyEnable(0, KeyCode::Char, courseInput);
    return next;
}
