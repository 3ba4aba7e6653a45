// Files read in DOS text mode, and folders made for snapshots.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"

using namespace pc98;

namespace {

struct Scratch : ::testing::Test {
    std::string dir;
    void SetUp() override {
        std::string pattern = testing::TempDir() + "textfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string write(const std::string& bytes) {
        const std::string path = dir + "/f";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Every line text_gets returns for the file, with a buffer of size bytes.
    std::vector<std::string> lines(const std::string& bytes, int size = 2048) {
        TextFile* f = text_open(write(bytes).c_str());
        EXPECT_NE(f, nullptr);
        std::vector<std::string> out;
        std::vector<char> buf(size);
        for (int n; f && (n = text_gets(buf.data(), size, f)) > 0;) {
            EXPECT_EQ(buf[n], 0);
            out.emplace_back(buf.data(), size_t(n));
        }
        text_close(f);
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(Scratch, TextModeTurnsCrLfIntoLfAndEndsAt1Ah) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"CR LF", "ab\r\ncd\r\n", {"ab\n", "cd\n"}},
        {"LF alone", "ab\ncd", {"ab\n", "cd"}},
        {"a lone CR stays", "a\rb\r\r\n", {"a\rb\r\n"}},
        {"CR at the end of the file", "ab\r", {"ab\r"}},
        {"1Ah ends the file", "ab\r\n\x1A" "cd\r\n", {"ab\n"}},
        {"empty lines", "\r\n\r\n", {"\n", "\n"}},
        {"empty file", "", {}},
        {"zero bytes count", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines(c.bytes), c.lines) << c.name;
}

TEST_F(Scratch, ALineLongerThanTheBufferComesInPieces) {
    // size 5: four bytes and the zero; a CR LF split by the buffer's end still
    // comes back as one LF.
    EXPECT_EQ(lines("abcdefgh\r\nij\r\n", 5), (Lines{"abcd", "efgh", "\n", "ij\n"}));
    EXPECT_EQ(lines("abc\r\n", 5), (Lines{"abc\n"}));
    EXPECT_EQ(lines("abcd\r\n", 5), (Lines{"abcd", "\n"}));
}

TEST_F(Scratch, OnlyRegularFilesOpen) {
    EXPECT_EQ(text_open((dir + "/missing").c_str()), nullptr);
    EXPECT_EQ(text_open(dir.c_str()), nullptr);
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(text_open(fifo.c_str()), nullptr);  // and no wait for a writer
    TextFile* f = text_open(write("x\n").c_str());
    ASSERT_NE(f, nullptr);
    text_close(f);
}

TEST_F(Scratch, SnapshotsCreateTheWholeFolderPath) {
    std::string err;
    ASSERT_TRUE(headless_parse("wait 1", "s", &err));
    headless_install();
    machine_reset();
    const std::string deep = dir + "/a/b/c";
    ASSERT_TRUE(write_snapshot(deep, "shot", &err)) << err;
    struct stat st;
    EXPECT_EQ(stat((deep + "/shot.png").c_str(), &st), 0);
    EXPECT_EQ(stat((deep + "/shot.txt").c_str(), &st), 0);
}

}  // namespace
