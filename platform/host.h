// A host of the virtual PC-98: the record of routines the machine calls to show
// its screen, wait and keep time, and the end of a run. Used by the hosts and the
// tests; the programs see only pc98.h.
#pragma once
#include <cstdint>
#include <string>

namespace pc98 {

struct Host {
    bool (*openDisplay)(std::string* why);  // false: no display (why says what failed)
    void (*closeDisplay)();
    void (*poll)(bool empty);   // one input poll; empty = no input was pending
    void (*pause)(unsigned ms); // a delay of the program
    uint64_t (*nowMs)();        // the machine's clock
    long (*nowSeconds)();       // wall-clock seconds since the epoch
    void (*bell)();
    bool (*quitPending)();      // the window's close is waiting to be seen (null: no window)
};
void set_host(const Host& h);
const Host& host();

// Asks the program to end (window close, SIGINT, SIGTERM, end of a script): runs
// the program's close routine once, then ends with status.
[[noreturn]] void request_close(int status);
extern volatile int signalled;  // set by SIGINT / SIGTERM, acted on at the next poll

// The machine back to its power-on state (tests run many programs in one process).
void machine_reset();

}  // namespace pc98
