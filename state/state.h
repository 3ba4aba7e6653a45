// The learner's state: the settings kept per course (settings.tsv) and the
// record of progress (history.tsv), both in one folder. The files' form is
// described in docs/state.md; this library writes and reads them for the
// courseware and the history tool.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace learner {

constexpr char SETTINGS_FILE[] = "settings.tsv";
constexpr char HISTORY_FILE[] = "history.tsv";
constexpr char SETTINGS_HEAD[] = "# kenpo settings 1";
constexpr char HISTORY_HEAD[] = "# kenpo history 1";

// ------------------------------------------------------------------ fields
// A field with tab, line feed and backslash written as \t, \n and \\.
std::string escapeField(std::string_view field);
// The fields of one line (without its line end), split at tabs and unescaped.
std::vector<std::string> splitFields(std::string_view line);
// ISO 8601 local time with the offset from UTC: 2027-01-02T20:15:00+09:00.
std::string localTimestamp(std::time_t when);

// The default folder: $XDG_STATE_HOME/kenpo when XDG_STATE_HOME is an absolute
// path, else $HOME/.local/state/kenpo; "" when neither is known.
std::string defaultFolder();
// Makes the folder and those above it that are missing (mode 0700); false with
// the reason in *why.
bool makeFolder(const std::string& dir, std::string* why);

// Whether the state can be written: the folder (or, when it is missing, the
// nearest folder above it, where it would be made) and the files already in it.
// False with the file and the reason in *why.
bool stateWritable(const std::string& dir, std::string* why);

// ---------------------------------------------------------- kept settings
// The four settings of the settings dialog, by their names in the course header.
constexpr int SETTING_COUNT = 4;
constexpr const char* SETTING_NAMES[SETTING_COUNT] = {"clickSpeed", "scrollSpeed", "squashSpeed", "printerMode"};
struct KeptSettings {
    std::optional<int16_t> value[SETTING_COUNT];  // in the order of SETTING_NAMES
};

// What DIR/settings.tsv keeps for course. A missing file, a foreign first line,
// a bad field or a file that cannot be read is a message in *warnings (the
// settings it concerns are left empty).
KeptSettings readKeptSettings(const std::string& dir, const std::string& course, std::vector<std::string>* warnings);
// Keeps the four values for course: the file replaced by a new one (temporary
// file and rename) with the other lines as they were. False with *why.
bool keepSettings(const std::string& dir, const std::string& course, const int16_t values[SETTING_COUNT],
                  std::string* why);

// ------------------------------------------------------------ the history
struct ExamRecord {
    std::string when, course;
    int score = 0, questions = 0;
    long seconds = 0;
    std::vector<int> wrong;  // places in the examination's list
};
struct AnswerRecord {
    std::string when, course, question, heading;
    int choice = 0;
    bool right = false;
};
std::string recordLine(const ExamRecord& r);
std::string recordLine(const AnswerRecord& r);
// Adds one line (with its line feed) to DIR/history.tsv in one write, with the
// version line first when the file is new or empty. False with *why.
bool appendRecord(const std::string& dir, const std::string& line, std::string* why);

struct History {
    std::vector<ExamRecord> exams;      // in the file's order
    std::vector<AnswerRecord> answers;  // in the file's order
};
// The records of a history file's text; a line that is not one is skipped with
// a message "NAME:LINE: ..." in *warnings.
History parseHistory(std::string_view text, const std::string& name, std::vector<std::string>* warnings);

}  // namespace learner
