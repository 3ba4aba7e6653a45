// The hosts' side of the virtual PC-98: what moves events in and pictures out,
// the common options, and the program entry. Used by the hosts, by the programs'
// main functions and by the tests; the programs' own code does not need it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc98.h"

namespace pc98 {

// PC-98 keys as the hosts deliver them.
enum class Key {
    Return, Esc, Space, Tab, BS, Up, Down, Left, Right, RollUp, RollDown, Ins, Del,
    Home, ShiftHome, Help, Stop, CtrlC,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    ShiftF1, ShiftF2, ShiftF3, ShiftF4, ShiftF5, ShiftF6, ShiftF7, ShiftF8, ShiftF9, ShiftF10,
    CtrlF1, CtrlF2, CtrlF3, CtrlF4, CtrlF5, CtrlF6, CtrlF7, CtrlF8, CtrlF9, CtrlF10,
};
bool key_from_name(const std::string& name, Key* key);
std::string key_names();  // every name key_from_name accepts, for messages
// "unknown key 'X'", a hint when X is a keyboard's name for a PC-98 key or a
// name in another case, and the names accepted.
std::string unknown_key_message(const std::string& name);

// Input into the machine.
void press_key(Key k);
void type_sjis(const std::string& bytes);  // text input, already Shift-JIS
void mouse_move(int x, int y);             // pixel position, clamped to the screen
void mouse_button(int button, bool down);  // 0 left, 1 right
bool mouse_button_seen(int button);        // the program has seen the current state
int mouse_button_down(int button);
bool input_pending();                      // keys not yet read, or a press not yet seen
void clear_input();

// A host: a record of routines the machine calls.
struct Host {
    bool (*openDisplay)(std::string* why);  // false: no display (why says what failed)
    void (*closeDisplay)();
    void (*poll)(bool empty);   // one input poll; empty = no input was pending
    void (*pause)(unsigned ms); // a delay of the program
    uint64_t (*nowMs)();        // the machine's clock
    long (*nowSeconds)();       // wall-clock seconds since the epoch
    void (*bell)();
};
void set_host(const Host& h);
const Host& host();

// The common options.
struct Options {
    bool headless = false;
    std::string script;
    std::string snapDir = ".";
    long startTime = 1767225600;  // 2026-01-01 00:00 UTC
    int pollMs = 1;
    int scale = 2;
    bool fullscreen = false;
    bool stretched = false;  // 4:3: the 400 rows shown in 480, every fifth twice
    std::string printer;
    // From the configuration file (window runs only): the key codes of today's
    // keyboard chosen for HELP, ROLL UP and ROLL DOWN (empty: the defaults), and
    // the folder for PDFs (empty: 憲法 in the documents folder).
    std::vector<int> helpKeys, rollUpKeys, rollDownKeys;
    std::string pdfFolder;
};
extern Options options;

// Asks the program to end (window close, SIGINT, SIGTERM, end of a script): runs
// the program's close routine once, then ends with status.
[[noreturn]] void request_close(int status);
extern volatile int signalled;  // set by SIGINT / SIGTERM, acted on at the next poll

// The machine back to its power-on state (tests run many programs in one process).
void machine_reset();

// Snapshots: NAME.png (640 x 400, what the screen shows) and NAME.txt (the text
// plane as UTF-8) in dir. false and a reason on failure.
bool write_snapshot(const std::string& dir, const std::string& name, std::string* why);
bool write_png(const std::string& path, const uint32_t* pixels, int w, int h);

// The headless host. A script is parsed whole before the program runs.
bool headless_parse(const std::string& text, const std::string& name, std::string* err);
void headless_install();               // makes the headless host current
unsigned headless_bell_count();
// The line of the first step other than a wait that has not run; 0 when none,
// and when a failed step (an expect, a snapshot) has ended the run.
int headless_unrun_step();
const std::string& headless_script_name();
// What happens when the script has run out and the program, after one more poll
// to end of its own accord, polls again: by default request_close(3); tests may
// install their own routine (which may throw).
void headless_on_end(void (*routine)());
// A run without a script (after headless_parse of nothing): the program gets no
// input and plays by itself; when its clock reaches limitMs it is ended with
// status 3 and a word on standard error naming the program.
void headless_run_free(uint64_t limitMs, const std::string& program);
constexpr uint64_t HEADLESS_FREE_RUN_MS = 10 * 60 * 1000;  // ten minutes of the virtual clock

// The SDL host.
void sdl_install();

// The browser host (Emscripten builds only).
void web_install();

// Program entry: parses the common options (before the positional arguments),
// installs the host and calls main with the program name and the positional
// arguments. Exit statuses: 2 for a usage error of the common options.
struct ProgramInfo {
    const char* name;      // "k38eend2"
    const char* synopsis;  // positional arguments, for --help
    const char* summary;   // one line
};
int run(int argc, char** argv, const ProgramInfo& info, int (*main)(int, char**));

}  // namespace pc98
