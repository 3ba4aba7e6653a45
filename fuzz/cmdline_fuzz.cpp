// Fuzz target: the command lines of the programs, as pc98::run reads them. The
// input is the arguments, parted by NUL bytes; its first byte picks the program:
// one that takes options only (k38open, k38eend2) or the courseware with its four
// files. Every '/' becomes '_', and the run is in a scratch folder made once per
// process that holds one script, "s": no argument can name a file elsewhere.
// run must end with 0 (help, version) or 2 (a usage error), or reach main with
// the options in their ranges, the script option naming that one file, and the
// arguments that follow the options; a program that takes no arguments gets none.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/options.h"
#include "platform/run.h"

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "cmdline: %s\n", what.c_str());
    __builtin_trap();
}

struct Started {
    std::vector<std::string> args;
};

int recordingMain(int argc, char** argv) {
    Started s;
    for (int i = 1; i < argc; ++i) s.args.push_back(argv[i]);
    throw s;
}

const pc98::ProgramInfo optionsOnly{"k38open", "", "a program that takes options only"};
const pc98::ProgramInfo fourFiles{"qm417dem", "TEXT_DB KEY_INDEX MAIN_LIST MOCK_LIST", "a program that takes files"};

std::string folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cmdline-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) fault("no scratch folder");
    folder = pattern;
    std::ofstream(folder + "/s") << "wait 10\n";
    std::atexit([] {
        (void)!unlink((folder + "/s").c_str());
        (void)!rmdir(folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
    if (size == 0) return 0;
    const pc98::ProgramInfo& info = data[0] & 1 ? fourFiles : optionsOnly;
    std::vector<std::string> args{info.name};
    std::string arg;
    for (size_t i = 1; i <= size && args.size() <= 24; ++i) {
        if (i == size || data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += data[i] == '/' ? '_' : static_cast<char>(data[i]);
        }
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // run takes SIGINT and SIGTERM for the program: given back afterwards.
    struct sigaction intAction, termAction;
    sigaction(SIGINT, nullptr, &intAction);
    sigaction(SIGTERM, nullptr, &termAction);
    pc98::options = pc98::Options{};
    bool started = false;
    int status = -1;
    std::vector<std::string> got;
    try {
        status = pc98::run(int(argv.size()) - 1, argv.data(), info, recordingMain);
    } catch (const Started& s) {
        started = true;
        got = s.args;
    }
    sigaction(SIGINT, &intAction, nullptr);
    sigaction(SIGTERM, &termAction, nullptr);
    const pc98::Options o = pc98::options;
    pc98::options = pc98::Options{};

    if (!started) {
        if (status != 0 && status != 2) fault("run ended with status " + std::to_string(status));
        return 0;
    }
    if (o.pollMs < 1 || o.pollMs > 1000) fault("poll period " + std::to_string(o.pollMs));
    if (o.scale != pc98::SCALE_FIT && (o.scale < 1 || o.scale > 16)) fault("scale " + std::to_string(o.scale));
    if (o.startTime < 0 || o.startTime > 4102444800L) fault("start time " + std::to_string(o.startTime));
    if (!o.script.empty() && (o.script != "s" || !o.headless)) fault("script '" + o.script + "' taken");
    if (!*info.synopsis && !got.empty()) fault("arguments for a program that takes none");
    if (got.size() >= args.size()) fault("more arguments than given");
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != args[args.size() - got.size() + i]) fault("an argument that is not one of the last given");
    return 0;
}
