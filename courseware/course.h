// The courseware's screen state: the screen numbers, the background frames, the
// one CourseState record that every screen shares, and the screen handlers with
// the building blocks they share.
//
// Every handler takes the current ScreenState and returns the next; a handler
// whose number is not the state it is given returns it unchanged and does nothing.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "text/textwindow.h"
#include "ui/input.h"

enum ScreenState : int16_t {
    Quit = -1,
    TocScreen = 1,
    QuestionScreen = 6,
    MockQuestionScreen = 7,
    ReviewQuestionScreen = 8,
    AnswerScreen = 9,
    MockAnswerScreen = 10,
    ReviewAnswerScreen = 11,
    ScoreScreen = 13,
    MockStartScreen = 14,
    ExplanationScreen = 16,
    ReviewExplanationScreen = 17,
    TocExplanationScreen = 18,
    ReviewTocScreen = 19,
    MockTocScreen = 20,
};

enum FrameId : int16_t {
    NoFrame = -1,
    TocFrame = 1,
    ExplanationFrame = 3,
    QuestionFrame = 4,
    ScoreFrame = 13,
    MockStartFrame = 14,
    PrefaceFrame = 15,
    ReviewTocFrame = 19,
    MockTocFrame = 20,
};

constexpr int COURSE_SLOTS = 50;  // per-entry arrays, indexed by entry number 1 ... 49
constexpr int WRONG_SLOTS = 49;
constexpr int secondsPerQuestion = 60;

struct SquashBall {
    int16_t column = 4, row = 17;
    int16_t colour = 37;                 // console colour code of the block
    double velocityX = 0, velocityY = 0;
    double fractionX = 0, fractionY = 0;
};

struct CourseState {
    int16_t entryCount = 0;
    int16_t currentEntry = 1;
    int8_t chosenAnswer = 1;
    uint8_t tocKind = 1;
    int16_t tocRows = 18;
    FrameId currentFrame = NoFrame;
    int32_t shownQuestionKey = -1;
    int32_t shownChoicesKey = -1;
    int32_t shownAnswerKey = -1;
    int32_t shownExplanationKey = -1;
    char currentTitle[41] = {};
    uint8_t mockAnswers[COURSE_SLOTS] = {};
    uint8_t mockCorrect[COURSE_SLOTS] = {};
    uint8_t clockPending = 0;
    uint8_t timeUp = 0;
    int32_t examStart = 0;
    int32_t examNow = 0;
    double timeLimit = 0;
    int16_t wrongCount = 0;
    int16_t wrongList[WRONG_SLOTS] = {};
    int16_t wrongCursor = 0;
    uint8_t scoreUnrecorded = 0;  // set by prepareScoring, cleared when its sheet is recorded
    int16_t wrongTop = 0;
    SquashBall squashBall;
    int16_t marqueePos = -12;
    int16_t marqueeColour = 37;
    int32_t marqueeTick = 0;
    struct {
        int16_t normal = 1, selected = 4, answered = 2;
    } tocColours;
    int16_t clockColours[3] = {30, 33, 31};  // question frame, other frames, last minute
    struct {
        int16_t column = 2, row = 20, width = 42, height = 5;
    } answerRect;
    struct {
        int16_t column = 53, row = 19;
    } answerMenuPos;
    struct {
        int16_t column = 2, row = 19;
    } mockMenuPos;
};

extern CourseState course;
extern InputState courseInput;

// The five named text windows; their work files are private (text/workfile.h).
extern TextWindow txq, txchc, txtut, txans;

// ---------------------------------------------------------------- start-up
int startUp(int argc, char** argv);
void shutDown();
int showPreface();
void placeAnswerZones();
void drawTitleFrame(int background, int boxFill, int hatch, int titleColour, int subjectColour);
// An unnamed window on the work file of "txtut" (preface, examination start,
// evaluation comment): settings, then its page cache.
void prepareUnnamedWindow(TextWindow& window, int cacheLines, int defaultAttr, int left, int top,
                          int right, int bottom);
void releaseUnnamedWindow(TextWindow& window);

// ---------------------------------------------------------- the state machine
void runScreens();
ScreenState confirmQuit(ScreenState stay);
void resetInputTiming(double clickFactor, double scrollFactor);
void returnToCourse();
void idleNothing();
// restoreIdleHook, then setIdleHook(routine).
void installIdle(IdleHook routine);
// A button bar: every key off, then exactly these on; then the buttons
// (number, label).
struct BarButton {
    int number;
    const char* label;
};
void setButtonBar(std::initializer_list<KeyCode> keys, std::initializer_list<BarButton> buttons);
// The menu descriptor of a follow-up menu (answer and examination screens):
// these items with hot keys "1", "2", ..., in the colours of those menus.
void setFollowUpMenu(std::initializer_list<const char*> items);
// Shows the help of a screen topic; the screens go on where they were.
void courseHelp(int topic);
// The text at (column, row) in the console colour in force.
void putAt(int column, int row, const char* text);
// Entry number n (1-based) of the current file, which is record n - 1, into the
// entry buffer; readEntryKey gives its key too. Use these, never readCntntdat
// with an entry number.
void readEntry(int n);
int32_t readEntryKey(int n);
// The number of entries of the current file that the screens use: its count,
// but no more than the table of contents has places for (two columns of
// tocRows). An entry past them is as if absent: never listed or selected, never
// reached by "次の問題に行く", never counted in the examination's time or score.
int16_t readEntryCount();
// F6: the current entry's question (with its choices) or its explanation
// printed, the job named as the learner knows the question: its number among
// the questions of the list that is current, and that list.
void printCurrentQuestion();
void printCurrentExplanation();

// --------------------------------------------------- thirty-question screens
ScreenState tocScreen(ScreenState s);
ScreenState questionScreen(ScreenState s);
ScreenState answerScreen(ScreenState s);
ScreenState explanationScreen(ScreenState s);

// Results of runToc besides the screen states.
constexpr int TocOpen = 6, TocF3 = 13, TocF5 = 36;
void drawTocFrame(int type);
void drawTocBar(int n);
int runToc(int helpTopic);
bool selectPrevious();
bool selectNext();
bool selectLeftColumn();
bool selectRightColumn();
bool pickEntry(bool doubleClick);
void firstSelectableEntry();
bool nextQuestion();

// Results of handleQuestionKey besides the screen states.
constexpr int AnswerChosen = 100, HelpRequest = 101, QuestionF3 = 34, QuestionF4 = 35, QuestionF5 = 36;
void showQuestion(int type);
void drawQuestionFrame(int type);
void drawChoiceDigit(int n);
int handleQuestionKey(ScreenState state);

// Results of runAnswerScreen / answerMenu.
// AnswerStay: the quit question was declined, the answer window stays.
enum AnswerResult { AnswerNext, AnswerNone, AnswerExplanation, AnswerQuestion, AnswerToc, AnswerScore, AnswerQuit, AnswerStay };
AnswerResult runAnswerScreen(int menuType, int helpTopic);
int openAnswerWindow(int* faceColour);
void moveAnswerWindow(int handle);
void resizeAnswerWindow(int handle);
AnswerResult answerMenu(int menuType);

void drawExplanationFrame(int type);
// Loads key + 20000 of the entry in the entry buffer into "txtut" when it differs.
void loadExplanation(int32_t entryKey);
// Where the keys of an explanation screen lead; a screen's own state for a key
// that stays on it.
struct ExplanationExits {
    int helpTopic;               // HELP, f·1, the right click
    ScreenState (*onReturn)();   // RETURN, the double click
    ScreenState onF3, onF4, onF5;
};
// The explanation in "txtut" read until a key leaves the screen self: f·6 prints
// it, f·7 asks whether to quit.
ScreenState runExplanation(ScreenState self, const ExplanationExits& exits);

// ------------------------------------------------------- mock examination
ScreenState mockStartScreen(ScreenState s);
ScreenState mockQuestionScreen(ScreenState s);
ScreenState mockAnswerScreen(ScreenState s);
ScreenState mockTocScreen(ScreenState s);
void drawMockStartFrame();
void startExamination();
void examClock();
void movingLabel();

// ------------------------------------------------- the learner's state
// The run's folder of state (none headless or with --no-state, unless
// --state-dir names one) and the course's kept settings put over the header's.
void openLearnerState(const char* textDatabasePath);
// After "決定": the four settings kept for the course.
void keepConfirmedSettings();
// The score sheet just scored, as it shows it, with the wrong list.
void recordExamination(int score, long seconds);
// The current entry of the course's list answered with choice.
void recordAnswer(int choice, bool right);

// ------------------------------------------------------ score sheet, review
ScreenState scoreScreen(ScreenState s);
ScreenState reviewQuestionScreen(ScreenState s);
ScreenState reviewAnswerScreen(ScreenState s);
ScreenState reviewExplanationScreen(ScreenState s);
ScreenState tocExplanationScreen(ScreenState s);
ScreenState reviewTocScreen(ScreenState s);
void prepareScoring();
void drawScoreSheet();
void drawScoreBackground();
void showComment(int32_t key);
void drawWrongLine(int a);
void drawWrongBar(int a);
bool pickWrongLine(bool doubleClick);
void squashBallStep();
