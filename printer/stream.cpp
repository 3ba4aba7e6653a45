// The printer-stream reader: ESC/P and NM codes, kanji, pitches and line feeds,
// into pages of placed characters.
#include "printer/stream.h"

#include <cmath>
#include <cstring>

#include "sjis/convert.h"
#include "sjis/sjis.h"

namespace {

// ------------------------------------------------------------ character codes

struct BoxPiece {
    uint16_t nec, jis;
};
// The NEC PC-98 box-drawing row and the standard JIS characters that stand for it.
constexpr BoxPiece necBoxPieces[] = {
    {0x86A2, 0x2821}, {0x86A3, 0x282C}, {0x86A4, 0x2822}, {0x86A5, 0x282D}, {0x86A6, 0x2144}, {0x86A7, 0x2144},
    {0x86A8, 0x2127}, {0x86A9, 0x2127}, {0x86AA, 0x2144}, {0x86AB, 0x2144}, {0x86AC, 0x2127}, {0x86AD, 0x2127},
    {0x86AE, 0x2823}, {0x86B1, 0x282E}, {0x86B2, 0x2824}, {0x86B5, 0x282F}, {0x86B6, 0x2826}, {0x86B9, 0x2831},
    {0x86BA, 0x2825}, {0x86BD, 0x2830}, {0x86BE, 0x2827}, {0x86BF, 0x283C}, {0x86C2, 0x2837}, {0x86C5, 0x2832},
    {0x86C6, 0x2829}, {0x86C7, 0x283E}, {0x86CA, 0x2839}, {0x86CD, 0x2834}, {0x86CE, 0x2828}, {0x86D1, 0x2838},
    {0x86D2, 0x283D}, {0x86D5, 0x2833}, {0x86D6, 0x282A}, {0x86D9, 0x283A}, {0x86DA, 0x283F}, {0x86DD, 0x2835},
    {0x86DE, 0x282B}, {0x86E1, 0x283B}, {0x86E4, 0x2840}, {0x86ED, 0x2836},
};

// ------------------------------------------------------------ the reader

constexpr double DOT = 72.0 / 180;  // ESC/P 24-pin dot
constexpr char32_t UNKNOWN = U'\u25A1';
constexpr double LINE_END = 8 * 72;  // the printer's line: 8 inches from the sheet's left edge

struct Reader {
    PrinterCommands commands;
    PrintedDocument doc;
    PrintedPage page;
    bool pagePrinted = false;
    double x = 0, y = TOP_MARGIN;
    double pitch = PICA_PITCH;
    double left = 0;           // x of the left margin
    double right = LINE_END;   // x of the right margin
    double linePitch = LINE_PITCH;
    double kanjiLeft = 0, kanjiRight = 6 * DOT;  // ESC/P kanji spacing
    bool bold = false, doubleStrike = false;
    bool underline = false, kanjiUnderline = false;
    bool kanji = false;        // ESC/P FS & / NM ESC K: pairs of JIS bytes

    explicit Reader(PrinterCommands c) : commands(c) { reset(); }

    void reset() {
        pitch = commands == PrinterCommands::Nm ? ELITE_PITCH : PICA_PITCH;
        left = 0;
        right = LINE_END;
        linePitch = LINE_PITCH;
        kanjiLeft = 0;
        kanjiRight = 6 * DOT;
        bold = doubleStrike = underline = kanjiUnderline = kanji = false;
        x = left;
    }

    void endPage() {
        const size_t printed = page.chars.size();
        doc.pages.push_back(std::move(page));
        page = PrintedPage{};
        page.chars.reserve(printed);  // the next sheet is likely as full
        pagePrinted = false;
        x = left;
        y = TOP_MARGIN;
    }
    // A line whose characters (1/6 inch tall), or whose pitch, would pass the
    // bottom margin goes on a new sheet.
    void lineFeed(double by) {
        y += by;
        if (y + (linePitch > LINE_PITCH ? linePitch : LINE_PITCH) > PAGE_HEIGHT - BOTTOM_MARGIN + 0.01) {
            const double keepX = x;
            endPage();
            x = keepX;
        }
    }
    void place(char32_t code, double width, bool wide) {
        if (x + width > right + 0.01 && x > left) {
            x = left;
            lineFeed(linePitch);
        }
        if (code == 0) {
            code = UNKNOWN;
            ++doc.unknownCharacters;
        }
        PrintedChar c;
        c.x = float(x);
        c.y = float(y);
        c.width = float(width);
        c.code = code;
        c.wide = wide;
        c.bold = bold || doubleStrike;
        c.underline = wide && commands == PrinterCommands::EscP ? kanjiUnderline : underline;
        page.chars.push_back(c);
        pagePrinted = true;
        x += width;
    }
    double kanjiWidth() const {
        return commands == PrinterCommands::EscP ? kanjiLeft + 24 * DOT + kanjiRight : 2 * pitch;
    }
    void singleByte(uint8_t b) {
        char32_t c = 0;
        if (b >= 0x20 && b <= 0x7E) c = b;
        else if (b >= 0xA1 && b <= 0xDF) c = char32_t(0xFF61 + (b - 0xA1));  // half-width katakana
        place(c, pitch, false);
    }
    void jisPair(uint8_t j1, uint8_t j2) {
        if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) {
            place(U'\u3000', kanjiWidth(), true);  // not a JIS code: a blank cell, as the printer leaves it
            return;
        }
        place(unicodeOfSjis(sjisOfJis(uint16_t(j1 << 8 | j2))), kanjiWidth(), true);
    }
    // The margins are kept on the 8-inch line with at least one column between
    // them; a margin command that would leave none, or put a margin past the
    // line's end, is ignored, as the printer ignores it.
    void setLeft(double columns) {
        const double at = columns * pitch;
        if (at + pitch > right + 0.01) return;
        left = at;
        if (x < left) x = left;
    }
    void setRight(double columns) {
        const double at = columns * pitch;
        if (at > LINE_END + 0.01 || at < left + pitch - 0.01) return;
        right = at;
    }

    // Controls shared by both command sets; false for a byte that is no control.
    bool control(uint8_t b) {
        switch (b) {
        case 0x0D: x = left; return true;
        case 0x0A: lineFeed(linePitch); return true;
        case 0x0B: lineFeed(linePitch); return true;
        case 0x0C: endPage(); return true;
        case 0x08: x = x - pitch < left ? left : x - pitch; return true;
        case 0x09: {
            const double tab = 8 * pitch;
            // In floating point: after moves far past the margin the count of tab
            // stops would not fit an int.
            x = left + (std::floor((x - left) / tab + 1e-6) + 1) * tab;
            return true;
        }
        default: return b < 0x20 || b == 0x7F;  // NUL, BEL, SO, SI, DC2, DC4, CAN, DEL: nothing to place
        }
    }

    // ESC/P: the length of the escape sequence at p (ESC included), and its effect.
    size_t escpEscape(const uint8_t* p, size_t n) {
        if (n < 2) return n;
        const uint8_t c = p[1];
        auto op = [&](size_t k) -> int { return 2 + k - 1 < n ? p[2 + k - 1] : -1; };
        auto need = [&](size_t len) { return len <= n ? len : n; };
        switch (c) {
        case '@': reset(); return 2;
        case 'M': pitch = ELITE_PITCH; return 2;
        case 'P': pitch = PICA_PITCH; return 2;
        case 'g': pitch = 72.0 / 15; return 2;
        case 'E': bold = true; return 2;
        case 'F': bold = false; return 2;
        case 'G': doubleStrike = true; return 2;
        case 'H': doubleStrike = false; return 2;
        case '0': linePitch = 9; return 2;
        case '2': linePitch = LINE_PITCH; return 2;
        case '-': if (op(1) >= 0) underline = (op(1) & 1) != 0; return need(3);
        case '3': if (op(1) >= 0) linePitch = op(1) * DOT; return need(3);
        case 'A': if (op(1) >= 0) linePitch = op(1) * 72.0 / 60; return need(3);
        case 'J': if (op(1) >= 0) lineFeed(op(1) * DOT); return need(3);
        case 'l': if (op(1) >= 0) setLeft(op(1)); return need(3);
        case 'Q': if (op(1) >= 0) setRight(op(1)); return need(3);
        case '!':
            if (op(1) >= 0) {
                const int m = op(1);
                pitch = m & 1 ? ELITE_PITCH : PICA_PITCH;
                bold = (m & 8) != 0;
                doubleStrike = (m & 16) != 0;
                underline = (m & 128) != 0;
            }
            return need(3);
        case '$':
            if (op(2) >= 0) x = left + (op(1) | op(2) << 8) * 72.0 / 60;
            return need(4);
        case '\\':
            if (op(2) >= 0) {
                const int d = int16_t(op(1) | op(2) << 8);
                x += d * 72.0 / 120;
                if (x < left) x = left;
            }
            return need(4);
        case 'C': return need(op(1) == 0 ? 4 : 3);  // page length in lines, or ESC C NUL n in inches
        case '*': {  // bit image: m, nL, nH, then columns of 1, 3 or 6 bytes
            if (n < 5) return n;
            const int m = p[2];
            const size_t cols = size_t(p[3] | p[4] << 8);
            const size_t per = m >= 71 ? 6 : m >= 32 ? 3 : 1;
            x += double(cols) * 72.0 / (m == 0 ? 60 : m == 1 || m == 2 ? 120 : m == 3 ? 240 : m == 4 ? 80 : 180);
            return need(5 + cols * per);
        }
        case 'K': case 'L': case 'Y': case 'Z': {  // 8-dot bit images: nL, nH, n bytes
            if (n < 4) return n;
            const size_t cols = size_t(p[2] | p[3] << 8);
            return need(4 + cols);
        }
        case '^': {  // 9-pin bit image: m, nL, nH, 2n bytes
            if (n < 5) return n;
            return need(5 + 2 * size_t(p[3] | p[4] << 8));
        }
        case '(': {  // extended commands: a letter, nL, nH, then that many bytes
            if (n < 5) return n;
            return need(5 + size_t(p[3] | p[4] << 8));
        }
        case 'D': case 'B': case 'b': {  // tab stops, ending with NUL (ESC b: a channel first)
            size_t i = c == 'b' ? 3 : 2;
            while (i < n && p[i] != 0) ++i;
            return need(i + 1);
        }
        case '&': {  // user-defined characters: NUL n m, then for each a0 a1 a2 and a2 x 3 bytes
            if (n < 5) return n;
            size_t i = 5;
            for (int ch = p[3]; ch <= p[4] && i + 3 <= n; ++ch) i += 3 + size_t(p[i + 2]) * 3;
            return need(i);
        }
        case '4': case '5': case '6': case '7': case '8': case '9': case '<': case 'O': case 'T':
        case 0x0E: case 0x0F: case '#': case '=': case '>':
            return 2;
        case '+': case 'N': case 'R': case 't': case 'x': case 'k': case 'p': case 'U': case 'W': case 'w':
        case 'S': case ' ': case 'a': case 'q': case 'r': case '/': case 'I': case 'm': case 'i': case 's':
        case 0x19: case '%': case 'j': case 'u': case 'y':
            return need(3);
        case '?': case 'c': case 'e': case 'f': return need(4);
        case ':': return need(5);
        default: ++doc.skippedCodes; return 2;
        }
    }

    // ESC/P FS: the kanji commands.
    size_t escpFs(const uint8_t* p, size_t n) {
        if (n < 2) return n;
        auto op = [&](size_t k) -> int { return 2 + k - 1 < n ? p[2 + k - 1] : -1; };
        auto need = [&](size_t len) { return len <= n ? len : n; };
        switch (p[1]) {
        case '&': kanji = true; return 2;
        case '.': kanji = false; return 2;
        case 'S':
            if (op(2) >= 0) {
                kanjiLeft = op(1) * DOT;
                kanjiRight = op(2) * DOT;
            }
            return need(4);
        case '-': if (op(1) >= 0) kanjiUnderline = (op(1) & 1) != 0; return need(3);
        case '!':
            if (op(1) >= 0) kanjiUnderline = (op(1) & 128) != 0;
            return need(3);
        case 'T': return need(4);
        case '2': return need(2 + 2 + 72);  // a user-defined kanji: code and 24 x 24 dots
        case 'J': case 'K': case 'U': case 'V': case 'F': return 2;
        case 'C': case 'W': case 'E': case 'r': case 'x': case 'k': case 'w': return need(3);
        default: ++doc.skippedCodes; return 2;
        }
    }

    // NM (the NEC PC-PR201 set): the escape sequence at p.
    size_t nmEscape(const uint8_t* p, size_t n) {
        if (n < 2) return n;
        auto need = [&](size_t len) { return len <= n ? len : n; };
        // An operand of k decimal digits.
        auto digits = [&](size_t at, size_t k, int* v) {
            if (at + k > n) return false;
            int r = 0;
            for (size_t i = 0; i < k; ++i) {
                if (p[at + i] < '0' || p[at + i] > '9') return false;
                r = r * 10 + (p[at + i] - '0');
            }
            *v = r;
            return true;
        };
        int v = 0;
        switch (p[1]) {
        case 'c': if (n >= 3 && p[2] == '1') reset(); return need(3);
        case 'L': if (digits(2, 3, &v)) setLeft(v); return need(5);
        case '/': if (digits(2, 3, &v)) setRight(v); return need(5);
        case '_': return need(3);  // line start, with its operand byte
        case '!': bold = true; return 2;
        case '"': bold = false; return 2;
        case 'X': underline = true; return 2;
        case 'Y': underline = false; return 2;
        case 'K': kanji = true; return 2;
        case 'H': kanji = false; return 2;
        case 'N': pitch = PICA_PITCH; return 2;
        case 'E': pitch = ELITE_PITCH; return 2;
        case 'Q': pitch = 72.0 / 17; return 2;
        case 'A': linePitch = LINE_PITCH; return 2;
        case 'B': linePitch = 9; return 2;
        case 'T': if (digits(2, 2, &v)) linePitch = v * 72.0 / 120; return need(4);
        case 'F': if (digits(2, 4, &v)) x = left + v * 72.0 / 160; return need(6);
        case 'e': return need(4);
        case 'S': case 'I': case 'J': {  // bit images: four digits of columns, 1, 2 or 3 bytes each
            if (!digits(2, 4, &v)) return need(6);
            const size_t per = p[1] == 'S' ? 1 : p[1] == 'I' ? 2 : 3;
            x += v * 72.0 / 160;
            return need(6 + size_t(v) * per);
        }
        case 'V': return need(7);  // repeat: four digits, then the byte
        case '(': case ')': {  // tab stops: numbers and commas up to '.'
            size_t i = 2;
            while (i < n && p[i] != '.') ++i;
            return need(i + 1);
        }
        case 'P': case 'q': case 'r': case 't': case 's': case 'p': case '>': case ']': case '[': case 'D':
        case 'U': case 'M': case '+': case '-': case 'f': case 'x':
            return 2;
        case 'v': return need(4);
        default: ++doc.skippedCodes; return 2;
        }
    }

    void run(const uint8_t* p, size_t n) {
        size_t i = 0;
        while (i < n) {
            if (doc.pages.size() >= MAX_PRINTED_PAGES) {
                // The sheets past the last are not read: one more stands for them.
                doc.pagesCut = true;
                page = PrintedPage{};
                pagePrinted = false;
                break;
            }
            const uint8_t b = p[i];
            if (b == 0x1B) {
                i += commands == PrinterCommands::EscP ? escpEscape(p + i, n - i) : nmEscape(p + i, n - i);
                continue;
            }
            if (b == 0x1C && commands == PrinterCommands::EscP) {
                i += escpFs(p + i, n - i);
                continue;
            }
            if (control(b)) {
                ++i;
                continue;
            }
            if (kanji) {
                if (i + 1 < n && p[i + 1] >= 0x20 && p[i + 1] != 0x7F) {
                    jisPair(b, p[i + 1]);
                    i += 2;
                } else {
                    ++i;  // half a kanji: the printer waits for its second byte and gets a control
                }
                continue;
            }
            if (commands == PrinterCommands::Nm && isLead(b) && i + 1 < n && isTrail(p[i + 1])) {
                place(unicodeOfSjis(unsigned(b) << 8 | p[i + 1]), kanjiWidth(), true);
                i += 2;
                continue;
            }
            singleByte(b);
            ++i;
        }
        if (!doc.pagesCut && (pagePrinted || doc.pages.empty())) endPage();
    }
};

}  // namespace

uint16_t jisOfSjis(uint8_t s1, uint8_t s2) {
    const int base = s1 <= 0x9F ? 0x71 : 0xB1;
    int j1, j2;
    if (s2 <= 0x9E) {
        j1 = (s1 - base) * 2 + 1;
        j2 = s2 - 0x1F;
        if (s2 >= 0x80) --j2;
    } else {
        j1 = (s1 - base + 1) * 2;
        j2 = s2 - 0x7E;
    }
    return uint16_t((j1 & 0xFF) << 8 | (j2 & 0xFF));
}

uint16_t jisOfNecBoxPiece(uint16_t sjis) {
    for (const BoxPiece& p : necBoxPieces)
        if (p.nec == sjis) return p.jis;
    return 0;
}

uint16_t sjisOfJis(uint16_t jis) {
    const int j1 = jis >> 8, j2 = jis & 0xFF;
    const int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    const int s2 = j2 + (j1 & 1 ? (j2 > 0x5F ? 0x20 : 0x1F) : 0x7E);
    return uint16_t((s1 & 0xFF) << 8 | (s2 & 0xFF));
}

char32_t unicodeOfSjis(unsigned code) {
    char32_t c = 0;
    if (code < 0x100) {
        const uint8_t b = uint8_t(code);
        if (b < 0x20 || b == 0x7F) return 0;  // a control prints nothing
        return decodeSjis(&b, 1, &c) == 1 ? c : 0;
    }
    if (code > 0xFFFF) return 0;
    // The NEC box-drawing row prints as the standard characters that stand for it.
    if ((code >> 8) == 0x86)
        if (const uint16_t jis = jisOfNecBoxPiece(uint16_t(code))) code = sjisOfJis(jis);
    const uint8_t pair[2] = {uint8_t(code >> 8), uint8_t(code & 0xFF)};
    return decodeSjis(pair, 2, &c) == 2 ? c : 0;
}

std::string utf8OfSjis(const std::string& sjis) {
    std::string out;
    for (size_t i = 0; i < sjis.size(); ++i) {
        const uint8_t b = uint8_t(sjis[i]);
        char32_t c;
        if (isLead(b) && i + 1 < sjis.size()) {
            c = unicodeOfSjis(unsigned(b) << 8 | uint8_t(sjis[i + 1]));
            ++i;
        } else {
            c = b < 0x80 ? char32_t(b) : unicodeOfSjis(b);
        }
        appendUtf8(out, c ? c : UNKNOWN);
    }
    return out;
}

PrintedDocument readPrinterStream(const uint8_t* bytes, size_t n, PrinterCommands commands) {
    Reader r(commands);
    r.run(bytes, n);
    return std::move(r.doc);
}

PrinterCommands guessPrinterCommands(const uint8_t* p, size_t n) {
    if (n >= 2 && p[0] == 0x1B && p[1] == '@') return PrinterCommands::EscP;
    if (n >= 3 && p[0] == 0x1B && p[1] == 'c' && p[2] == '1') return PrinterCommands::Nm;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == 0x1C) return PrinterCommands::EscP;
        if (p[i] == 0x1B) {
            ++i;  // the command letter is no character
            continue;
        }
        if (isLead(p[i]) && i + 1 < n && isTrail(p[i + 1])) return PrinterCommands::Nm;
    }
    return PrinterCommands::EscP;
}
