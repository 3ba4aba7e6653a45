// Program entry: the common options, the choice of host, signals.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "generated/kenpo_version.h"
#include "generated/options_table.h"
#include "platform/config.h"
#include "platform/configbox.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/i18n.h"
#ifdef __EMSCRIPTEN__
#include "platform/host_web.h"
#else
#include "platform/host_sdl.h"
#endif
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/run.h"
#include "printer/printer.h"

namespace pc98 {

namespace {

const char* keyMapText =
    "Keys (PC-98 key: keyboard key):\n"
    "  RETURN: Enter    ESC: Esc    BS: Backspace    TAB: Tab    cursor keys: arrows\n"
    "  ROLL UP (next page): PageDown    ROLL DOWN: PageUp    INS: Insert    DEL: Delete\n"
    "  HOME/CLR: Home    SHIFT+HOME/CLR: Shift+Home    HELP: End or F11\n"
    "  f·1 ... f·10: F1 ... F10 (with Shift and Ctrl)    STOP: Pause    CTRL+C: Ctrl+C\n"
    "  Alt+Enter: full screen    F12: snapshot into the snap directory\n";

void onSignal(int) { signalled = 1; }

// When a program ends before its script has run to the end, the first step that
// never ran (other than a wait) is named, and a status of 0 becomes 5: checks
// that never ran never pass.
void nameUnrunStep() {
    if (int line = headless_unrun_step())
        std::fprintf(stderr, "%s:%d: the program ended before this step ran\n", headless_script_name().c_str(), line);
}

// The options' lines of --help, from their table: the option and its value's
// name, then its help from column 24 (two spaces after a longer head), each
// further line of it under the first.
std::string optionLines() {
    constexpr size_t helpColumn = 24;
    std::string s;
    for (const OptionSpec& o : optionTable) {
        std::string head = std::string("  ") + o.name + (*o.value ? " " : "") + o.value;
        head.resize(std::max(head.size() + 2, helpColumn), ' ');
        s += head;
        for (const char* c = kenpo::tr(o.help); *c; ++c) {
            s += *c;
            if (*c == '\n') s.append(helpColumn, ' ');
        }
        s += '\n';
    }
    return s;
}

void usage(const ProgramInfo& info) {
    using kenpo::tr;
    // The usage line is the system's own; the rest is in the learner's language.
    std::printf("Usage: %s [OPTIONS]%s%s\n%s\n\n", info.name, *info.synopsis ? " " : "", info.synopsis, tr(info.summary));
    std::printf("%s\n%s  -h, --help, --version\n\n", tr("Options:"), optionLines().c_str());
    std::printf("%s\n\n", kenpo::format(tr("A headless run without a script plays by itself, without input; a program\n"
                                           "still running after %d minutes of its clock is ended with status 3."),
                                        int(HEADLESS_FREE_RUN_MS / 60000)).c_str());
    std::printf("%s%s\n\n%s",
                tr("Configuration file (scale, full screen, aspect, the HELP and ROLL keys, the\n"
                   "printer, the folder for PDFs, the learner's state; the options override it;\n"
                   "headless runs do not read it): "),
                config_path().empty() ? tr("none (neither XDG_CONFIG_HOME nor HOME is set)") : config_path().c_str(),
                tr(keyMapText));
}

const OptionSpec* findOption(const std::string& name) {
    for (const OptionSpec& o : optionTable)
        if (name == o.name) return &o;
    return nullptr;
}

bool number(const char* s, long lo, long hi, long* v) {
    char* end = nullptr;
    long x = std::strtol(s, &end, 10);
    if (!*s || *end || x < lo || x > hi) return false;
    *v = x;
    return true;
}

// The configuration file's problems, for the box before the first screen.
std::vector<std::string> configProblems;
void showConfigProblems() { show_config_box(configProblems); }

}  // namespace

namespace {

// Reads a --script whole: 0, or 2 (cannot be opened, a folder) or 1 (neither a
// regular file nor a pipe, a line or the whole beyond its bound) with the reason.
// It is read as it comes, so that a pipe without end is refused at the bound.
int readScript(const std::string& path, std::string& text, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return 2;
    }
    struct stat st {};
    int status = 0;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        status = 2;
    } else if (S_ISDIR(st.st_mode)) {
        // A folder opens, but reads as nothing.
        why = std::strerror(EISDIR);
        status = 2;
    } else if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        why = std::string(S_ISCHR(st.st_mode) ? "a character device" : S_ISBLK(st.st_mode) ? "a block device"
                          : S_ISSOCK(st.st_mode) ? "a socket" : "a special file") +
              ", not a regular file or a pipe";
        status = 1;
    }
    size_t lineBytes = 0, line = 1;  // the bytes of the line being read, its number
    const auto tooLong = [&] {
        why = "line " + std::to_string(line) + " is longer than " + std::to_string(kScriptLineLimit) + " bytes";
        status = 1;
    };
    char buf[65536];
    while (status == 0) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            status = 2;
            break;
        }
        if (n == 0) {
            // The last line, without a line feed (a CR before the end is its line end).
            if (lineBytes - (lineBytes > 0 && text.back() == '\r') > kScriptLineLimit) tooLong();
            break;
        }
        if (text.size() + size_t(n) > kScriptLimit) {
            why = "longer than " + std::to_string(kScriptLimit) + " bytes";
            status = 1;
            break;
        }
        for (ssize_t k = 0; k < n && status == 0; ++k) {
            if (buf[k] == '\n') {
                const bool cr = lineBytes > 0 && (k > 0 ? buf[k - 1] : text.back()) == '\r';
                if (lineBytes - cr > kScriptLineLimit) tooLong();
                lineBytes = 0;
                ++line;
            } else if (++lineBytes > kScriptLineLimit + 1) {  // + 1: room for a CR before the LF
                tooLong();
            }
        }
        text.append(buf, size_t(n));
    }
    ::close(fd);
    if (status != 0) text.clear();
    return status;
}

}  // namespace

int run(int argc, char** argv, const ProgramInfo& info, int (*main)(int, char**)) {
    kenpo::init_messages(argv[0]);
    std::vector<char*> positional{argv[0]};
    std::vector<std::string> given;  // the options on the command line, over the configuration file's
    int i = 1;
    auto fail = [&](const std::string& msg) {
        std::fprintf(stderr, "%s: %s\n%s\n", info.name, msg.c_str(), kenpo::format(kenpo::tr("Try '%s --help'."), info.name).c_str());
        return 2;
    };
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") { ++i; break; }
        if (a == "-h") { usage(info); return 0; }
        // A lone "-" is an argument; anything else with a dash is meant as an option.
        if (a.size() < 2 || a[0] != '-') break;
        if (a[1] != '-') return fail(kenpo::format(kenpo::tr("unknown option '%s' (options are spelt with two dashes)"), a.c_str()));
        std::string value;
        bool hasValue = false;
        size_t eq = a.find('=');
        std::string name = a.substr(0, eq);
        if (eq != std::string::npos) { value = a.substr(eq + 1); hasValue = true; }
        auto takeValue = [&]() {
            if (hasValue) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        const OptionSpec* o = findOption(name);
        const bool everyones = name == "--help" || name == "--version";
        if ((everyones || (o && !*o->value)) && hasValue) return fail(kenpo::format(kenpo::tr("option '%s' takes no value"), name.c_str()));
        if (name == "--help") { usage(info); return 0; }
        if (name == "--version") { std::printf("%s %s\n", info.name, KENPO_VERSION); return 0; }
        if (!o) return fail(kenpo::format(kenpo::tr("unknown option '%s'"), a.c_str()));
        if (*o->value && !takeValue()) return fail(kenpo::format(kenpo::tr("option '%s' needs a value"), name.c_str()));
        given.push_back(name);
        long n = 0;
        switch (o->id) {
        case Opt::Headless: options.headless = true; break;
        case Opt::Fullscreen: options.fullscreen = true; break;
        case Opt::Script:
            options.script = value;
            options.headless = true;
            break;
        case Opt::SnapDir: options.snapDir = value; break;
        case Opt::Printer: {
            std::string why;
            if (!printerTargetValid(value, &why)) return fail("bad value '" + value + "' for --printer: " + why);
            options.printer = value;
            break;
        }
        case Opt::StateDir:
            if (value.empty()) return fail("option '--state-dir' needs a folder");
            options.stateDir = value;
            break;
        case Opt::NoState: options.noState = true; break;
        case Opt::Aspect:
            if (value != "square" && value != "4:3") return fail(kenpo::format(kenpo::tr("bad value '%s' for --aspect (square or 4:3)"), value.c_str()));
            options.stretched = value == "4:3";
            break;
        case Opt::StartTime: {
            // Up to the year 2100, or what a long holds (32 bits in the browser).
            constexpr long latest = LONG_MAX < 4102444800LL ? LONG_MAX : long(4102444800LL);
            if (!number(value.c_str(), 0, latest, &n)) return fail(kenpo::format(kenpo::tr("bad value '%s' for --start-time"), value.c_str()));
            options.startTime = n;
            break;
        }
        case Opt::PollMs:
            if (!number(value.c_str(), 1, 1000, &n)) return fail(kenpo::format(kenpo::tr("bad value '%s' for --poll-ms (1 ... 1000)"), value.c_str()));
            options.pollMs = (int)n;
            break;
        case Opt::Scale:
            if (value == "fit") n = SCALE_FIT;
            else if (!number(value.c_str(), 1, 16, &n))
                return fail(kenpo::format(kenpo::tr("bad value '%s' for --scale (1 ... 16 or fit)"), value.c_str()));
            options.scale = (int)n;
            break;
        }
    }
    // A program without a synopsis takes no arguments; one that takes some counts
    // them itself.
    if (!*info.synopsis && i < argc)
        return fail(kenpo::format(kenpo::tr("unexpected argument '%s': %s takes options only"), argv[i], info.name));
    for (; i < argc; ++i) positional.push_back(argv[i]);
    positional.push_back(nullptr);

    std::string scriptText;
    if (!options.script.empty()) {
        std::string why;
        const int status = readScript(options.script, scriptText, why);
        if (status != 0) {
            std::fprintf(stderr, "%s: %s\n", info.name,
                         kenpo::format(kenpo::tr(status == 2 ? "cannot read script '%s': %s" : "refused script '%s': %s"),
                                       options.script.c_str(), why.c_str())
                             .c_str());
            return status;
        }
    }
    machine_reset();
    if (options.headless) {
        std::string err;
        if (!headless_parse(scriptText, options.script.empty() ? "script" : options.script, &err)) {
            std::fprintf(stderr, "%s: %s\n", info.name, err.c_str());
            return 2;
        }
        // Without a script the program plays by itself, for a bounded time.
        if (options.script.empty()) headless_run_free(HEADLESS_FREE_RUN_MS, info.name);
        headless_install();
#ifndef __EMSCRIPTEN__
        // Headless runs read a configuration file only when one is named, so that
        // a script does the same on every machine.
        const char* named = std::getenv("KENPO_CONFIG_FILE");
        if (named && *named) configProblems = load_config(info.name, given);
#endif
    } else {
#ifdef __EMSCRIPTEN__
        web_install();  // the page is the screen: no window, no configuration file
#else
        configProblems = load_config(info.name, given);
        sdl_set_title(info.name, info.title ? info.title : info.name);
        sdl_install();
#endif
    }
    // The problems reach a learner without a terminal in a box before the first
    // screen, once a run: the launcher sets KENPO_CONFIG_SHOWN for the programs
    // after the first.
    const char* shown = std::getenv("KENPO_CONFIG_SHOWN");
    if (!configProblems.empty() && !(shown && *shown)) on_first_screen(showConfigProblems);
    setPrinterTarget(printerTargetOf(options.printer));
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    if (options.headless) std::atexit(nameUnrunStep);
    int status = main((int)positional.size() - 1, positional.data());
    if (options.headless && status == 0 && headless_unrun_step()) status = 5;
    exit(status);
}

}  // namespace pc98
