// The mock examination: the start screen with its moving label, the timed
// questions whose answers are only recorded, the follow-up menu, the
// examination's table of contents, and the clock that counts the time down.
#include <cstring>

#include "content/contentfile.h"
#include "courseware/course.h"
#include "platform/pc98.h"
#include "text/scroll.h"
#include "courseware/texts.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/menus.h"
#include "ui/mouse.h"
#include "ui/windows.h"

namespace {

constexpr char MOCK_START_TITLE[] = "\x97\x82\x94\x4e\x93\x78\x97\x5c\x91\x7a\x96\xe2\x91\xe8\x8f\x57\x96\xcd\x8b\x5b\x8e\x8e\x8c\xb1\x81\x69\x83\x66\x83\x82\x94\xc5\x81\x6a";  // 翌年度予想問題集模擬試験（デモ版）
constexpr char BUTTON_CANCEL[] = "\x92\x86\x8e\x7e";  // 中止
constexpr char MENU_GO_TOC[] = "\x96\xda\x8e\x9f\x82\xc9\x8d\x73\x82\xad";  // 目次に行く
constexpr char MENU_SCORE[] = "\x8d\xcc\x93\x5f\x82\xb7\x82\xe9";  // 採点する
constexpr char MARQUEE[] = "QVR\xbf\xcc\xc4\xd7\xb2\xcc\xde\xd7\xd8\xb0";  // QVRｿﾌﾄﾗｲﾌﾞﾗﾘｰ
constexpr int MARQUEE_LENGTH = 13;
static_assert(sizeof MARQUEE - 1 == MARQUEE_LENGTH);

// The start screen's window of instructions; it uses the work file of "txtut".
TextWindow startWindow;

// Row 1, columns 70 ... 77: what the clock last drew and the cells as they then
// read. The clock is drawn again only when the time, its colour or the cover of
// its cells changed, or when something else wrote over them (a frame cleared the
// plane, a window put back what it covered), so that a screen that waits costs
// a comparison of eight cells a poll and no output.
constexpr int CLOCK_LEFT = 70, CLOCK_RIGHT = 77, CLOCK_CELLS = CLOCK_RIGHT - CLOCK_LEFT + 1;
struct ClockShown {
    bool valid = false;
    int seconds = 0, colour = 0;
    unsigned cover = 0;
    pc98::TextCell cells[CLOCK_CELLS] = {};
} clockShown;

bool sameCells(const pc98::TextCell* a, const pc98::TextCell* b) {
    for (int i = 0; i < CLOCK_CELLS; ++i)
        if (a[i].ch != b[i].ch || a[i].part != b[i].part || a[i].attr != b[i].attr) return false;
    return true;
}

void putDigit(int column, int digit, bool blankZero) {
    char s[2] = {digit == 0 && blankZero ? ' ' : char('0' + digit), 0};
    putAt(column, 1, s);
}

bool entryInRange(int n) { return n >= 1 && n <= kMaxCourseEntries; }

void clearMarks() {
    for (int n = 1; n <= kMaxCourseEntries; ++n) {
        course.mockAnswers[n] = 0;
        course.mockCorrect[n] = 6;
    }
}

// Whether the examination list holds a question (an entry with a key above 0)
// among the entries the screens may use. The main list stays current.
bool examinationHasQuestion() {
    selectContentFile(MockContentFile);
    const int n = readEntryCount();
    bool found = false;
    for (int i = 1; i <= n && !found; ++i) found = readEntryKey(i) > 0;
    selectContentFile(MainContentFile);
    if (entryInRange(course.currentEntry) && course.currentEntry <= course.entryCount)
        readEntry(course.currentEntry);
    return found;
}

bool confirmScoring() { return yesNoBox(24, SCORE_QUESTION, courseInput) == 0; }

// The follow-up menu of an answered question: 1 ... 4, or -1 when cancelled.
int mockMenu() {
    setFollowUpMenu({MENU_NEXT, MENU_GO_TOC, MENU_SCORE, MENU_QUIT});
    const int item = popupMenu(course.mockMenuPos.column, course.mockMenuPos.row, courseInput);
    course.mockMenuPos.column = menuSpec.left;
    course.mockMenuPos.row = menuSpec.top;
    return item;
}

}  // namespace

void drawMockStartFrame() {
    if (course.currentFrame == MockStartFrame) return;
    pc98::clrscr();
    drawTitleFrame(2, 15, 4, 14, 10);
    pc98::textattr(15);
    pc98::gotoxy(26, 4);
    pc98::cputs(MOCK_START_TITLE);
    InputState& in = courseInput;
    setKeyEnable(0, AllKeys, in);
    for (KeyCode k : {KeyCode::Return, KeyCode::Help, KeyCode::LeftClick, KeyCode::RightClick, KeyCode::F1,
                      KeyCode::F3, KeyCode::LeftHeld, KeyCode::LeftDoubleClick})
        setKeyEnable(1, k, in);
    drawButton(1, BUTTON_HELP);
    drawButton(3, BUTTON_CANCEL);
    course.currentFrame = MockStartFrame;
    course.marqueeTick = int32_t(pc98::time());
    course.marqueePos = -12;
    course.marqueeColour = 37;
    // The label slows every poll, so fewer polls make the same double-click and
    // scroll-repeat time.
    resetInputTiming(0.6, 0.1);
    installIdle(movingLabel);
}

void startExamination() {
    selectContentFile(MockContentFile);
    course.wrongCount = 0;
    course.entryCount = readEntryCount();
    firstSelectableEntry();
    // Every slot, so that a longer list never keeps marks of an earlier examination.
    clearMarks();
    course.timeUp = 0;
    course.timeLimit = double(course.entryCount) * secondsPerQuestion;
    course.clockPending = 1;
}

ScreenState mockStartScreen(ScreenState s) {
    if (s != MockStartScreen) return s;
    // An examination without a question cannot be taken: say so and stay on the
    // table of contents, which is still on the screen.
    if (!examinationHasQuestion()) {
        if (locateMessageLine(31, 1) == 0) {
            pc98::con_puts(NO_MOCK_QUESTIONS);
            returnCursor();
        }
        return TocScreen;
    }
    prepareUnnamedWindow(startWindow, 30, 0, 16, 8, 65, 20);
    ScrollRegions& z = startWindow.scrollRegions;
    z.left[0] = 10, z.top[0] = 20, z.right[0] = 71, z.bottom[0] = 22;
    z.left[1] = 10, z.top[1] = 6, z.right[1] = 71, z.bottom[1] = 8;
    loadText(50010, startWindow);
    course.shownExplanationKey = -1;
    drawMockStartFrame();
    ScreenState result = MockStartScreen;
    while (result == MockStartScreen) {
        runTextWindow(startWindow, courseInput);
        KeyCode k = courseInput.lastKey;
        if (k == KeyCode::LeftClick) {
            const int c = mouseState.column, r = mouseState.row;
            if (c < 10 || c > 71 || r < 6 || r > 22) k = KeyCode::Return;
        }
        switch (k) {
        case KeyCode::Help:
        case KeyCode::F1:
        case KeyCode::RightClick:
            courseHelp(5);
            runIdleHook();  // the label at once, over what the help window gave back
            break;
        case KeyCode::Return:
            startExamination();
            result = MockQuestionScreen;
            break;
        case KeyCode::F3:
            firstSelectableEntry();
            result = TocScreen;
            break;
        default: break;
        }
    }
    releaseUnnamedWindow(startWindow);
    return result;
}

ScreenState mockQuestionScreen(ScreenState s) {
    if (s != MockQuestionScreen) return s;
    const int n = course.currentEntry;
    readEntry(n);
    const int answered = entryInRange(n) ? course.mockAnswers[n] : 0;
    course.chosenAnswer = int8_t(answered != 0 ? answered : 1);
    showQuestion(2);
    if (course.clockPending == 1) {
        course.clockPending = 0;
        course.examStart = int32_t(pc98::time());
        clockShown.valid = false;
        installIdle(examClock);
    }
    setKeyEnable(1, KeyCode::Char, courseInput);
    ScreenState result = MockQuestionScreen;
    while (result == MockQuestionScreen) {
        // None is enabled on this frame, so every poll comes back here.
        runTextWindow(txchc, courseInput);
        if (course.timeUp == 1) {
            prepareScoring();
            result = ScoreScreen;
            break;
        }
        const int r = handleQuestionKey(MockQuestionScreen);
        switch (r) {
        case HelpRequest: courseHelp(6); break;
        case AnswerChosen: result = MockAnswerScreen; break;
        case QuestionF3: result = MockTocScreen; break;
        case QuestionF4:
            if (confirmScoring()) {
                prepareScoring();
                result = ScoreScreen;
            }
            break;
        case QuestionF5:
            returnToCourse();
            result = TocScreen;
            break;
        default: result = ScreenState(r); break;
        }
    }
    setKeyEnable(0, KeyCode::Char, courseInput);
    return result;
}

ScreenState mockAnswerScreen(ScreenState s) {
    if (s != MockAnswerScreen) return s;
    const int n = course.currentEntry;
    if (entryInRange(n)) {
        course.mockAnswers[n] = uint8_t(course.chosenAnswer);
        course.mockCorrect[n] = uint8_t(txq.textValue & 0xFF);
    }
    if (course.timeUp == 1) {
        prepareScoring();
        return ScoreScreen;
    }
    switch (mockMenu()) {
    case 2: return MockTocScreen;
    case 3:
        if (confirmScoring()) {
            prepareScoring();
            return ScoreScreen;
        }
        break;
    case 4:
        if (confirmQuit(MockAnswerScreen) == Quit) return Quit;
        break;
    default: break;
    }
    // The next question, also after a cancelled menu or a declined question.
    return nextQuestion() ? MockQuestionScreen : MockTocScreen;
}

ScreenState mockTocScreen(ScreenState s) {
    if (s != MockTocScreen) return s;
    if (course.timeUp == 1) {
        prepareScoring();
        return ScoreScreen;
    }
    drawTocFrame(3);
    const int r = runToc(15);
    switch (r) {
    case TocOpen: return MockQuestionScreen;
    case TocF3:
        returnToCourse();
        return TocScreen;
    case TocF5:
        if (confirmScoring()) {
            prepareScoring();
            return ScoreScreen;
        }
        return MockTocScreen;
    case Quit: return Quit;
    default: return MockTocScreen;  // the time ran out: scored on the way in
    }
}

void examClock() {
    course.examNow = int32_t(pc98::time());
    const double elapsed = double(course.examNow) - double(course.examStart);
    double remaining;
    if (elapsed >= course.timeLimit) {
        course.timeUp = 1;
        remaining = 0;
    } else {
        remaining = course.timeLimit - elapsed;
    }
    const int seconds = int(remaining);
    const int m = seconds / 60, r = seconds % 60;
    const int colour = m == 0 ? course.clockColours[2]
                       : course.currentFrame == QuestionFrame ? course.clockColours[0]
                                                              : course.clockColours[1];
    // The six pieces: tens and units of the minutes, "分", tens and units of the
    // seconds, "秒"; a character's both cells must be free.
    const bool free[6] = {
        isUncovered(70, 1) != 0,
        isUncovered(71, 1) != 0,
        isUncovered(72, 1) && isUncovered(73, 1),
        isUncovered(74, 1) != 0,
        isUncovered(75, 1) != 0,
        isUncovered(76, 1) && isUncovered(77, 1),
    };
    unsigned cover = 0;
    for (int i = 0; i < 6; ++i) cover |= unsigned(free[i]) << i;
    pc98::TextCell now[CLOCK_CELLS];
    pc98::gettext(CLOCK_LEFT, 1, CLOCK_RIGHT, 1, now);
    if (clockShown.valid && clockShown.seconds == seconds && clockShown.colour == colour &&
        clockShown.cover == cover && sameCells(now, clockShown.cells))
        return;
    setTextColour(colour, 0);
    if (free[0]) putDigit(70, m / 10, true);
    if (free[1]) putDigit(71, m % 10, false);
    if (free[2]) putAt(72, 1, MINUTES);
    if (free[3]) putDigit(74, r / 10, true);
    if (free[4]) putDigit(75, r % 10, false);
    if (free[5]) putAt(76, 1, SECONDS);
    returnCursor();
    clockShown.valid = true;
    clockShown.seconds = seconds;
    clockShown.colour = colour;
    clockShown.cover = cover;
    pc98::gettext(CLOCK_LEFT, 1, CLOCK_RIGHT, 1, clockShown.cells);
}

void movingLabel() {
    const int32_t t = int32_t(pc98::time());
    const int32_t d = t - course.marqueeTick;
    course.marqueeTick = t;
    if (d <= 0) return;  // once a second
    if (++course.marqueePos > 80) {
        course.marqueePos = -12;
        course.marqueeColour = course.marqueeColour == 30 ? 37 : 30;
    }
    setTextColour(course.marqueeColour, 0);
    // Runs of free cells, each written at once.
    char run[81];
    int start = 0, length = 0;
    auto flush = [&]() {
        if (length == 0) return;
        run[length] = 0;
        putAt(start, 24, run);
        length = 0;
    };
    const int p = course.marqueePos;
    for (int k = 1; k <= 80; ++k) {
        if (!isUncovered(k, 24)) {
            flush();
            continue;
        }
        if (length == 0) start = k;
        run[length++] = k >= p && k < p + MARQUEE_LENGTH ? MARQUEE[k - p] : ' ';
    }
    flush();
    returnCursor();
}
