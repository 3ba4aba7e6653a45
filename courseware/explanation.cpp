// The explanation frame of the three kinds and the explanation screen of the
// course.
#include "content/contentfile.h"
#include "courseware/course.h"
#include "platform/pc98.h"
#include "text/scroll.h"
#include "text/textwindow.h"
#include "courseware/texts.h"
#include "ui/buttons.h"
#include "ui/mouse.h"

void loadExplanation(int32_t entryKey) {
    const int32_t key = offsetKey(entryKey, 20000);
    if (key != course.shownExplanationKey) {
        loadText(key, txtut);
        course.shownExplanationKey = key;
    }
}

void drawExplanationFrame(int type) {
    if (course.currentFrame == ExplanationFrame) return;
    pc98::clrscr();
    hideMouse();
    pc98::setfillstyle(pc98::SOLID_FILL, 15);
    pc98::bar(0, 0, 639, 399);
    showMouse();
    pc98::gotoxy(2, 1);
    pc98::textattr(0x204);
    pc98::cputs(" ");
    putTitle(course.currentTitle);
    pc98::cputs(EXPLANATION_SUFFIX);
    pc98::textattr(15);
    const auto common = {KeyCode::F1,     KeyCode::F3,         KeyCode::F4,   KeyCode::F7,
                         KeyCode::F6,     KeyCode::Return,     KeyCode::LeftClick, KeyCode::Help,
                         KeyCode::RightClick, KeyCode::LeftHeld, KeyCode::LeftDoubleClick};
    setButtonBar(common, {{1, BUTTON_HELP}, {6, BUTTON_PRINT}, {7, BUTTON_QUIT}});
    if (type == 1) {
        drawButton(3, BUTTON_TOC);
        drawButton(4, BUTTON_BACK);
    } else if (type == 2) {
        drawButton(3, BUTTON_SCORE);
        drawButton(4, BUTTON_QUESTION);
    } else {
        setKeyEnable(1, KeyCode::F5, courseInput);
        drawButton(3, BUTTON_SCORE);
        drawButton(4, BUTTON_TOC);
        drawButton(5, BUTTON_QUESTION);
    }
    course.currentFrame = ExplanationFrame;
    resetInputTiming(1, 1);
    installIdle(idleNothing);
}

ScreenState runExplanation(ScreenState self, const ExplanationExits& exits) {
    for (;;) {
        runTextWindow(txtut, courseInput);
        ScreenState next = self;
        switch (courseInput.lastKey) {
        case KeyCode::Help:
        case KeyCode::F1:
        case KeyCode::RightClick: courseHelp(exits.helpTopic); break;
        case KeyCode::Return:
        case KeyCode::LeftDoubleClick: next = exits.onReturn(); break;
        case KeyCode::F3: next = exits.onF3; break;
        case KeyCode::F4: next = exits.onF4; break;
        case KeyCode::F5: next = exits.onF5; break;
        case KeyCode::F6: printCurrentExplanation(); break;
        case KeyCode::F7: next = confirmQuit(self); break;
        default: break;
        }
        if (next != self) return next;
    }
}

ScreenState explanationScreen(ScreenState s) {
    if (s != ExplanationScreen) return s;
    loadExplanation(readEntryKey(course.currentEntry));
    drawExplanationFrame(1);
    const auto next = [] { return nextQuestion() ? QuestionScreen : TocScreen; };
    return runExplanation(ExplanationScreen, {4, next, TocScreen, QuestionScreen, ExplanationScreen});
}
