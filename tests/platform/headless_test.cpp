#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"

using namespace pc98;

namespace {

TEST(Script, BadLinesNameTheLine) {
    struct Case {
        const char* text;
        std::string error;
    } cases[] = {
        {"key Return\nkey Enter\n", "s:2: unknown key 'Enter' (did you mean Return?); the keys are " + key_names()},
        {"# c\n\nwait soon\n", "s:3: bad time 'soon'"},
        {"move 81 1\n", "s:1: cell outside the screen (columns 1 to 80, rows 1 to 25)"},
        {"movepx 640 0\n", "s:1: pixel outside the screen (x 0 to 639, y 0 to 399)"},
        {"expect 1 26 a\n", "s:1: bad cell (columns 1 to 80, rows 1 to 25)"},
        {"key 3\n", "s:1: '3' is no key name: to type it, use 'type 3'"},
        {"key あ 2\n", "s:1: 'あ' is no key name: to type it, use 'type あ'"},
        {"tap left\n", "s:1: 'tap' takes 0 arguments"},
        {"\xEF\xBB\xBFwait 1\n\xEF\xBB\xBFwait 1\n", "s:2: unknown step '\xEF\xBB\xBFwait'"},
        {"click middle\n", "s:1: unknown button 'middle'"},
        {"snap ../x\n", "s:1: a snapshot name is a plain file name"},
        {"expect 1 1\n", "s:1: 'expect' takes COL ROW TEXT"},
        {"jump 3\n", "s:1: unknown step 'jump'"},
        {"key F1 0\n", "s:1: bad count '0' (a whole number from 1)"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(headless_parse(c.text, "s", &err)) << c.text;
        EXPECT_EQ(err, c.error);
    }
    std::string err;
    EXPECT_TRUE(headless_parse("key ShiftF10 3\ntype 憲法\nmovepx 639 399\ndblclick\nexpect 1 1 a b\n", "s", &err)) << err;
    EXPECT_TRUE(headless_parse("snap a # a comment, no second name\nkey CtrlF10 # ctrl\n", "s", &err)) << err;
    // A byte-order mark opens the file, as editors write it: the first step is read.
    EXPECT_TRUE(headless_parse("\xEF\xBB\xBFwait 1\ntap\n", "s", &err)) << err;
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

TEST(Script, WithoutAScriptTheProgramPlaysByItselfForABoundedTime) {
    struct Case {
        const char* what;
        void (*loop)();
    };
    const Case cases[] = {
        {"a program that waits for a key", [] { for (;;) kbhit(); }},
        {"a program that only waits", [] { for (;;) delay(1000); }},
    };
    for (const Case& c : cases) {
        std::string err;
        ASSERT_TRUE(headless_parse("", "script", &err));
        headless_run_free(60000, "prog");
        headless_install();
        machine_reset();
        EXPECT_EXIT(
            {
                c.loop();
            },
            ::testing::ExitedWithCode(3),
            "^prog: headless without a script, and still running after 60 s of its clock: ended with status 3\n$")
            << c.what;
    }
    // One that ends before the limit ends as it will: its delays and polls run
    // on, with no input, up to the limit.
    std::string err;
    ASSERT_TRUE(headless_parse("", "script", &err));
    headless_run_free(60000, "prog");
    headless_install();
    machine_reset();
    const uint32_t t0 = millis();
    bool keyed = false;
    while (millis() - t0 < 59000) {
        keyed = keyed || kbhit();
        delay(500);
    }
    EXPECT_FALSE(keyed);
    // A script parsed afterwards is no free run.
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

}  // namespace

namespace {

TEST(Script, EveryKeyNameInTheListIsAcceptedAndNamesItsOwnKey) {
    // The list in the messages, its ranges written out.
    std::vector<std::string> names;
    std::istringstream in(key_names());
    for (std::string w, prev; in >> w; prev = w) {
        if (w != "...") {
            names.push_back(w);
            continue;
        }
        std::string last;
        in >> last;
        const std::string prefix = prev.substr(0, prev.size() - 1);  // "F", "ShiftF", "CtrlF"
        for (int i = 2; i <= 10; ++i) names.push_back(prefix + std::to_string(i));
        EXPECT_EQ(names.back(), last);
        w = last;
    }
    EXPECT_EQ(names.size(), 18u + 30u);
    std::set<int> keys;
    for (const auto& n : names) {
        Key k;
        EXPECT_TRUE(key_from_name(n, &k)) << n;
        keys.insert(int(k));
    }
    EXPECT_EQ(keys.size(), names.size());  // no two names for one key
    for (const char* ctrl : {"CtrlC", "CtrlF1", "CtrlF10"}) EXPECT_NE(std::find(names.begin(), names.end(), ctrl), names.end());
}

TEST(Script, AnUnknownKeyPointsToTheNameMeant) {
    struct Case {
        const char* name;
        const char* meant;  // "" when no name is near
    } cases[] = {
        {"Enter", "Return"},   {"Escape", "Esc"},   {"Backspace", "BS"}, {"PageDown", "RollUp"},
        {"PageUp", "RollDown"}, {"Insert", "Ins"},   {"Delete", "Del"},   {"End", "Help"},
        {"F11", "Help"},       {"Pause", "Stop"},   {"return", "Return"}, {"SPACE", "Space"},
        {"f3", "F3"},          {"shiftf10", "ShiftF10"}, {"ctrlc", "CtrlC"}, {"ctrlf1", "CtrlF1"},
        {"F0", ""},            {"F12", ""},         {"Ctrl", ""},        {"Space#x", ""},
    };
    for (const auto& c : cases) {
        const std::string tail = "; the keys are " + key_names();
        const std::string want = std::string("unknown key '") + c.name + "'" +
                                 (*c.meant ? std::string(" (did you mean ") + c.meant + "?)" : "") + tail;
        EXPECT_EQ(unknown_key_message(c.name), want) << c.name;
        Key k;
        EXPECT_FALSE(key_from_name(c.name, &k)) << c.name;
    }
}

// The echo program's screen after a script whose last step is ESC.
std::string echoed(const std::string& script) {
    std::string err;
    headless_on_end(throwAtEnd);
    if (!headless_parse(script, "s", &err)) return "error: " + err;
    headless_install();
    machine_reset();
    echoUntilEsc();
    headless_on_end(nullptr);
    std::string row = text_row_utf8(1, 1);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

TEST(Script, CommentsEndStepsButNotTexts) {
    struct Case {
        const char* script;
        const char* result;  // the echoed row, or the parse error
    } cases[] = {
        {"# a whole line\n   # indented\n\t# after a tab\ntype a\nkey Esc\n", "a"},
        {"type ab # c\nkey Esc\n", "ab # c"},
        {"type #ab\nkey Esc\n", "#ab"},
        {"key Space 2 # twice\ntype x\nkey Esc\n", "  x"},
        {"key Space\t# a tab before it\ntype x\nkey Esc #\n", " x"},
        {"wait 5 #five ms\ntype z\nkey Esc\n", "z"},
        {"move 3 4 # a cell\nclick # left\ntype m\nkey Esc\n", "m"},
        {"type a # b\nexpect 1 1 a # b\nkey Esc\n", "a # b"},
        // Without a blank before it '#' is part of the word.
        {"key Space#x\n", "error: s:1: unknown key 'Space#x'; the keys are "},
        {"wait 10#x\n", "error: s:1: bad time '10#x'"},
        {"key\t# nothing else\n", "error: s:1: 'key' takes 1 to 2 arguments"},
        {"snap # only a comment\n", "error: s:1: 'snap' takes 1 argument"},
    };
    for (const auto& c : cases) {
        std::string got = echoed(c.script);
        // A key error's list of names is checked elsewhere.
        if (got.find("; the keys are ") != std::string::npos) got = got.substr(0, got.find("; the keys are ") + 15);
        EXPECT_EQ(got, c.result) << c.script;
    }
}

}  // namespace
