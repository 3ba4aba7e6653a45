#include <gtest/gtest.h>

#include <string>

#include "host.h"
#include "machine.h"

using namespace pc98;

namespace {

TEST(Script, BadLinesNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"key Return\nkey Enter\n", "s:2: unknown key 'Enter'"},
        {"# c\n\nwait soon\n", "s:3: bad time 'soon'"},
        {"move 81 1\n", "s:1: cell outside the screen"},
        {"click middle\n", "s:1: unknown button 'middle'"},
        {"snap ../x\n", "s:1: a snapshot name is a plain file name"},
        {"expect 1 1\n", "s:1: 'expect' takes COL ROW TEXT"},
        {"jump 3\n", "s:1: unknown step 'jump'"},
        {"key F1 0\n", "s:1: bad count '0'"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(headless_parse(c.text, "s", &err)) << c.text;
        EXPECT_EQ(err, c.error);
    }
    std::string err;
    EXPECT_TRUE(headless_parse("key ShiftF10 3\ntype 憲法\nmovepx 639 399\ndblclick\nexpect 1 1 a b\n", "s", &err)) << err;
}

struct ScriptOver {};
void throwAtEnd() { throw ScriptOver{}; }

// A tiny program: echoes what it reads until ESC.
void echoUntilEsc() {
    ensure_screen();
    for (;;) {
        int c = getch();
        if (c == 0x1B) return;
        putch(c);
    }
}

TEST(Script, StepsRunInOrderAsTheProgramPolls) {
    std::string err;
    headless_on_end(throwAtEnd);
    ASSERT_TRUE(headless_parse("type ab\nwait 250\nkey Space 2\ntype 法\nexpect 1 1 ab  法\nkey Esc\n", "s", &err));
    headless_install();
    machine_reset();
    uint32_t t0 = millis();
    echoUntilEsc();
    EXPECT_EQ(text_row_utf8(1, 1).substr(0, 7), "ab  法");
    EXPECT_GE(millis() - t0, 250u);
    EXPECT_LT(millis() - t0, 260u);
    // Nothing is left: the next poll ends the script.
    EXPECT_THROW(getch(), ScriptOver);
    headless_on_end(nullptr);
}

TEST(Script, DelaysAdvanceTheVirtualClockAtOnce) {
    std::string err;
    ASSERT_TRUE(headless_parse("wait 999999999", "s", &err));
    headless_install();
    machine_reset();
    uint32_t t0 = millis();
    delay(60000);
    EXPECT_EQ(millis() - t0, 60000u);
    EXPECT_EQ(pc98::time(), 1767225600L + 60);
}

TEST(Script, ClickIsReleasedAfterTheProgramSawIt) {
    std::string err;
    headless_on_end(throwAtEnd);
    ASSERT_TRUE(headless_parse("move 3 2\nclick\n", "s", &err));
    headless_install();
    machine_reset();
    mouse_reset();
    int down = 0, presses = 0, x, y;
    // Poll until the press shows.
    for (int i = 0; i < 10 && !down; ++i) mouse_left_info(&down, &presses, &x, &y);
    EXPECT_EQ(down, 1);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 24);
    mouse_left_info(&down, &presses, &x, &y);
    EXPECT_EQ(down, 0);  // released at the next poll
    EXPECT_THROW(for (;;) mouse_left_info(&down, &presses, &x, &y), ScriptOver);
    headless_on_end(nullptr);
}

}  // namespace

namespace {

TEST(Script, TheFirstQueryOfAProgramIsAPoll) {
    // The script's first step reaches the program at its first look.
    std::string err;
    ASSERT_TRUE(headless_parse("key Space\nwait 100\n", "s", &err));
    headless_install();
    machine_reset();
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), ' ');
}

TEST(Script, ReadingTheLastKeyIsNoNewPoll) {
    // A program that reads every waiting key and ends: the script that gave the
    // keys is not over before the program is.
    std::string err;
    headless_on_end(throwAtEnd);
    ASSERT_TRUE(headless_parse("type ab\n", "s", &err));
    headless_install();
    machine_reset();
    std::string read;
    EXPECT_NO_THROW({
        while (kbhit()) read.push_back(char(getch()));
    });
    EXPECT_EQ(read, "ab");
    // The next look is a poll again, and finds the script over.
    EXPECT_THROW(kbhit(), ScriptOver);
    headless_on_end(nullptr);
}

TEST(Script, AProgramStillRunningWhenTheScriptIsOverEndsWithStatus3) {
    std::string err;
    ASSERT_TRUE(headless_parse("# nothing but\nwait 10\n", "s", &err));
    headless_install();
    machine_reset();
    EXPECT_EXIT(
        for (;;) kbhit(), ::testing::ExitedWithCode(3),
        "s:2: the script is over and the program still runs: ended with status 3\n");
}

TEST(Script, APollAfterADelayDoesNotWaitAgain) {
    std::string err;
    ASSERT_TRUE(headless_parse("wait 999999", "s", &err));
    headless_install();
    machine_reset();
    kbhit();
    const uint32_t t0 = millis();
    // Polls in a row: one poll period each.
    kbhit();
    kbhit();
    EXPECT_EQ(millis() - t0, 2u);
    // A delay, then a poll: the period has long passed, so 45 steps of a fade
    // (100 ms and a poll each) take 4.5 s.
    const uint32_t t1 = millis();
    for (int i = 0; i < 45; ++i) {
        delay(100);
        kbhit();
    }
    EXPECT_EQ(millis() - t1, 4500u);
}

TEST(Script, AFailedExpectShowsTheWholeRow) {
    std::string err;
    ASSERT_TRUE(headless_parse("expect 3 2 the quick fox\n", "s", &err));
    headless_install();
    machine_reset();
    options.snapDir = testing::TempDir();
    gotoxy(1, 2);
    cputs("> the quick brown fox jumps over the lazy dog");
    EXPECT_EXIT(kbhit(), ::testing::ExitedWithCode(4),
                "s:1: expect failed at column 3, row 2\n  wanted: the quick fox\n"
                "  actual: the quick brown fox jumps over the lazy dog\n");
    options.snapDir = ".";
}

}  // namespace
