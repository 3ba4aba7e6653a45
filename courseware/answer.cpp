// The answer screens: the comment on the chosen answer in a window the learner
// can move and resize, and the follow-up menu that leads on.
#include "content/contentfile.h"
#include "courseware/course.h"
#include "graphics/graphics.h"
#include "platform/pc98.h"
#include "text/scroll.h"
#include "courseware/texts.h"
#include "ui/boxes.h"
#include "ui/menus.h"
#include "ui/mouse.h"
#include "ui/windows.h"

namespace {

int openAnswerWindowWith(int faceColour) {
    const auto& a = course.answerRect;
    return openWindow(a.column, a.row, a.column + a.width, a.row + a.height, WindowKind::Shadowed, 0, faceColour);
}

void drawOutline(int left, int top, int right, int bottom) {
    hideMouse();
    invertFrame(left, top, right, bottom);
    showMouse();
}

int clampTo(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

int openAnswerWindow(int* faceColour) {
    const int32_t key = offsetKey(readEntryKey(course.currentEntry), 30000 + course.chosenAnswer);
    if (key != course.shownAnswerKey) {
        loadText(key, txans);
        course.shownAnswerKey = key;
    }
    const bool right = course.chosenAnswer == txq.textValue;
    *faceColour = right ? 1 : 4;
    const int handle = openAnswerWindowWith(*faceColour);
    if (!right) locateMessageLine(31, 1);
    return handle;
}

void moveAnswerWindow(int handle) {
    dragWindow(handle, courseInput);
    const CellRect r = windowRect(handle);
    course.answerRect.column = int16_t(r.left);
    course.answerRect.row = int16_t(r.top);
    placeAnswerZones();
}

void resizeAnswerWindow(int handle) {
    auto& a = course.answerRect;
    const int left = 8 * (a.column - 1), top = 16 * (a.row - 1);
    int cx = 8 * (a.column + a.width) - 1, cy = 16 * (a.row + a.height) - 1;
    const int offsetX = mouseState.x - cx, offsetY = mouseState.y - cy;
    drawOutline(left, top, cx, cy);
    char buffer[4];
    while (getKey(buffer, courseInput) == KeyCode::LeftHeld) {
        const int nx = left + clampTo(mouseState.x - offsetX - left, 167, 679);
        const int ny = top + clampTo(mouseState.y - offsetY - top, 95, 399);
        if (nx != cx || ny != cy) {
            drawOutline(left, top, cx, cy);
            cx = nx;
            cy = ny;
            drawOutline(left, top, cx, cy);
        }
    }
    drawOutline(left, top, cx, cy);
    a.width = int16_t(clampTo(mouseState.column - a.column, 20, 84));
    a.height = int16_t(clampTo(mouseState.row - a.row, 5, 24));
}

AnswerResult answerMenu(int menuType) {
    static const char* const items[2][5] = {
        {MENU_NEXT, MENU_EXPLANATION, MENU_REVIEW, MENU_TOC, MENU_QUIT},
        {MENU_BACK_TO_SCORE, MENU_EXPLANATION, MENU_REVIEW, MENU_TOC, MENU_QUIT},
    };
    const char* const* t = items[menuType == 2 ? 1 : 0];
    setFollowUpMenu({t[0], t[1], t[2], t[3], t[4]});
    const MenuSpec& m = menuSpec;
    const int item = popupMenu(course.answerMenuPos.column, course.answerMenuPos.row, courseInput);
    course.answerMenuPos.column = m.left;
    course.answerMenuPos.row = m.top;
    switch (item) {
    case 1:
        if (menuType == 2) return AnswerScore;
        return nextQuestion() ? AnswerNext : AnswerNone;
    case 2: return AnswerExplanation;
    case 4: return AnswerToc;
    case 5: return confirmQuit(QuestionScreen) == Quit ? AnswerQuit : AnswerStay;
    default: return AnswerQuestion;
    }
}

AnswerResult runAnswerScreen(int menuType, int helpTopic) {
    int face = 1;
    int handle = openAnswerWindow(&face);
    AnswerResult result = AnswerStay;
    while (result == AnswerStay) {
        runTextWindow(txans, courseInput);
        InputState& in = courseInput;
        if (in.lastKey == KeyCode::LeftClick || in.lastKey == KeyCode::LeftDoubleClick)
            in.lastKey = escapeIfOutside(in);
        const auto& a = course.answerRect;
        const int x = a.column, y = a.row, w = a.width, h = a.height;
        const int c = mouseState.column, r = mouseState.row;
        switch (in.lastKey) {
        case KeyCode::Help:
        case KeyCode::F1:
        case KeyCode::RightClick: courseHelp(helpTopic); break;
        case KeyCode::Return:
        case KeyCode::Escape: result = answerMenu(menuType); break;
        case KeyCode::LeftClick:
        case KeyCode::LeftDoubleClick:
            if (c == x && r == y) {
                if (in.lastKey == KeyCode::LeftDoubleClick) result = answerMenu(menuType);
            } else if (r == y && c >= x + 1 && c <= x + w) {
                moveAnswerWindow(handle);
            } else if (c == x + w && r == y + h) {
                resizeAnswerWindow(handle);
                if (a.width != w || a.height != h) {
                    txans.left = 2;
                    txans.top = 2;
                    txans.right = a.width;
                    txans.bottom = int16_t(a.height - 1);
                    placeAnswerZones();
                    if (a.width != w)
                        loadText(course.shownAnswerKey, txans);
                    else
                        txans.visibleRows = int16_t(a.height - 2);
                    closeWindow(handle);
                    handle = openAnswerWindowWith(face);
                }
            }
            break;
        default: break;
        }
    }
    closeWindow(handle);
    runIdleHook();
    return result;
}

ScreenState answerScreen(ScreenState s) {
    if (s != AnswerScreen) return s;
    recordAnswer(course.chosenAnswer, course.chosenAnswer == txq.textValue);
    switch (runAnswerScreen(1, 3)) {
    case AnswerExplanation: return ExplanationScreen;
    case AnswerNone:
    case AnswerToc: return TocScreen;
    case AnswerQuit: return Quit;
    default: return QuestionScreen;
    }
}
