// The text database reader on databases laid out byte by byte in the test.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>

#include "tests/content/support.h"
#include "content/textdb.h"

namespace {

class TextDbTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("k38text.dat");
    void TearDown() override { tcd_close(); }
    void open(const Bytes& db) {
        writeFile(path, db);
        tcd_open(path.c_str());
        tc_read();
    }
};

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes rep(uint8_t c, size_t n) { return Bytes(n, c); }
Bytes str(const char* s) { return bytesOf(s); }

TEST_F(TextDbTest, HeaderCarriesTheSettingsAndTheOffset) {
    open(rawDatabase(400, -5, 20000, 2, 37, {}));
    const Settings& s = textDatabase.header.settings;
    EXPECT_EQ(s.clickSpeed, 400);
    EXPECT_EQ(s.scrollSpeed, -5);
    EXPECT_EQ(s.squashSpeed, 20000);
    EXPECT_EQ(s.printerMode, 2);
    EXPECT_EQ(textDatabase.header.scrambleOffset, 37);
    EXPECT_EQ(fcntl(textDatabase.file, F_GETFL) & O_ACCMODE, O_RDONLY) << "the database is opened read-only";
}

TEST_F(TextDbTest, DescramblingWrapsAroundBelowZero) {
    for (int offset : {0, 1, 200, 255}) {
        std::vector<RawBlock> blocks;
        for (int start = 0; start < 256; start += 94) {
            RawBlock b;
            b.header = true;
            for (int v = start; v < std::min(256, start + 94); ++v) b.text.push_back(static_cast<uint8_t>(v));
            blocks.push_back(b);
        }
        open(rawDatabase(0, 0, 0, 1, static_cast<uint8_t>(offset), blocks));
        for (size_t n = 0; n < blocks.size(); ++n) {
            tdh_read(static_cast<int32_t>(n));
            for (size_t k = 0; k < blocks[n].text.size(); ++k)
                ASSERT_EQ(textDatabase.headerBlock[14 + k], blocks[n].text[k]) << "offset " << offset;
            EXPECT_EQ(headerTextValue(), 0);
        }
        tcd_close();
    }
}

struct StreamCase {
    const char* name;
    std::vector<RawBlock> blocks;  // the text starts at block 0
    Bytes expected;                // items as read
    int cut = 0;
};

RawBlock hb(Bytes text, int32_t next = -1, int16_t value = 0) {
    RawBlock b;
    b.header = true;
    b.text = std::move(text);
    b.next = next;
    b.value = value;
    return b;
}
RawBlock db(Bytes text, int32_t next = -1, uint8_t pad = 0x01) {
    RawBlock b;
    b.text = std::move(text);
    b.next = next;
    b.pad = pad;
    return b;
}

std::vector<StreamCase> streamCases() {
    const Bytes allControls = Bytes{3, 1, 4} + Bytes{3, 2, 2} + Bytes{3, 3, 0} + Bytes{3, 4, 0x04, 0x02} + Bytes{3, 6, 1, 2, 3, 4} +
                              Bytes{3, 5} + Bytes{3, 7} + Bytes{3, 8, 6, 0} + Bytes{3, 9, 1} + Bytes{3, 9, 0} +
                              Bytes{3, 11, 0, 0x22} + Bytes{3, 12} + Bytes{3, 13};
    return {
        {"header block without an end byte ends after 94 bytes", {hb(rep('a', 94))}, rep('a', 94)},
        {"a text that begins with the end byte is empty", {hb(str("\x02xyz"))}, {}},
        {"filler anywhere has no effect",
         {hb(str("\x01" "a\x01\x01" "b") + rep(1, 89), 1), db(str("\x01\x01" "c\x01" "\x02"))},
         str("abc")},
        {"line ends and double-byte characters", {hb(str("\x88\x9F" "A\x00\x82\xA0\x02"))}, str("\x88\x9F" "A\x00\x82\xA0")},
        {"every control operation", {hb(allControls + str("\x02"))}, allControls},
        {"bytes after the end byte are never read", {hb(str("ok\x02\x03"), 12345)}, str("ok")},
        {"a lead byte at a block end is not completed from the next block",
         {hb(rep('a', 93) + str("\x88"), 1), db(str("\x9F" "b\x02"))},
         rep('a', 93) + str("\x9F" "b"), 1},
        {"a control cut off at a block end is skipped",
         {hb(rep('a', 92) + str("\x03\x06"), 1), db(str("\x05\x06\x07\x08" "z\x02"))},
         rep('a', 92) + str("\x05\x06\x07\x08" "z"), 1},
        {"a lone 03h at a block end is skipped", {hb(rep('a', 93) + str("\x03"), 1), db(str("\x07" "q"), -1, 0x02)}, rep('a', 93) + str("\x07q"), 1},
        {"chain of data blocks ends with the last block", {hb(rep('x', 94), 1), db(rep('y', 100), 2), db(rep('z', 100))},
         rep('x', 94) + rep('y', 100) + rep('z', 100)},
        {"undefined control 10 is two bytes", {hb(str("a\x03\x0A" "b\x02"))}, str("a\x03\x0A" "b")},
        {"a lead byte before a line end is dropped, the line end kept",
         {hb(Bytes{'a', 0x88, 0x00, 0x82, 0xA0, 0x02})}, Bytes{'a', 0x00, 0x82, 0xA0}, 1},
        {"a lead byte before the end byte is dropped, and the text ends",
         {hb(Bytes{'a', 0xE0, 0x02, 'b', 0x02})}, str("a"), 1},
        {"a lead byte before filler or a control is dropped",
         {hb(Bytes{0x9F, 0x01, 'a', 0xFC, 0x03, 0x09, 0x01, 'b', 0x02})}, Bytes{'a', 0x03, 0x09, 0x01, 'b'}, 2},
        {"a lead byte before 04h is a character", {hb(Bytes{0x81, 0x04, 0x02})}, Bytes{0x81, 0x04}},
    };
}

TEST_F(TextDbTest, StreamsReadAsTheLayoutDescribes) {
    for (const StreamCase& c : streamCases()) {
        for (int offset : {0, 90, 250}) {
            open(rawDatabase(0, 0, 0, 1, static_cast<uint8_t>(offset), c.blocks));
            const TextRead t = readTextBytes(0);
            EXPECT_EQ(t.bytes, c.expected) << c.name << ", offset " << offset;
            EXPECT_EQ(t.cutItems, c.cut) << c.name;
            tcd_close();
        }
    }
}

TEST_F(TextDbTest, ItemsCarryKindLengthAndOperands) {
    const Bytes s = Bytes{3, 1, 4} + Bytes{3, 4, 0x04, 0x02} + Bytes{3, 6, 0x78, 0x56, 0x34, 0x12} + Bytes{3, 8, 0xFF, 0xFF} +
                    Bytes{3, 12} + Bytes{0x82, 0xA0, 'a', 0};
    open(rawDatabase(0, 0, 0, 1, 3, {hb(s + str("\x02"))}));
    TextStream stream;
    beginTextStream(stream, 0);
    struct Want {
        StreamItemKind kind;
        int length;
        int op;
        int32_t operand;
    };
    const Want want[] = {
        {StreamItemKind::Control, 3, 1, 4},          {StreamItemKind::Control, 4, 4, 0x0204},
        {StreamItemKind::Control, 6, 6, 0x12345678}, {StreamItemKind::Control, 4, 8, -1},
        {StreamItemKind::Control, 2, 12, 0},         {StreamItemKind::Character, 2, -1, 0},
        {StreamItemKind::Character, 1, -1, 0},       {StreamItemKind::LineEnd, 1, -1, 0},
    };
    StreamItem item;
    for (const Want& w : want) {
        ASSERT_TRUE(nextStreamItem(stream, item));
        EXPECT_EQ(item.kind, w.kind);
        EXPECT_EQ(item.length, w.length);
        if (w.op < 0) continue;
        EXPECT_EQ(item.op(), w.op);
        const int32_t got = w.length == 3 ? item.operandByte() : w.length == 4 ? item.operandWord() : w.length == 6 ? item.operandLong() : 0;
        EXPECT_EQ(got, w.operand);
    }
    EXPECT_FALSE(nextStreamItem(stream, item));
    EXPECT_FALSE(nextStreamItem(stream, item)) << "the end stays the end";
}

TEST_F(TextDbTest, LongChainInScrambledBlockOrderWithTheHookBeforeEachDataBlock) {
    Bytes text;
    for (int i = 0; i < 3000; ++i) {
        if (i % 7 == 0) text = text + Bytes{3, 4, static_cast<uint8_t>(i), 0};
        text = text + (i % 3 ? str("\x88\xA0") : str("k"));
        if (i % 40 == 39) text.push_back(0);
    }
    std::vector<int32_t> numbers(70);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::mt19937 rng(7);
    std::shuffle(numbers.begin() + 1, numbers.end(), rng);
    const auto chain = chainBlocks(text, 4, numbers);
    std::vector<RawBlock> blocks(numbers.size());
    for (const auto& [n, b] : chain) blocks[static_cast<size_t>(n)] = b;
    static int hookRuns;
    hookRuns = 0;
    open(rawDatabase(0, 0, 0, 1, 91, blocks));
    TextStream stream;
    beginTextStream(stream, 0, [] { ++hookRuns; });
    EXPECT_EQ(headerTextValue(), 4);
    Bytes got;
    StreamItem item;
    while (nextStreamItem(stream, item)) got.insert(got.end(), item.bytes, item.bytes + item.length);
    EXPECT_EQ(got, text);
    EXPECT_EQ(stream.cutItems, 0);
    EXPECT_EQ(hookRuns, stream.blocksRead - 1);
    EXPECT_GT(stream.blocksRead, 30);
}

struct FailureCase {
    const char* name;
    std::function<Bytes()> make;
    int32_t first;
    const char* failure;
};

TEST_F(TextDbTest, DamagedDatabasesEndInTheReadersFailureText) {
    const FailureCase cases[] = {
        {"header block beyond the end", [] { return rawDatabase(0, 0, 0, 1, 0, {hb(str("a\x02"))}); }, 1, "fread in tdh_read()"},
        {"negative header block", [] { return rawDatabase(0, 0, 0, 1, 0, {hb(str("a\x02"))}); }, -1, "fseek in tdh_read()"},
        {"block number whose offset passes 2^31", [] { return rawDatabase(0, 0, 0, 1, 0, {hb(str("a\x02"))}); }, 20000000, "fseek in tdh_read()"},
        {"data block beyond the end", [] { return rawDatabase(0, 0, 0, 1, 0, {hb(rep('a', 94), 7)}); }, 0, "fread in tdd_read()"},
        {"negative data block", [] { return rawDatabase(0, 0, 0, 1, 0, {hb(rep('a', 94), -2)}); }, 0, "fseek in tdd_read()"},
        {"chain to itself", [] { return rawDatabase(0, 0, 0, 1, 0, {hb(rep('a', 94), 1), db(rep('b', 100), 1)}); }, 0, "fread in tdd_read()"},
        {"chain back to the header block", [] { return rawDatabase(0, 0, 0, 1, 5, {hb(rep('a', 94), 1), db(rep('b', 100), 2), db(rep('c', 100), 0)}); }, 0, "fread in tdd_read()"},
        {"last block cut short", [] { Bytes b = rawDatabase(0, 0, 0, 1, 0, {hb(rep('a', 94), 1), db(str("b\x02"))}); b.pop_back(); return b; }, 0, "fread in tdd_read()"},
    };
    for (const FailureCase& c : cases) {
        open(c.make());
        EXPECT_EQ(failureOf([&] { readTextBytes(c.first); }), c.failure) << c.name;
        tcd_close();
    }
}

TEST_F(TextDbTest, OpeningAndHeaderFailures) {
    EXPECT_EQ(failureOf([&] { tcd_open(dir.file("missing.dat").c_str()); }), "fopen in tcd_open");
    EXPECT_EQ(failureOf([&] { tcd_open(dir.path.c_str()); }), "fopen in tcd_open") << "a directory";
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(failureOf([&] { tcd_open(fifo.c_str()); }), "fopen in tcd_open") << "a pipe, without waiting for a writer";
    writeFile(path, Bytes(16, 0));
    EXPECT_EQ(failureOf([&] {
                  tcd_open(path.c_str());
                  tc_read();
              }),
              "fread in tc_read()");
}

TEST_F(TextDbTest, PrinterModeOneAloneMeansEscP) {
    for (int16_t mode : {-1, 0, 1, 2}) {
        open(rawDatabase(0, 0, 0, mode, 0, {}));
        EXPECT_EQ(textDatabase.header.settings.printerMode, mode);
        tcd_close();
    }
}

}  // namespace
