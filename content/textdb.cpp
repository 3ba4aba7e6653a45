#include "content/textdb.h"

#include <algorithm>
#include <cstring>

#include "content/failure.h"

TextDatabase textDatabase;

void tcd_open(const char* path) {
    tcd_close();
    const int fd = openExistingFile(path, FileAccess::ReadOnly);
    if (fd < 0) contentFatal("fopen in tcd_open");
    textDatabase.file = fd;
    textDatabase.fileSize = std::max<int64_t>(fileSizeOf(fd), 0);
    const int64_t blocks =
        textDatabase.fileSize >= kTcHeaderSize ? (textDatabase.fileSize - kTcHeaderSize) / kTextBlockSize : 0;
    textDatabase.blockCount = static_cast<int32_t>(std::min<int64_t>(blocks, INT32_MAX));
}

void tc_read() {
    if (textDatabase.file < 0) contentFatal("fseek in tc_read()");
    uint8_t raw[kTcHeaderSize];
    if (readAt(textDatabase.file, raw, sizeof raw, 0) != sizeof raw) contentFatal("fread in tc_read()");
    TcHeader& h = textDatabase.header;
    std::memcpy(h.reserved, raw, 8);
    h.settings.clickSpeed = getLe16(raw + 8);
    h.settings.scrollSpeed = getLe16(raw + 10);
    h.settings.squashSpeed = getLe16(raw + 12);
    h.settings.printerMode = getLe16(raw + 14);
    h.scrambleOffset = raw[16];
}

int32_t blockOffset(int32_t n) {
    return static_cast<int32_t>(static_cast<uint32_t>(kTcHeaderSize) +
                                static_cast<uint32_t>(kTextBlockSize) * static_cast<uint32_t>(n));
}

namespace {

// Read-ahead: the blocks of a text mostly follow one another in the file
// (coursetool writes each chain in order), so one read brings a block and the
// ones after it, and a text of a hundred blocks costs one read, not a hundred.
// The file is never written while it is open.
struct ReadAhead {
    int64_t start = 0;
    size_t length = 0;  // 0: nothing held
    uint8_t bytes[128 * kTextBlockSize];
};
ReadAhead readAhead;

// Block n's 108 bytes from the read-ahead, reading on from n when they are not
// there; nullptr when the file does not hold them whole.
const uint8_t* fetchBlock(int32_t offset) {
    ReadAhead& r = readAhead;
    if (r.length == 0 || offset < r.start || offset + kTextBlockSize > r.start + static_cast<int64_t>(r.length)) {
        ++textDatabase.fileReads;
        r.start = offset;
        r.length = readAt(textDatabase.file, r.bytes, sizeof r.bytes, offset);
        if (r.length < static_cast<size_t>(kTextBlockSize)) {
            r.length = 0;
            return nullptr;
        }
    }
    return r.bytes + (offset - r.start);
}

void readBlock(int32_t n, uint8_t* buffer, int textOffset, const char* seekFailure, const char* readFailure) {
    const int32_t offset = blockOffset(n);
    if (textDatabase.file < 0 || offset < 0) contentFatal(seekFailure);
    const uint8_t* block = fetchBlock(offset);
    if (!block) contentFatal(readFailure);
    std::memcpy(buffer, block, static_cast<size_t>(textOffset));
    // Every text byte less the scramble offset, on the way from the read-ahead
    // to the buffer, sixteen bytes a step; the last step overlaps the one before
    // it, which is harmless as every byte comes from the read-ahead.
    using Bytes16 = uint8_t __attribute__((vector_size(16)));
    Bytes16 offset16;
    std::memset(&offset16, textDatabase.header.scrambleOffset, sizeof offset16);
    auto descramble = [&](int i) {
        Bytes16 x;
        std::memcpy(&x, block + i, sizeof x);
        x -= offset16;
        std::memcpy(buffer + i, &x, sizeof x);
    };
    static_assert(kTextBlockSize - kHeaderBlockTextOffset >= 16 && kTextBlockSize - kDataBlockTextOffset >= 16);
    for (int i = textOffset; i + 16 < kTextBlockSize; i += 16) descramble(i);
    descramble(kTextBlockSize - 16);
}

}  // namespace

void tdh_read(int32_t n) {
    readBlock(n, textDatabase.headerBlock, kHeaderBlockTextOffset, "fseek in tdh_read()", "fread in tdh_read()");
}

void tdd_read(int32_t n) {
    readBlock(n, textDatabase.dataBlock, kDataBlockTextOffset, "fseek in tdd_read()", "fread in tdd_read()");
}

void tcd_close() {
    readAhead.length = 0;  // the next file may get the same descriptor
    closeFile(textDatabase.file);
    textDatabase.fileSize = 0;
    textDatabase.blockCount = 0;
}

bool isDefinedControl(uint8_t op) { return (op >= 1 && op <= 9) || (op >= 11 && op <= 13); }

int controlLength(uint8_t op) {
    switch (op) {
    case CtlIndent:
    case CtlMargin:
    case CtlKeep:
    case CtlEmphasis:
        return 3;
    case CtlAttr:
    case CtlColour:
    case CtlHigh:
        return 4;
    case CtlRefStart:
        return 6;
    default:
        return 2;
    }
}

void beginTextStream(TextStream& stream, int32_t headerBlock, void (*beforeDataBlock)()) {
    stream = TextStream{};
    stream.beforeDataBlock = beforeDataBlock;
    tdh_read(headerBlock);
    stream.part = textDatabase.headerBlock + kHeaderBlockTextOffset;
    stream.size = kHeaderBlockTextSize;
    stream.nextBlock = blockNext(textDatabase.headerBlock);
    stream.blocksRead = 1;
    stream.ended = false;
}

bool nextTextBlock(TextStream& s) {
    if (s.nextBlock == kNoBlock) {
        s.ended = true;
        return false;
    }
    if (s.beforeDataBlock) s.beforeDataBlock();
    tdd_read(s.nextBlock);
    // Every block of a chain is a different block of the file; a chain with
    // more blocks than the file has must have come back to one.
    if (s.blocksRead >= textDatabase.blockCount) contentFatal("fread in tdd_read()");
    s.part = textDatabase.dataBlock + kDataBlockTextOffset;
    s.pos = 0;
    s.size = kDataBlockTextSize;
    s.nextBlock = blockNext(textDatabase.dataBlock);
    ++s.blocksRead;
    return true;
}

bool nextStreamItemSlow(TextStream& s, StreamItem& item) {
    while (!s.ended) {
        if (s.pos >= s.size) {
            if (!nextTextBlock(s)) break;
            continue;
        }
        const uint8_t b = s.part[s.pos];
        if (b == kFiller) {
            ++s.pos;
            continue;
        }
        if (b == kEndOfText) {
            s.ended = true;
            break;
        }
        // A double-byte character or a control sequence is taken from this block
        // alone; one that the block cuts short is dropped with the block's rest.
        const int avail = s.size - s.pos;
        int length = 1;
        if (b == kControl)
            length = avail >= 2 ? controlLength(s.part[s.pos + 1]) : 2;
        else if (isLead(b))
            length = 2;
        if (length > avail) {
            ++s.cutItems;
            s.pos = s.size;
            continue;
        }
        // A lead byte before a line end, filler, the end byte or a control is a
        // character cut short too: the lead byte is dropped and the byte after it
        // read as what it is, so that no line end or end of text is lost.
        if (b != kControl && length == 2 && s.part[s.pos + 1] <= kControl) {
            ++s.cutItems;
            ++s.pos;
            continue;
        }
        item.kind = b == kLineEnd ? StreamItemKind::LineEnd
                    : b == kControl ? StreamItemKind::Control
                                    : StreamItemKind::Character;
        item.length = static_cast<uint8_t>(length);
        item.bytes[0] = b;
        if (length == 2)
            item.bytes[1] = s.part[s.pos + 1];
        else if (length > 2)
            std::memcpy(item.bytes + 1, s.part + s.pos + 1, static_cast<size_t>(length - 1));
        if (item.kind == StreamItemKind::Control && !isDefinedControl(item.op())) ++s.undefinedControls;
        s.pos += length;
        return true;
    }
    return false;
}

TextRead readTextBytes(int32_t headerBlock) {
    TextRead result;
    TextStream stream;
    beginTextStream(stream, headerBlock);
    result.textValue = headerTextValue();
    StreamItem item;
    while (nextStreamItem(stream, item)) result.bytes.insert(result.bytes.end(), item.bytes, item.bytes + item.length);
    result.blocks = stream.blocksRead;
    result.cutItems = stream.cutItems;
    result.undefinedControls = stream.undefinedControls;
    return result;
}
