// The question screens as the courseware shows them: every question and its
// choices laid out by the courseware's own text windows, line breaking and
// fitting (text/questionwindows.h), to tell an author what a learner would not
// see: a question longer than its window shows, or choices that run below row
// 22 and show only after scrolling.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/source.h"
#include "text/questionwindows.h"
#include "tools/writer.h"

struct QuestionOnScreen {
    int32_t key = 0;
    QuestionFit fit;
};

// Lays out each question (a base key) and its choices as the question screen
// does, from the text database and key index at these paths (files, or files
// held in memory). False with a message when the files or a text cannot be
// read; the questions laid out before stay in `out`.
bool fitQuestions(const std::string& db, const std::string& idx, const std::vector<int32_t>& keys,
                  std::vector<QuestionOnScreen>& out, std::string& error);

// What does not fit, one message each (none when all fits): "question 130 has
// 17 lines; ..." about the question's text, "the choices of question 130 run to
// row 24, ..." about the choices (key + 10000).
struct FitProblem {
    int32_t textKey = 0;  // the text that the message is about
    std::string message;
};
std::vector<FitProblem> questionFitProblems(const QuestionOnScreen& q);

// The base keys of the questions among the first kTocPlaces entries of each list
// (those the screens use), each once, in list order.
std::vector<int32_t> shownQuestions(const CourseSource& course);

// For `build`: lays out the shown questions of the course from its images and
// adds a warning for each that does not fit (an error with strict), at the
// @text line of the question or of its choices.
void checkQuestionScreens(const CourseSource& course, const CourseImages& images, Diagnostics& diagnostics,
                          bool strict);
