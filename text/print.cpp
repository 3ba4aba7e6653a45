// The printed question and explanation written in ESC/P or NM.
#include "text/print.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/pc98.h"
#include "printer/printer.h"
#include "printer/stream.h"
#include "text/linebreak.h"
#include "ui/boxes.h"

namespace {

const char* const STOP_QUESTION =  // 印刷を中止しますか？
    "\x88\xf3\x8d\xfc\x82\xf0\x92\x86\x8e\x7e\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";
const char* const HEADER_OPEN = "\x81\x79";              // 【
const char* const HEADER_CLOSE = "\x81\x7a\r\n\r\n\r\n";  // 】 and two empty lines
const char* const ESCP_MARGIN = "           ";  // eleven spaces before every ESC/P line
constexpr int TITLE_BYTES = 40;

constexpr DisplayAttr BOLD = 0x2000;
constexpr DisplayAttr UNDERLINE = 0x0400;

void send(const char* bytes, size_t n) { printBytes(bytes, n); }
void send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) send(reinterpret_cast<const char*>(&b), 1);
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
std::string cut(const char* text, int n) { return std::string(text, size_t(fitBytes(0, text, n))); }

}  // namespace

void printHeader(PrinterCommands commands, const char* kind, const char* title) {
    const std::string cutTitle = cut(title ? title : "", TITLE_BYTES);
    const std::string t = printable(cutTitle.c_str(), int(cutTitle.size()));
    const std::string close = std::string("  -  ") + kind + HEADER_CLOSE;
    if (commands == PrinterCommands::EscP) {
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

void printLineEnd(PrinterCommands commands) {
    if (commands == PrinterCommands::EscP)
        escpPutString("\r\n");
    else
        nmPutString("\r\n");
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
        const int k = charBytesAt(text, p, length);
        send(text + p, size_t(k));
        p += k;
    }
}

bool printText(TextWindow& window, PrinterCommands commands, InputState& state) {
    for (int32_t line = 0; line <= window.lastLine; ++line) {
        // Read straight from the keyboard: only ESC means anything; any other key is lost.
        if (pc98::kbhit()) {
            const int c = pc98::getch();
            if (c == 0x1B && yesNoBox(24, STOP_QUESTION, state) == 0) return true;
        }
        LayoutLine record;
        readtwork(line, window, record);
        if (commands == PrinterCommands::EscP) {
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

