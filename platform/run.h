// Program entry: what a program's main function calls.
#pragma once
#include <cstddef>

namespace pc98 {

// The bounds of a --script: the bytes of one line (its line end aside) and of the
// whole script. A script beyond either, or one that is neither a regular file nor
// a pipe (a device such as /dev/zero, a socket), is refused with status 1 before
// the program starts; one that cannot be opened, or a folder, is a usage error.
constexpr size_t kScriptLineLimit = 64 * 1024;
constexpr size_t kScriptLimit = 16 * 1024 * 1024;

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
