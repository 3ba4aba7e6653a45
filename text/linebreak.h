// Japanese line breaking: moving a line break back until it is allowed, and where
// a character goes in a line of a window. The byte rules it builds on, the
// characters that may not begin or end a line and cutting a string at a width, are
// Shift-JIS's own (sjis/sjis.h), as is making damaged bytes safe to put out.
//
// Widths are bytes; on the text plane one byte is one column, so a double-byte
// Shift-JIS character is two columns wide.
#pragma once
#include "sjis/sjis.h"

// A full line line[0 .. length - 1] and the character next that did not fit into
// it: how many bytes at the end of the line go to the next line with it, so that
// no line begins with a closing mark or ends with an opening bracket. The break
// never moves in front of the line's first character. lastStart, when not
// negative, is where the line's last character starts (as a walk from the line's
// start finds it): the walk is then needed only for a break moved back past it.
int breakCarry(const char* line, int length, const char* next, int lastStart = -1);

// Where a character of n bytes goes when len bytes are already in the line, in a
// window whose right - left is width and a text with right margin margin.
//   limit A = width - 1 - margin: normally the last two columns stay free;
//   limit B = width + 1 - margin: a closing mark may hang into them.
enum class Placement { Append, Hang, Break };
Placement placeChar(int len, const char* ch, int n, int width, int margin);
