// The learner's state in the courseware: the settings kept on "決定" and put
// over the course header's at the next start, and the record of progress (the
// examinations scored, the answers whose comment was opened). Which folder, if
// any, the run keeps them in is decided here from the common options.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "content/contentfile.h"
#include "content/textdb.h"
#include "courseware/course.h"
#include "platform/options.h"
#include "platform/pc98.h"
#include "sjis/convert.h"
#include "state/state.h"

namespace {

// The folder of this run; empty: no state at all.
std::string folder;
// The course: the text database's resolved path.
std::string courseName;
// A record that could not be written is said once a run.
bool historyFailureSaid = false;

void warn(const std::string& message) { std::fprintf(stderr, "qm417dem: %s\n", message.c_str()); }

std::string chooseFolder() {
    const pc98::Options& o = pc98::options;
    if (o.noState) return "";
    if (!o.stateDir.empty()) return o.stateDir;
#ifdef __EMSCRIPTEN__
    return "";  // the page names its storage with --state-dir
#else
    if (o.headless) return "";  // scripts stay the same on every machine
    return learner::defaultFolder();
#endif
}

std::string resolved(const char* path) {
    char* full = ::realpath(path, nullptr);
    if (!full) return path;
    std::string s = full;
    std::free(full);
    return s;
}

// The title of the entry in the entry buffer, as its table of contents shows
// it, in UTF-8 without the blanks after it.
std::string titleOfEntry() {
    char title[kEntryTitleSize + 1];
    entryTitle(title);
    std::string s = title;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return sjisToUtf8(s, "\xef\xbf\xbd");
}

void record(const std::string& line) {
    std::string why;
    if (learner::appendRecord(folder, line, &why) || historyFailureSaid) return;
    historyFailureSaid = true;
    warn("cannot add to the history: " + why + "; nothing more is recorded in this run");
}

std::string now() { return learner::localTimestamp(std::time_t(pc98::time())); }

}  // namespace

void openLearnerState(const char* textDatabasePath) {
    folder = chooseFolder();
    historyFailureSaid = false;
    if (folder.empty()) return;
    courseName = resolved(textDatabasePath);
    std::vector<std::string> warnings;
    const learner::KeptSettings kept = learner::readKeptSettings(folder, courseName, &warnings);
    for (const std::string& w : warnings) warn(w);
    std::string why;
    if (!learner::stateWritable(folder, &why))
        warn("the learner's state cannot be written (" + why + "): what this run confirms or records may not be kept");
    Settings& s = textDatabase.header.settings;
    int16_t* slots[learner::SETTING_COUNT] = {&s.clickSpeed, &s.scrollSpeed, &s.squashSpeed, &s.printerMode};
    for (int i = 0; i < learner::SETTING_COUNT; ++i)
        if (kept.value[i]) *slots[i] = *kept.value[i];
}

void keepConfirmedSettings() {
    if (folder.empty()) return;
    const Settings& s = textDatabase.header.settings;
    const int16_t values[learner::SETTING_COUNT] = {s.clickSpeed, s.scrollSpeed, s.squashSpeed, s.printerMode};
    std::string why;
    if (!learner::keepSettings(folder, courseName, values, &why))
        warn("cannot keep the settings: " + why + "; they hold until the end of this run");
}

void recordExamination(int score, long seconds) {
    if (folder.empty()) return;
    learner::ExamRecord r;
    r.when = now();
    r.course = courseName;
    r.score = score;
    r.questions = course.entryCount;
    r.seconds = seconds;
    for (int i = 0; i < course.wrongCount; ++i) r.wrong.push_back(course.wrongList[i]);
    record(learner::recordLine(r));
}

void recordAnswer(int choice, bool right) {
    if (folder.empty()) return;
    learner::AnswerRecord r;
    r.when = now();
    r.course = courseName;
    r.choice = choice;
    r.right = right;
    readEntry(course.currentEntry);
    r.question = titleOfEntry();
    // The heading: the nearest entry above that is one (key 0).
    for (int n = course.currentEntry - 1; n >= 1; --n)
        if (readEntryKey(n) == 0) {
            r.heading = titleOfEntry();
            break;
        }
    readEntry(course.currentEntry);  // the entry buffer as the screen left it
    record(learner::recordLine(r));
}
