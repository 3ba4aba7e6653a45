/*
 * Lays out questions and their choices in real text windows and turns what does not fit into
 * messages for the author. checkQuestionScreens drives the work: it collects the keys with
 * shownQuestions, offers the built images under in-memory file names, has fitQuestions measure
 * each question, and has questionFitProblems word the results, which it then ties to source lines.
 * fitQuestions goes through the global keyIndex and the text database, so it opens, closes and
 * restores them around each run.
 */
#include "tools/screenfit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "content/contentfile.h"
#include "content/keyindex.h"
#include "tools/storefiles.h"
#include "content/textdb.h"
#include "text/textwindow.h"
#include "text/workfile.h"

namespace {

std::string lines(int n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

// The two windows of the question screen, with work files of their own.
struct QuestionWindows {
    TextWindow question, choices;
    // Set once both windows are open, so that the destructor closes them as a pair or not at all.
    bool open = false;
    QuestionWindows() {
        applyWindowShape(question, kQuestionWindowShape);
        applyWindowShape(choices, kChoicesWindowShape);
    }
    ~QuestionWindows() {
        if (!open) return;
        closeTextWindow("txq", question);
        closeTextWindow("txchc", choices);
    }
};

}  // namespace

bool fitQuestions(const std::string& db, const std::string& idx, const std::vector<int32_t>& keys,
                  std::vector<QuestionOnScreen>& out, std::string& error) {
    // A work file that cannot be made would end the layout in the courseware's
    // fatal-error box; say so here instead.
    int probe = createWorkFile();
    if (probe < 0) {
        error = "no work file for the layout in the temporary folder ($TMPDIR or /tmp): " + std::string(std::strerror(errno));
        return false;
    }
    closeWorkFile(probe);
    ThrowingReporter reporter;
    // keyIndex is global and the settings are changed below for this run; they go back at the end
    // after success and after a StoreFailure alike.
    const FileAccess savedAccess = keyIndex.access;
    const bool savedCreate = keyIndex.createMissing;
    bool ok = true;
    {
        QuestionWindows w;
        openTextWindow("txq", w.question);
        openTextWindow("txchc", w.choices);
        w.open = true;
        try {
            tcd_open(db.c_str());
            tc_read();
            keyIndex.access = FileAccess::ReadOnly;
            keyIndex.createMissing = false;
            setIndexKeyLength(0, 4);
            setIndexPath(idx.c_str());
            indexOp('O', nullptr, 0, 0);
            // A question is added after its layout returns, so the one that fails is left out and
            // those before it stay in the result.
            for (int32_t key : keys) out.push_back({key, fitQuestion(key, w.question, w.choices)});
        } catch (const StoreFailure& f) {
            error = describeStoreFailure(f, {db, idx, "", ""});
            ok = false;
        }
        // The index may not have been opened when the layout failed, so closing it can fail too.
        // That second failure is dropped to keep the first message.
        try {
            indexOp('C', nullptr, 0, 0);
        } catch (const StoreFailure&) {
        }
        tcd_close();
    }
    keyIndex.access = savedAccess;
    keyIndex.createMissing = savedCreate;
    return ok;
}

std::vector<FitProblem> questionFitProblems(const QuestionOnScreen& q) {
    std::vector<FitProblem> out;
    const QuestionFit& f = q.fit;
    const std::string question = "question " + std::to_string(q.key);
    if (!f.questionFits())
        out.push_back({q.key, question + " has " + lines(f.questionLines) + "; the question screen shows " +
                      std::to_string(f.questionShown) + " (rows " + std::to_string(kQuestionWindowShape.top) + " ... " +
                      std::to_string(kQuestionWindowShape.top + f.questionShown - 1) + ") and cuts the rest"});
    if (!f.choicesFit()) {
        // The question's rows, a blank row, then the choices down to the window's end.
        const int together = f.choicesBottom - kQuestionWindowShape.top;
        // With the window ending at row 22, a last choice at row 24 gives 2 hidden lines, and one
        // at row 23 gives 1, which has its own wording.
        const int below = f.lastChoiceRow() - f.choicesBottom;
        const std::string hidden = below == 1 ? "the last line shows" : "the last " + std::to_string(below) + " lines show";
        out.push_back({offsetKey(q.key, 10000), "the choices of " + question + " (" + std::to_string(offsetKey(q.key, 10000)) + ") run to row " +
                      std::to_string(f.lastChoiceRow()) + ", below row " + std::to_string(f.choicesBottom) +
                      " where their window ends: " + hidden +
                      " only after scrolling (the question has " + lines(f.questionShown) + " on the screen and the choices " +
                      lines(f.choiceLines) + "; together they may have " + std::to_string(together) + ")"});
    }
    return out;
}

std::vector<int32_t> shownQuestions(const CourseSource& course) {
    std::vector<int32_t> keys;
    for (const std::vector<SourceEntry>* list : {&course.mainEntries, &course.apdEntries}) {
        // The limit counts places, not questions: headings use up places as well, although the key
        // test below drops them.
        const size_t n = std::min(list->size(), static_cast<size_t>(kTocPlaces));
        for (size_t i = 0; i < n; ++i) {
            const int32_t k = (*list)[i].key;
            // The search keeps list order, and a question that stands in both lists is laid out
            // once, at its place in the first.
            if (k > 0 && std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
        }
    }
    return keys;
}

void checkQuestionScreens(const CourseSource& course, const CourseImages& images, Diagnostics& diagnostics,
                          bool strict) {
    const std::vector<int32_t> keys = shownQuestions(course);
    if (keys.empty()) return;
    // The images as files held in memory, read as the courseware reads files.
    std::vector<uint8_t> db = images.db, idx = images.idx;
    const std::string dbName = "coursetool-layout:k38text.dat", idxName = "coursetool-layout:k38text.idx";
    mapMemoryFile(dbName, &db);
    mapMemoryFile(idxName, &idx);
    std::vector<QuestionOnScreen> fits;
    std::string error;
    const bool ok = fitQuestions(dbName, idxName, keys, fits, error);
    mapMemoryFile(dbName, nullptr);
    mapMemoryFile(idxName, nullptr);
    if (!ok) {
        diagnostics.errors.push_back("coursetool: error: the question screens cannot be laid out: " + error);
        return;
    }

    std::map<int32_t, SourcePos> textAt;
    for (const SourceText& t : course.texts) textAt.emplace(t.key, t.pos);
    std::map<int32_t, SourcePos> entryAt;
    for (const std::vector<SourceEntry>* list : {&course.mainEntries, &course.apdEntries})
        for (const SourceEntry& e : *list) entryAt.emplace(e.key, e.pos);
    // A problem is placed at the @text line of the text it concerns, or else at the question's
    // entry. The entry lookup finds its key because the keys laid out come from these same two
    // lists.
    const auto where = [&](int32_t key, int32_t base) {
        auto t = textAt.find(key);
        const SourcePos& p = t != textAt.end() ? t->second : entryAt[base];
        return p.file + ":" + std::to_string(p.line);
    };
    for (const QuestionOnScreen& q : fits) {
        for (const FitProblem& p : questionFitProblems(q))
            (strict ? diagnostics.errors : diagnostics.warnings)
                .push_back(where(p.textKey, q.key) + (strict ? ": error: " : ": warning: ") + p.message);
    }
}
