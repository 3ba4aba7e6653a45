#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "printer/printer.h"
#include "tests/support/files.h"

using namespace pc98;

namespace {

int failures = 0;
int countFailure(int, int, int, int) {
    ++failures;
    return HARDERR_FAIL;
}

struct PrinterTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        machine_reset();
        failures = 0;
        harderr(countFailure);
        char tmpl[] = "/tmp/printer-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        unsetenv("KENPO_PRINTER_TIMEOUT");
        unsetenv("KENPO_START_DIR");
        setPrinterTarget(PrinterTarget{});
        machine_reset();
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string file(const char* name) const { return dir + "/" + name; }
    static int job(const std::string& bytes, PrinterReport* r = nullptr) {
        beginPrintJob("job", PrinterCommands::EscP);
        printBytes(bytes.data(), bytes.size());
        return endPrintJob(r);
    }
};

TEST_F(PrinterTest, FileTargetGetsEveryJobAppendedWhenItEnds) {
    setPrinterTarget(printerTargetOf(file("out.bin")));
    beginPrintJob("one", PrinterCommands::EscP);
    printBytes("\x1b@\x82\xa0", 4);
    EXPECT_EQ(readFile(file("out.bin")), "") << "nothing goes out before the job ends";
    printBytes("\r\n\x0c", 3);
    EXPECT_EQ(endPrintJob(nullptr), PRN_SENT);
    EXPECT_EQ(readFile(file("out.bin")), "\x1b@\x82\xa0\r\n\x0c");
    EXPECT_EQ(job("second\x0c"), PRN_SENT);
    EXPECT_EQ(readFile(file("out.bin")), "\x1b@\x82\xa0\r\n\x0c" "second\x0c");
    EXPECT_EQ(failures, 0);
}

// Every run of the command appends its input and a mark of its own end.
TEST_F(PrinterTest, CommandTargetRunsOnceForEveryJobAndEndsWithIt) {
    setPrinterTarget(printerTargetOf("|{ cat; echo '<run>'; } >> '" + file("runs.txt") + "'"));
    EXPECT_EQ(job("first\x0c"), PRN_SENT);
    EXPECT_EQ(readFile(file("runs.txt")), "first\x0c<run>\n") << "the command has ended with the job";
    EXPECT_EQ(job("second\x0c"), PRN_SENT);
    EXPECT_EQ(readFile(file("runs.txt")), "first\x0c<run>\nsecond\x0c<run>\n");
}

TEST_F(PrinterTest, BytesWrittenOutsideAJobEndAJobAtEachFormFeed) {
    setPrinterTarget(printerTargetOf("|{ cat; echo '<run>'; } >> '" + file("runs.txt") + "'"));
    printBytes("page 1\x0cpage 2\x0cpart", 18);
    EXPECT_EQ(readFile(file("runs.txt")), "page 1\x0c<run>\npage 2\x0c<run>\n");
    printBytes(" of 3\x0c", 6);
    EXPECT_EQ(readFile(file("runs.txt")), "page 1\x0c<run>\npage 2\x0c<run>\npart of 3\x0c<run>\n");
}

TEST_F(PrinterTest, AJobStillOpenGoesOutWhenTheProgramEnds) {
    const std::string path = file("at-exit.bin");
    EXPECT_EXIT(
        {
            setPrinterTarget(printerTargetOf("|cat > '" + path + "'"));
            printBytes("line one\r\n", 10);
            printBytes("line two\r\n", 10);
            pc98::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(path), "line one\r\nline two\r\n");
}

TEST_F(PrinterTest, AnEmptyJobRunsNothing) {
    setPrinterTarget(printerTargetOf("|echo ran >> '" + file("runs.txt") + "'"));
    EXPECT_EQ(job(""), PRN_SENT);
    EXPECT_EQ(readFile(file("runs.txt")), "");
}

// The keeping target gets the job when no target is set.
std::string handled;
std::string handledName;
PrinterCommands handledCommands;
void saveOk(const PrinterJob& job, const std::string&, PrinterDelivery* d) {
    handledName = job.name;
    handled = job.bytes;
    handledCommands = job.commands;
    d->outcome = PRN_SAVED;
    d->target = "/home/learner/Documents/\xe6\x86\xb2\xe6\xb3\x95/a.pdf";  // 憲法
}
void saveFails(const PrinterJob&, const std::string&, PrinterDelivery* d) {
    d->outcome = PRN_FAILED;
    d->fault = PRN_CANNOT_SAVE;
    d->target = "/read-only/x.pdf";
    d->reason = "Read-only file system";
}

TEST_F(PrinterTest, WithoutATargetTheHandlerSavesTheJobAndNamesTheFileInShiftJis) {
    setKeepingTarget(PrinterTarget{saveOk, ""});
    PrinterReport r;
    beginPrintJob("\x96\xe2\x91\xe8-03", PrinterCommands::Nm);  // 問題-03
    printBytes("abc\x0c", 4);
    EXPECT_EQ(endPrintJob(&r), PRN_SAVED);
    EXPECT_EQ(handled, "abc\x0c");
    EXPECT_EQ(handledName, "\x96\xe2\x91\xe8-03");
    EXPECT_EQ(handledCommands, PrinterCommands::Nm) << "the job's command set as it was begun";
    EXPECT_STREQ(r.target, "/home/learner/Documents/\x8c\x9b\x96\x40/a.pdf");
    EXPECT_EQ(r.fault, PRN_NO_FAULT);
}

struct FailureCase {
    const char* label;
    std::string target;  // --printer; "" = none
    void (*handler)(const PrinterJob&, const std::string&, PrinterDelivery*);
    int fault;
    int status;
    const char* reportedTarget;
    const char* reason;
};

TEST_F(PrinterTest, AFailedJobIsReportedWithItsTargetAndReason) {
    const std::string fifo = file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // A FIFO that holds the program is a failure too: not waited on for ever.
    alarm(120);
    const FailureCase cases[] = {
        {"folder missing", "/nonexistent-dir/printer", nullptr, PRN_CANNOT_OPEN, 0, "/nonexistent-dir/printer",
         "No such file or directory"},
        {"a folder as the file", dir, nullptr, PRN_CANNOT_OPEN, 0, dir.c_str(), "Is a directory"},
        {"device full", "/dev/full", nullptr, PRN_CANNOT_WRITE, 0, "/dev/full", "No space left on device"},
        {"a FIFO no one reads", fifo, nullptr, PRN_CANNOT_OPEN, 0, fifo.c_str(), "no program reads from it"},
        {"command fails", "|cat > /dev/null; exit 3", nullptr, PRN_COMMAND_FAILED, 3, "cat > /dev/null; exit 3",
         "exit status 3"},
        {"no such command", "|no-such-printer-command-here", nullptr, PRN_CANNOT_START, 127,
         "no-such-printer-command-here", "command not found"},
        {"nothing set", "", nullptr, PRN_NO_TARGET, 0, "", "no printer is set (use --printer FILE or --printer '|COMMAND')"},
        {"'|' names no command", "| ", nullptr, PRN_NO_TARGET, 0, "",
         "no printer is set (use --printer FILE or --printer '|COMMAND')"},
        {"handler fails", "", saveFails, PRN_CANNOT_SAVE, 0, "/read-only/x.pdf", "Read-only file system"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        setPrinterTarget(printerTargetOf(c.target));
        setKeepingTarget(PrinterTarget{c.handler, ""});
        failures = 0;
        PrinterReport r;
        EXPECT_EQ(job("text\r\n\x0c", &r), PRN_FAILED);
        EXPECT_EQ(r.outcome, PRN_FAILED);
        EXPECT_EQ(r.fault, c.fault);
        EXPECT_EQ(r.status, c.status);
        EXPECT_STREQ(r.target, c.reportedTarget);
        EXPECT_STREQ(r.reason, c.reason);
        EXPECT_EQ(failures, 1) << "the critical-error routine answers the write fault";
    }
    alarm(0);
}

// A full disk (a file size limit: writes past it fail with EFBIG) leaves the
// print file as it was: no part of the job is left in it.
TEST_F(PrinterTest, AJobThatDoesNotGoInWholeLeavesTheFileAsItWas) {
    const std::string path = file("jobs.prn");
    std::ofstream(path, std::ios::binary) << "the jobs before\x0c";
    auto printOnAFullDisk = [&]() {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 64;
        setrlimit(RLIMIT_FSIZE, &limit);
        setPrinterTarget(printerTargetOf(path));
        PrinterReport r;
        const int outcome = job(std::string(200, 'x') + "\x0c", &r);
        std::fprintf(stderr, "%d %s\n", outcome, r.reason);
        std::exit(0);
    };
    EXPECT_EXIT(printOnAFullDisk(), testing::ExitedWithCode(0), "^-1 File too large\n$");
    EXPECT_EQ(readFile(path), "the jobs before\x0c");
}

TEST_F(PrinterTest, AFailureDoesNotStopTheNextJob) {
    setPrinterTarget(printerTargetOf(file("sub/out.bin")));
    EXPECT_EQ(job("lost\x0c"), PRN_FAILED);
    ASSERT_EQ(std::system(("mkdir '" + file("sub") + "'").c_str()), 0);
    EXPECT_EQ(job("kept\x0c"), PRN_SENT);
    EXPECT_EQ(readFile(file("sub/out.bin")), "kept\x0c");
}

TEST_F(PrinterTest, AJobNoOneAskedAboutTellsItsFailureOnTheTerminal) {
    EXPECT_EXIT(
        {
            setPrinterTarget(printerTargetOf("/nonexistent-dir/printer"));
            printBytes("abc", 3);
            pc98::exit(0);
        },
        testing::ExitedWithCode(0),
        "^printer: '/nonexistent-dir/printer': No such file or directory; the job is not printed\n$");
}

// The command gets the signals at their defaults, whatever the program ignores:
// SIGPIPE (13) is not among those its shell ignores.
TEST_F(PrinterTest, TheCommandDoesNotInheritSigpipeIgnored) {
    std::signal(SIGPIPE, SIG_IGN);
    setPrinterTarget(printerTargetOf("|cat > /dev/null; grep '^SigIgn:' /proc/$$/status > '" + file("ignored") + "'"));
    ASSERT_EQ(job("x\x0c"), PRN_SENT);
    const std::string line = readFile(file("ignored"));
    ASSERT_EQ(line.compare(0, 7, "SigIgn:"), 0) << line;
    const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << line;
}

// $KENPO_START_DIR, the folder the learner started from: commands run there and
// a relative file is taken from there; one that is not absolute is not used.
TEST_F(PrinterTest, CommandsAndRelativeFilesBelongToTheStartFolder) {
    ASSERT_EQ(mkdir(file("start").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(file("private").c_str(), 0777), 0);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(file("private").c_str()), 0);
    struct Case {
        const char* label;
        const char* startDir;  // nullptr: unset; "@": the folder start
        std::string target;
        std::string written;  // where the job's bytes must be
    };
    const Case cases[] = {
        {"command", "@", "|cat > out.prn", file("start/out.prn")},
        {"relative file", "@", "sub.prn", file("start/sub.prn")},
        {"absolute file", "@", file("abs.prn"), file("abs.prn")},
        {"command, no start folder", nullptr, "|cat > out2.prn", file("private/out2.prn")},
        {"command, relative start folder", "start", "|cat > out3.prn", file("private/out3.prn")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.startDir) unsetenv("KENPO_START_DIR");
        else setenv("KENPO_START_DIR", std::string(c.startDir) == "@" ? file("start").c_str() : c.startDir, 1);
        setPrinterTarget(printerTargetOf(c.target));
        EXPECT_EQ(job("job\x0c"), PRN_SENT);
        EXPECT_EQ(readFile(c.written), "job\x0c");
    }
    ASSERT_EQ(chdir(here), 0);
}

bool stopNow() { return true; }

// A command that keeps its job past the printer's time, or while the program is
// asked to end, is reported and left running; it is reaped when it ends, never
// left a zombie.
TEST_F(PrinterTest, ACommandPastItsTimeIsReportedLeftRunningAndReapedWhenItEnds) {
    struct Case {
        const char* label;
        const char* timeout;
        bool stopping;
        const char* reason;
    };
    const Case cases[] = {
        {"past its time", "0.3", false, "no end within 0.3 s; left running"},
        {"the program ends", "600", true, "the program ends; left running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        setenv("KENPO_PRINTER_TIMEOUT", c.timeout, 1);
        setPrinterRoutines(PrinterRoutines{[] { critical_error(0x0A); }, c.stopping ? stopNow : nullptr});
        const std::string pidFile = file("pid");
        const std::string goFile = file("go");
        std::remove(pidFile.c_str());
        std::remove(goFile.c_str());
        // It waits for the test's word, then ends.
        setPrinterTarget(printerTargetOf("|echo $$ > '" + pidFile + "'; while [ ! -e '" + goFile +
                                         "' ]; do sleep 0.05; done"));
        PrinterReport r;
        EXPECT_EQ(job("x\x0c", &r), PRN_FAILED);
        EXPECT_EQ(r.fault, PRN_COMMAND_FAILED);
        EXPECT_STREQ(r.reason, c.reason);
        // The command may not have written its number yet when the program was ending.
        std::string pid;
        for (int i = 0; i < 3000 && pid.empty(); ++i) {
            pid = readFile(pidFile);
            if (pid.empty()) usleep(10000);
        }
        ASSERT_FALSE(pid.empty());
        const pid_t child = pid_t(std::atoi(pid.c_str()));
        EXPECT_EQ(kill(child, 0), 0) << "still running after the report";
        std::ofstream(goFile).put('x');
        // Gone from the process table once ended: reaped, not a zombie.
        bool gone = false;
        for (int i = 0; i < 3000 && !gone; ++i) {
            gone = kill(child, 0) != 0;
            if (!gone) usleep(10000);
        }
        EXPECT_TRUE(gone) << "the ended command is left a zombie";
    }
}

TEST_F(PrinterTest, ALongTargetIsCutAtACharacterBoundary) {
    std::string name = dir + "/";
    for (int i = 0; i < 300; ++i) name += "\xe3\x81\x82";  // あ: two bytes in Shift-JIS
    name += "/x";
    setPrinterTarget(printerTargetOf(name));
    PrinterReport r;
    EXPECT_EQ(job("x", &r), PRN_FAILED);
    const size_t n = std::strlen(r.target);
    EXPECT_LT(n, PRN_TEXT);
    EXPECT_GT(n, PRN_TEXT - 3);
    const std::string expected = utf8_to_sjis(name).substr(0, n);
    EXPECT_EQ(std::string(r.target), expected);
    EXPECT_EQ(uint8_t(r.target[n - 2]), 0x82) << "ends on a whole character";
}

}  // namespace
