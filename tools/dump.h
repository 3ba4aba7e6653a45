// Reading a course back into source: `coursetool dump` and `coursetool text`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "content/textdb.h"

// "@text KEY VALUE" and the body lines of a text, each ended by a newline.
std::string renderText(int32_t key, const TextRead& text, std::vector<std::string>& notes);

struct DumpPaths {
    std::string db, idx, mai, apd;
    std::string prologue;  // CONSTTN.DAT to include, or empty
};

// Reads the source of a course (header, both lists of entries, every text of the
// index in key order, the prologue) into `source`. What the source cannot express
// exactly is described in notes. False with a message that names the file and the
// reason when a file cannot be read.
bool dumpCourse(const DumpPaths& paths, std::string& source, std::vector<std::string>& notes, std::string& error);

// Writes a source file (for `dump` and `new`): one that exists is replaced only
// with force; missing directories are made. A failure leaves nothing behind: no
// part of the file, no directory made for it.
bool writeSourceFile(const std::string& path, const std::string& content, bool force, std::string& error);
