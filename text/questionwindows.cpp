#include "text/questionwindows.h"

#include "content/contentfile.h"

void applyWindowShape(TextWindow& w, const WindowShape& s) {
    w.cacheLines = s.cacheLines;
    w.defaultAttr = s.defaultAttr;
    w.defaultIndent = s.defaultIndent;
    w.left = s.left;
    w.top = s.top;
    w.right = s.right;
    w.bottom = s.bottom;
    w.visibleRows = int16_t(s.bottom - s.top + 1);
    w.scrollRegions = ScrollRegions{};
}

int fitQuestionWindow(TextWindow& q) {
    int bottom = q.top + (q.lastLine < 0 ? -1 : int(q.lastLine));
    if (bottom > kLastQuestionRow) bottom = kLastQuestionRow;
    if (bottom - q.top + 1 > q.cacheLines) bottom = q.top + q.cacheLines - 1;
    q.bottom = int16_t(bottom);
    q.visibleRows = int16_t(bottom - q.top + 1);
    return bottom + 2;
}

QuestionFit fitQuestion(int32_t key, TextWindow& question, TextWindow& choices) {
    QuestionFit fit;
    loadText(key, question);
    fit.questionLines = int(question.lastLine + 1);
    fit.choicesTop = fitQuestionWindow(question);
    fit.questionShown = question.visibleRows;
    choices.top = int16_t(fit.choicesTop);
    loadText(offsetKey(key, 10000), choices);
    fit.choiceLines = int(choices.lastLine + 1);
    fit.choicesBottom = choices.bottom;
    return fit;
}
