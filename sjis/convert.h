// Shift-JIS to and from Unicode and UTF-8, as CP932 (Shift-JIS with the NEC and IBM
// extensions, such as the circled numbers of NEC row 13): the one conversion of
// the system, through the table that sjisgen makes at build time from glibc's
// iconv, so that every build, the browser's too, converts as that iconv does.
// Also the UTF-8 coding itself.
//
// Every conversion here treats 00h as the character U+0000.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ------------------------------------------------------------ one character

// The character that the n bytes at p begin, as CP932 reads it: its length (1 or
// 2) with *c its code point, or 0 when they begin none (a byte or pair with no
// Unicode form, a lead byte without its trail).
int decodeSjis(const uint8_t* p, size_t n, char32_t* c);
// The CP932 bytes of code point c appended to out; false, and nothing appended,
// when it has none.
bool encodeSjis(char32_t c, std::string& out);

// ------------------------------------------------------------------- UTF-8

// The length of the sequence that byte b begins by its bits: 1 for 00h ... 7Fh,
// 2 for C0h ... DFh, 3 for E0h ... EFh, 4 for F0h ... FFh; 0 for a continuation
// byte (80h ... BFh).
constexpr int utf8Length(uint8_t b) { return b < 0x80 ? 1 : b < 0xC0 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }
// The well-formed UTF-8 character that the n bytes at p begin: its length with *c
// its code point, or 0 (a stray continuation byte, an overlong form, a surrogate,
// a code above 10FFFFh, a sequence cut short).
int decodeUtf8(const uint8_t* p, size_t n, char32_t* c);
void appendUtf8(std::string& out, char32_t c);
// Checks that s is well-formed UTF-8; on failure *badOffset is the first bad byte.
bool isValidUtf8(std::string_view s, size_t* badOffset = nullptr);
// The code point at s[offset] (0xFFFD when no well-formed character starts there).
char32_t codePointAt(std::string_view s, size_t offset);

// ------------------------------------------------------------------- texts

// Shift-JIS text as UTF-8. A character with no Unicode form becomes `bad`, and its
// bytes are passed over: a lead byte with the byte after it, any other byte alone.
std::string sjisToUtf8(std::string_view sjis, std::string_view bad);
// UTF-8 text as Shift-JIS. A character with no Shift-JIS form, or bytes that are
// no UTF-8, become `bad` and clear *ok; as many bytes are passed over as the first
// of them gives (utf8Length, at least one, at most those left).
std::string utf8ToSjis(std::string_view utf8, std::string_view bad, bool* ok = nullptr);
// UTF-8 text as Shift-JIS, all or nothing: false, sjis empty and *badOffset at the
// first character with no Shift-JIS form or the first byte that is no UTF-8.
bool utf8ToSjis(std::string_view utf8, std::string& sjis, size_t* badOffset = nullptr);
// One Shift-JIS character (1 or 2 bytes) appended to utf8 as UTF-8; false when it
// has no Unicode form. *exact tells whether converting back gives the same bytes
// (the NEC row 13 duplicates of row 2 characters, for one, come back as row 2).
bool sjisCharToUtf8(const uint8_t* bytes, int length, std::string& utf8, bool* exact = nullptr);

// Whether all of s reads as CP932: every byte begins or ends a character that has
// a Unicode form.
bool readsAsSjis(std::string_view s);
