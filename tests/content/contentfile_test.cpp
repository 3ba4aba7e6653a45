// The content files: counts, records, titles, the 49-entry clamp, failures.
#include <fcntl.h>

#include "content/contentfile.h"
#include "tests/content/support.h"

namespace {

Bytes contentFile(int16_t count, const std::vector<std::pair<int32_t, std::string>>& records) {
    Bytes b(2 + 44 * records.size(), 0);
    le16(b, 0, count);
    for (size_t i = 0; i < records.size(); ++i) {
        le32(b, 2 + 44 * i, records[i].first);
        for (size_t k = 0; k < records[i].second.size() && k < 40; ++k)
            b[2 + 44 * i + 4 + k] = static_cast<uint8_t>(records[i].second[k]);
    }
    return b;
}

class ContentFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string mai = dir.file("k38cntnt.mai");
    std::string apd = dir.file("k38cntnt.apd");
    void TearDown() override { closeContentFiles(); }
};

TEST_F(ContentFileTest, RecordsOfBothFiles) {
    writeFile(mai, contentFile(3, {{0, "\x81\x5C\x81\x5C heading"}, {100, "question"}, {-1, "mock"}}));
    writeFile(apd, contentFile(1, {{1100, "predicted"}}));
    openContentFiles(mai.c_str(), apd.c_str());
    EXPECT_EQ(fcntl(contentStore.files[0], F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(readCntntctl(), 3);
    readCntntdat(1);
    EXPECT_EQ(entryKey(), 100);
    char title[41];
    entryTitle(title);
    EXPECT_STREQ(title, "question");
    selectContentFile(MockContentFile);
    EXPECT_EQ(readCntntctl(), 1);
    readCntntdat(0);
    EXPECT_EQ(entryKey(), 1100);
    selectContentFile(MainContentFile);
    readCntntdat(2);
    EXPECT_EQ(entryKey(), -1);
}

TEST_F(ContentFileTest, TitleOfFortyBytesEndsAtForty) {
    const std::string forty(40, 'T');
    Bytes b = contentFile(2, {{5, forty}, {6, "next"}});
    writeFile(mai, b);
    writeFile(apd, contentFile(0, {}));
    openContentFiles(mai.c_str(), apd.c_str());
    readCntntdat(0);
    char title[41];
    entryTitle(title);
    EXPECT_EQ(std::string(title), forty);
}

TEST_F(ContentFileTest, Failures) {
    writeFile(mai, contentFile(5, {{1, "a"}, {2, "b"}}));
    writeFile(apd, Bytes{7});
    EXPECT_EQ(failureOf([&] { openContentFiles(dir.file("other-name").c_str(), apd.c_str()); }), "fopen of k38cntnt.mai");
    EXPECT_EQ(failureOf([&] { openContentFiles(mai.c_str(), dir.file("x.apd").c_str()); }), "fopen of k38cntnt.apd");
    openContentFiles(mai.c_str(), apd.c_str());
    EXPECT_EQ(failureOf([] { readCntntdat(2); }), "fread in read of cntntdat") << "count larger than the records";
    EXPECT_EQ(failureOf([] { readCntntdat(-1); }), "fseek in read of cntntdat");
    EXPECT_EQ(failureOf([] { writeCntntdat(0); }), "fwrite in write of cntntdat") << "opened read-only";
    EXPECT_EQ(failureOf([] { writeCntntctl(1); }), "fwrite in write of cntntctl");
    selectContentFile(MockContentFile);
    EXPECT_EQ(failureOf([] { readCntntctl(); }), "fread in read of cntntctl") << "one byte only";
    EXPECT_EQ(readBytes(mai), contentFile(5, {{1, "a"}, {2, "b"}})) << "the readers never write";
}

TEST_F(ContentFileTest, WritersForTheTools) {
    writeFile(mai, {});
    writeFile(apd, {});
    openContentFiles(mai.c_str(), apd.c_str(), FileAccess::ReadWrite);
    writeCntntctl(2);
    setEntry(100, "first title", 11);
    writeCntntdat(0);
    const std::string long50(50, 'L');
    setEntry(-1, long50.data(), long50.size());
    writeCntntdat(1);
    closeContentFiles();
    EXPECT_EQ(readBytes(mai), contentFile(2, {{100, "first title"}, {-1, std::string(40, 'L')}}));
}

TEST(EntryCountClamp, KeepsTheScreensWithinFortyNine) {
    const std::pair<int16_t, int> cases[] = {{-5, 0}, {0, 0}, {1, 1}, {49, 49}, {50, 49}, {32767, 49}};
    for (const auto& [count, clamped] : cases) EXPECT_EQ(entryCountClamp(count), clamped) << count;
}

}  // namespace
