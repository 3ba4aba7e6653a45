#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/options.h"
#include "platform/run.h"

using namespace pc98;

namespace {

// What the program's main got, thrown out of run so that the test sees it.
struct Started {
    std::vector<std::string> args;
};

int recordingMain(int argc, char** argv) {
    Started s;
    for (int i = 1; i < argc; ++i) s.args.push_back(argv[i]);
    throw s;
}

struct Outcome {
    bool started = false;
    std::vector<std::string> args;  // the positional arguments main got
    int status = -1;                // when run returned
    std::string out, err;
};

Outcome runWith(const ProgramInfo& info, std::vector<std::string> argv) {
    options = Options{};
    argv.insert(argv.begin(), info.name);
    std::vector<char*> av;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    Outcome o;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        o.status = run(int(av.size()) - 1, av.data(), info, recordingMain);
    } catch (const Started& s) {
        o.started = true;
        o.args = s.args;
    }
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    options = Options{};
    return o;
}

const ProgramInfo noArguments{"k38eend2", "", "a program that takes options only"};
const ProgramInfo fourFiles{"qm417dem", "TEXT_DB KEY_INDEX MAIN_LIST MOCK_LIST", "a program that takes files"};

TEST(Options, UsageErrorsAreNamedWithStatus2) {
    struct Case {
        const ProgramInfo* info;
        std::vector<std::string> argv;
        const char* error;  // the first line on standard error
    } cases[] = {
        {&noArguments, {"-x"}, "k38eend2: unknown option '-x' (options are spelt with two dashes)"},
        {&noArguments, {"-headless"}, "k38eend2: unknown option '-headless' (options are spelt with two dashes)"},
        {&fourFiles, {"-v", "a", "b", "c", "d"}, "qm417dem: unknown option '-v' (options are spelt with two dashes)"},
        {&noArguments, {"stray"}, "k38eend2: unexpected argument 'stray': k38eend2 takes options only"},
        {&noArguments, {"--headless", "a", "b"}, "k38eend2: unexpected argument 'a': k38eend2 takes options only"},
        {&noArguments, {"--", "-h"}, "k38eend2: unexpected argument '-h': k38eend2 takes options only"},
        {&noArguments, {"-"}, "k38eend2: unexpected argument '-': k38eend2 takes options only"},
        {&noArguments, {"--snapdir", "out"}, "k38eend2: unknown option '--snapdir'"},
        {&noArguments, {"--headless=yes"}, "k38eend2: option '--headless' takes no value"},
        {&noArguments, {"--help=1"}, "k38eend2: option '--help' takes no value"},
        {&noArguments, {"--scale"}, "k38eend2: option '--scale' needs a value"},
        {&noArguments, {"--scale", "0"}, "k38eend2: bad value '0' for --scale (1 ... 16 or fit)"},
        {&noArguments, {"--scale", "fits"}, "k38eend2: bad value 'fits' for --scale (1 ... 16 or fit)"},
        {&noArguments, {"--poll-ms=fast"}, "k38eend2: bad value 'fast' for --poll-ms (1 ... 1000)"},
        {&noArguments, {"--start-time", "-5"}, "k38eend2: bad value '-5' for --start-time"},
    };
    for (const auto& c : cases) {
        const Outcome o = runWith(*c.info, c.argv);
        const std::string what = c.argv.front();
        EXPECT_FALSE(o.started) << what;
        EXPECT_EQ(o.status, 2) << what;
        EXPECT_EQ(o.err, std::string(c.error) + "\nTry '" + c.info->name + " --help'.\n") << what;
        EXPECT_EQ(o.out, "") << what;
    }
}

TEST(Options, AScriptThatCannotBeReadIsAUsageError) {
    for (const char* script : {"/", ".", "/nonexistent-folder/s"}) {
        const Outcome o = runWith(noArguments, {"--script", script});
        EXPECT_FALSE(o.started) << script;
        EXPECT_EQ(o.status, 2) << script;
        const std::string why = std::string(script).back() == 's' ? "No such file or directory" : "Is a directory";
        EXPECT_EQ(o.err, "k38eend2: cannot read script '" + std::string(script) + "': " + why + "\n") << script;
    }
}

// A script that is not a regular file or a pipe, or beyond its bounds, is refused
// with status 1 before the program starts; one just within them starts it.
TEST(Options, AScriptIsARegularFileOrAPipeWithinItsBounds) {
    char folder[] = "/tmp/kenpo-script-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const auto file = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
        return dir + "/" + name;
    };
    const std::string longLine(kScriptLineLimit + 1, 'a');
    const std::string fullLine(kScriptLineLimit, 'a');
    // Comment lines of the longest length, up to (or one byte past) the script's bound.
    const auto bigScript = [&](size_t total) {
        std::string s;
        const std::string line = "#" + std::string(kScriptLineLimit - 1, 'x') + "\n";
        while (s.size() + line.size() <= total) s += line;
        return s + std::string(total - s.size(), '\n');
    };
    struct Case {
        std::string what, path;
        int status;         // -1: the program starts
        std::string error;  // after "k38eend2: refused script 'PATH': "
    };
    const std::vector<Case> cases = {
        {"a line one byte too long", file("long", "wait 1\ntype " + longLine.substr(5) + "\nwait 1\n"), 1,
         "line 2 is longer than " + std::to_string(kScriptLineLimit) + " bytes"},
        {"a last line one byte too long, no line end", file("lastlong", "wait 1\n# " + longLine.substr(2)), 1,
         "line 2 is longer than " + std::to_string(kScriptLineLimit) + " bytes"},
        {"a line of the bound with CR LF", file("full", "# " + fullLine.substr(2) + "\r\nwait 1\r\n"), -1, ""},
        {"a line of the bound at the end", file("fullend", "wait 1\n# " + fullLine.substr(2)), -1, ""},
        {"one byte past the script's bound", file("big", bigScript(kScriptLimit + 1)), 1,
         "longer than " + std::to_string(kScriptLimit) + " bytes"},
        {"the script's bound", file("bound", bigScript(kScriptLimit)), -1, ""},
        {"/dev/null", "/dev/null", 1, "a character device, not a regular file or a pipe"},
        {"/dev/zero", "/dev/zero", 1, "a character device, not a regular file or a pipe"},
    };
    for (const Case& c : cases) {
        const Outcome o = runWith(noArguments, {"--script", c.path});
        EXPECT_EQ(o.started, c.status == -1) << c.what << ": " << o.err;
        if (c.status == -1) continue;
        EXPECT_EQ(o.status, c.status) << c.what;
        EXPECT_EQ(o.err, "k38eend2: refused script '" + c.path + "': " + c.error + "\n") << c.what;
    }

    // A pipe that never ends (a line without end, then lines without end) is
    // refused at the bound, not read for ever.
    std::signal(SIGPIPE, SIG_IGN);
    for (const char* fill : {"a", "wait 1\n"}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::thread writer([fd = fds[1], fill] {
            const std::string chunk = [&] {
                std::string s;
                while (s.size() < 4096) s += fill;
                return s;
            }();
            while (::write(fd, chunk.data(), chunk.size()) > 0) {
            }
            close(fd);
        });
        const std::string path = "/dev/fd/" + std::to_string(fds[0]);
        const Outcome o = runWith(noArguments, {"--script", path});
        close(fds[0]);
        writer.join();
        EXPECT_FALSE(o.started) << fill;
        EXPECT_EQ(o.status, 1) << fill;
        EXPECT_EQ(o.err, "k38eend2: refused script '" + path + "': " +
                             (fill[1] ? "longer than " + std::to_string(kScriptLimit) : "line 1 is longer than " + std::to_string(kScriptLineLimit)) +
                             " bytes\n")
            << fill;
    }
    std::signal(SIGPIPE, SIG_DFL);
    std::filesystem::remove_all(dir);
}

TEST(Options, HelpAndVersionGoToStandardOutput) {
    struct Case {
        const ProgramInfo* info;
        const char* arg;
        const char* start;  // how standard output begins
    } cases[] = {
        {&noArguments, "-h", "Usage: k38eend2 [OPTIONS]\n"},
        {&noArguments, "--help", "Usage: k38eend2 [OPTIONS]\n"},
        {&fourFiles, "-h", "Usage: qm417dem [OPTIONS] TEXT_DB KEY_INDEX MAIN_LIST MOCK_LIST\n"},
        {&noArguments, "--version", "k38eend2 "},
    };
    for (const auto& c : cases) {
        const Outcome o = runWith(*c.info, {c.arg, "--scale", "0"});  // nothing after it is looked at
        EXPECT_FALSE(o.started) << c.arg;
        EXPECT_EQ(o.status, 0) << c.arg;
        EXPECT_EQ(o.out.rfind(c.start, 0), 0u) << c.arg << ": " << o.out;
        EXPECT_EQ(o.err, "") << c.arg;
    }
}

TEST(Options, ProgramsGetTheirArgumentsAfterTheOptions) {
    struct Case {
        const ProgramInfo* info;
        std::vector<std::string> argv;
        std::vector<std::string> args;
    } cases[] = {
        {&noArguments, {"--headless"}, {}},
        {&noArguments, {"--headless", "--"}, {}},
        // The courseware counts its arguments itself: any number reaches it.
        {&fourFiles, {"--headless", "a"}, {"a"}},
        {&fourFiles, {"--headless", "--scale=3", "a", "b", "c", "d"}, {"a", "b", "c", "d"}},
        {&fourFiles, {"--headless", "--scale", "fit", "a"}, {"a"}},
        {&fourFiles, {"--headless", "--", "-a", "b"}, {"-a", "b"}},
        // Options come first: what follows the first argument is an argument.
        {&fourFiles, {"--headless", "a", "-x", "--scale"}, {"a", "-x", "--scale"}},
        {&fourFiles, {"--headless", "-", "b"}, {"-", "b"}},
    };
    for (const auto& c : cases) {
        const Outcome o = runWith(*c.info, c.argv);
        EXPECT_TRUE(o.started) << c.argv.back() << ": " << o.err;
        EXPECT_EQ(o.args, c.args) << c.argv.back();
    }
}

}  // namespace
