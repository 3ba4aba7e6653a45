// DOS services of the virtual PC-98: clock, delay, random numbers, interrupt
// vectors and the end of the program.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "printer/printer.h"

namespace pc98 {

Options options;
volatile int signalled = 0;

namespace {

Host currentHost{};
void (*closeRoutine)() = nullptr;
bool closing = false;
int endingStatus = 0;

// rand: the linear congruential generator of the DOS C library,
// seed = seed * 22695477 + 1, result = bits 16..30 of the seed.
uint32_t randSeed = 1;

Vector vectors[256];
CriticalHandler criticalRoutine = nullptr;

}  // namespace

void set_host(const Host& h) { currentHost = h; }
const Host& host() { return currentHost; }

void dos_reset() {
    randSeed = 1;
    for (auto& v : vectors) v = nullptr;
    criticalRoutine = nullptr;
    closeRoutine = nullptr;
    closing = false;
    endingStatus = 0;
    resetPrinter();
    // A failed delivery is a write fault for the critical-error routine.
    // A request to end (a signal, the window's close) stops any wait on a target.
    setPrinterRoutines(PrinterRoutines{[] { critical_error(0x0A); },
                                       [] { return signalled != 0 || (currentHost.quitPending && currentHost.quitPending()); }});
}

long time(long* t) {
    long s = currentHost.nowSeconds ? currentHost.nowSeconds() : (long)::time(nullptr);
    if (t) *t = s;
    return s;
}

uint32_t millis() { return currentHost.nowMs ? (uint32_t)currentHost.nowMs() : 0; }

void delay(unsigned ms) {
    if (currentHost.pause) currentHost.pause(ms);
}

int rand() {
    randSeed = randSeed * 22695477u + 1u;
    return (int)((randSeed >> 16) & 0x7FFF);
}

void srand(unsigned seed) { randSeed = seed; }

Vector getvect(int n) { return vectors[n & 0xFF]; }
void setvect(int n, Vector v) { vectors[n & 0xFF] = v; }
void callvect(int n) {
    if (vectors[n & 0xFF]) vectors[n & 0xFF]();
}

void harderr(CriticalHandler h) { criticalRoutine = h; }

int critical_error(int errval) { return criticalRoutine ? criticalRoutine(errval, 0, 0, 0) : HARDERR_FAIL; }

void set_close_routine(void (*routine)()) { closeRoutine = routine; }

int exit_status() { return endingStatus; }

void exit(int status) {
    endingStatus = status;
    finishPrinter();
    if (currentHost.closeDisplay) currentHost.closeDisplay();
    std::fflush(stdout);
    std::exit(status);
}

void request_close(int status) {
    if (!closing) {
        closing = true;
        if (closeRoutine) closeRoutine();
    }
    exit(status);
}

bool term_key_waits() { return vm.screenInUse || isatty(0); }

// One key from the terminal, for the last words of a program without a screen
// (their prompt is on standard error, and so is the newline after the key);
// nothing is waited for when standard input is not a terminal. 0 when a signal
// ended the wait.
int terminal_key() {
    if (!isatty(0)) return 0;
    termios old{}, raw{};
    tcgetattr(0, &old);
    raw = old;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
    // SIGINT and SIGTERM end the wait too: their handler only sets a flag, and a
    // read would be restarted after it.
    unsigned char c = 0;
    ssize_t n = 0;
    for (;;) {
        pollfd in{0, POLLIN, 0};
        if (signalled) break;
        if (::poll(&in, 1, 100) > 0) {
            n = ::read(0, &c, 1);
            break;
        }
    }
    tcsetattr(0, TCSANOW, &old);
    std::fputc('\n', stderr);
    return n == 1 ? c : 0;
}

}  // namespace pc98
