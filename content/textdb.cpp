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

void readBlock(int32_t n, uint8_t* buffer, int textOffset, const char* seekFailure, const char* readFailure) {
    const int32_t offset = blockOffset(n);
    if (textDatabase.file < 0 || offset < 0) contentFatal(seekFailure);
    if (readAt(textDatabase.file, buffer, kTextBlockSize, offset) != static_cast<size_t>(kTextBlockSize))
        contentFatal(readFailure);
    const uint8_t s = textDatabase.header.scrambleOffset;
    for (int i = textOffset; i < kTextBlockSize; ++i) buffer[i] = static_cast<uint8_t>(buffer[i] - s);
}

}  // namespace

void tdh_read(int32_t n) {
    readBlock(n, textDatabase.headerBlock, kHeaderBlockTextOffset, "fseek in tdh_read()", "fread in tdh_read()");
}

void tdd_read(int32_t n) {
    readBlock(n, textDatabase.dataBlock, kDataBlockTextOffset, "fseek in tdd_read()", "fread in tdd_read()");
}

void tcd_close() {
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

bool nextStreamItem(TextStream& s, StreamItem& item) {
    while (!s.ended) {
        if (s.pos >= s.size) {
            if (s.nextBlock == kNoBlock) {
                s.ended = true;
                break;
            }
            if (s.beforeDataBlock) s.beforeDataBlock();
            tdd_read(s.nextBlock);
            // Every block of a chain is a different block of the file; a chain
            // with more blocks than the file has must have come back to one.
            if (s.blocksRead >= textDatabase.blockCount) contentFatal("fread in tdd_read()");
            s.part = textDatabase.dataBlock + kDataBlockTextOffset;
            s.pos = 0;
            s.size = kDataBlockTextSize;
            s.nextBlock = blockNext(textDatabase.dataBlock);
            ++s.blocksRead;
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
        std::memcpy(item.bytes, s.part + s.pos, static_cast<size_t>(length));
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
