// Program entry: what a program's main function calls.
#pragma once

namespace pc98 {

// Parses the common options (before the positional arguments), installs the host
// and calls main with the program name and the positional arguments. Exit
// statuses: 2 for a usage error of the common options.
struct ProgramInfo {
    const char* name;      // "k38eend2"
    const char* synopsis;  // positional arguments, for --help
    const char* summary;   // one line
    const char* title = nullptr;  // the window's title (UTF-8); the name when none
};
int run(int argc, char** argv, const ProgramInfo& info, int (*main)(int, char**));

}  // namespace pc98
