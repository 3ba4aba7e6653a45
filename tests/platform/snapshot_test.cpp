// Snapshots and failed expects: what is written, and the system's reason when it
// cannot be. Each test works in a private folder that it removes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/snapshot.h"

using namespace pc98;

namespace {

struct Snapshots : ::testing::Test {
    std::string dir;
    void SetUp() override {
        std::string pattern = testing::TempDir() + "snapshot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        options.snapDir = dir;
    }
    void TearDown() override {
        options.snapDir = ".";
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void start(const std::string& script) {
        std::string err;
        ASSERT_TRUE(headless_parse(script, "s", &err)) << err;
        headless_install();
        machine_reset();
    }
};

// Prints what it reads until ESC.
void echoUntilEsc() {
    ensure_screen();
    for (int c; (c = getch()) != 0x1B;) putch(c);
}

TEST_F(Snapshots, AFailedExpectShowsTheWholeRowAndLeavesItsPicture) {
    start("expect 3 2 the quick fox\n");
    gotoxy(1, 2);
    cputs("> the quick brown fox jumps over the lazy dog");
    EXPECT_EXIT(kbhit(), ::testing::ExitedWithCode(4),
                "^s:1: expect failed at column 3, row 2\n  wanted: the quick fox\n"
                "  actual: the quick brown fox jumps over the lazy dog\n$");
    std::ifstream txt(dir + "/fail-1.txt");
    std::string first, second;
    std::getline(txt, first);
    std::getline(txt, second);
    EXPECT_EQ(second, "> the quick brown fox jumps over the lazy dog");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/fail-1.png"));
}

TEST_F(Snapshots, AnExpectComparesTheWholeRestOfItsLine) {
    // "# b" is part of the wanted text, so the row "a" does not match it.
    start("type a\nexpect 1 1 a # b\nkey Esc\n");
    EXPECT_EXIT(echoUntilEsc(), ::testing::ExitedWithCode(4), "^s:2: expect failed at column 1, row 1\n  wanted: a # b\n");
}

// The ways a snapshot into dir/NAME cannot be written, each with its reason.
struct Blocked {
    const char* what;
    void (*prepare)(const std::string& dir);
    const char* folder;  // the snap directory below dir
    const char* error;   // with D for the snap directory
};
const Blocked blocked[] = {
    {"the folder lies under a file", [](const std::string& d) { std::ofstream(d + "/file") << "x"; }, "/file/shots",
     "cannot create the folder D: Not a directory"},
    {"the folder is a file", [](const std::string& d) { std::ofstream(d + "/file") << "x"; }, "/file",
     "cannot create the folder D: Not a directory"},
    {"the picture's name is a folder", [](const std::string& d) { std::filesystem::create_directory(d + "/shot.png"); }, "",
     "cannot write D/shot.png: Is a directory"},
    {"the text's name is a folder", [](const std::string& d) { std::filesystem::create_directory(d + "/shot.txt"); }, "",
     "cannot write D/shot.txt: Is a directory"},
    {"the disk is full", [](const std::string& d) { std::filesystem::create_symlink("/dev/full", d + "/shot.png"); }, "",
     "cannot write D/shot.png: No space left on device"},
};

std::string withDir(std::string text, const std::string& d) {
    for (size_t p = 0; (p = text.find('D', p)) != std::string::npos; p += d.size()) text.replace(p, 1, d);
    return text;
}

TEST_F(Snapshots, ASnapshotThatCannotBeWrittenNamesTheReason) {
    start("wait 1\n");
    for (const auto& b : blocked) {
        const std::string sub = dir + "/" + b.what;
        std::filesystem::create_directory(sub);
        b.prepare(sub);
        const std::string snapDir = sub + b.folder;
        std::string why;
        EXPECT_FALSE(write_snapshot(snapDir, "shot", &why)) << b.what;
        EXPECT_EQ(why, withDir(b.error, snapDir)) << b.what;
    }
}

TEST_F(Snapshots, AScriptsSnapshotThatCannotBeWrittenEndsWithStatus2AndTheReason) {
    for (const auto& b : blocked) {
        const std::string sub = dir + "/" + b.what;
        std::filesystem::create_directory(sub);
        b.prepare(sub);
        options.snapDir = sub + b.folder;
        start("type a\nsnap shot\nkey Esc\n");
        // Only the step that failed is named: the steps after it are not said to
        // be left unrun.
        EXPECT_EXIT(echoUntilEsc(), ::testing::ExitedWithCode(2), "^s:2: " + withDir(b.error, options.snapDir) + "\n$")
            << b.what;
    }
}

// A full disk (a file size limit of 128 bytes: writes past it fail with EFBIG)
// leaves the snapshot that was there whole, picture and text, and no part of a
// new one; the reason names the file. The text alone fits: it is written only
// once the picture is.
TEST_F(Snapshots, AFullDiskLeavesTheSnapshotThatWasThere) {
    start("wait 1\n");
    ensure_screen();
    cputs("a new screen");
    std::ofstream(dir + "/shot.png") << "the old picture";
    std::ofstream(dir + "/shot.txt") << "the old text";
    auto snapOnAFullDisk = [&]() {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 128;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        const bool written = write_snapshot(dir, "shot", &why);
        std::fprintf(stderr, "%s: %s\n", written ? "written" : "not written", why.c_str());
        std::exit(0);
    };
    EXPECT_EXIT(snapOnAFullDisk(), ::testing::ExitedWithCode(0),
                "^not written: cannot write " + dir + "/shot.png: File too large\n$");
    std::ifstream png(dir + "/shot.png"), txt(dir + "/shot.txt");
    std::string picture, text;
    std::getline(png, picture);
    std::getline(txt, text);
    EXPECT_EQ(picture, "the old picture");
    EXPECT_EQ(text, "the old text");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"shot.png", "shot.txt"}));
}

TEST_F(Snapshots, AFailedExpectWithoutAPictureSaysWhy) {
    std::ofstream(dir + "/file") << "x";
    options.snapDir = dir + "/file";
    start("expect 1 1 x\n");
    EXPECT_EXIT(kbhit(), ::testing::ExitedWithCode(4),
                "  actual: \n  \\(no picture of it: cannot create the folder " + options.snapDir +
                    ": Not a directory\\)\n$");
}

}  // namespace
