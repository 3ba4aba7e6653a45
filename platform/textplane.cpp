// The text plane: conio operations and the DOS console with its escape sequences.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "sjis/sjis.h"

namespace pc98 {

namespace {

struct Conio {
    int left = 1, top = 1, right = TEXT_COLS, bottom = TEXT_ROWS;
    uint16_t attr = 7;
    int pendingLead = -1;  // a lead byte given alone to putch
} cio;

struct Console {
    uint16_t attr = 7;
    char esc[20];     // an escape sequence being collected
    size_t escLen = 0;
    int pendingLead = -1;
} con;

TextCell& cell(int col, int row) { return vm.text[row - 1][col - 1]; }  // 1-based

// Writing over one half of a double-byte character blanks its other half.
void unpair(int col, int row) {
    TextCell& c = cell(col, row);
    if (c.part == 1 && col < TEXT_COLS) cell(col + 1, row) = TextCell{' ', 0, c.attr};
    if (c.part == 2 && col > 1) cell(col - 1, row) = TextCell{' ', 0, c.attr};
}

void putCell(int col, int row, uint8_t ch, uint8_t part, uint16_t attr) {
    unpair(col, row);
    cell(col, row) = TextCell{ch, part, attr};
}

void scrollUp(int l, int t, int r, int b, uint16_t attr) {
    for (int row = t; row < b; ++row)
        for (int col = l; col <= r; ++col) cell(col, row) = cell(col, row + 1);
    for (int col = l; col <= r; ++col) cell(col, b) = TextCell{' ', 0, attr};
    // Halves cut by the edges of the area.
    for (int row = t; row <= b; ++row) {
        if (cell(l, row).part == 2) cell(l, row) = TextCell{' ', 0, cell(l, row).attr};
        if (cell(r, row).part == 1) cell(r, row) = TextCell{' ', 0, cell(r, row).attr};
    }
    touched();
}

// Writes one character (single byte, or lead and trail) at the cursor inside the
// area l..r, t..b (absolute), wrapping and scrolling there.
void writeChar(int l, int t, int r, int b, uint16_t attr, int lead, int trail) {
    int width = trail < 0 ? 1 : 2;
    int col = vm.cursorCol + 1, row = vm.cursorRow + 1;
    if (col + width - 1 > r && width <= r - l + 1) {
        col = l;
        ++row;
    }
    if (row > b) {
        scrollUp(l, t, r, b, attr);
        row = b;
    }
    if (width == 1) {
        putCell(col, row, (uint8_t)lead, 0, attr);
    } else if (col + 1 <= r) {
        putCell(col, row, (uint8_t)lead, 1, attr);
        putCell(col + 1, row, (uint8_t)trail, 2, attr);
    } else {
        putCell(col, row, ' ', 0, attr);  // an area one column wide
    }
    // The wrap waits for the next character, so that writing the last cell of the
    // area does not scroll it.
    col += width;
    vm.cursorCol = col - 1;
    vm.cursorRow = row - 1;
    ++vm.textWritten;
    touched();
}

void lineFeed(int l, int t, int r, int b, uint16_t attr) {
    if (vm.cursorRow + 1 >= b) scrollUp(l, t, r, b, attr);
    else ++vm.cursorRow;
    touched();
}

// conio output of one byte.
void cioByte(uint8_t c) {
    ensure_screen();
    if (cio.pendingLead >= 0) {
        int lead = cio.pendingLead;
        cio.pendingLead = -1;
        writeChar(cio.left, cio.top, cio.right, cio.bottom, cio.attr, lead, c);
        return;
    }
    switch (c) {
    case '\n': lineFeed(cio.left, cio.top, cio.right, cio.bottom, cio.attr); return;
    case '\r': vm.cursorCol = cio.left - 1; touched(); return;
    case '\a': if (host().bell) host().bell(); return;
    case '\b': if (vm.cursorCol + 1 > cio.left) --vm.cursorCol; touched(); return;
    default: break;
    }
    if (isLead(c)) {
        cio.pendingLead = c;
        return;
    }
    writeChar(cio.left, cio.top, cio.right, cio.bottom, cio.attr, c, -1);
}

uint16_t escColour(int code) {
    static const uint16_t map[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // 30 black ... 37 white
    return map[code - 30];
}

void escape(std::string_view seq) {
    // seq holds what follows ESC: "[...X"
    if (seq == "[>1h") { vm.fnRowHidden = true; return; }
    if (seq == "[>1l") { vm.fnRowHidden = false; return; }
    if (seq == "[>5h") { vm.cursorOn = false; touched(); return; }
    if (seq == "[>5l") { vm.cursorOn = true; touched(); return; }
    char final = seq.back();
    std::string_view body = seq.substr(1, seq.size() - 2);
    int args[8] = {0};
    int n = 0;
    bool any = false;
    for (char ch : body) {
        if (ch >= '0' && ch <= '9') { args[n] = args[n] * 10 + (ch - '0'); any = true; }
        else if (ch == ';' && n < 7) { ++n; }
        else return;  // not a sequence this console knows
    }
    int count = any || n ? n + 1 : 0;
    if (final == 'm') {
        if (count == 0) { con.attr = 7; return; }
        for (int i = 0; i < count; ++i) {
            int a = args[i];
            if (a == 0) con.attr = 7;
            else if (a == 4) con.attr |= ATTR_UNDERLINE;
            else if (a == 5) con.attr |= ATTR_BLINK;
            else if (a == 7) con.attr |= ATTR_REVERSE;
            else if (a >= 30 && a <= 37) con.attr = (con.attr & ~ATTR_COLOUR_MASK) | escColour(a);
        }
    } else if (final == 'H' || final == 'f') {
        int row = count >= 1 && args[0] ? args[0] : 1;
        int col = count >= 2 && args[1] ? args[1] : 1;
        vm.cursorRow = (row < 1 ? 1 : row > TEXT_ROWS ? TEXT_ROWS : row) - 1;
        vm.cursorCol = (col < 1 ? 1 : col > TEXT_COLS ? TEXT_COLS : col) - 1;
        touched();
    } else if (final == 'J' && args[0] == 2) {
        for (auto& r : vm.text)
            for (auto& c : r) c = TextCell{' ', 0, con.attr};
        vm.cursorCol = vm.cursorRow = 0;
        touched();
    } else if (final == 'K') {
        for (int col = vm.cursorCol + 1; col <= TEXT_COLS; ++col)
            putCell(col, vm.cursorRow + 1, ' ', 0, con.attr);
        touched();
    }
}

void conByte(uint8_t c) {
    if (con.escLen) {
        con.esc[con.escLen++] = (char)c;
        if (con.escLen == 2 && c != '[') { con.escLen = 0; return; }
        if (con.escLen > 2 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            escape(std::string_view(con.esc + 1, con.escLen - 1));
            con.escLen = 0;
        } else if (con.escLen >= sizeof con.esc) {
            con.escLen = 0;
        }
        return;
    }
    if (con.pendingLead >= 0) {
        int lead = con.pendingLead;
        con.pendingLead = -1;
        writeChar(1, 1, TEXT_COLS, TEXT_ROWS, con.attr, lead, c);
        return;
    }
    switch (c) {
    case 0x1B: con.esc[0] = 0x1B; con.escLen = 1; return;
    case '\n': lineFeed(1, 1, TEXT_COLS, TEXT_ROWS, con.attr); vm.cursorCol = 0; return;
    case '\r': vm.cursorCol = 0; touched(); return;
    case '\a': if (host().bell) host().bell(); return;
    case '\b': if (vm.cursorCol > 0) --vm.cursorCol; touched(); return;
    default: break;
    }
    if (isLead(c)) { con.pendingLead = c; return; }
    writeChar(1, 1, TEXT_COLS, TEXT_ROWS, con.attr, c, -1);
}

std::string vformat(const char* fmt, va_list ap) {
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap2);
    va_end(ap2);
    std::string s(n > 0 ? n : 0, '\0');
    if (n > 0) std::vsnprintf(s.data(), n + 1, fmt, ap);
    return s;
}

}  // namespace

void text_reset() {
    cio = Conio{};
    con = Console{};
    for (auto& r : vm.text)
        for (auto& c : r) c = TextCell{' ', 0, 7};
    vm.cursorCol = vm.cursorRow = 0;
    vm.textWritten = vm.textAnswered = 0;
}

void clrscr() {
    ensure_screen();
    for (int row = cio.top; row <= cio.bottom; ++row)
        for (int col = cio.left; col <= cio.right; ++col) putCell(col, row, ' ', 0, cio.attr);
    vm.cursorCol = cio.left - 1;
    vm.cursorRow = cio.top - 1;
    touched();
}

void clreol() {
    ensure_screen();
    for (int col = vm.cursorCol + 1; col <= cio.right; ++col) putCell(col, vm.cursorRow + 1, ' ', 0, cio.attr);
    touched();
}

void gotoxy(int x, int y) {
    int col = cio.left + x - 1, row = cio.top + y - 1;
    if (x < 1 || y < 1 || col > cio.right || row > cio.bottom) return;
    vm.cursorCol = col - 1;
    vm.cursorRow = row - 1;
    touched();
}

int wherex() { return vm.cursorCol + 1 - cio.left + 1; }
int wherey() { return vm.cursorRow + 1 - cio.top + 1; }

void textattr(int attr) { cio.attr = (uint16_t)attr; }

int putch(int c) {
    cioByte((uint8_t)c);
    return c;
}

int cputs(const char* s) {
    for (; *s; ++s) cioByte((uint8_t)*s);
    return 0;
}

int cprintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    for (char ch : s) cioByte((uint8_t)ch);
    return (int)s.size();
}

void window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > TEXT_COLS || bottom > TEXT_ROWS || left > right || top > bottom) return;
    cio.left = left;
    cio.top = top;
    cio.right = right;
    cio.bottom = bottom;
    vm.cursorCol = left - 1;
    vm.cursorRow = top - 1;
}

static bool validArea(int l, int t, int r, int b) {
    return l >= 1 && t >= 1 && r <= TEXT_COLS && b <= TEXT_ROWS && l <= r && t <= b;
}

int gettext(int left, int top, int right, int bottom, void* dest) {
    if (!validArea(left, top, right, bottom)) return 0;
    auto* out = static_cast<TextCell*>(dest);
    const size_t w = size_t(right - left + 1);
    for (int row = top; row <= bottom; ++row, out += w) std::memcpy(out, &cell(left, row), w * sizeof(TextCell));
    return 1;
}

// Halves left alone at the edges of an area just written are blanked.
static void mendEdges(int left, int top, int right, int bottom) {
    for (int row = top; row <= bottom; ++row) {
        if (cell(left, row).part == 2 && (left == 1 || cell(left - 1, row).part != 1))
            cell(left, row) = TextCell{' ', 0, cell(left, row).attr};
        if (left > 1 && cell(left - 1, row).part == 1 && cell(left, row).part != 2)
            cell(left - 1, row) = TextCell{' ', 0, cell(left - 1, row).attr};
        if (cell(right, row).part == 1 && (right == TEXT_COLS || cell(right + 1, row).part != 2))
            cell(right, row) = TextCell{' ', 0, cell(right, row).attr};
        if (right < TEXT_COLS && cell(right + 1, row).part == 2 && cell(right, row).part != 1)
            cell(right + 1, row) = TextCell{' ', 0, cell(right + 1, row).attr};
    }
}

int puttext(int left, int top, int right, int bottom, const void* src) {
    if (!validArea(left, top, right, bottom)) return 0;
    ensure_screen();
    const auto* in = static_cast<const TextCell*>(src);
    const size_t w = size_t(right - left + 1);
    for (int row = top; row <= bottom; ++row, in += w) std::memcpy(&cell(left, row), in, w * sizeof(TextCell));
    mendEdges(left, top, right, bottom);
    touched();
    return 1;
}

int movetext(int left, int top, int right, int bottom, int destleft, int desttop) {
    int w = right - left + 1, h = bottom - top + 1;
    if (!validArea(left, top, right, bottom) || !validArea(destleft, desttop, destleft + w - 1, desttop + h - 1))
        return 0;
    ensure_screen();
    // Row by row in the order that reads every source row before it is written
    // over, as a copy through a buffer would.
    const size_t bytes = size_t(w) * sizeof(TextCell);
    if (desttop <= top)
        for (int r = 0; r < h; ++r) std::memmove(&cell(destleft, desttop + r), &cell(left, top + r), bytes);
    else
        for (int r = h - 1; r >= 0; --r) std::memmove(&cell(destleft, desttop + r), &cell(left, top + r), bytes);
    mendEdges(destleft, desttop, destleft + w - 1, desttop + h - 1);
    touched();
    return 1;
}

void gettextinfo(text_info* r) {
    r->winleft = (unsigned char)cio.left;
    r->wintop = (unsigned char)cio.top;
    r->winright = (unsigned char)cio.right;
    r->winbottom = (unsigned char)cio.bottom;
    r->attribute = cio.attr;
    r->normattr = 7;
    r->currmode = 3;
    r->screenheight = TEXT_ROWS;
    r->screenwidth = TEXT_COLS;
    r->curx = (unsigned char)wherex();
    r->cury = (unsigned char)wherey();
}

int con_write(const char* s, size_t n) {
    if (!vm.screenInUse) {
        std::fwrite(s, 1, n, stdout);
        std::fflush(stdout);
        return (int)n;
    }
    for (size_t i = 0; i < n; ++i) conByte((uint8_t)s[i]);
    return (int)n;
}

int con_puts(const char* s) { return con_write(s, std::strlen(s)); }

int con_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    return con_write(s.data(), s.size());
}

int term_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = std::vprintf(fmt, ap);
    va_end(ap);
    std::fflush(stdout);
    return n;
}

int term_eprintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    return n;
}

std::string text_row_sjis(int row, int col) {
    std::string sj;
    for (int c = col; c <= TEXT_COLS; ++c) {
        const TextCell& t = cell(c, row);
        if (t.part == 2 && c == col) { sj.push_back(' '); continue; }  // a right half alone
        if (t.part == 1 && (c == TEXT_COLS || cell(c + 1, row).part != 2)) { sj.push_back(' '); continue; }
        sj.push_back(t.ch < 0x20 ? ' ' : (char)t.ch);
    }
    return sj;
}

std::string text_row_utf8(int row, int col) { return sjis_to_utf8(text_row_sjis(row, col)); }

std::string text_dump() {
    std::string out;
    for (int row = 1; row <= TEXT_ROWS; ++row) {
        std::string line = text_row_utf8(row, 1);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace pc98
