// UTF-8 <-> Shift-JIS, through glibc's iconv with CP932 (Shift-JIS with the NEC
// special characters of row 13, such as the circled numbers).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Checks that s is well-formed UTF-8; on failure *badOffset is the first bad byte.
bool isValidUtf8(std::string_view s, size_t* badOffset = nullptr);

// The code point at s[offset] of valid UTF-8 (0xFFFD when it is not).
char32_t codePointAt(std::string_view s, size_t offset);

// Whether all of s reads as Shift-JIS (CP932): every byte a character that has
// a Unicode form.
bool readsAsSjis(std::string_view s);

// Converts valid UTF-8 to Shift-JIS. A character with no Shift-JIS form makes it
// return false with *badOffset at that character.
bool utf8ToSjis(std::string_view utf8, std::string& sjis, size_t* badOffset = nullptr);

// Converts one Shift-JIS character (1 or 2 bytes) to UTF-8; false when it has no
// Unicode form. *exact tells whether converting back gives the same bytes (the
// NEC row 13 duplicates of row 2 characters, for one, come back as row 2).
bool sjisCharToUtf8(const uint8_t* bytes, int length, std::string& utf8, bool* exact = nullptr);

// "U+XXXX" for messages.
std::string codePointName(char32_t c);
