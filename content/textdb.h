// The text database: a 17-byte header with the four settings and the scramble
// offset, then 108-byte blocks. A text is a header block (nextBlock, textValue,
// 94 bytes of the stream) followed by data blocks (nextBlock, 100 bytes each),
// linked through nextBlock; -1 ends the chain.
//
// Only two block buffers are held. The layout reads a text item by item with a
// TextStream; the tools read a whole text at once with readTextBytes.
#pragma once
#include <cstdint>
#include <vector>

#include "content/fileaccess.h"
#include "sjis/sjis.h"

struct Settings {
    int16_t clickSpeed = 0;
    int16_t scrollSpeed = 0;
    int16_t squashSpeed = 0;
    int16_t printerMode = 0;  // 1 = ESC/P commands, any other value = NM commands
};

struct TcHeader {
    uint8_t reserved[8] = {};  // not interpreted
    Settings settings;
    uint8_t scrambleOffset = 0;  // added (mod 256) to every stored text byte
};

constexpr int kTcHeaderSize = 17;
constexpr int kTextBlockSize = 108;
constexpr int kHeaderBlockTextOffset = 14;
constexpr int kHeaderBlockTextSize = 94;
constexpr int kDataBlockTextOffset = 8;
constexpr int kDataBlockTextSize = 100;
constexpr int kTextValueOffset = 12;
constexpr int32_t kNoBlock = -1;
constexpr int kBlockReadSlack = 15;

// Stream bytes.
constexpr uint8_t kLineEnd = 0x00;
constexpr uint8_t kFiller = 0x01;
constexpr uint8_t kEndOfText = 0x02;
constexpr uint8_t kControl = 0x03;

// The text controls (operation byte after 03h).
enum TextControlOp : uint8_t {
    CtlIndent = 1,         // n (byte): continuation indent
    CtlMargin = 2,         // n (byte): right margin
    CtlKeep = 3,           // f (byte): keep flag
    CtlAttr = 4,           // a (16-bit): attribute := a
    CtlRefEnd = 5,         // end of a reference region
    CtlRefStart = 6,       // v (32-bit): start of a reference region
    CtlPlain = 7,          // colour back to the window's default
    CtlColour = 8,         // a (16-bit): low byte of the attribute
    CtlEmphasis = 9,       // f (byte): emphasis on / off
    CtlHigh = 11,          // a (16-bit): high byte of the attribute
    CtlDefaultIndent = 12, // continuation indent := the window's default
    CtlEmphasisDefault = 13,
};

struct TextDatabase {
    int file = -1;
    int64_t fileSize = 0;
    int32_t blockCount = 0;  // complete blocks in the file
    TcHeader header;
    // Each with room past the block for a reader that loads sixteen bytes at a
    // time from any text byte (kBlockReadSlack: what lies there means nothing).
    uint8_t headerBlock[kTextBlockSize + kBlockReadSlack] = {};
    uint8_t dataBlock[kTextBlockSize + kBlockReadSlack] = {};
    uint64_t fileReads = 0;  // reads of the file since the start, for tests and benchmarks
};

// The one database of the run. The settings dialog changes header.settings in
// memory; nothing is ever written to the file.
extern TextDatabase textDatabase;

// Opens the database (read-only; a course on a read-only medium works).
// Failure: "fopen in tcd_open".
void tcd_open(const char* path);
// Reads the header. Failures: "fseek in tc_read()", "fread in tc_read()".
void tc_read();
// Reads block n into the header-block buffer and descrambles its 94 text bytes.
// Failures: "fseek in tdh_read()", "fread in tdh_read()".
void tdh_read(int32_t n);
// Reads block n into the data-block buffer and descrambles its 100 text bytes.
// Failures: "fseek in tdd_read()", "fread in tdd_read()".
void tdd_read(int32_t n);
void tcd_close();

// File offset of block n: 17 + 108 n in 32-bit arithmetic (negative when it wraps).
int32_t blockOffset(int32_t n);
inline int32_t blockNext(const uint8_t* block) { return getLe32(block); }
// textValue of the text whose header block was read last.
inline int16_t headerTextValue() { return getLe16(textDatabase.headerBlock + kTextValueOffset); }

// Whether op is one of the defined text controls.
bool isDefinedControl(uint8_t op);
// Length of a control sequence, counting 03h and the operation byte. An undefined
// operation is taken as a sequence of those two bytes alone and skipped.
int controlLength(uint8_t op);
// Length of the stream item that starts with `first`; `second` is the byte after
// it (the operation byte of a control).
inline int streamItemLength(uint8_t first, uint8_t second) {
    if (first == kControl) return controlLength(second);
    return charBytes(first);
}

// One item of a text stream. Filler is skipped; end of text is not an item.
enum class StreamItemKind : uint8_t { LineEnd, Character, Control };
struct StreamItem {
    StreamItemKind kind = StreamItemKind::LineEnd;
    uint8_t length = 0;   // bytes in `bytes`: 1 or 2 for a character, 2 ... 6 for a control
    uint8_t bytes[6] = {};
    uint8_t op() const { return bytes[1]; }
    uint8_t operandByte() const { return bytes[2]; }
    int16_t operandWord() const { return getLe16(bytes + 2); }
    int32_t operandLong() const { return getLe32(bytes + 2); }
};

// Position in a text being read. A character or a control sequence is always
// taken from one block; one that the block cuts short (a damaged file) is counted
// in cutItems and skipped together with the rest of that block. A lead byte
// followed by 00h ... 03h is a character cut short as well: it is counted and
// skipped alone, and the byte after it read as the line end, filler, end byte or
// control that it is.
struct TextStream {
    const uint8_t* part = nullptr;  // text part of the current block buffer (kBlockReadSlack more readable)
    int pos = 0;
    int size = 0;
    int32_t nextBlock = kNoBlock;  // nextBlock of the current block
    int32_t blocksRead = 0;
    bool ended = true;
    void (*beforeDataBlock)() = nullptr;  // run before each tdd_read (the layout's idle hook)
    int32_t cutItems = 0;
    int32_t undefinedControls = 0;
};

// Reads the header block of a text (tdh_read) and positions the stream at its start.
void beginTextStream(TextStream& stream, int32_t headerBlock, void (*beforeDataBlock)() = nullptr);
// With the current block read to its end: the next block of the chain (false,
// and the stream ended, when there is none). Failures as nextStreamItemSlow's.
bool nextTextBlock(TextStream& stream);
// Takes the next item; false at the end of the text (02h, or the end of the chain).
// A chain that is longer than the file has blocks runs in a circle: it ends with
// "fread in tdd_read()", like a link to a block outside the file.
bool nextStreamItemSlow(TextStream& stream, StreamItem& item);
// The common case inline: a character wholly inside the current block.
inline bool nextStreamItem(TextStream& s, StreamItem& item) {
    if (!s.ended && s.pos + 2 <= s.size) {
        const uint8_t b = s.part[s.pos];
        if (b > kControl) {
            if (!isLead(b)) {
                item.kind = StreamItemKind::Character;
                item.length = 1;
                item.bytes[0] = b;
                ++s.pos;
                return true;
            }
            const uint8_t t = s.part[s.pos + 1];
            if (t > kControl) {
                item.kind = StreamItemKind::Character;
                item.length = 2;
                item.bytes[0] = b;
                item.bytes[1] = t;
                s.pos += 2;
                return true;
            }
        }
    }
    return nextStreamItemSlow(s, item);
}

struct TextRead {
    std::vector<uint8_t> bytes;  // the items in order, filler dropped, end byte not included
    int16_t textValue = 0;
    int32_t blocks = 0;
    int32_t cutItems = 0;
    int32_t undefinedControls = 0;
};
// Reads a whole text (for the tools).
TextRead readTextBytes(int32_t headerBlock);
