// The common options of the programs, as the command line and the configuration
// file set them; read by the hosts and the printer.
#pragma once
#include <string>
#include <vector>

namespace pc98 {

// --scale fit: the largest whole multiple that the screen, then the window, holds.
constexpr int SCALE_FIT = 0;

struct Options {
    bool headless = false;
    std::string script;
    std::string snapDir = ".";
    long startTime = 1767225600;  // 2026-01-01 00:00 UTC
    int pollMs = 1;
    int scale = SCALE_FIT;  // 1 ... 16, or SCALE_FIT
    bool fullscreen = false;
    bool stretched = false;  // 4:3: the 400 rows shown in 480, every fifth twice
    std::string printer;
    // The learner's state: the folder --state-dir names (empty: the default of
    // the run), and none at all with --no-state or the configuration file's
    // state = off.
    std::string stateDir;
    bool noState = false;
    // From the configuration file (window runs only): the key codes of today's
    // keyboard chosen for HELP, ROLL UP and ROLL DOWN (empty: the defaults), and
    // the folder for PDFs (empty: 憲法 in the documents folder).
    std::vector<int> helpKeys, rollUpKeys, rollDownKeys;
    std::string pdfFolder;
};
extern Options options;

}  // namespace pc98
