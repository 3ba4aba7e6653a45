// Text bodies of the course source and the stream bytes of the text database.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One body line (UTF-8, markup in braces) to stream bytes: Shift-JIS characters
// and control sequences, without a line end. False with a message on bad markup
// or a character that has no Shift-JIS form.
bool lineToStream(std::string_view line, std::string& stream, std::string& error);

// Plain text (a title, a prologue line) to Shift-JIS; no markup.
bool plainToSjis(std::string_view text, std::string& sjis, std::string& error);

// A text stream (as read, filler and end byte removed) to the lines of a source
// body that builds the same stream. What the source cannot express (a byte with
// no Unicode form, an undefined control, ...) is described in notes.
std::vector<std::string> streamToBodyLines(const std::vector<uint8_t>& stream, std::vector<std::string>& notes);

// Shift-JIS text to UTF-8; a character with no Unicode form becomes U+3013 and a note.
std::string sjisToUtf8Text(std::string_view sjis, std::vector<std::string>& notes);

// Parses a number: decimal with an optional '-', or hexadecimal with 0x.
bool parseNumber(std::string_view s, int64_t& value);
