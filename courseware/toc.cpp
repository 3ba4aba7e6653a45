// The tables of contents: the course's, the review's and the examination's, in
// two columns of eighteen entries with a coloured bar under each title.
#include "content/contentfile.h"
#include "courseware/course.h"
#include "graphics/graphics.h"
#include "help/help.h"
#include "platform/pc98.h"
#include "text/textwindow.h"
#include "courseware/texts.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/mouse.h"

namespace {

struct TocKind {
    uint8_t kind;
    int16_t normal, selected, answered;
    int titleColour, titleX;
    const char* title;
    const char* subject;
    const char* footer;
};

const TocKind tocKinds[3] = {
    {TocFrame, 1, 4, 0, 14, 5, COURSE_NAME, SUBJECT_DEMO, DEMO},
    {ReviewTocFrame, 2, 4, 0, 15, 2, MOCK_TITLE, REVIEW_SUBJECT, REVIEW_FOOTER},
    {MockTocFrame, 5, 4, 2, 15, 2, MOCK_TITLE, SUBJECT_DEMO, MOCK_FOOTER},
};

const TocKind& kindOfType(int type) { return tocKinds[(type >= 1 && type <= 3 ? type : 1) - 1]; }

bool selectable(int n) { return n >= 1 && n <= course.entryCount && readEntryKey(n) != 0; }

bool trySelect(int n) {
    if (!selectable(n)) return false;
    course.currentEntry = int16_t(n);
    return true;
}

void drawTocBackground(const TocKind& k) {
    using namespace pc98;
    hideMouse();
    setfillstyle(SOLID_FILL, k.normal);
    bar(0, 0, 639, 399);
    setcolor(15);
    rectangle(0, 46, 639, 16 * (course.tocRows + 3) + 1);
    line(320, 46, 320, 16 * (course.tocRows + 3) + 1);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    setcolor(k.titleColour);
    outtextxy(k.titleX, 7, k.title);
    setcolor(10);
    outtextxy(270, 7, k.subject);
    setcolor(11);
    outtextxy(423, 342, LIBRARY_LABEL);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    outtextxy(1, 342, k.footer);
    drawLogo(560, 0, 630, k.normal, 15, 13, 5, 0);
    showMouse();
    drawTocBar(course.currentEntry);
}

void listTocTitles() {
    char title[kEntryTitleSize + 1];
    for (int n = 1; n <= course.entryCount; ++n) {
        readEntry(n);
        entryTitle(title);
        const int rows = course.tocRows;
        pc98::gotoxy(n <= rows ? 1 : 41, n <= rows ? n + 3 : n - rows + 3);
        putTitle(title);
    }
}

void drawTocButtons(int type) {
    const auto common = {KeyCode::F1,        KeyCode::F7,          KeyCode::Help,       KeyCode::Return,
                         KeyCode::Escape,    KeyCode::CursorLeft,  KeyCode::CursorRight, KeyCode::CursorUp,
                         KeyCode::CursorDown, KeyCode::LeftClick,  KeyCode::RightClick, KeyCode::LeftHeld,
                         KeyCode::LeftDoubleClick};
    setButtonBar(common, {{1, BUTTON_HELP}, {7, BUTTON_QUIT}});
    if (type == 1) {
        setKeyEnable(1, KeyCode::F9, courseInput);
        drawButton(9, BUTTON_SETTINGS);
    } else if (type == 2) {
        setKeyEnable(1, KeyCode::F3, courseInput);
        drawButton(3, BUTTON_SCORE);
    } else {
        for (KeyCode k : {KeyCode::None, KeyCode::F3, KeyCode::F5}) setKeyEnable(1, k, courseInput);
        drawButton(3, BUTTON_COURSE);
        drawButton(5, BUTTON_SCORE);
    }
}

}  // namespace

void drawTocBar(int n) {
    if (n < 1 || n > 2 * course.tocRows) return;
    int colour = course.tocColours.normal;
    if (n == course.currentEntry)
        colour = course.tocColours.selected;
    else if (course.tocKind == MockTocFrame && n < COURSE_SLOTS && course.mockAnswers[n] != 0)
        colour = course.tocColours.answered;
    hideMouse();
    pc98::setfillstyle(pc98::SOLID_FILL, colour);
    if (n <= course.tocRows)
        pc98::bar(1, 16 * (n + 2), 319, 16 * (n + 3) - 1);
    else {
        const int m = n - course.tocRows;
        pc98::bar(321, 16 * (m + 2), 638, 16 * (m + 3) - 1);
    }
    showMouse();
}

void drawTocFrame(int type) {
    const TocKind& k = kindOfType(type);
    course.tocKind = k.kind;
    course.tocColours.normal = k.normal;
    course.tocColours.selected = k.selected;
    course.tocColours.answered = k.answered;
    if (type == 3) course.clockColours[1] = 36;
    if (course.currentFrame == FrameId(course.tocKind)) return;
    pc98::clrscr();
    drawTocBackground(k);
    pc98::textattr(15);
    listTocTitles();
    drawTocButtons(type);
    if (course.tocKind == MockTocFrame)
        for (int n = 1; n <= course.entryCount; ++n) drawTocBar(n);
    else
        drawTocBar(course.currentEntry);
    course.currentFrame = FrameId(course.tocKind);
    resetInputTiming(1, 1);
    if (course.tocKind != MockTocFrame) installIdle(idleNothing);
}

bool selectPrevious() {
    for (int n = course.currentEntry - 1; n >= 1; --n)
        if (readEntryKey(n) != 0) return trySelect(n);
    return false;
}

bool selectNext() {
    for (int n = course.currentEntry + 1; n <= course.entryCount; ++n)
        if (readEntryKey(n) != 0) return trySelect(n);
    return false;
}

bool selectLeftColumn() { return course.currentEntry > course.tocRows && trySelect(course.currentEntry - course.tocRows); }

bool selectRightColumn() {
    return course.currentEntry <= course.tocRows && trySelect(course.currentEntry + course.tocRows);
}

bool pickEntry(bool) {
    const int r = mouseState.row - 3;
    if (r < 1 || r > course.tocRows) return false;
    const int n = r + (mouseState.column > 40 ? course.tocRows : 0);
    return trySelect(n);
}

void firstSelectableEntry() {
    course.currentEntry = 0;
    if (!selectNext()) course.currentEntry = 1;
}

bool nextQuestion() {
    course.chosenAnswer = 1;
    for (int n = course.currentEntry + 1; n <= course.entryCount; ++n)
        if (readEntryKey(n) > 0) {
            course.currentEntry = int16_t(n);
            return true;
        }
    firstSelectableEntry();
    return false;
}

int runToc(int helpTopic) {
    InputState& in = courseInput;
    char buffer[4] = {};
    for (;;) {
        const int before = course.currentEntry;
        int result = 0;
        setCursor(1, 1);
        const KeyCode k = getKey(buffer, in);
        if (course.timeUp == 1 && course.tocKind == MockTocFrame) return MockTocScreen;
        if (!acceptKey(k, in)) continue;
        switch (in.lastKey) {
        case KeyCode::Help:
        case KeyCode::F1:
        case KeyCode::RightClick: courseHelp(helpTopic); break;
        case KeyCode::Return: result = TocOpen; break;
        case KeyCode::CursorUp: selectPrevious(); break;
        case KeyCode::CursorDown: selectNext(); break;
        case KeyCode::CursorLeft: selectLeftColumn(); break;
        case KeyCode::CursorRight: selectRightColumn(); break;
        case KeyCode::LeftClick: pickEntry(false); break;
        case KeyCode::LeftDoubleClick:
            if (pickEntry(true)) result = TocOpen;
            break;
        case KeyCode::F3: result = TocF3; break;
        case KeyCode::F5: result = TocF5; break;
        case KeyCode::F7:
            if (confirmQuit(TocScreen) == Quit) result = Quit;
            break;
        case KeyCode::F9:
            if (showSettings(courseInput)) keepConfirmedSettings();
            break;
        default: break;
        }
        if (course.currentEntry != before) {
            drawTocBar(before);
            drawTocBar(course.currentEntry);
        }
        if (result != 0) return result;
    }
}

ScreenState tocScreen(ScreenState s) {
    if (s != TocScreen) return s;
    drawTocFrame(1);
    course.chosenAnswer = 1;
    return ScreenState(runToc(1));
}
