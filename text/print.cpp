// Printing the question and the explanation in ESC/P or NM, and telling the
// learner where a job went when it did not go to a printer.
#include "text/print.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "content/textdb.h"
#include "platform/pc98.h"
#include "text/linebreak.h"
#include "text/printpage.h"
#include "ui/boxes.h"

PrintWindows printWindows;

namespace {

const char* const PAPER_QUESTION =  // 用紙をセットして下さい
    "\x97\x70\x8e\x86\x82\xf0\x83\x5a\x83\x62\x83\x67\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2";
const char* const STOP_QUESTION =  // 印刷を中止しますか？
    "\x88\xf3\x8d\xfc\x82\xf0\x92\x86\x8e\x7e\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";
const char* const QUESTION_JOB = "\x96\xe2\x91\xe8";     // 問題
const char* const EXPLANATION_JOB = "\x89\xf0\x90\xe0";  // 解説
const char* const EXAMINATION_JOB = "\x97\x5c\x91\x7a\x96\xe2\x91\xe8";  // 予想問題
const char* const ELLIPSIS = "\x81\x63";                // …
const char* const HEADER_OPEN = "\x81\x79";              // 【
const char* const HEADER_CLOSE = "\x81\x7a\r\n\r\n\r\n";  // 】 and two empty lines
const char* const SAVED =  // 印刷内容を保存しました
    "\x88\xf3\x8d\xfc\x93\xe0\x97\x65\x82\xf0\x95\xdb\x91\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
const char* const NOT_PRINTED =  // 印刷できませんでした
    "\x88\xf3\x8d\xfc\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
const char* const COLON = "\x81\x46";  // ：
const char* const ESCP_MARGIN = "           ";  // eleven spaces before every ESC/P line
constexpr int TITLE_BYTES = 40;
constexpr int BOX_WIDTH = 40;
constexpr int BOX_LINE = BOX_WIDTH - 6;  // columns of a message line in the box

constexpr DisplayAttr BOLD = 0x2000;
constexpr DisplayAttr UNDERLINE = 0x0400;

void send(const char* bytes, size_t n) { pc98::prn_write(bytes, n); }
void send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) send(reinterpret_cast<const char*>(&b), 1);
}

bool escp() { return textDatabase.header.settings.printerMode == 1; }

// The bytes of a character at text[i]: 2 for a lead byte with its trail, else 1.
int charAt(const char* text, int i, int length) {
    return charBytes(uint8_t(text[i])) == 2 && i + 1 < length ? 2 : 1;
}

// The characters of a text as the printer may be given them: a control byte of
// a damaged text or title would act as a command, and so would a double-byte
// character whose second byte no Shift-JIS character has, once turned into JIS.
// Each prints as a blank of its width (blankControls), so that the length, and
// with it every run's column, stays.
std::string printable(const char* text, int length) {
    std::string out(text, size_t(length));
    blankControls(out.data(), length);
    return out;
}

// At most n bytes of text, in whole characters.
std::string cut(const char* text, int n) {
    const int length = int(std::strlen(text));
    int used = 0;
    while (used < length) {
        const int k = charBytes(uint8_t(text[used]));
        if (used + k > n || used + k > length) break;
        used += k;
    }
    return std::string(text, size_t(used));
}

void header(const char* kind, const char* title) {
    const std::string cutTitle = cut(title ? title : "", TITLE_BYTES);
    const std::string t = printable(cutTitle.c_str(), int(cutTitle.size()));
    const std::string close = std::string("  -  ") + kind + HEADER_CLOSE;
    if (escp()) {
        send({0x1B, 0x40, 0x1B, 0x4D});
        escpPutString((std::string(ESCP_MARGIN) + HEADER_OPEN).c_str());
        escpPutString(t.c_str());
        escpPutString(close.c_str());
    } else {
        send({0x1B, 0x63, 0x31, 0x1B, 0x4C, 0x30, 0x30, 0x33, 0x1B, 0x2F, 0x30, 0x38, 0x33});
        nmPutString(HEADER_OPEN);
        nmPutString(t.c_str());
        nmPutString(close.c_str());
    }
}

void lineEnd() {
    if (escp())
        escpPutString("\r\n");
    else
        nmPutString("\r\n");
}

bool printWindow(TextWindow* window) { return window ? printText(*window) : false; }

// ---------------------------------------------------------------- the boxes

// text broken into box lines of whole characters, each filled with blanks to the
// full line so that what follows starts a line of its own; at most maxLines.
std::string boxLines(const std::string& text, int maxLines, int width = BOX_LINE) {
    std::string out;
    size_t i = 0;
    for (int line = 0; line < maxLines && (i < text.size() || line == 0); ++line) {
        int columns = 0;
        while (i < text.size()) {
            const int k = charBytes(uint8_t(text[i])) == 2 && i + 1 < text.size() ? 2 : 1;
            if (columns + k > width) break;
            out.append(text, i, size_t(k));
            columns += k;
            i += size_t(k);
        }
        out.append(size_t(width - columns), ' ');
    }
    return out;
}

void tellSaved(const char* path) { anyKeyBox(BOX_WIDTH, savedBoxText(path, BOX_LINE).c_str()); }

const char* faultText(int fault) {
    switch (fault) {
    case pc98::PRN_NO_TARGET:  // プリンタが設定されていません
        return "\x83\x76\x83\x8a\x83\x93\x83\x5e\x82\xaa\x90\xdd\x92\xe8\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9"
               "\x82\xf1";
    case pc98::PRN_CANNOT_OPEN:  // ファイルを開けません
        return "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1";
    case pc98::PRN_CANNOT_WRITE:  // 書き込めません
        return "\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";
    case pc98::PRN_CANNOT_START:  // コマンドを起動できません
        return "\x83\x52\x83\x7d\x83\x93\x83\x68\x82\xf0\x8b\x4e\x93\xae\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
    case pc98::PRN_COMMAND_FAILED:  // コマンドが失敗しました
        return "\x83\x52\x83\x7d\x83\x93\x83\x68\x82\xaa\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
    default:  // ＰＤＦを保存できません
        return "\x82\x6f\x82\x63\x82\x65\x82\xf0\x95\xdb\x91\xb6\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
    }
}

// "印刷できませんでした", the target, what went wrong, and the system's words for it
// on the lines after, in the colours of the error box.
void tellFailure(const pc98::PrinterReport& r) {
    std::string message = boxLines(NOT_PRINTED, 1);
    if (r.target[0]) message += boxLines(r.target, 4);
    message += boxLines(std::string(faultText(r.fault)) + (r.reason[0] ? COLON : ""), 1);
    message += cut(r.reason, BOX_LINE * 3);
    anyKeyBox(BOX_WIDTH, message.c_str(), errorColours());
}

// The form feed has gone: the job is on its way; say where, or why not.
void endJob() {
    pc98::PrinterReport r;
    const int outcome = pc98::prn_end_job(&r);
    if (outcome == pc98::PRN_SAVED)
        tellSaved(r.target);
    else if (outcome == pc98::PRN_FAILED)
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
            while (from < length && length - from > room) from += charAt(folder.c_str(), from, length);
        }
        message += boxLines(from == 0 ? folder : ELLIPSIS + folder.substr(size_t(from)), 1, columns);
    }
    return message + boxLines(p.substr(slash == std::string::npos ? 0 : slash + 1), 2, columns);
}

int runInEffect(const uint8_t runColumn[LINE_RUNS], int p) {
    int found = -1;
    for (int k = 0; k < LINE_RUNS; ++k)
        if (runColumn[k] != NO_COLUMN && runColumn[k] <= p) found = k;
    return found;
}

uint16_t escpJisCode(uint8_t s1, uint8_t s2) {
    const uint16_t jis = jisOfSjis(s1, s2);
    if ((jis >> 8) == 0x2C) {
        const uint16_t standard = jisOfNecBoxPiece(uint16_t(s1 << 8 | s2));
        if (standard) return standard;
    }
    return jis;
}

void escpPutKanji(const char* text, int offset) {
    const uint16_t jis = escpJisCode(uint8_t(text[offset]), uint8_t(text[offset + 1]));
    send({uint8_t(jis >> 8), uint8_t(jis)});
}

void escpPutString(const char* text) {
    send({0x1C, 0x2E});
    const int length = int(std::strlen(text));
    for (int i = 0; i < length;) {
        if (charBytes(uint8_t(text[i])) == 2) {
            // A lead byte without its trail (a cut text) has no JIS code: nothing is sent.
            if (i + 1 < length) {
                send({0x1C, 0x26, 0x1C, 0x53, 0x03, 0x03});
                escpPutKanji(text, i);
                send({0x1C, 0x2E});
            }
            i += 2;
        } else {
            send(text + i, 1);
            ++i;
        }
    }
}

void escpPutLine(const LayoutLine& line) {
    send({0x1C, 0x2E});
    const int length = int(strnlen(line.text, MAX_LINE_BYTES));
    const std::string printed = printable(line.text, length);
    const char* text = printed.c_str();
    for (int p = 0; p < length;) {
        const int run = runInEffect(line.runColumn, p);
        const DisplayAttr attr = run >= 0 ? line.runAttr[run] : 0;
        const bool underline = run >= 0 && (attr & UNDERLINE);
        if (run >= 0) send({0x1B, uint8_t(attr & BOLD ? 0x45 : 0x46)});
        if (charBytes(uint8_t(text[p])) == 2) {
            if (p + 1 < length) {
                send({0x1C, 0x26, 0x1C, 0x53, 0x03, 0x03});
                if (underline) send({0x1C, 0x2D, 0x01});
                escpPutKanji(text, p);
                if (underline) send({0x1C, 0x2D, 0x00});
                send({0x1C, 0x2E});
            }
            p += 2;
        } else {
            if (underline) send({0x1B, 0x2D, 0x01});
            send(text + p, 1);
            if (underline) send({0x1B, 0x2D, 0x00});
            ++p;
        }
    }
}

void nmPutString(const char* text) { send(text, std::strlen(text)); }

void nmPutLine(const LayoutLine& line) {
    send({0x1B, 0x5F, 0x01});
    const int length = int(strnlen(line.text, MAX_LINE_BYTES));
    const std::string printed = printable(line.text, length);
    const char* text = printed.c_str();
    for (int p = 0; p < length;) {
        const int run = runInEffect(line.runColumn, p);
        if (run >= 0) {
            const DisplayAttr attr = line.runAttr[run];
            send({0x1B, uint8_t(attr & BOLD ? 0x21 : 0x22)});
            send({0x1B, uint8_t(attr & UNDERLINE ? 0x58 : 0x59)});
        }
        const int k = charAt(text, p, length);
        send(text + p, size_t(k));
        p += k;
    }
}

bool printText(TextWindow& window) {
    for (int32_t line = 0; line <= window.lastLine; ++line) {
        // Read straight from the keyboard: only ESC means anything; any other key is lost.
        if (pc98::kbhit()) {
            const int c = pc98::getch();
            if (c == 0x1B && yesNoBox(24, STOP_QUESTION) == 0) return true;
        }
        LayoutLine record;
        readtwork(line, window, record);
        if (escp()) {
            escpPutString(ESCP_MARGIN);
            escpPutLine(record);
            escpPutString("\r\n");
        } else {
            nmPutLine(record);
            nmPutString("\r\n");
        }
    }
    return false;
}

int printQuestion(const char* title, int number, PrintList list) {
    if (yesNoBox(24, PAPER_QUESTION) != 0) return -1;
    pc98::prn_begin_job(printJobName(false, number, list).c_str());
    header(QUESTION_JOB, title);
    if (!printWindow(printWindows.question)) {
        lineEnd();
        printWindow(printWindows.choices);
    }
    send({0x0C});
    endJob();
    return 0;
}

int printExplanation(const char* title, int number, PrintList list) {
    if (yesNoBox(24, PAPER_QUESTION) != 0) return -1;
    pc98::prn_begin_job(printJobName(true, number, list).c_str());
    header(EXPLANATION_JOB, title);
    printWindow(printWindows.explanation);
    send({0x0C});
    endJob();
    return 0;
}
