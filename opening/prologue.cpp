// The prologue: the lines of CONSTTN.DAT cut into vertical columns on the text
// plane, right to left, the whole text moving right once the screen is full.
#include <cstring>

#include "opening/opening.h"
#include "platform/pc98.h"
#include "sjis/sjis.h"

using namespace pc98;

namespace {

bool isComma(const char* p) { return (unsigned char)p[0] == 0x81 && (unsigned char)p[1] == 0x41; }   // 、
bool isStop(const char* p) { return (unsigned char)p[0] == 0x81 && (unsigned char)p[1] == 0x42; }    // 。

// One line of the file at a time, however long: the buffer holds the part of the
// line not yet cut, refilled while fewer bytes than a column needs are left.
struct PrologueReader {
    TextFile* file;
    char buf[PROLOGUE_LINE_BUFFER];
    size_t start, end;  // the bytes of the line not yet cut
    bool lineEnded;     // the rest of the line is all in buf (its newline removed)
    bool newLine;       // the next column begins a new line
    bool fileEnded;
};

// What cutting needs to see: a whole column, the two bytes after it, and one
// more to know whether anything is left of the line.
constexpr size_t LOOKAHEAD = PROLOGUE_COLUMN_BYTES + 3;

// Reads until LOOKAHEAD bytes of the line are in the buffer or its end is.
// false when the file ended before a byte of a new line.
bool fill(PrologueReader& r, bool lineStart) {
    while (!r.lineEnded && r.end - r.start < LOOKAHEAD) {
        std::memmove(r.buf, r.buf + r.start, r.end - r.start);
        r.end -= r.start;
        r.start = 0;
        int n = r.fileEnded ? 0 : text_gets(r.buf + r.end, int(sizeof r.buf - r.end), r.file);
        if (n <= 0) {
            // The end of the file, or a read that failed quietly: the file ends here.
            r.fileEnded = true;
            r.lineEnded = true;
            if (lineStart && r.end == 0) return false;
            break;
        }
        r.end += size_t(n);
        if (r.buf[r.end - 1] == '\n') {
            --r.end;
            r.lineEnded = true;
        }
        lineStart = false;
    }
    return true;
}

// The next column's bytes; false at the end of the file.
bool nextColumn(PrologueReader& r, const char** text, size_t* length) {
    if (r.newLine) {
        r.start = r.end = 0;
        r.lineEnded = false;
        if (!fill(r, true)) return false;
        r.newLine = false;
    } else {
        fill(r, false);
    }
    const size_t left = r.end - r.start;
    const size_t cut = prologueColumnBytes(r.buf + r.start, left);
    *text = r.buf + r.start;
    *length = cut;
    r.start += cut;
    if (r.start == r.end && r.lineEnded) r.newLine = true;
    return true;
}

}  // namespace

size_t prologueColumnBytes(const char* text, size_t length) {
    size_t bytes = 0;
    int chars = 0;
    while (bytes < length && chars < PROLOGUE_COLUMN_CHARS) {
        const size_t width = size_t(charBytes(uint8_t(text[bytes])));
        if (bytes + width > length) {  // a lead byte that ends the line stays in it
            bytes = length;
            break;
        }
        if (bytes + width > PROLOGUE_COLUMN_BYTES) break;  // half a character: next column
        bytes += width;
        ++chars;
    }
    if (bytes + 2 <= length && bytes < length && (isComma(text + bytes) || isStop(text + bytes))) bytes += 2;
    return bytes;
}

void writeColumn(int x, int y, const char* text) { writeColumn(x, y, text, std::strlen(text)); }

void writeColumn(int x, int y, const char* text, size_t length) {
    int row = y;
    for (size_t i = 0; i < length && row <= TEXT_ROWS; ++row) {
        const unsigned char b = (unsigned char)text[i];
        if (isLead(b)) {
            if (i + 1 >= length) break;  // half a character: nothing to show
            char c[2] = {text[i], text[i + 1]};
            blankControls(c, 2);  // a second byte that is no trail byte: a full-width blank
            if (isComma(c)) c[1] = 0x65;      // 、 -> ‘
            else if (isStop(c)) c[1] = 0x67;  // 。 -> “
            gotoxy(x, row);
            putch((unsigned char)c[0]);
            putch((unsigned char)c[1]);
            i += 2;
            continue;
        }
        // Control bytes would move the cursor or ring: their row stays blank.
        if (b >= 0x20 && b != 0x7F) {
            gotoxy(x, row);
            putch(b);
        }
        ++i;
    }
}

int scrollPrologue() {
    con_puts("\033[>5h");
    con_puts("\033[>1h");
    static PrologueReader reader;
    PrologueReader& r = reader;
    r = PrologueReader{};
    r.file = text_open("CONSTTN.DAT");
    if (!r.file) openingError("file open error");
    r.newLine = true;
    clrscr();
    textattr(1);
    int col = PROLOGUE_FIRST_COLUMN;
    const char* text;
    size_t length;
    while (nextColumn(r, &text, &length)) {
        if (col >= 1) {
            writeColumn(col, 1, text, length);
            col -= PROLOGUE_COLUMN_STEP;
        } else {
            // The screen is full: everything moves three columns to the right, the
            // rightmost column drops off, and the new one comes in on the left.
            movetext(1, 1, 77, 25, 4, 1);
            static const char blank[] =
                "\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40"
                "\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40"
                "\x81\x40";  // twenty-five full-width spaces
            writeColumn(1, 1, blank);
            writeColumn(1, 1, text, length);
        }
        if (spacePressed()) {
            text_close(r.file);
            return 1;
        }
        delay(PROLOGUE_COLUMN_MS);
    }
    text_close(r.file);
    return 0;
}
