// What the tools print of bytes that come from course files or their names: a
// terminal must never receive a control from a course. C0 controls (00h ... 1Fh)
// and DEL (7Fh) are written as \xHH, the C1 controls of UTF-8 (U+0080 ... U+009F,
// C2 80h ... C2 9Fh) as \u0080 ... \u009f, and a byte that is not part of a
// well-formed UTF-8 character (a Shift-JIS byte, a stray C1 byte) as \xHH.
// Everything else, a backslash too, stands as it is.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// The visible form of s; with keepLineFeeds, 0Ah stays a line break.
std::string visibleText(std::string_view s, bool keepLineFeeds = false);

// Writes the visible form of line and a line feed to f.
void printVisibleLine(std::FILE* f, std::string_view line);

// The first C0 control but tab (an ordinary blank in a source line), DEL or C1
// control of a UTF-8 text as its code point, or -1 when it has none.
int controlCharacter(std::string_view utf8);
