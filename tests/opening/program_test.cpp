// k38open itself, headless, in a scratch folder: its end by itself, SPACE, a
// missing or unreadable CONSTTN.DAT, the columns as a script sees them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/opening/opening_fixture.h"
#include "tests/support/files.h"

namespace {

struct Outcome {
    int status;
    std::string out;  // standard output and error
};

class Program : public InScratchFolder {
protected:
    Outcome run(const std::string& script, const std::string& extra = "") {
        std::ofstream(folder + "/s") << script;
        const std::string cmd = std::string(K38OPEN) + " --script s --snap-dir snaps " + extra + " >out 2>&1";
        const int st = std::system(cmd.c_str());
        return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, readFile(folder + "/out")};
    }
    bool exists(const std::string& name) {
        struct stat st;
        return ::stat((folder + "/" + name).c_str(), &st) == 0;
    }
};

// Thirty lines of up to 24 full-width characters: thirty columns, three of them
// moving the text.
std::string thirtyLines() {
    std::string text;
    const char* words[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    for (int i = 0; i < 30; ++i) {
        std::string line;
        for (int k = 0; k <= i % 24; ++k) line += words[(i + k) % 10];
        text += sjis(line) + "\r\n";
    }
    return text;
}

// The Part's waits for a prologue of n columns: the title 18.5 s, 1 s, the
// panels 6 + 7 + 20 s, the columns, the wipe's 2 s and the last 1 s.
unsigned waits(int columns) { return 18500 + 1000 + 33000 + 500 * columns + 2000 + 1000; }

TEST_F(Program, EndsByItselfWithStatus0WhenItsWaitsHavePassed) {
    writePrologue(thirtyLines());
    const unsigned w = waits(30);
    // Still running half a second before the waits add up (the growing bars also
    // take a poll a step, about 2.5 s in all).
    Outcome early = run("wait " + std::to_string(w - 500) + "\n");
    EXPECT_EQ(early.status, 3) << early.out;
    EXPECT_NE(early.out.find("s:1: the script is over and the program still runs"), std::string::npos) << early.out;
    Outcome late = run("wait " + std::to_string(w + 3000) + "\n");
    EXPECT_EQ(late.status, 0) << late.out;
    EXPECT_EQ(late.out, "");
}

TEST_F(Program, ColumnsOnTheTextPlaneAsAScriptSeesThem) {
    writePrologue(sjis("日本国憲法は、\r\n最高法規である。\r\n"));
    // After the panels the two columns stand at 79-80 and 76-77 with the turned
    // marks; the wipe leaves them in front.
    const std::string script =
        "wait 56000\n"
        "expect 79 1 日\n"
        "expect 79 6 は\n"
        "expect 79 7 ‘\n"
        "expect 76 7 る\n"
        "expect 76 8 “\n"
        "snap prologue\n"
        "wait 10000\n";
    Outcome r = run(script);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string txt = readFile(folder + "/snaps/prologue.txt");
    EXPECT_NE(txt.find("最 日"), std::string::npos) << txt;
    // Two runs of one script give the same pictures.
    const std::string png = readFile(folder + "/snaps/prologue.png");
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(run(script).status, 0);
    EXPECT_EQ(readFile(folder + "/snaps/prologue.png"), png);
}

TEST_F(Program, SpaceEndsItAtOnce) {
    writePrologue(thirtyLines());
    for (const char* at : {"100", "30000", "58000"}) {
        // SPACE as the last step: the program's own status.
        Outcome r = run(std::string("wait ") + at + "\nkey Space\n");
        EXPECT_EQ(r.status, 0) << at << ": " << r.out;
        // Not a millisecond later: the snapshot never runs, and a step that never
        // ran gives status 5.
        r = run(std::string("wait ") + at + "\nkey Space\nwait 1\nsnap late\n");
        EXPECT_EQ(r.status, 5) << at << ": " << r.out;
        EXPECT_NE(r.out.find("s:4: the program ended before this step ran"), std::string::npos) << r.out;
        EXPECT_FALSE(exists("snaps/late.png")) << "still running after SPACE at " << at;
    }
}

TEST_F(Program, MissingPrologueEndsWithFileOpenErrorAfterThePanels) {
    // The panels take 33 s of waits from 19.5 s on: at 50 s they still play.
    Outcome r = run("wait 50000\nsnap panels\nwait 40000\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(exists("snaps/panels.png"));
    EXPECT_NE(r.out.find("Error: file open error"), std::string::npos) << r.out;
}

TEST_F(Program, APrologueThatIsNoFileCannotBeOpened) {
    ASSERT_EQ(::mkdir((folder + "/CONSTTN.DAT").c_str(), 0777), 0);
    Outcome dir = run("wait 90000\n");
    EXPECT_EQ(dir.status, 1);
    EXPECT_NE(dir.out.find("Error: file open error"), std::string::npos) << dir.out;
    ASSERT_EQ(::rmdir((folder + "/CONSTTN.DAT").c_str()), 0);
    // A pipe with no writer: refused at once, never waited on.
    ASSERT_EQ(::mkfifo((folder + "/CONSTTN.DAT").c_str(), 0600), 0);
    const auto t0 = std::chrono::steady_clock::now();
    Outcome fifo = run("wait 90000\n");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_EQ(fifo.status, 1);
    EXPECT_NE(fifo.out.find("Error: file open error"), std::string::npos) << fifo.out;
}

TEST_F(Program, UsageAndOptions) {
    Outcome help = run("", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: k38open [OPTIONS]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("CONSTTN.DAT"), std::string::npos);
    Outcome bad = run("", "--colour");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("unknown option '--colour'"), std::string::npos);
}

}  // namespace
