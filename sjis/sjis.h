// Shift-JIS, the PC-98's character code, for every part of the system: which bytes
// make a character, the characters that may not begin or end a line, cutting a
// text at a width in whole characters, and the bytes of a damaged text made safe
// to put out. Conversion to and from Unicode is in sjis/convert.h. This module
// depends on nothing else of the project.
//
// A double-byte character is a lead byte, 81h ... 9Fh or E0h ... FCh, and a trail
// byte, 40h ... FCh but 7Fh; any other byte is a character of its own. Widths are
// bytes: on the text plane one byte is one column, so a double-byte character is
// two columns wide.
#pragma once
#include <cstdint>

constexpr bool isLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool isTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// 2 for a lead byte, 1 for any other byte.
constexpr int charBytes(uint8_t b) { return isLead(b) ? 2 : 1; }
// The bytes of the character at text[i] of a text of length bytes: 2 for a lead
// byte whose second byte lies within the text, else 1.
constexpr int charBytesAt(const char* text, int i, int length) {
    return charBytes(uint8_t(text[i])) == 2 && i + 1 < length ? 2 : 1;
}

// Tables by lead byte (the glyphs, the conversion table) have a row for each of
// the LEAD_BYTES lead bytes, in their order; leadIndex gives a lead byte's row.
constexpr int LEAD_BYTES = 60;
constexpr int leadIndex(uint8_t lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }

// The character that starts at text[offset], tested against the closing marks
// that may not begin a line: its length (2 or 1) when it is one, else 0. A lead
// byte at the end of the string (its trail the NUL) matches nothing.
int noLineStart(const char* text, int offset);
// The same against the opening brackets that may not end a line.
int noLineEnd(const char* text, int offset);

// How many bytes of the NUL-terminated text, in whole characters, fit into n
// bytes. Mode 0 cuts plainly; any other mode lets the character that crosses n
// come along when it may not begin a line (it hangs over). A lead byte whose
// trail is the NUL ends the text. n < 0 gives 0.
int fitBytes(int mode, const char* text, int n);

// Makes n bytes of a damaged text or title safe to put out, each character at its
// width: a control byte (00h ... 1Fh, 7Fh) becomes a blank, a lead byte followed
// by a byte that is no trail byte (it would be a control code in JIS, or the
// console would take a control as its half) a full-width blank, and a lead byte
// at the end a blank. Sound Shift-JIS text stays as it is.
void blankControls(char* text, int n);
