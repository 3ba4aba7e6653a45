// A line of source markup as the learner reads it: the {…} tags dropped, "{{"
// as "{"; an unclosed tag ends the line.
#pragma once
#include <string>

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
