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

// Parses the files in the order given, as if they were one file. With strict, a
// key that an entry implies but no text provides is an error, else a warning.
// True when there is no error.
bool parseCourseSource(const std::vector<SourceFile>& files, CourseSource& course, Diagnostics& diagnostics,
                       bool strict);

// Reads every *.crs file of a directory in the byte order of the names. False
// (with a message in diagnostics) when the directory cannot be read or has none.
bool readSourceDirectory(const std::string& directory, std::vector<SourceFile>& files, Diagnostics& diagnostics);

// The keys an entry with base key k implies (none unless k > 0): k, k + 10000,
// k + 20000 and k + 30001 ... k + 30005, in 32-bit arithmetic.
std::vector<int32_t> impliedKeys(int32_t baseKey);

// Settings outside the ranges of the settings dialog, as messages.
std::vector<std::string> settingsOutOfRange(int16_t clickSpeed, int16_t scrollSpeed, int16_t squashSpeed,
                                            int16_t printerMode);
