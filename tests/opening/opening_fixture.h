// A host of virtual time for the opening's tests: polls and waits counted as the
// headless host counts them, keys typed at given times, a log of the waits, and a
// scratch folder as the current directory holding the test's CONSTTN.DAT.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TestHost {
    uint64_t now = 0;       // virtual milliseconds
    uint64_t lastPoll = 0;  // the clock at the previous poll
    long startSeconds = 1767225600;
    unsigned polls = 0;
    unsigned bells = 0;
    struct Wait {
        uint64_t at;
        unsigned ms;
    };
    std::vector<Wait> waits;
    struct Typing {
        uint64_t at;
        std::string bytes;  // Shift-JIS, as the keyboard delivers them
        int key = -1;       // or a pc98::Key pressed
    };
    std::vector<Typing> typing;  // in order of time
    size_t typed = 0;
    std::function<void()> onPoll;  // runs at every poll, after the typing due
};
extern TestHost testHost;

// The machine at power-on on the test host, the host's record cleared.
void installTestHost();
// The graphics plane started (so that console output goes to the screen).
void startScreen();

// The text plane's column x (x, x + 1) from row 1 down, as UTF-8, one character a
// row, blank rows as "_", trailing blank rows dropped.
std::string columnText(int x);
// Text cells (1-based) holding anything but a blank.
bool cellBlank(int col, int row);

// UTF-8 to Shift-JIS for test data.
std::string sjis(const std::string& utf8);

// A scratch folder made the current directory for the test; back at the end.
class InScratchFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void writePrologue(const std::string& bytes);  // CONSTTN.DAT
    std::string folder, previous;
};
