// The screen loop and what every screen shares: the quit question, the input
// timing of a frame, the idle routine, help, the way back to the course.
#include "content/contentfile.h"
#include "content/textdb.h"
#include "courseware/course.h"
#include "help/help.h"
#include "courseware/printing.h"
#include "text/scroll.h"
#include "courseware/texts.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/menus.h"
#include "ui/mouse.h"

namespace {

using Handler = ScreenState (*)(ScreenState);

// One pass calls the handlers in this order; a handler whose number is not the
// state passes it on.
constexpr Handler passOrder[] = {
    tocScreen,         questionScreen,          mockQuestionScreen,   reviewQuestionScreen, answerScreen,
    mockAnswerScreen,  reviewAnswerScreen,      explanationScreen,    reviewExplanationScreen,
    tocExplanationScreen, scoreScreen,          reviewTocScreen,      mockStartScreen,      mockTocScreen,
};

}  // namespace

void idleNothing() {}

void installIdle(IdleHook routine) {
    restoreIdleHook();
    setIdleHook(routine);
}

void runScreens() {
    ScreenState state = TocScreen;
    while (state != Quit)
        for (Handler h : passOrder) {
            state = h(state);
            if (state == Quit) break;
        }
}

ScreenState confirmQuit(ScreenState stay) { return yesNoBox(24, QUIT_QUESTION, courseInput) == 0 ? Quit : stay; }

void resetInputTiming(double clickFactor, double scrollFactor) {
    const Settings& s = textDatabase.header.settings;
    mouseState.doubleClickLimit = int32_t(s.clickSpeed * clickFactor);
    scrollDelay = int32_t(s.scrollSpeed * scrollFactor);
    mouseState.leftCounter = 1000000;
    mouseState.rightCounter = 1000000;
    repeatCounter = 0;
}

void putAt(int column, int row, const char* text) {
    locate(column, row);
    pc98::con_puts(text);
}

void returnToCourse() {
    selectContentFile(MainContentFile);
    course.entryCount = readEntryCount();
    firstSelectableEntry();
    course.currentFrame = NoFrame;
}

void setButtonBar(std::initializer_list<KeyCode> keys, std::initializer_list<BarButton> buttons) {
    setKeyEnable(0, AllKeys, courseInput);
    for (KeyCode k : keys) setKeyEnable(1, k, courseInput);
    for (const BarButton& b : buttons) drawButton(b.number, b.label);
}

void setFollowUpMenu(std::initializer_list<const char*> items) {
    menuSpec = MenuSpec{};
    menuSpec.frameColour = 7;
    menuSpec.fillColour = 1;
    menuSpec.itemAttr = 14;
    menuSpec.labelAttr = 3;
    menuSpec.title = nullptr;
    for (const char* text : items) {
        if (menuSpec.itemCount >= MAX_MENU_ITEMS) break;
        menuSpec.hotKey[menuSpec.itemCount] = char('1' + menuSpec.itemCount);
        menuSpec.itemText[menuSpec.itemCount] = text;
        ++menuSpec.itemCount;
    }
}

void courseHelp(int topic) { showHelp(topic, courseInput); }

void readEntry(int n) { readCntntdat(int16_t(n - 1)); }

int32_t readEntryKey(int n) {
    readEntry(n);
    return entryKey();
}

static_assert(2 * CourseState{}.tocRows == kTocPlaces && kTocPlaces <= kMaxCourseEntries);

int16_t readEntryCount() {
    const int count = entryCountClamp(readCntntctl());
    const int places = 2 * course.tocRows;
    return int16_t(count < places ? count : places);
}

namespace {

// The current entry's number among the questions (entries with a key above 0) of
// the current list; the entry buffer holds the current entry again afterwards.
int questionNumber() {
    int number = 0;
    for (int n = 1; n <= course.currentEntry && n <= course.entryCount; ++n)
        if (readEntryKey(n) > 0) ++number;
    readEntry(course.currentEntry);
    return number;
}

PrintList currentList() {
    return contentStore.current == MockContentFile ? PrintList::Examination : PrintList::Course;
}

}  // namespace

void printCurrentQuestion() { printQuestion(course.currentTitle, questionNumber(), currentList()); }

void printCurrentExplanation() { printExplanation(course.currentTitle, questionNumber(), currentList()); }
