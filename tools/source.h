// The course source: UTF-8 files *.crs with @header, @main, @apd, @text and
// @prologue sections (described in docs/course-format.md).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SourcePos {
    std::string file;
    int line = 0;
};

struct SourceEntry {
    int32_t key = 0;
    std::string title;  // Shift-JIS, at most 40 bytes
    SourcePos pos;
};

struct SourceText {
    int32_t key = 0;
    int16_t value = 0;
    std::string stream;  // Shift-JIS characters, line ends and controls; no end byte
    SourcePos pos;
};

struct CourseSource {
    int16_t clickSpeed = 0;
    int16_t scrollSpeed = 0;
    int16_t squashSpeed = 0;
    int16_t printerMode = 0;
    uint8_t scrambleOffset = 0;
    std::vector<SourceEntry> mainEntries;
    std::vector<SourceEntry> apdEntries;
    std::vector<SourceText> texts;  // in source order
    bool hasPrologue = false;
    std::vector<std::string> prologue;  // Shift-JIS lines
};

struct Diagnostics {
    std::vector<std::string> errors;    // "FILE:LINE: error: ..."
    std::vector<std::string> warnings;  // "FILE:LINE: warning: ..."
};

struct SourceFile {
    std::string name;     // as shown in messages
    std::string content;  // the file's bytes
};

// Parses the files in the order given, as if they were one file. With strict,
// every warning is an error (a key that an entry implies but no text provides, a
// question's textValue outside 1 ... 5, question keys whose texts coincide, ...).
// True when there is no error.
bool parseCourseSource(const std::vector<SourceFile>& files, CourseSource& course, Diagnostics& diagnostics,
                       bool strict);

// Reads every *.crs file of a directory in the byte order of the names. False
// (with a message in diagnostics) when the directory cannot be read or has none.
bool readSourceDirectory(const std::string& directory, std::vector<SourceFile>& files, Diagnostics& diagnostics);

// The keys an entry with base key k implies (none unless k > 0): k, k + 10000,
// k + 20000 and k + 30001 ... k + 30005, in 32-bit arithmetic.
std::vector<int32_t> impliedKeys(int32_t baseKey);

// What the text under key (one of impliedKeys(baseKey)) is for that question:
// "question", "choices", "explanation" or "comment on choice N".
std::string impliedRole(int32_t baseKey, int32_t key);

// A text the courseware itself shows under a fixed key.
struct FixedText {
    int32_t key;
    const char* name;  // what it is, in English, for messages
};
// The preface, the mock-examination instructions, the four comments of the score
// sheet and the 21 help texts, in key order.
const std::vector<FixedText>& fixedTexts();

// Question keys whose texts coincide: questions K and K' share a text when K' - K
// is 1 ... 4 (comments), 10000 ... 10005 or 20000 ... 20005 or 30001 ... 30005;
// a question also clashes with a fixed text it covers.
struct KeyClash {
    size_t first = 0;   // index into the keys given
    size_t second = 0;  // the later one; for a fixed text, the question's index
    bool fixed = false; // first is unused: the question covers a fixed text
    std::string message;
};
// keys: the base keys of the questions (positive, each once, in source order).
std::vector<KeyClash> questionKeyClashes(const std::vector<int32_t>& keys);

// The message when a setting lies outside the settings dialog's range, or "".
// printerMode: 1 is ESC/P and 2 is NM; the printing code takes any value but 1
// as NM, but the dialog knows only these two.
std::string settingProblem(const std::string& name, int value);

// Settings outside the ranges of the settings dialog, as messages.
std::vector<std::string> settingsOutOfRange(int16_t clickSpeed, int16_t scrollSpeed, int16_t squashSpeed,
                                            int16_t printerMode);

// What becomes of the entries of a list of count entries past the places of a
// table of contents (kTocPlaces): "the table of contents has 36 places: entries
// 37 ... 40 are never shown, selected, reached or counted".
std::string entriesPastTocMessage(int count);

// The name of `names` closest to `name` (a slip of one or two letters, another
// case, or the start of one name), or "" when none is close.
std::string nearestName(const std::string& name, const std::vector<std::string>& names);
