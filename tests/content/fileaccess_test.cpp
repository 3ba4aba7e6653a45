// Store files held in memory: the readers and writers see the same bytes as in a
// file, a read-only one refuses writes, and `check` reads them as it reads files.
#include <cerrno>
#include <filesystem>

#include "tools/check.h"
#include "content/contentfile.h"
#include "content/fileaccess.h"
#include "content/keyindex.h"
#include "tests/content/support.h"
#include "content/textdb.h"

namespace {

// Maps a buffer under a name for the life of the object.
struct Mapped {
    std::string name;
    Bytes bytes;
    Mapped(std::string n, Bytes b) : name(std::move(n)), bytes(std::move(b)) { mapMemoryFile(name, &bytes); }
    ~Mapped() { mapMemoryFile(name, nullptr); }
};

std::string fixture(const char* name) { return std::string(FIXTURE_DIR) + "/" + name; }

void insertAll(const std::string& path, const std::vector<int32_t>& keys) {
    keyIndex.access = FileAccess::ReadWrite;
    keyIndex.createMissing = false;
    setIndexKeyLength(0, 4);
    setIndexPath(path.c_str());
    indexOp('O', nullptr, 0, 0);
    for (int32_t k : keys) {
        uint8_t key[4];
        packKey32(k, key);
        indexOp('I', key, k * 3, 0);
    }
    for (int32_t k = 0; k < 200; k += 7) {
        uint8_t key[4];
        packKey32(k, key);
        indexOp('D', key, 0, 0);
    }
    indexOp('C', nullptr, 0, 0);
    keyIndex.access = FileAccess::ReadOnly;
    keyIndex.createMissing = true;
}

TEST(MemoryFiles, ReadLikeTheFileWithTheSameBytes) {
    const Bytes db = readBytes(fixture("good.dat"));
    Mapped m("memory:good.dat", db);
    for (int32_t first : {0, 1, 2, 3}) {
        SCOPED_TRACE(first);
        tcd_open(fixture("good.dat").c_str());
        tc_read();
        const TextRead fromFile = readTextBytes(first);
        tcd_close();
        tcd_open(m.name.c_str());
        EXPECT_EQ(textDatabase.fileSize, static_cast<int64_t>(db.size()));
        tc_read();
        const TextRead fromMemory = readTextBytes(first);
        tcd_close();
        EXPECT_EQ(fromMemory.bytes, fromFile.bytes);
        EXPECT_EQ(fromMemory.textValue, fromFile.textValue);
        EXPECT_EQ(fromMemory.blocks, fromFile.blocks);
    }
    // Reads past the end are cut short there, as in a file.
    const int fd = openExistingFile(m.name.c_str(), FileAccess::ReadOnly);
    ASSERT_GE(fd, 0);
    uint8_t buffer[64];
    EXPECT_EQ(readAt(fd, buffer, sizeof buffer, static_cast<int64_t>(db.size()) - 10), 10u);
    EXPECT_EQ(readAt(fd, buffer, sizeof buffer, static_cast<int64_t>(db.size()) + 10), 0u);
    EXPECT_EQ(readAt(fd, buffer, sizeof buffer, -1), 0u);
    int copy = fd;
    closeFile(copy);
    EXPECT_EQ(copy, -1);
}

TEST(MemoryFiles, AnIndexWrittenInMemoryHasTheBytesOfOneWrittenToAFile) {
    TempDir dir;
    const std::string path = dir.file("k38text.idx");
    writeFile(path, Bytes(8, 0xFF));
    Mapped m("memory:k38text.idx", Bytes(8, 0xFF));
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < 700; ++i) keys.push_back((i * 7919) % 1000);  // splits, merges and the free list
    insertAll(path, keys);
    insertAll(m.name, keys);
    EXPECT_GT(m.bytes.size(), 8u * 246);
    EXPECT_EQ(m.bytes, readBytes(path));
}

TEST(MemoryFiles, OpenedReadOnlyRefusesWritesAndAnUnmappedNameIsNoFile) {
    Bytes image(8, 0xFF);
    {
        Mapped m("memory:ro.idx", image);
        keyIndex.access = FileAccess::ReadOnly;
        keyIndex.createMissing = false;
        setIndexKeyLength(0, 4);
        setIndexPath(m.name.c_str());
        uint8_t key[4];
        packKey32(5, key);
        EXPECT_EQ(failureOf([&] {
                      indexOp('O', nullptr, 0, 0);
                      indexOp('I', key, 1, 0);
                  }),
                  "fwrite in writenode");
        EXPECT_EQ(m.bytes, image);
        indexOp('C', nullptr, 0, 0);
    }
    // Gone with its mapping: the name is looked up as a path, and nothing is made.
    errno = 0;
    EXPECT_EQ(openExistingFile("memory:ro.idx", FileAccess::ReadOnly), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(failureOf([] { indexOp('O', nullptr, 0, 0); }), "fopen of memory:ro.idx");
    EXPECT_FALSE(std::filesystem::exists("memory:ro.idx"));
    keyIndex.createMissing = true;
}

TEST(MemoryFiles, ContentFilesGrowByWritesAndCheckReadsThemAsFiles) {
    Mapped mai("memory:k38cntnt.mai", {});
    Mapped apd("memory:k38cntnt.apd", readBytes(fixture("good.apd")));
    openContentFiles(mai.name.c_str(), apd.name.c_str(), FileAccess::ReadWrite);
    const Bytes good = readBytes(fixture("good.mai"));
    selectContentFile(MainContentFile);
    // The fixture's records, written from the last to the first: the file grows
    // with zeros up to a write past its end.
    const int16_t count = getLe16(good.data());
    for (int16_t i = static_cast<int16_t>(count - 1); i >= 0; --i) {
        const uint8_t* record = good.data() + 2 + kEntryRecordSize * i;
        setEntry(getLe32(record), reinterpret_cast<const char*>(record + 4), kEntryTitleSize);
        writeCntntdat(i);
        if (i == count - 1) {
            EXPECT_EQ(mai.bytes.size(), 2u + kEntryRecordSize * static_cast<size_t>(count));
        }
    }
    writeCntntctl(count);
    closeContentFiles();
    EXPECT_EQ(mai.bytes, good);

    Mapped db("memory:k38text.dat", readBytes(fixture("good.dat")));
    Mapped idx("memory:k38text.idx", readBytes(fixture("good.idx")));
    const CheckResult inMemory = checkCourse(db.name, idx.name, mai.name, apd.name);
    const CheckResult onDisk =
        checkCourse(fixture("good.dat"), fixture("good.idx"), fixture("good.mai"), fixture("good.apd"));
    EXPECT_EQ(inMemory.problems, onDisk.problems);
    EXPECT_EQ(inMemory.summary, onDisk.summary);
    EXPECT_EQ(inMemory.problems, std::vector<std::string>{});
}

}  // namespace
