// Start-up of qm417dem as a learner meets it: the usage rule, every file that
// cannot be opened or read, a missing key index, and the learner's folder left
// as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

// A scratch folder with a copy of the sample course and a learner's folder.
struct Scratch {
    fs::path root, course, learner;
    Scratch() {
        char tmpl[] = "/tmp/qm417-test-XXXXXX";
        root = mkdtemp(tmpl);
        course = root / "course";
        learner = root / "learner";
        fs::create_directories(learner);
        fs::copy(SAMPLE_COURSE, course, fs::copy_options::recursive);
    }
    ~Scratch() { fs::remove_all(root); }
    std::vector<std::string> files() const {
        return {(course / "k38text.dat").string(), (course / "k38text.idx").string(),
                (course / "k38cntnt.mai").string(), (course / "k38cntnt.apd").string()};
    }
    // Runs the program in the learner's folder with this script and arguments.
    Outcome run(const std::string& script, const std::vector<std::string>& args, const std::string& env = "") const {
        const fs::path s = root / "s.script", out = root / "out", err = root / "err";
        std::ofstream(s) << script;
        std::string cmd = "cd '" + learner.string() + "' && " + env + " '" QM417DEM "' --script '" + s.string() + "'";
        for (const auto& a : args) cmd += " '" + a + "'";
        cmd += " >'" + out.string() + "' 2>'" + err.string() + "'";
        Outcome r;
        const int w = std::system(cmd.c_str());
        r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
        r.out = readFile(out);
        r.err = readFile(err);
        return r;
    }
    bool learnerFolderEmpty() const { return fs::is_empty(learner); }
};

// Answers the mouse question, then the error box.
constexpr const char* TWO_KEYS = "key Return\nkey Return\n";

TEST(StartUp, AWrongNumberOfFilesIsAUsageErrorThatTouchesNothing) {
    Scratch s;
    auto files = s.files();
    for (size_t n : {0u, 3u, 5u}) {
        std::vector<std::string> args(files.begin(), files.begin() + std::min<size_t>(n, 4));
        if (n == 5) args.push_back(files[0]);
        const Outcome r = s.run("", args);
        EXPECT_EQ(r.status, 2) << n << " files";
        EXPECT_EQ(r.out, "qm417 file, key_file, cntnt_mai, cntnt_apd") << n << " files";
    }
    EXPECT_TRUE(s.learnerFolderEmpty());
}

TEST(StartUp, AFileThatCannotBeOpenedOrReadEndsWithItsReport) {
    struct Case {
        const char* what;
        int file;            // which of the four is damaged
        const char* bytes;   // its new contents, or nullptr: removed
        const char* report;
    };
    const Case cases[] = {
        {"database missing", 0, nullptr, "Error: fopen in tcd_open"},
        {"database shorter than its header", 0, "12345", "Error: fread in tc_read()"},
        {"main list missing", 2, nullptr, "Error: fopen of k38cntnt.mai"},
        {"examination list missing", 3, nullptr, "Error: fopen of k38cntnt.apd"},
        {"key index shorter than its start record", 1, "\x08", "Error: fread in rdstart"},
    };
    for (const Case& c : cases) {
        Scratch s;
        const fs::path f = s.files()[size_t(c.file)];
        if (c.bytes)
            std::ofstream(f, std::ios::binary | std::ios::trunc) << c.bytes;
        else
            fs::remove(f);
        const Outcome r = s.run(TWO_KEYS, s.files());
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.report), std::string::npos) << c.what << ": " << r.err;
        EXPECT_TRUE(s.learnerFolderEmpty()) << c.what;
    }
}

TEST(StartUp, NoWorkFileCanBeMadeEndsWithTheFirstWindowsName) {
    Scratch s;
    const Outcome r = s.run(TWO_KEYS, s.files(), "TMPDIR=/nonexistent/kenpo");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: fopen of txq"), std::string::npos) << r.err;
    EXPECT_TRUE(s.learnerFolderEmpty());
}

TEST(StartUp, AMissingKeyIndexIsCreatedEmptyAndTheCourseRunsWithEmptyWindows) {
    Scratch s;
    fs::remove(s.files()[1]);
    // No preface text: Return leaves the preface; the titles come from the list;
    // the question window of the first entry is empty.
    const Outcome r = s.run("key Return\nkey Return\nexpect 1 5 前文と国民主権\nkey Return\n"
                        "expect 3 1 前文と国民主権（デモ版）\nkey F7\nkey Return\n",
                        s.files());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(s.files()[1]));
    EXPECT_TRUE(s.learnerFolderEmpty());
}

TEST(StartUp, TheCourseFilesAreNeverChanged) {
    Scratch s;
    std::vector<std::string> before;
    for (const auto& f : s.files()) before.push_back(readFile(f));
    const Outcome r = s.run("key Return 3\ntype 2\nkey Return\ntype 5\nkey Return\n", s.files());
    EXPECT_EQ(r.status, 0) << r.err;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(readFile(s.files()[i]), before[i]) << s.files()[i];
}

}  // namespace
