// The learner's state files on their own: fields with tabs, line feeds and
// backslashes come back as they went; other courses' lines stay as they were;
// the history keeps what it held and stands each record on a line of its own;
// damaged lines are named and skipped; the time carries its offset.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "state/state.h"

namespace {

// A scratch folder that lives as long as the object. The destructor deletes it by path, so a copy
// would take the folder away from the original; pass it by reference.
struct Folder {
    std::string path;
    Folder() {
        // mkdtemp writes the name it chose over the X's, so the template has to be an array that
        // can be changed.
        char tmpl[] = "/tmp/kenpo-state-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
    // A file that is not there reads as an empty string, the same as an empty file.
    std::string read(const std::string& name) const {
        std::ifstream in(path + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& name, const std::string& text) const {
        // The stream is a temporary: it is closed at the end of the statement, so the text is in
        // the file before the code under test opens it. What the file held before is replaced.
        std::ofstream(path + "/" + name, std::ios::binary) << text;
    }
};

TEST(Fields, EveryFieldComesBackAsItWent) {
    // The awkward ones are a backslash followed by a real t, which must not come back as a tab,
    // and a backslash at the end, which must not swallow the separator behind it.
    const std::string cases[] = {"", "plain", "a\tb", "line\nfeed", "back\\slash", "\\t is no tab", "end\\",
                                 "\t\n\\", "日本国憲法　第９条"};
    for (const std::string& a : cases)
        for (const std::string& b : cases) {
            const std::string line = learner::escapeField(a) + "\t" + learner::escapeField(b);
            EXPECT_EQ(line.find('\n'), std::string::npos) << a;
            const auto f = learner::splitFields(line);
            // Two empty fields make a line of one tab, and that too must split in two. The check
            // stops the test because f[0] and f[1] are read next.
            ASSERT_EQ(f.size(), 2u) << a << " | " << b;
            EXPECT_EQ(f[0], a);
            EXPECT_EQ(f[1], b);
        }
}

TEST(KeptSettings, ACourseIsFoundByItsPathAndTheOtherLinesStay) {
    Folder d;
    // Tab and line feed are what separates fields and lines in the file, so this path is only
    // found again if it is escaped on writing and restored on reading.
    const std::string odd = "/courses/with\ttab\nand line/k38text.dat";
    const std::string other = "/elsewhere/k38text.dat\tclickSpeed=99\tfuture=1";
    d.write(learner::SETTINGS_FILE, std::string(learner::SETTINGS_HEAD) + "\n" + other + "\n");
    // The second set replaces the first under the same path and reaches the top of int16_t, 32767.
    const int16_t v1[] = {400, 70, 12000, 2}, v2[] = {-5, 0, 32767, 1};
    std::string why;
    ASSERT_TRUE(learner::keepSettings(d.path, odd, v1, &why)) << why;
    ASSERT_TRUE(learner::keepSettings(d.path, odd, v2, &why)) << why;
    const std::string text = d.read(learner::SETTINGS_FILE);
    EXPECT_EQ(text.substr(0, text.find('\n')), learner::SETTINGS_HEAD);
    EXPECT_NE(text.find("\n" + other + "\n"), std::string::npos) << text;
    // Three lines: the head, the other course, this course. A second line for the same course, or
    // a raw line feed out of its path, would make it more.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    std::vector<std::string> warnings;
    const learner::KeptSettings k = learner::readKeptSettings(d.path, odd, &warnings);
    EXPECT_TRUE(warnings.empty()) << warnings[0];
    for (int i = 0; i < learner::SETTING_COUNT; ++i) {
        ASSERT_TRUE(k.value[i]) << i;
        EXPECT_EQ(*k.value[i], v2[i]) << learner::SETTING_NAMES[i];
    }
    // The other course's, the one of its settings this version knows.
    const learner::KeptSettings o = learner::readKeptSettings(d.path, "/elsewhere/k38text.dat", &warnings);
    EXPECT_EQ(o.value[0], int16_t(99));
    EXPECT_FALSE(o.value[1]);
    // The list was empty until here, so the one warning belongs to this reading. Its line number 2
    // also shows that the other course still stands right below the head.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("settings.tsv:2: 'future=1' is not one of"), std::string::npos) << warnings[0];
}

TEST(KeptSettings, ABadFieldLeavesItsSettingToTheCourse) {
    struct Case {
        const char* line;
        int kept;  // how many of the four come from the file
        const char* warning;
    };
    // A bad field costs only itself. In the fourth line -32768, the lowest int16_t, is kept and
    // the empty printerMode is not: one kept, one warning. 40000 is past 32767 and is refused, not
    // wrapped.
    const Case cases[] = {
        {"clickSpeed=1\tscrollSpeed=2\tsquashSpeed=3\tprinterMode=2", 4, nullptr},
        {"clickSpeed=x\tscrollSpeed=2", 1, "bad value for clickSpeed: 'x'"},
        {"clickSpeed=40000", 0, "bad value for clickSpeed: '40000'"},
        {"clickSpeed=-32768\tprinterMode=", 1, "bad value for printerMode: ''"},
        {"clickspeed=3", 0, "'clickspeed=3' is not one of"},
        {"", 0, nullptr},
    };
    for (const Case& c : cases) {
        Folder d;
        // An empty case leaves the path alone on its line, with no tab. The line ends in CR LF,
        // and the CR must not become part of the last value, or printerMode=2 would fail.
        d.write(learner::SETTINGS_FILE, std::string(learner::SETTINGS_HEAD) + "\n/c/k38text.dat" +
                                            (*c.line ? "\t" : "") + c.line + "\r\n");
        std::vector<std::string> warnings;
        const learner::KeptSettings k = learner::readKeptSettings(d.path, "/c/k38text.dat", &warnings);
        int kept = 0;
        for (const auto& v : k.value) kept += v ? 1 : 0;
        EXPECT_EQ(kept, c.kept) << c.line;
        if (c.warning) {
            ASSERT_EQ(warnings.size(), 1u) << c.line;
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
            EXPECT_NE(warnings[0].find("settings.tsv:2: "), std::string::npos) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty()) << c.line << ": " << warnings[0];
        }
    }
}

TEST(History, RecordsAreAppendedWholeAfterWhatTheFileHeld) {
    struct Case {
        const char* held;  // nullptr: no file
        const char* before;  // what must stand before the first record
    };
    const std::string head = std::string(learner::HISTORY_HEAD) + "\n";
    // A missing and an empty file both get the version line first. A last line without its line
    // feed is closed before the record is added, so that the record does not run into the damaged
    // text.
    const Case cases[] = {
        {nullptr, learner::HISTORY_HEAD},
        {"", learner::HISTORY_HEAD},
        {"# kenpo history 1\nexam\tcut sho", "# kenpo history 1\nexam\tcut sho"},
        {"# kenpo history 1\n", "# kenpo history 1"},
    };
    learner::ExamRecord e{"2027-01-02T20:15:00+09:00", "/c/k38text.dat", 70, 30, 845, {3, 7, 12}};
    learner::AnswerRecord a{"2027-01-02T20:31:12+09:00", "/c/k38text.dat", "天皇", "――　総論　――", 3, false};
    for (const Case& c : cases) {
        Folder d;
        if (c.held) d.write(learner::HISTORY_FILE, c.held);
        std::string why;
        ASSERT_TRUE(learner::appendRecord(d.path, learner::recordLine(e), &why)) << why;
        ASSERT_TRUE(learner::appendRecord(d.path, learner::recordLine(a), &why)) << why;
        const std::string text = d.read(learner::HISTORY_FILE);
        // recordLine brings its own line feed. The one added here is what ends the text that stood
        // before.
        EXPECT_EQ(text, std::string(c.before) + "\n" + learner::recordLine(e) + learner::recordLine(a));
        std::vector<std::string> warnings;
        const learner::History h = learner::parseHistory(text, "h", &warnings);
        ASSERT_EQ(h.exams.size(), 1u) << c.before;
        EXPECT_EQ(h.exams[0].wrong, e.wrong);
        EXPECT_EQ(h.exams[0].seconds, 845);
        ASSERT_EQ(h.answers.size(), 1u);
        EXPECT_EQ(h.answers[0].heading, a.heading);
        // The cut line stays in the file, so each reading warns of it once, while both records
        // behind it are still read.
        EXPECT_EQ(warnings.size(), std::string(c.before).find("cut") != std::string::npos ? 1u : 0u);
    }
}

// Programs writing at the same time (the courseware in two windows): every
// record lands whole, none is lost.
TEST(History, WritersAtOnceLoseNoRecord) {
    Folder d;
    constexpr int writers = 4, records = 150;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string why;
            for (int i = 0; i < records; ++i) {
                // The 200 x's make each record long enough for mixed writes to show. The choice 1
                // + i % 5 stays within 1 to 5, since parseHistory refuses others.
                learner::AnswerRecord a{"T", "/c/k38text.dat", "Q" + std::to_string(w) + std::string(200, 'x'),
                                        "H" + std::to_string(i), 1 + i % 5, i % 2 == 0};
                if (!learner::appendRecord(d.path, learner::recordLine(a), &why)) _exit(1);
            }
            // The child has to end here. Returning from the test would run Folder's destructor and
            // delete the folder while the other writers are still at work.
            _exit(0);
        }
        children.push_back(pid);
    }
    // The file is read only after every child has ended; before that, records could still be on
    // their way.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> warnings;
    const std::string text = d.read(learner::HISTORY_FILE);
    const learner::History h = learner::parseHistory(text, "h", &warnings);
    EXPECT_TRUE(warnings.empty()) << warnings[0];
    // 4 writers with 150 records each make 600. A lost record lowers the count, and a torn one
    // would also bring a warning.
    EXPECT_EQ(h.answers.size(), size_t(writers * records));
    EXPECT_EQ(text.find(learner::HISTORY_HEAD), 0u);
    // All writers start without a file, yet only one may write the version line. Searching from
    // position 1 passes over the one at the start.
    EXPECT_EQ(text.find(learner::HISTORY_HEAD, 1), std::string::npos) << "a second version line";
}

TEST(History, DamagedLinesAreNamedAndSkipped) {
    struct Case {
        const char* line;
        const char* why;  // nullptr: a good record
    };
    // An exam needs seven fields, and the last may be empty: with the tab after 845 nothing was
    // wrong, without it there are six fields and the line is refused. Fields beyond the seventh
    // are ignored. 100 is still accepted, 101 is not.
    const Case cases[] = {
        {"exam\tT\t/c\t70\t30\t845\t3,7,12", nullptr},
        {"exam\tT\t/c\t100\t30\t0\t", nullptr},
        {"exam\tT\t/c\t70\t30\t845\t3,7,12\tfield of a later version", nullptr},
        {"answer\tT\t/c\tQ\tH\t5\t1", nullptr},
        {"exam\tT\t/c\t70\t30\t845", "has 7 fields"},
        {"exam\tT\t/c\t101\t30\t845\t", "no number"},
        {"exam\tT\t/c\t70\tthirty\t845\t", "no number"},
        {"exam\tT\t/c\t70\t30\t845\t3,,7", "not numbers separated by commas"},
        {"exam\t\t/c\t70\t30\t845\t", "no time"},
        {"answer\tT\t/c\tQ\tH\t6\t1", "not 1 ... 5"},
        {"answer\tT\t/c\tQ\tH\t2\tyes", "not 1 ... 5"},
        {"score\tT\t/c", "not a kind of record"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        const std::string text = std::string(learner::HISTORY_HEAD) + "\n" + c.line + "\n";
        const learner::History h = learner::parseHistory(text, "history.tsv", &warnings);
        EXPECT_EQ(h.exams.size() + h.answers.size(), c.why ? 0u : 1u) << c.line;
        if (c.why) {
            ASSERT_EQ(warnings.size(), 1u) << c.line;
            // Found at position 0, so the warning begins with the name given to parseHistory and
            // the line's number, 2 because the version line is the first.
            EXPECT_EQ(warnings[0].find("history.tsv:2: "), 0u) << warnings[0];
            EXPECT_NE(warnings[0].find(c.why), std::string::npos) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty()) << c.line << ": " << warnings[0];
        }
    }
}

TEST(Time, LocalTimeWithItsOffset) {
    struct Case {
        const char* zone;
        const char* want;
    };
    // In TZ the offset counts westward, opposite to the one in the timestamp: JST-9 is +09:00.
    // 1800000000 is 08:00 UTC, so Japan has 17:00 and NST3:30 has 04:30.
    const Case cases[] = {
        {"UTC0", "2027-01-15T08:00:00+00:00"},
        {"JST-9", "2027-01-15T17:00:00+09:00"},
        {"NST3:30", "2027-01-15T04:30:00-03:30"},
    };
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate what getenv returned. Afterwards old only tells whether
    // TZ was set at all, as an empty TZ is not the same as none.
    const std::string saved = old ? old : "";
    for (const Case& c : cases) {
        setenv("TZ", c.zone, 1);
        // Makes the C library take up the changed TZ.
        tzset();
        EXPECT_EQ(learner::localTimestamp(1800000000), c.want) << c.zone;
    }
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    // The zone belongs to the whole process, so the tests that run after this one need the old one
    // back.
    tzset();
}

}  // namespace
