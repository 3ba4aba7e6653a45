// Japanese line breaking: character widths, the characters that may not begin or
// end a line, cutting a string at a width, and moving a line break back until it
// is allowed; and the bytes of a damaged text made safe to put out.
//
// Widths are bytes; on the text plane one byte is one column, so a double-byte
// Shift-JIS character is two columns wide.
#pragma once
#include <cstdint>

// 2 for a Shift-JIS lead byte (81h ... 9Fh, E0h ... FCh), 1 for any other byte.
int charBytes(uint8_t byte);

// Makes n bytes of a damaged text or title safe to put out, each character at its
// width: a control byte (00h ... 1Fh, 7Fh) becomes a blank, a double-byte
// character whose second byte no Shift-JIS character has (it would be a control
// code in JIS, or the console would take a control as its half) a full-width
// blank, and a lead byte at the end a blank. Sound Shift-JIS text stays as it is.
void blankControls(char* text, int n);

// The character that starts at text[offset], tested against the closing marks
// that may not begin a line: its length (2 or 1) when it is one, else 0.
int noLineStart(const char* text, int offset);
// The same against the opening brackets that may not end a line.
int noLineEnd(const char* text, int offset);

// How many bytes of the NUL-terminated text, in whole characters, fit into n
// bytes. Mode 0 cuts plainly; any other mode lets the character that crosses n
// come along when it may not begin a line (it hangs over). n < 0 gives 0.
int fitBytes(int mode, const char* text, int n);

// A full line line[0 .. length - 1] and the character next that did not fit into
// it: how many bytes at the end of the line go to the next line with it, so that
// no line begins with a closing mark or ends with an opening bracket. The break
// never moves in front of the line's first character.
int breakCarry(const char* line, int length, const char* next);

// Where a character of n bytes goes when len bytes are already in the line, in a
// window whose right - left is width and a text with right margin margin.
//   limit A = width - 1 - margin: normally the last two columns stay free;
//   limit B = width + 1 - margin: a closing mark may hang into them.
enum class Placement { Append, Hang, Break };
Placement placeChar(int len, const char* ch, int n, int width, int margin);
