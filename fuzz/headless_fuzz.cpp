// Fuzz target: the headless script language. The input is a script. It must
// parse the same with CR LF line ends as with LF; a refused one names its line.
// A script that parses and neither snaps nor expects (those end a run by writing
// files, or by failing) is then played on the headless host to a program that
// reads every key, has a break routine and looks at the mouse at every poll, for
// at most 20000 polls: no step may crash it or put the mouse off the screen.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/machine.h"

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "headless: %s\n", what.c_str());
    __builtin_trap();
}

struct ScriptOver {};
[[noreturn]] void throwOver() { throw ScriptOver{}; }

// CTRL+C goes on, as the programs' own break routines have it (without one DOS
// ends the program).
int goOn() { return 1; }

constexpr int kPollBudget = 20000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string err;
    pc98::headless_on_end(throwOver);
    const bool ok = pc98::headless_parse(text, "fuzz.script", &err);
    if (!ok && err.rfind("fuzz.script:", 0) != 0) fault("an error that does not name the script: " + err);
    if (text.find('\r') == std::string::npos) {
        std::string crlf;
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        std::string err2;
        if (pc98::headless_parse(crlf, "fuzz.script", &err2) != ok || err2 != (ok ? "" : err))
            fault("CR LF line ends parse otherwise: " + err + " / " + err2);
    }
    if (!ok || text.find("snap") != std::string::npos || text.find("expect") != std::string::npos) return 0;

    pc98::machine_reset();
    pc98::options = pc98::Options{};
    if (!pc98::headless_parse(text, "fuzz.script", &err)) fault("parsed once, refused the second time");
    pc98::headless_install();
    pc98::ctrlbrk(goOn);
    try {
        for (int polls = 0; polls < kPollBudget; ++polls) {
            // Every question polls, and a key step gives one key a poll: one key
            // read a round, or a long key step would keep this loop for ever.
            if (pc98::kbhit()) pc98::getch();
            int x, y, buttons, down, presses;
            pc98::mouse_position(&x, &y, &buttons);
            if (x < 0 || x >= pc98::GFX_W || y < 0 || y >= pc98::GFX_H) fault("the mouse off the screen");
            pc98::mouse_left_info(&down, &presses, &x, &y);
            pc98::mouse_right_info(&down, &presses, &x, &y);
        }
    } catch (const ScriptOver&) {
    }
    pc98::clear_input();
    return 0;
}
