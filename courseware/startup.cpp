// Start-up and shutdown of the courseware: the machine brought into the state
// every screen expects, the course files opened, the named text windows made,
// and the preface shown once; at the end everything undone in order.
#include <cstdio>
#include <cstring>

#include "content/contentfile.h"
#include "content/failure.h"
#include "content/keyindex.h"
#include "content/textdb.h"
#include "courseware/course.h"
#include "graphics/graphics.h"
#include "help/help.h"
#include "courseware/printing.h"
#include "platform/pc98.h"
#include "text/questionwindows.h"
#include "text/scroll.h"
#include "courseware/texts.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/hooks.h"
#include "ui/mouse.h"
#include "ui/windows.h"

CourseState course;
InputState courseInput;
TextWindow txq, txchc, txtut, txans;

namespace {

bool windowsOpen = false;
bool shutDownDone = false;

void setCoursePalette() {
    initPalette();
    setPaletteEntry(8, 0, 9, 0);
    setPaletteEntry(6, 5, 7, 6);
    setPaletteEntry(5, 0, 2, 2);
    setPaletteEntry(13, 7, 3, 1);
}

void setRegion(ScrollRegions& r, int i, int left, int top, int right, int bottom) {
    r.left[i] = int16_t(left);
    r.top[i] = int16_t(top);
    r.right[i] = int16_t(right);
    r.bottom[i] = int16_t(bottom);
}

void setWindow(TextWindow& w, int cacheLines, int attr, int indent, int left, int top, int right, int bottom) {
    w.cacheLines = int16_t(cacheLines);
    w.defaultAttr = int16_t(attr);
    w.defaultIndent = int16_t(indent);
    w.left = int16_t(left);
    w.top = int16_t(top);
    w.right = int16_t(right);
    w.bottom = int16_t(bottom);
    w.visibleRows = int16_t(bottom - top + 1);
    w.scrollRegions = ScrollRegions{};
}

void openNamedWindows() {
    applyWindowShape(txq, kQuestionWindowShape);
    openTextWindow("txq", txq);
    applyWindowShape(txchc, kChoicesWindowShape);
    setRegion(txchc.scrollRegions, 0, 1, 21, 64, 25);
    setRegion(txchc.scrollRegions, 1, 1, 1, 80, 5);
    openTextWindow("txchc", txchc);
    setWindow(txtut, 44, 0, 2, 5, 3, 78, 23);
    setRegion(txtut.scrollRegions, 0, 1, 20, 80, 25);
    setRegion(txtut.scrollRegions, 1, 1, 1, 80, 5);
    openTextWindow("txtut", txtut);
    // The answer and help windows get slots of the full width, so that any width
    // the learner later gives them fits; then their own rectangles.
    const auto& a = course.answerRect;
    setWindow(txans, 50, 15, 2, 1, 2, 80, a.height - 1);
    openTextWindow("txans", txans);
    setWindow(txans, 50, 15, 2, 2, 2, a.width, a.height - 1);
    placeAnswerZones();
    setWindow(txhlp, 50, 15, 0, 1, 3, 80, helpRect.height - 3);
    openTextWindow("txhlp", txhlp);
    placeHelpTextWindow();
    setHelpTextGeometry();
    printWindows = PrintWindows{&txq, &txchc, &txtut};
    windowsOpen = true;
}

// The window close button and the end of a script count as a confirmed quit.
void closeRequested() { shutDown(); }

}  // namespace

void prepareUnnamedWindow(TextWindow& window, int cacheLines, int defaultAttr, int left, int top, int right,
                          int bottom) {
    releaseUnnamedWindow(window);
    setWindow(window, cacheLines, defaultAttr, 0, left, top, right, bottom);
    openTextWindowOn(window, txtut);
    course.shownExplanationKey = -1;
}

void releaseUnnamedWindow(TextWindow& window) {
    if (window.cacheMemory) closeTextWindow("", window);
}

void placeAnswerZones() {
    const auto& r = course.answerRect;
    ScrollRegions z;
    setRegion(z, 0, r.column, r.row + r.height - 1, r.column + r.width - 1, r.row + r.height);
    setRegion(z, 1, r.column, r.row + 1, r.column + r.width, r.row + 3);
    txans.scrollRegions = z;
}

void drawTitleFrame(int background, int boxFill, int hatch, int titleColour, int subjectColour) {
    using namespace pc98;
    hideMouse();
    setfillstyle(SOLID_FILL, background);
    bar(0, 0, 639, 399);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    setcolor(titleColour);
    outtextxy(5, 7, COURSE_NAME);
    setcolor(subjectColour);
    outtextxy(270, 7, SUBJECT_DEMO);
    setfillstyle(SOLID_FILL, boxFill);
    bar(72, 80, 567, 351);
    setfillstyle(SLASH_FILL, hatch);
    bar(72, 80, 567, 95);
    bar(72, 96, 87, 336);
    bar(552, 96, 567, 336);
    bar(72, 336, 567, 351);
    drawLogo(560, 0, 630, background == 14 ? 11 : background, 15, 13, 5, 0);
    showMouse();
}

int showPreface() {
    static TextWindow preface;
    prepareUnnamedWindow(preface, 30, 3, 16, 8, 65, 20);
    setRegion(preface.scrollRegions, 0, 10, 20, 71, 22);
    setRegion(preface.scrollRegions, 1, 10, 6, 71, 8);
    loadText(50020, preface);
    course.shownExplanationKey = -1;
    if (course.currentFrame != PrefaceFrame) {
        pc98::clrscr();
        drawTitleFrame(14, 0, 1, 4, 2);
        pc98::textattr(0);
        pc98::gotoxy(36, 4);
        pc98::cputs(PREFACE_TITLE);
        drawButton(1, BUTTON_HELP);
        InputState& in = courseInput;
        setKeyEnable(0, AllKeys, in);
        for (KeyCode k : {KeyCode::Return, KeyCode::LeftClick, KeyCode::RightClick, KeyCode::Help, KeyCode::F1,
                          KeyCode::LeftHeld, KeyCode::LeftDoubleClick})
            setKeyEnable(1, k, in);
        resetInputTiming(1, 1);
        course.currentFrame = PrefaceFrame;
    }
    for (;;) {
        runTextWindow(preface, courseInput);
        const KeyCode k = courseInput.lastKey;
        if (k == KeyCode::Help || k == KeyCode::F1 || k == KeyCode::RightClick) {
            courseHelp(0);
        } else if (k == KeyCode::Return) {
            break;
        } else if (k == KeyCode::LeftClick) {
            const int c = mouseState.column, r = mouseState.row;
            if (c < 10 || c > 71 || r < 6 || r > 22) break;
        }
    }
    releaseUnnamedWindow(preface);
    return 1;
}

int startUp(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("qm417 file, key_file, cntnt_mai, cntnt_apd", stdout);
        std::fflush(stdout);
        return -1;
    }
    setIndexPath(argv[2]);
    shutDownDone = false;  // a run of its own (the fuzz target plays many in one process)
    pc98::srand(unsigned(pc98::time()));
    // Every failure of the store and of the graphics library reaches the screen.
    setFailureReporter(fatalError);
    setOutOfMemoryRoutine(fatalError);
    pc98::set_close_routine(closeRequested);
    initGraphics();
    installBreakHandler();
    saveFunctionKeys();
    redefineSpecialKeys();
    installSystemHooks();
    setCoursePalette();
    course = CourseState{};
    initWindows();
    initMouse();
    courseInput = InputState{};
    initInput(courseInput, idleNothing);
    initBoxes();
    installButtonBar();
    if (mouseState.enabled == '1' && yesNoBox(24, MOUSE_QUESTION, courseInput) != 0) {
        hideMouse();
        mouseState.enabled = '0';
    }
    messagePosition.row = 1;
    messagePosition.column = 46;
    buttonBarRow = 25;
    tcd_open(argv[1]);
    tc_read();
    openLearnerState(argv[1]);
    const Settings& s = textDatabase.header.settings;
    mouseState.doubleClickLimit = s.clickSpeed;
    scrollDelay = s.scrollSpeed;
    repeatCounter = 0;
    openContentFiles(argv[3], argv[4]);
    indexOp('O', nullptr, 0, 0);
    openNamedWindows();
    course.currentEntry = 0;
    course.entryCount = readEntryCount();
    if (!selectNext()) course.currentEntry = 1;
    showPreface();
    return 0;
}

void shutDown() {
    if (shutDownDone) return;
    shutDownDone = true;
    hideMouse();
    closeAllWindows();
    restoreIdleHook();
    tcd_close();
    indexOp('C', nullptr, 0, 0);
    if (windowsOpen) {
        closeTextWindow("txq", txq);
        closeTextWindow("txchc", txchc);
        closeTextWindow("txtut", txtut);
        closeTextWindow("txans", txans);
        closeTextWindow("txhlp", txhlp);
        windowsOpen = false;
    }
    closeContentFiles();
    pc98::closegraph();
    removeStopGuard();
    restoreFunctionKeys();
    pc98::textattr(15);
    setTextColour(37, 0);
    pc98::con_puts("\033[>5l");
}
