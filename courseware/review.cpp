// The review after the score sheet: a wrongly answered question shown again,
// answered again (nothing of the examination changes), and its explanation;
// and the table of contents of all predicted questions with their explanations.
#include "content/contentfile.h"
#include "courseware/course.h"
#include "platform/pc98.h"
#include "text/scroll.h"

namespace {

// The answer chosen in the examination, or 1 for a question left unanswered.
void takeExaminationAnswer() {
    const int n = course.currentEntry;
    const int answered = n >= 1 && n <= kMaxCourseEntries ? course.mockAnswers[n] : 0;
    course.chosenAnswer = int8_t(answered != 0 ? answered : 1);
}

}  // namespace

ScreenState reviewQuestionScreen(ScreenState s) {
    if (s != ReviewQuestionScreen) return s;
    readEntry(course.currentEntry);
    takeExaminationAnswer();
    showQuestion(3);
    courseInput.lastKey = KeyCode::Return;  // so that the choices are drawn at once
    setKeyEnable(1, KeyCode::Char, courseInput);
    ScreenState result = ReviewQuestionScreen;
    while (result == ReviewQuestionScreen) {
        runTextWindow(txchc, courseInput);
        const int r = handleQuestionKey(ReviewQuestionScreen);
        switch (r) {
        case HelpRequest: courseHelp(9); break;
        case AnswerChosen: result = ReviewAnswerScreen; break;
        case QuestionF3:
            returnToCourse();
            result = TocScreen;
            break;
        case QuestionF4: result = ScoreScreen; break;
        case QuestionF5: result = ReviewExplanationScreen; break;
        default: result = ScreenState(r); break;
        }
    }
    setKeyEnable(0, KeyCode::Char, courseInput);
    return result;
}

ScreenState reviewAnswerScreen(ScreenState s) {
    if (s != ReviewAnswerScreen) return s;
    // The answer is only shown: mockAnswers and the score stay as the
    // examination left them.
    switch (runAnswerScreen(2, 10)) {
    case AnswerScore: return ScoreScreen;
    case AnswerExplanation: return ReviewExplanationScreen;
    case AnswerToc: return ReviewTocScreen;
    case AnswerQuit: return Quit;
    default: return ReviewQuestionScreen;
    }
}

ScreenState reviewExplanationScreen(ScreenState s) {
    if (s != ReviewExplanationScreen) return s;
    loadExplanation(readEntryKey(course.currentEntry));
    drawExplanationFrame(2);
    const auto back = [] { return ReviewQuestionScreen; };
    return runExplanation(ReviewExplanationScreen,
                          {11, back, ScoreScreen, ReviewQuestionScreen, ReviewExplanationScreen});
}

ScreenState tocExplanationScreen(ScreenState s) {
    if (s != TocExplanationScreen) return s;
    readEntry(course.currentEntry);
    entryTitle(course.currentTitle);
    loadExplanation(entryKey());
    drawExplanationFrame(3);
    const auto back = [] { return ReviewTocScreen; };
    return runExplanation(TocExplanationScreen, {13, back, ScoreScreen, ReviewTocScreen, ReviewQuestionScreen});
}

ScreenState reviewTocScreen(ScreenState s) {
    if (s != ReviewTocScreen) return s;
    drawTocFrame(2);
    switch (runToc(12)) {
    case TocOpen: return TocExplanationScreen;
    case TocF3: return ScoreScreen;
    case Quit: return Quit;
    default: return ReviewTocScreen;
    }
}
