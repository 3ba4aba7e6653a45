// Printing: the question (question text and choices) and the explanation of the
// current entry, each on a page of its own, as the text windows have laid them out,
// with bold where the screen shows emphasis and underline where it underlines.
// printerMode of the text database header chooses the command set: 1 ESC/P, any
// other value NM.
//
// A job is one page between the printer's initialisation and its form feed. It
// goes to the printer stream (pc98.h) as one job and is on its way once the form
// feed is sent: to the --printer file or command, or, without --printer, to the
// program's job handler (printsave.h saves it as a PDF and this module says where
// in a box). A job that cannot be delivered is reported in a box that names the
// target and the reason; the screen goes on as before either way.
#pragma once
#include <cstdint>
#include <string>

#include "text/layout.h"
#include "text/textwindow.h"

// The windows the jobs print, set by the courseware's start-up: "txq", "txchc"
// and "txtut". A window not set prints as an empty one.
struct PrintWindows {
    TextWindow* question = nullptr;
    TextWindow* choices = nullptr;
    TextWindow* explanation = nullptr;
};
extern PrintWindows printWindows;

// The list a printed question belongs to: the course's thirty questions or the
// mock examination's.
enum class PrintList { Course, Examination };

// The jobs. title is the entry's title (at most 40 bytes of it are printed);
// number is the question's number in its list, as the learner counts them
// (headings left out), and with the list it names the job and so a saved file:
// 問題-01 and 解説-01 for the course, 予想問題-01 and 予想問題解説-01 for the
// examination. 0 when the job was printed (or stopped by the learner), -1 when
// the learner answered "いいえ" to "用紙をセットして下さい" and nothing was sent.
int printQuestion(const char* title, int number, PrintList list = PrintList::Course);
int printExplanation(const char* title, int number, PrintList list = PrintList::Course);

// The job's name (Shift-JIS): 問題-03, 予想問題解説-12.
std::string printJobName(bool explanation, int number, PrintList list);

// The lines of the box that says where a saved job went, each filled with
// blanks to `columns`: "印刷内容を保存しました", the folder with its "/" (a long
// one shortened from the left, "…" in front of what is left of it), then the
// file's name, whole. path is Shift-JIS.
std::string savedBoxText(const char* path, int columns);

// Every line 0 ... lastLine of the window from its work file; true when the
// learner stopped printing (ESC, then "は　い" to "印刷を中止しますか？").
bool printText(TextWindow& window);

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
