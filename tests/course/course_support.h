// What the tests of the built sample course share: opening its files, and a
// line of source markup read as the learner reads it.
#pragma once
#include <string>

#include "content/contentfile.h"
#include "content/keyindex.h"
#include "content/textdb.h"

// Opens the text database, the key index and both content files of the course
// in dir (the main list current).
inline void openCourse(const std::string& dir) {
    tcd_open((dir + "/k38text.dat").c_str());
    tc_read();
    setIndexPath((dir + "/k38text.idx").c_str());
    indexOp('O', nullptr, 0, 0);
    openContentFiles((dir + "/k38cntnt.mai").c_str(), (dir + "/k38cntnt.apd").c_str());
}

// A line of source markup as the learner reads it: the {…} tags dropped, "{{"
// as "{"; an unclosed tag ends the line.
inline std::string withoutMarkup(const std::string& line) {
    std::string plain;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "{{") == 0) {
            plain += '{';
            ++i;
        } else if (line[i] == '{') {
            const size_t end = line.find('}', i);
            if (end == std::string::npos) break;
            i = end;
        } else {
            plain += line[i];
        }
    }
    return plain;
}
