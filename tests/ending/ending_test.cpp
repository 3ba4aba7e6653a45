#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "tests/support/files.h"

namespace {

TEST(EndingZoom, SmallestStartBoxReachesTheFullScreenAtFrame25) {
    EndingBox box{100, 75, 125, 0};
    int l, t, r;
    pc98::machine_reset();
    endingFrame(box, 20, &l, &t, &r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 15);
    EXPECT_EQ(r, 625);
    endingFrame(box, 21, &l, &t, &r);
    EXPECT_EQ(r, 639);
    endingFrame(box, 24, &l, &t, &r);
    EXPECT_EQ(t, 3);
    endingFrame(box, 25, &l, &t, &r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 639);
}

TEST(EndingZoom, LongestZoomHas39Frames) {
    // The right edge starting at 600 moves one pixel a frame.
    EndingBox box{539, 75, 600, 1};
    int l, t, r, i = 0;
    do endingFrame(box, ++i, &l, &t, &r);
    while (!(l == 0 && t == 0 && r == 639));
    EXPECT_EQ(i, 39);
}

void runInProcess(const char* script) {
    std::string err;
    ASSERT_TRUE(pc98::headless_parse(script, "s", &err)) << err;
    pc98::headless_install();
    pc98::machine_reset();
    EXPECT_EQ(runEnding(), 0);
}

TEST(EndingRun, AKeyDuringTheZoomStopsItAtOnce) {
    // The first look for a key is a poll: the script's first step reaches the
    // first frame.
    runInProcess("key Return\n");
    EXPECT_EQ(endingFrames, 1);
    runInProcess("wait 3000\nkey Return\n");
    EXPECT_GE(endingFrames, 20);
    EXPECT_LE(endingFrames, 39);
}

// --- the program itself, headless, with snapshots

struct Png {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[(y * w + x) * 3];
        return p[0] << 16 | p[1] << 8 | p[2];
    }
};

bool readPng(const std::string& path, Png* out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    out->w = img.width;
    out->h = img.height;
    out->rgb.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

// A private folder for one test, removed at its end, so that runs side by side
// never share files and none is left behind.
struct Scratch {
    std::string path;
    Scratch() {
        std::string t = testing::TempDir() + "ending-test-XXXXXX";
        if (mkdtemp(t.data())) path = t;
    }
    ~Scratch() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string dir(const char* name) const { return path + "/" + name; }
};

int runProgram(const std::string& dir, const std::string& script, const std::string& extra = "") {
    std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
    std::ofstream(dir + "/s") << script;
    std::string cmd = std::string(K38EEND2) + " --script " + dir + "/s --snap-dir " + dir + " " + extra + " >" + dir +
                      "/out 2>&1";
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(EndingProgram, LastFrameWithTheTextsAndIdenticalRuns) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string a = scratch.dir("a"), b = scratch.dir("b");
    const char* script = "wait 3000\nsnap end\nkey Return\n";
    ASSERT_EQ(runProgram(a, script), 0) << readFile(a + "/out");
    ASSERT_EQ(runProgram(b, script), 0);
    Png png;
    ASSERT_TRUE(readPng(a + "/end.png", &png));
    ASSERT_EQ(png.w, 640);
    ASSERT_EQ(png.h, 400);
    // Sky colour 10 (8, 15, 8) or 11 (8, 15, 15) in the top left corner, the black
    // bottom band along the bottom edge.
    uint32_t sky = png.at(0, 0);
    EXPECT_TRUE(sky == 0x88FF88 || sky == 0x88FFFF) << std::hex << sky;
    for (int x = 0; x < 640; x += 7) ASSERT_EQ(png.at(x, 399), 0u) << x;
    // The closing words: black strokes of size 5 around (279, 149), white ones of
    // the label around (480, 342).
    int black = 0, white = 0;
    for (int y = 130; y < 170; ++y)
        for (int x = 140; x < 420; ++x) black += png.at(x, y) == 0;
    for (int y = 334; y < 350; ++y)
        for (int x = 400; x < 560; ++x) white += png.at(x, y) == 0xFFFFFF;
    EXPECT_GT(black, 500);
    EXPECT_GT(white, 100);
    std::string txt = readFile(a + "/end.txt");
    EXPECT_EQ(std::count(txt.begin(), txt.end(), '\n'), 25);
    EXPECT_EQ(readFile(a + "/end.png"), readFile(b + "/end.png"));
    EXPECT_EQ(txt, readFile(b + "/end.txt"));
}

TEST(EndingProgram, KeyAtOnceEndsAtAPartialLogo) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string d = scratch.dir("c");
    // The program ended with the key: the rest of the script did not run, and a
    // step that never ran makes the status 5.
    EXPECT_EQ(runProgram(d, "key Return\nsnap never\n"), 5);
    EXPECT_NE(readFile(d + "/out").find("/s:2: the program ended before this step ran"), std::string::npos);
    EXPECT_TRUE(readFile(d + "/never.png").empty());
}

TEST(EndingProgram, ExitStatusesOfTheHost) {
    struct Case {
        const char* script;
        const char* extra;
        int status;
        const char* says;
    } cases[] = {
        {"wait 5000\n", "", 3, ""},                               // the script ran out
        {"wait 10\nexpect 1 1 hello\n", "", 4, "s:2: expect failed"},
        {"wait x\n", "", 2, "s:1: bad time 'x'"},
        {"", "--colour", 2, "unknown option '--colour'"},
        {"", "--poll-ms 0", 2, "bad value '0' for --poll-ms"},
    };
    Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string d = scratch.dir("d");
    for (const auto& c : cases) {
        EXPECT_EQ(runProgram(d, c.script, c.extra), c.status) << c.script << c.extra;
        EXPECT_NE(readFile(d + "/out").find(c.says), std::string::npos) << readFile(d + "/out");
        if (c.status == 4) {  // a failed expect leaves its picture behind
            EXPECT_FALSE(readFile(d + "/fail-2.png").empty());
            EXPECT_FALSE(readFile(d + "/fail-2.txt").empty());
        }
    }
    std::string cmd = std::string(K38EEND2) + " --script /nonexistent/script >/dev/null 2>&1";
    int st = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(st), 2);
}

}  // namespace
