// The printed question and explanation in the printer's command set: ESC/P or
// NM (printer/stream.h's PrinterCommands), written into the printer's job (the
// courseware begins and ends the job, printer/printer.h). The header line, the
// windows' lines as the text windows have laid them out, with bold where the
// screen shows emphasis and underline where it underlines.
#pragma once
#include <cstdint>
#include <string>

#include "printer/stream.h"
#include "text/layout.h"
#include "text/textwindow.h"

struct InputState;

// The printer's initialisation and the header: "【", at most 40 bytes of the
// entry's title, "】  -  " and kind (問題 or 解説), and two empty lines.
void printHeader(PrinterCommands commands, const char* kind, const char* title);
// The end of a line.
void printLineEnd(PrinterCommands commands);

// Every line 0 ... lastLine of the window from its work file; true when the
// learner stopped printing (ESC, then "は　い" to "印刷を中止しますか？").
bool printText(TextWindow& window, PrinterCommands commands, InputState& state);

// The run in effect at byte offset p of a line: the highest-numbered run whose
// start column is not FFh and not greater than p; -1 before the first run.
int runInEffect(const uint8_t runColumn[LINE_RUNS], int p);
// The JIS code that ESC/P prints for the Shift-JIS character s1 s2, the NEC
// box-drawing row mapped to the standard box pieces.
uint16_t escpJisCode(uint8_t s1, uint8_t s2);

// The command-set writers. Text is NUL-terminated Shift-JIS.
void escpPutString(const char* text);
void escpPutLine(const LayoutLine& line);
// The JIS code of the double-byte character at text[offset].
void escpPutKanji(const char* text, int offset);
void nmPutString(const char* text);
void nmPutLine(const LayoutLine& line);
