// Printing the question and the explanation as jobs of the printer, and telling
// the learner where a job went when it did not go to a printer.
#include "courseware/printing.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "content/textdb.h"
#include "courseware/course.h"
#include "printer/printer.h"
#include "sjis/sjis.h"
#include "text/print.h"
#include "ui/boxes.h"

PrintWindows printWindows;

namespace {

const char* const PAPER_QUESTION =  // 用紙をセットして下さい
    "\x97\x70\x8e\x86\x82\xf0\x83\x5a\x83\x62\x83\x67\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2";
const char* const QUESTION_JOB = "\x96\xe2\x91\xe8";     // 問題
const char* const EXPLANATION_JOB = "\x89\xf0\x90\xe0";  // 解説
const char* const EXAMINATION_JOB = "\x97\x5c\x91\x7a\x96\xe2\x91\xe8";  // 予想問題
const char* const ELLIPSIS = "\x81\x63";                // …
const char* const SAVED =  // 印刷内容を保存しました
    "\x88\xf3\x8d\xfc\x93\xe0\x97\x65\x82\xf0\x95\xdb\x91\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
const char* const SHOWN =  // 印刷の画面を開きました
    "\x88\xf3\x8d\xfc\x82\xcc\x89\xe6\x96\xca\x82\xf0\x8a\x4a\x82\xab\x82\xdc\x82\xb5\x82\xbd";
const char* const NOT_PRINTED =  // 印刷できませんでした
    "\x88\xf3\x8d\xfc\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
const char* const COLON = "\x81\x46";  // ：
constexpr int BOX_WIDTH = 40;
constexpr int BOX_LINE = BOX_WIDTH - 6;  // columns of a message line in the box

PrinterCommands courseCommands() {
    return textDatabase.header.settings.printerMode == 1 ? PrinterCommands::EscP : PrinterCommands::Nm;
}

bool printWindow(TextWindow* window, PrinterCommands commands) {
    return window ? printText(*window, commands, courseInput) : false;
}

// At most n bytes of text, in whole characters.
std::string cut(const char* text, int n) { return std::string(text, size_t(fitBytes(0, text, n))); }

// ---------------------------------------------------------------- the boxes

// text broken into box lines of whole characters, each filled with blanks to the
// full line so that what follows starts a line of its own; at most maxLines.
std::string boxLines(const std::string& text, int maxLines, int width = BOX_LINE) {
    std::string out;
    size_t i = 0;
    for (int line = 0; line < maxLines && (i < text.size() || line == 0); ++line) {
        int columns = 0;
        while (i < text.size()) {
            const int k = charBytesAt(text.c_str(), int(i), int(text.size()));
            if (columns + k > width) break;
            out.append(text, i, size_t(k));
            columns += k;
            i += size_t(k);
        }
        out.append(size_t(width - columns), ' ');
    }
    return out;
}

void tellSaved(const char* path) { anyKeyBox(BOX_WIDTH, savedBoxText(path, BOX_LINE).c_str(), courseInput); }

// The browser's print dialog has opened on the job: "印刷の画面を開きました" and the
// job's name.
void tellShown(const char* name) {
    anyKeyBox(BOX_WIDTH, (boxLines(SHOWN, 1) + boxLines(name, 2)).c_str(), courseInput);
}

const char* faultText(int fault) {
    switch (fault) {
    case PRN_NO_TARGET:  // プリンタが設定されていません
        return "\x83\x76\x83\x8a\x83\x93\x83\x5e\x82\xaa\x90\xdd\x92\xe8\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9"
               "\x82\xf1";
    case PRN_CANNOT_OPEN:  // ファイルを開けません
        return "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1";
    case PRN_CANNOT_WRITE:  // 書き込めません
        return "\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";
    case PRN_CANNOT_START:  // コマンドを起動できません
        return "\x83\x52\x83\x7d\x83\x93\x83\x68\x82\xf0\x8b\x4e\x93\xae\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
    case PRN_COMMAND_FAILED:  // コマンドが失敗しました
        return "\x83\x52\x83\x7d\x83\x93\x83\x68\x82\xaa\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
    default:  // ＰＤＦを保存できません
        return "\x82\x6f\x82\x63\x82\x65\x82\xf0\x95\xdb\x91\xb6\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
    }
}

// "印刷できませんでした", the target, what went wrong, and the system's words for it
// on the lines after, in the colours of the error box.
void tellFailure(const PrinterReport& r) {
    std::string message = boxLines(NOT_PRINTED, 1);
    if (r.target[0]) message += boxLines(r.target, 4);
    message += boxLines(std::string(faultText(r.fault)) + (r.reason[0] ? COLON : ""), 1);
    message += cut(r.reason, BOX_LINE * 3);
    anyKeyBox(BOX_WIDTH, message.c_str(), errorColours(), courseInput);
}

// The form feed has gone: the job is on its way; say where, or why not.
void endJob() {
    PrinterReport r;
    const int outcome = endPrintJob(&r);
    if (outcome == PRN_SAVED)
        tellSaved(r.target);
    else if (outcome == PRN_SHOWN)
        tellShown(r.target);
    else if (outcome == PRN_FAILED)
        tellFailure(r);
}

}  // namespace

std::string printJobName(bool explanation, int number, PrintList list) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "-%02d", number);
    const bool examination = list == PrintList::Examination;
    std::string kind = examination ? EXAMINATION_JOB : QUESTION_JOB;  // 予想問題, 問題
    if (explanation) kind = examination ? kind + EXPLANATION_JOB : EXPLANATION_JOB;  // 予想問題解説, 解説
    return kind + digits;
}

std::string savedBoxText(const char* path, int columns) {
    const std::string p = path;
    const size_t slash = p.rfind('/');
    std::string message = boxLines(SAVED, 1, columns);
    if (slash != std::string::npos) {
        // The folder's tail that fits beside "…": the first character boundary
        // from which the rest takes no more than the line.
        const std::string folder = p.substr(0, slash + 1);
        const int length = int(folder.size());
        int from = 0;
        if (length > columns) {
            const int room = columns - 2;
            while (from < length && length - from > room) from += charBytesAt(folder.c_str(), from, length);
        }
        message += boxLines(from == 0 ? folder : ELLIPSIS + folder.substr(size_t(from)), 1, columns);
    }
    return message + boxLines(p.substr(slash == std::string::npos ? 0 : slash + 1), 2, columns);
}

int printQuestion(const char* title, int number, PrintList list) {
    if (yesNoBox(24, PAPER_QUESTION, courseInput) != 0) return -1;
    const PrinterCommands commands = courseCommands();
    beginPrintJob(printJobName(false, number, list).c_str(), commands);
    printHeader(commands, QUESTION_JOB, title);
    if (!printWindow(printWindows.question, commands)) {
        printLineEnd(commands);
        printWindow(printWindows.choices, commands);
    }
    printBytes("\x0c", 1);
    endJob();
    return 0;
}

int printExplanation(const char* title, int number, PrintList list) {
    if (yesNoBox(24, PAPER_QUESTION, courseInput) != 0) return -1;
    const PrinterCommands commands = courseCommands();
    beginPrintJob(printJobName(true, number, list).c_str(), commands);
    printHeader(commands, EXPLANATION_JOB, title);
    printWindow(printWindows.explanation, commands);
    printBytes("\x0c", 1);
    endJob();
    return 0;
}
