// Reading a course back into source: `coursetool dump` and `coursetool text`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "textdb.h"

// "@text KEY VALUE" and the body lines of a text, each ended by a newline.
std::string renderText(int32_t key, const TextRead& text, std::vector<std::string>& notes);

struct DumpPaths {
    std::string db, idx, mai, apd;
    std::string prologue;  // CONSTTN.DAT to include, or empty
};

// Writes the source of a course (header, both lists of entries, every text of the
// index in key order, the prologue) to outFile. What the source cannot express
// exactly is described in notes. The readers' failures end in contentFatal.
bool dumpCourse(const DumpPaths& paths, const std::string& outFile, std::vector<std::string>& notes, std::string& error);
