// Line fitting for the message boxes: how many bytes of a Shift-JIS text fit in a
// line, a closing punctuation mark allowed to hang past the end.
//
// A stand-in until the text module's line breaking (charBytes, noLineStart,
// fitBytes) is in the build: the boxes then call that, and this file goes.
#pragma once

namespace boxfit {

// 2 for a Shift-JIS lead byte (81h .. 9Fh, E0h .. FCh), otherwise 1.
int charBytes(unsigned char b);
// The length (2 or 1) of the character at text[offset] when it may not begin a
// line, otherwise 0.
int noLineStart(const char* text, int offset);
// Bytes of whole characters of the NUL-terminated text that fit in n bytes; in
// any mode but 0 a character that may not begin a line may pass the end.
int fitBytes(int mode, const char* text, int n);

}  // namespace boxfit
