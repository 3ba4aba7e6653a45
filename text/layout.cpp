#include "text/layout.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "content/keyindex.h"
#include "content/textdb.h"
#include "text/linebreak.h"
#include "text/pagecache.h"
#include "text/workfile.h"
#include "ui/boxes.h"
#include "ui/input.h"

LayoutState layoutState;

namespace {

// Texts are laid out for widths 1 ... 79 (windows of 2 ... 80 columns); a
// narrower or wider rectangle is taken as the nearest of these.
int layoutWidth(const TextWindow& w) {
    const int width = w.right - w.left;
    return width < 1 ? 1 : width > MAX_LINE_BYTES - 1 ? MAX_LINE_BYTES - 1 : width;
}

void resetRunsAndRefs(LayoutLine& line) {
    std::memset(line.runColumn, NO_COLUMN, sizeof line.runColumn);
    std::memset(line.refStart, NO_COLUMN, sizeof line.refStart);
    std::memset(line.refEnd, NO_COLUMN, sizeof line.refEnd);
    line.runCount = 0;
    line.refCount = 0;
}

void setText(LayoutLine& line, int length) {
    line.length = int16_t(length);
    line.text[length] = 0;
}

bool refOpen(const LayoutLine& line) { return line.refCount > 0 && line.refEnd[line.refCount - 1] == NO_COLUMN; }

// Ends the open reference of the line at column; a region that would end
// before it starts is dropped.
void closeRef(LayoutLine& line, int column) {
    if (!refOpen(line)) return;
    const int k = line.refCount - 1;
    if (column < line.refStart[k]) {
        line.refStart[k] = NO_COLUMN;
        line.refCount = int16_t(k);
    } else {
        line.refEnd[k] = uint8_t(column);
    }
}

// A new line that begins with `start` spaces (0, or the continuation indent).
void startLine(int start) {
    LayoutState& s = layoutState;
    // Mostly a few spaces or none: sixteen at once, the rest of them past the
    // NUL in the line buffer's room.
    if (start <= 16)
        std::memset(s.line.text, ' ', 16);
    else
        std::memset(s.line.text, ' ', size_t(start));
    setText(s.line, start);
    s.lineStart = int16_t(start);
    s.lastChar = -1;
}

// The character that does not fit: the line ends before it (and before the
// bytes that breakCarry sends along) and a continuation line takes them. The
// character itself goes on next (placeCharacter), and with it lastChar.
[[gnu::noinline]] void wrapBefore(const char* ch, int n, TextWindow& window) {
    LayoutState& s = layoutState;
    LayoutLine& line = s.line;
    // The indent of a continuation line is no character of the text: the break
    // never moves in front of the first character after it.
    const int last = s.lastChar >= s.lineStart ? s.lastChar - s.lineStart : -1;
    int carry = breakCarry(line.text + s.lineStart, line.length - s.lineStart, ch, last);
    // A continuation line never passes the line buffer: its indent gives way
    // first, and should the carried bytes and the character alone not fit, the
    // bytes stay where they are.
    if (carry + n > s.capacity) carry = 0;
    int indent = s.indent < 0 ? 0 : s.indent;
    if (indent > s.capacity - carry - n) indent = s.capacity - carry - n;
    char carried[MAX_LINE_BYTES];
    const int kept = line.length - carry;
    if (carry > 0) std::memcpy(carried, line.text + kept, size_t(carry));
    setText(line, kept);
    emitLine(kept, false, window);
    startLine(indent);
    openRef(s.reference, indent);
    recordAttr(indent, s.attr);
    if (carry > 0) {
        std::memcpy(line.text + indent, carried, size_t(carry));
        setText(line, indent + carry);
    }
}

[[gnu::always_inline]] inline void placeCharacter(uint8_t first, uint8_t second, int n, TextWindow& window) {
    LayoutState& s = layoutState;
    LayoutLine& line = s.line;
    const int len = line.length;
    // A line that holds nothing but its indent takes any character, so that a
    // margin wider than the window cannot make empty lines; the line buffer's
    // own limit holds in every case. Mostly the character fits before the
    // margin and simply goes on the line.
    const bool onlyIndent = len <= s.lineStart;
    if (!((onlyIndent || len + n <= s.width - 1 - s.margin) && len + n <= s.capacity)) {
        const char ch[3] = {char(first), n == 2 ? char(second) : '\0', '\0'};
        if ((!onlyIndent && placeChar(line.length, ch, n, s.width, s.margin) == Placement::Break) ||
            line.length + n > s.capacity)
            wrapBefore(ch, n, window);
    }
    s.lastChar = line.length;
    line.text[line.length] = char(first);
    if (n == 2) line.text[line.length + 1] = char(second);
    setText(line, line.length + n);
}

// The control sequence c (03h, the operation, its operands).
void applyControl(const uint8_t* c, const TextWindow& window) {
    LayoutState& s = layoutState;
    const int column = s.line.length;
    switch (c[1]) {
    case CtlIndent: s.indent = c[2]; break;
    case CtlMargin: s.margin = c[2]; break;
    case CtlKeep: s.keep = c[2] != 0; break;
    case CtlAttr:
        s.attr = DisplayAttr(getLe16(c + 2));
        recordAttr(column, s.attr);
        break;
    case CtlRefEnd:
        closeRef(s.line, column - 1);
        s.reference = NO_REFERENCE;
        break;
    case CtlRefStart:
        openRef(getLe32(c + 2), column);
        s.reference = getLe32(c + 2);
        break;
    case CtlPlain:
        s.attr = DisplayAttr((s.attr & 0xFF00) | DisplayAttr(window.defaultAttr));
        recordAttr(column, s.attr);
        break;
    case CtlColour:
        s.attr = DisplayAttr((s.attr & 0xFF00) | DisplayAttr(getLe16(c + 2)));
        recordAttr(column, s.attr);
        break;
    case CtlEmphasis:
        s.attr = c[2] ? DisplayAttr(s.attr | ATTR_EMPHASIS) : DisplayAttr(s.attr & ~ATTR_EMPHASIS);
        recordAttr(column, s.attr);
        break;
    case CtlHigh:
        s.attr = DisplayAttr((s.attr & 0x00FF) | DisplayAttr(getLe16(c + 2)));
        recordAttr(column, s.attr);
        break;
    case CtlDefaultIndent: s.indent = window.defaultIndent; break;
    case CtlEmphasisDefault:
        s.attr = DisplayAttr(window.defaultAttr) & ATTR_EMPHASIS ? DisplayAttr(s.attr | ATTR_EMPHASIS)
                                                                 : DisplayAttr(s.attr & ~ATTR_EMPHASIS);
        break;
    default: break;  // undefined operations are skipped
    }
}

// A line end of the text: the line ends "hard" and the next starts a paragraph.
void endParagraph(TextWindow& window) {
    LayoutState& s = layoutState;
    emitLine(s.line.length, true, window);
    startLine(0);
    s.reference = NO_REFERENCE;
    recordAttr(0, s.attr);
}

// Lead bytes by value, for the loop that takes characters straight from a block.
constexpr struct LeadTable {
    bool lead[256] = {};
    constexpr LeadTable() {
        for (int b = 0; b < 256; ++b) lead[b] = isLead(uint8_t(b));
    }
} kLeads;

// Which of the eight pairs of bytes at p are double-byte characters, bit 2i for
// pair i: a lead byte, then a trail byte, neither of them a stream byte. Sixteen
// bytes are read (the block buffers have room past the block for that).
#if defined(__SSE2__)
inline unsigned characterPairs(const uint8_t* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Lead bytes 81h ... 9Fh and E0h ... FCh, stream bytes 00h ... 03h, by
    // signed comparisons of the bytes less 80h.
    const __m128i y = _mm_xor_si128(x, _mm_set1_epi8(char(0x80)));
    auto above = [&](int b) { return _mm_cmpgt_epi8(y, _mm_set1_epi8(char(b ^ 0x80))); };
    auto below = [&](int b) { return _mm_cmplt_epi8(y, _mm_set1_epi8(char(b ^ 0x80))); };
    const __m128i lead = _mm_or_si128(_mm_and_si128(above(0x80), below(0xA0)), _mm_and_si128(above(0xDF), below(0xFD)));
    const unsigned leadBits = unsigned(_mm_movemask_epi8(lead));
    const unsigned okBits = ~unsigned(_mm_movemask_epi8(below(0x04)));
    return leadBits & okBits & (okBits >> 1) & 0x5555u;
}
#else
inline unsigned characterPairs(const uint8_t* p) {
    unsigned bits = 0;
    for (int k = 0; k < 8; ++k)
        if (kLeads.lead[p[2 * k]] && p[2 * k + 1] > kControl) bits |= 1u << (2 * k);
    return bits;
}
#endif
constexpr unsigned kEightCharacters = 0x5555u;

// Characters from p on go straight onto the line while each simply fits; this
// stops at the first byte that is no such character (a stream byte, a lead byte
// cut short, a character that does not fit before the margin, or the block's
// last byte, whose trail may lie in the next block) and returns where it is.
[[gnu::always_inline]] inline const uint8_t* takeCharacters(const uint8_t* p, const uint8_t* end) {
    LayoutState& s = layoutState;
    char* const text = s.line.text;
    int len = s.line.length, lastChar = s.lastChar;
    const int lineStart = s.lineStart, capacity = s.capacity;
    const int limit = s.width - 1 - s.margin;
    const int room = limit < capacity ? limit : capacity;
    for (;;) {
        if (end - p < 2) break;
        // Double-byte characters, as many as the sixteen bytes at p begin with,
        // the block holds and fit before the margin, in one step: sixteen bytes
        // are copied (the line's buffer has room for them past its end), and the
        // line's NUL follows the characters taken.
        unsigned pairs = characterPairs(p);
        if (end - p < 16) pairs &= (1u << (int(end - p) & ~1)) - 1;  // pairs of bytes inside the block
        if (pairs == kEightCharacters && len + 16 <= room) {
            std::memcpy(text + len, p, 16);
            lastChar = len + 14;
            len += 16;
            p += 16;
            continue;
        }
        const int run = __builtin_ctz(~pairs & 0x15555u) / 2;
        const int fit = (room - len) / 2;
        const int take = run < fit ? run : fit;
        if (take > 0) {
            std::memcpy(text + len, p, 16);
            lastChar = len + 2 * take - 2;
            len += 2 * take;
            p += 2 * take;
            if (end - p < 2) break;
        }
        // Then one character by itself.
        const uint8_t b = p[0], t = p[1];
        if (b <= kControl) break;
        const int n = 1 + kLeads.lead[b];
        if (n == 2 && t <= kControl) break;
        // A line that holds nothing but its indent takes any character that the
        // line buffer holds.
        if (len + n > room && !(len <= lineStart && len + n <= capacity)) break;
        text[len] = char(b);
        text[len + 1] = n == 2 ? char(t) : '\0';  // the NUL after a single byte
        lastChar = len;
        len += n;
        p += n;
    }
    setText(s.line, len);
    s.lastChar = int16_t(lastChar);
    return p;
}

// The text, block after block, straight from the blocks: characters, line ends,
// filler and controls. The stream takes the rest (an item that its block cuts
// short, the end byte, the last byte of a block when it is a character or a
// control) and ends the text.
void takeFromBlocks(TextStream& stream, TextWindow& window) {
    const uint8_t* p = stream.part + stream.pos;
    const uint8_t* end = stream.part + stream.size;
    for (;;) {
        p = takeCharacters(p, end);
        if (p == end) {
            stream.pos = stream.size;
            if (!nextTextBlock(stream)) return;
            p = stream.part;
            end = stream.part + stream.size;
            continue;
        }
        const uint8_t b = p[0];
        if (b == kFiller) {
            ++p;
            continue;
        }
        if (b == kLineEnd) {
            ++p;
            endParagraph(window);
            continue;
        }
        if (end - p < 2) break;
        if (b > kControl) {
            const int n = 1 + kLeads.lead[b];
            if (n == 2 && p[1] <= kControl) break;  // cut short: the stream drops the lead byte
            placeCharacter(b, n == 2 ? p[1] : 0, n, window);  // a wrap, or a hanging character
            p += n;
        } else if (b == kControl) {
            const int n = controlLength(p[1]);
            if (n > end - p) break;  // cut short by the block
            applyControl(p, window);
            if (!isDefinedControl(p[1])) ++stream.undefinedControls;
            p += n;
        } else {
            break;  // the end byte
        }
    }
    stream.pos = int(p - stream.part);
}

int64_t recordOffset(int32_t line, int recordBytes) {
    // 32-bit offsets, as the file format has them: beyond them there is no record.
    const int64_t offset = int64_t(line) * recordBytes;
    return line < 0 || offset > INT32_MAX ? -1 : offset;
}

}  // namespace

void recordAttr(int column, DisplayAttr attribute) {
    LayoutLine& line = layoutState.line;
    if (line.runCount == 0) {
        line.runColumn[0] = uint8_t(column);
        line.runAttr[0] = attribute;
        line.runCount = 1;
        return;
    }
    if (line.runCount == LINE_RUNS) return;
    const int last = line.runCount - 1;
    if (line.runColumn[last] == column) {
        line.runAttr[last] = attribute;
    } else if (line.runAttr[last] != attribute) {
        line.runColumn[line.runCount] = uint8_t(column);
        line.runAttr[line.runCount] = attribute;
        ++line.runCount;
    }
}

void openRef(int32_t value, int column) {
    if (value == NO_REFERENCE) return;
    LayoutLine& line = layoutState.line;
    closeRef(line, column - 1);
    if (line.refCount < LINE_REFS) {
        line.refValue[line.refCount] = value;
        line.refStart[line.refCount] = uint8_t(column);
        line.refEnd[line.refCount] = NO_COLUMN;
        ++line.refCount;
    }
}

void emitLine(int length, bool hard, TextWindow& window) {
    LayoutState& s = layoutState;
    const bool keep = s.keep || s.paragraphStart;
    s.paragraphStart = hard;
    if (keep) {
        closeRef(s.line, length - 1);
        writetwork(s.linesWritten, window, s.line);
        keepLoadedLine(s.linesWritten, s.line, window);
        ++s.linesWritten;
    }
    resetRunsAndRefs(s.line);
}

void layoutText(int32_t block, TextWindow& window) {
    LayoutState& s = layoutState;
    TextStream stream;
    beginTextStream(stream, block, runIdleHook);
    s.width = int16_t(layoutWidth(window));
    s.capacity = int16_t(s.width + 1);
    window.recordBytes = int16_t(lineRecordSize(s.width));
    resetRunsAndRefs(s.line);
    startLine(0);
    s.attr = DisplayAttr(window.defaultAttr);
    s.indent = window.defaultIndent;
    s.margin = 0;
    s.reference = NO_REFERENCE;
    recordAttr(0, s.attr);
    runIdleHook();

    StreamItem item;
    for (;;) {
        if (!stream.ended) takeFromBlocks(stream, window);
        if (!nextStreamItem(stream, item)) break;
        switch (item.kind) {
        case StreamItemKind::LineEnd: endParagraph(window); break;
        case StreamItemKind::Character: placeCharacter(item.bytes[0], item.bytes[1], item.length, window); break;
        case StreamItemKind::Control: applyControl(item.bytes, window); break;
        }
    }
    if (s.line.length > 0) emitLine(s.line.length, true, window);
    if (!workFlush()) fatalError("fwrite in writetwork");
}

int loadText(int32_t key, TextWindow& window) {
    LayoutState& s = layoutState;
    s.linesWritten = 0;
    s.keep = true;
    s.paragraphStart = true;
    uint8_t packed[4];
    packKey32(key, packed);
    const int32_t block = indexOp('S', packed, 0, 0);
    int result;
    if (block < 0) {
        window.textValue = 0;
        result = -1;
    } else {
        layoutText(block, window);
        window.textValue = headerTextValue();
        result = 0;
    }
    resetView(window, s.linesWritten);
    window.visibleRows = int16_t(window.bottom - window.top + 1);
    return result;
}

namespace {

constexpr int RECORD_HEAD_BYTES = int(offsetof(LineRecord, text));  // runs and references
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// n >= 32 bytes in pieces of 32, the last one overlapping the one before: a size
// known only at run time, copied without a call or a string instruction.
void copyBytes(unsigned char* to, const void* from, size_t n) {
    const auto* f = static_cast<const unsigned char*>(from);
    for (size_t i = 0; i + 32 < n; i += 32) std::memcpy(to + i, f + i, 32);
    std::memcpy(to + n - 32, f + n - 32, 32);
}

// How many of the slots lead with a used column: the runs or references of a line.
int16_t usedSlots(const uint8_t* columns, int slots) {
    int k = 0;
    while (k < slots && columns[k] != NO_COLUMN) ++k;
    return int16_t(k);
}

}  // namespace

void encodeLineRecord(const LayoutLine& line, int width, unsigned char* record) {
    const int textBytes = width + 2;
    if constexpr (kLittleEndian) {
        // The line's first bytes are the record's: its unused runs and references
        // are FFh columns already, and its text ends with its NUL.
        const int copied = textBytes < MAX_LINE_BYTES + 1 ? textBytes : MAX_LINE_BYTES + 1;
        copyBytes(record, &line, size_t(RECORD_HEAD_BYTES + copied));
    } else {
        LineRecord r;
        for (int k = 0; k < LINE_RUNS; ++k) putLe16(r.runAttr[k], int16_t(line.runAttr[k]));
        std::memcpy(r.runColumn, line.runColumn, sizeof r.runColumn);
        for (int k = 0; k < LINE_REFS; ++k) putLe32(r.refValue[k], line.refValue[k]);
        std::memcpy(r.refStart, line.refStart, sizeof r.refStart);
        std::memcpy(r.refEnd, line.refEnd, sizeof r.refEnd);
        std::memcpy(record, &r, size_t(RECORD_HEAD_BYTES));
        std::memcpy(record + RECORD_HEAD_BYTES, line.text,
                    size_t(textBytes < MAX_LINE_BYTES + 1 ? textBytes : MAX_LINE_BYTES + 1));
    }
    // A line longer than the field keeps what fits, NUL-terminated.
    if (line.length > textBytes - 1) record[RECORD_HEAD_BYTES + textBytes - 1] = 0;
}

void decodeLineRecord(const unsigned char* record, int width, LayoutLine& line) {
    if constexpr (kLittleEndian) {
        std::memcpy(static_cast<void*>(&line), record, size_t(RECORD_HEAD_BYTES));
    } else {
        LineRecord r;
        std::memcpy(&r, record, size_t(RECORD_HEAD_BYTES));
        for (int k = 0; k < LINE_RUNS; ++k) line.runAttr[k] = DisplayAttr(getLe16(r.runAttr[k]));
        std::memcpy(line.runColumn, r.runColumn, sizeof r.runColumn);
        for (int k = 0; k < LINE_REFS; ++k) line.refValue[k] = getLe32(r.refValue[k]);
        std::memcpy(line.refStart, r.refStart, sizeof r.refStart);
        std::memcpy(line.refEnd, r.refEnd, sizeof r.refEnd);
    }
    line.runCount = usedSlots(line.runColumn, LINE_RUNS);
    line.refCount = usedSlots(line.refStart, LINE_REFS);
    int textBytes = width + 2;
    if (textBytes > MAX_LINE_BYTES + 1) textBytes = MAX_LINE_BYTES + 1;
    const char* text = reinterpret_cast<const char*>(record + RECORD_HEAD_BYTES);
    const int n = int(strnlen(text, size_t(textBytes - 1)));
    std::memcpy(line.text, text, size_t(n));
    setText(line, n);
}

void writetwork(int32_t n, TextWindow& window, const LayoutLine& in) {
    const int64_t offset = recordOffset(n, window.recordBytes);
    if (offset < 0 || window.recordBytes <= 92) fatalError("fseek in writetwork");
    unsigned char* record = workRecordSpace(window.workFile, offset, size_t(window.recordBytes));
    if (!record) fatalError("fwrite in writetwork");
    encodeLineRecord(in, window.recordBytes - 92, record);
}

void readtwork(int32_t n, TextWindow& window, LayoutLine& out) {
    LineRecord record;
    const int64_t offset = recordOffset(n, window.recordBytes);
    if (offset < 0 || window.recordBytes <= 92) fatalError("fseek in readtwork");
    if (!workRead(window.workFile, offset, &record, size_t(window.recordBytes))) fatalError("fread in readtwork");
    decodeLineRecord(reinterpret_cast<const unsigned char*>(&record), window.recordBytes - 92, out);
}
