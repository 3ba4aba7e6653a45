#include "text/layout.h"

#include <cstring>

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
    std::memset(s.line.text, ' ', size_t(start));
    setText(s.line, start);
    s.lineStart = int16_t(start);
}

// The character that does not fit: the line ends before it (and before the
// bytes that breakCarry sends along) and a continuation line takes them.
[[gnu::noinline]] void wrapBefore(const char* ch, int n, TextWindow& window) {
    LayoutState& s = layoutState;
    LayoutLine& line = s.line;
    // The indent of a continuation line is no character of the text: the break
    // never moves in front of the first character after it.
    int carry = breakCarry(line.text + s.lineStart, line.length - s.lineStart, ch);
    // A continuation line never passes the line buffer: its indent gives way
    // first, and should the carried bytes and the character alone not fit, the
    // bytes stay where they are.
    if (carry + n > s.capacity) carry = 0;
    int indent = s.indent < 0 ? 0 : s.indent;
    if (indent > s.capacity - carry - n) indent = s.capacity - carry - n;
    char carried[MAX_LINE_BYTES];
    const int kept = line.length - carry;
    std::memcpy(carried, line.text + kept, size_t(carry));
    setText(line, kept);
    emitLine(kept, false, window);
    startLine(indent);
    openRef(s.reference, indent);
    recordAttr(indent, s.attr);
    std::memcpy(line.text + indent, carried, size_t(carry));
    setText(line, indent + carry);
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
    line.text[line.length] = char(first);
    if (n == 2) line.text[line.length + 1] = char(second);
    setText(line, line.length + n);
}

void applyControl(const StreamItem& item, const TextWindow& window) {
    LayoutState& s = layoutState;
    const int column = s.line.length;
    switch (item.op()) {
    case CtlIndent: s.indent = item.operandByte(); break;
    case CtlMargin: s.margin = item.operandByte(); break;
    case CtlKeep: s.keep = item.operandByte() != 0; break;
    case CtlAttr:
        s.attr = DisplayAttr(item.operandWord());
        recordAttr(column, s.attr);
        break;
    case CtlRefEnd:
        closeRef(s.line, column - 1);
        s.reference = NO_REFERENCE;
        break;
    case CtlRefStart:
        openRef(item.operandLong(), column);
        s.reference = item.operandLong();
        break;
    case CtlPlain:
        s.attr = DisplayAttr((s.attr & 0xFF00) | DisplayAttr(window.defaultAttr));
        recordAttr(column, s.attr);
        break;
    case CtlColour:
        s.attr = DisplayAttr((s.attr & 0xFF00) | DisplayAttr(item.operandWord()));
        recordAttr(column, s.attr);
        break;
    case CtlEmphasis:
        s.attr = item.operandByte() ? DisplayAttr(s.attr | ATTR_EMPHASIS) : DisplayAttr(s.attr & ~ATTR_EMPHASIS);
        recordAttr(column, s.attr);
        break;
    case CtlHigh:
        s.attr = DisplayAttr((s.attr & 0x00FF) | DisplayAttr(item.operandWord()));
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
        // Characters wholly inside the current block, straight from it; the
        // stream takes the rest (controls, line ends, the block's end).
        if (!stream.ended) {
            const uint8_t* p = stream.part + stream.pos;
            const uint8_t* const last = stream.part + stream.size - 1;  // a trail byte may follow
            // The line's length is kept here while characters simply go on the
            // line; placeCharacter takes the others (a wrap, a hanging character).
            LayoutLine& line = s.line;
            int len = line.length, lineStart = s.lineStart;
            const int limit = s.width - 1 - s.margin, capacity = s.capacity;
            while (p < last) {
                const uint8_t b = *p;
                if (b <= kControl) break;
                const int n = isLead(b) ? 2 : 1;
                const uint8_t t = n == 2 ? p[1] : 0;
                if (n == 2 && t <= kControl) break;
                p += n;
                if ((len <= lineStart || len + n <= limit) && len + n <= capacity) {
                    line.text[len] = char(b);
                    line.text[len + 1] = char(t);  // the NUL after a single byte
                    len += n;
                    continue;
                }
                setText(line, len);
                placeCharacter(b, t, n, window);
                len = line.length;
                lineStart = s.lineStart;
            }
            setText(line, len);
            stream.pos = int(p - stream.part);
        }
        if (!nextStreamItem(stream, item)) break;
        switch (item.kind) {
        case StreamItemKind::LineEnd:
            emitLine(s.line.length, true, window);
            startLine(0);
            s.reference = NO_REFERENCE;
            recordAttr(0, s.attr);
            break;
        case StreamItemKind::Character: placeCharacter(item.bytes[0], item.bytes[1], item.length, window); break;
        case StreamItemKind::Control: applyControl(item, window); break;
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

void encodeLineRecord(const LayoutLine& line, int width, LineRecord& record) {
    std::memset(&record, 0, sizeof record);
    for (int k = 0; k < line.runCount; ++k) putLe16(record.runAttr[k], int16_t(line.runAttr[k]));
    std::memset(record.runColumn, NO_COLUMN, sizeof record.runColumn);
    std::memcpy(record.runColumn, line.runColumn, size_t(line.runCount));
    for (int k = 0; k < line.refCount; ++k) putLe32(record.refValue[k], line.refValue[k]);
    std::memset(record.refStart, NO_COLUMN, sizeof record.refStart);
    std::memset(record.refEnd, NO_COLUMN, sizeof record.refEnd);
    std::memcpy(record.refStart, line.refStart, size_t(line.refCount));
    std::memcpy(record.refEnd, line.refEnd, size_t(line.refCount));
    const int textBytes = width + 2;
    const int n = line.length < textBytes - 1 ? line.length : textBytes - 1;
    std::memcpy(record.text, line.text, size_t(n));
}

void decodeLineRecord(const LineRecord& record, int width, LayoutLine& line) {
    line.runCount = 0;
    for (int k = 0; k < LINE_RUNS; ++k) {
        line.runAttr[k] = DisplayAttr(getLe16(record.runAttr[k]));
        line.runColumn[k] = record.runColumn[k];
        if (line.runColumn[k] != NO_COLUMN && line.runCount == k) ++line.runCount;
    }
    line.refCount = 0;
    for (int k = 0; k < LINE_REFS; ++k) {
        line.refValue[k] = getLe32(record.refValue[k]);
        line.refStart[k] = record.refStart[k];
        line.refEnd[k] = record.refEnd[k];
        if (line.refStart[k] != NO_COLUMN && line.refCount == k) ++line.refCount;
    }
    int textBytes = width + 2;
    if (textBytes > MAX_LINE_BYTES + 1) textBytes = MAX_LINE_BYTES + 1;
    const int n = int(strnlen(record.text, size_t(textBytes - 1)));
    std::memcpy(line.text, record.text, size_t(n));
    setText(line, n);
}

void writetwork(int32_t n, TextWindow& window, const LayoutLine& in) {
    LineRecord record;
    encodeLineRecord(in, window.recordBytes - 92, record);
    const int64_t offset = recordOffset(n, window.recordBytes);
    if (offset < 0 || window.recordBytes <= 92) fatalError("fseek in writetwork");
    if (!workWrite(window.workFile, offset, &record, size_t(window.recordBytes))) fatalError("fwrite in writetwork");
}

void readtwork(int32_t n, TextWindow& window, LayoutLine& out) {
    LineRecord record;
    const int64_t offset = recordOffset(n, window.recordBytes);
    if (offset < 0 || window.recordBytes <= 92) fatalError("fseek in readtwork");
    if (!workRead(window.workFile, offset, &record, size_t(window.recordBytes))) fatalError("fread in readtwork");
    decodeLineRecord(record, window.recordBytes - 92, out);
}
