#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "host.h"
#include "machine.h"

using namespace pc98;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int failures = 0;
int countFailure(int, int, int, int) {
    ++failures;
    return HARDERR_FAIL;
}

// Each case runs in a child process: the printer stream is opened once per run.
TEST(Printer, FileTargetReceivesTheBytesAsSent) {
    std::string path = testing::TempDir() + "printer-out.bin";
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
            options.printer = path;
            const char job[] = "\x1b@\x82\xa0\r\n\x0c";
            size_t n = prn_write(job, sizeof job - 1);
            pc98::exit(n == sizeof job - 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(path), std::string("\x1b@\x82\xa0\r\n\x0c"));
}

TEST(Printer, CommandTargetGetsThePipe) {
    std::string path = testing::TempDir() + "printer-pipe.bin";
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
            options.printer = "|cat > '" + path + "'";
            prn_write("line one\r\n", 10);
            prn_write("line two\r\n", 10);
            pc98::exit(0);  // closes the pipe and waits for the command
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(path), "line one\r\nline two\r\n");
}

TEST(Printer, TargetThatCannotBeOpenedDropsTheBytesAndSaysSoOnce) {
    EXPECT_EXIT(
        {
            options.printer = "/nonexistent-dir/printer";
            harderr(countFailure);
            size_t a = prn_write("abc", 3);
            size_t b = prn_write("def", 3);
            pc98::exit(a == 0 && b == 0 && failures >= 1 ? 7 : 1);
        },
        testing::ExitedWithCode(7), "^printer: cannot open '/nonexistent-dir/printer': No such file or directory; the printed output is dropped\n$");
}

}  // namespace
