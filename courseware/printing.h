// Printing the question (question text and choices) and the explanation of the
// current entry, each on a page of its own. printerMode of the text database
// header chooses the command set: 1 ESC/P, any other value NM.
//
// A job is one page between the printer's initialisation and its form feed,
// begun with its name and command set and ended here (printer/printer.h); its
// bytes are written by text/print.h. Once it has ended the box says where it
// went when it did not go to a printer (saved as a PDF; in the browser, shown
// for its print dialog), or, when it could not be
// delivered, names the target and the reason; the screen goes on as before
// either way.
#pragma once
#include <string>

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
