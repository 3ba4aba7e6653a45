// coursetool: builds the course files from source and inspects existing ones.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "check.h"
#include "dump.h"
#include "keyindex.h"
#include "markup.h"
#include "source.h"
#include "textdb.h"
#include "writer.h"

namespace {

const char* const kOverview =
    "Usage: coursetool COMMAND [OPTIONS] ARGS...\n"
    "\n"
    "Commands:\n"
    "  build [--strict] SRC OUT                 make the course files in OUT from the *.crs files of SRC\n"
    "  dump [--prologue FILE] DB IDX MAI APD OUT write the source of existing course files into OUT\n"
    "  text DB IDX KEY                          print the text stored under KEY as source\n"
    "  check DB IDX [MAI APD]                   check course files, print each problem\n"
    "\n"
    "'coursetool COMMAND --help' describes a command. Exit status: 0 success, 1 failure, 2 usage error.\n";

const char* const kBuildHelp =
    "Usage: coursetool build [--strict] SRC OUT\n"
    "\n"
    "Reads every *.crs file of the directory SRC, in the byte order of their names, as\n"
    "one course source (UTF-8, see docs/course-format.md) and writes into the directory\n"
    "OUT (created when missing):\n"
    "  k38text.dat   text database (header with the settings, texts in 108-byte blocks)\n"
    "  k38text.idx   key index of the texts\n"
    "  k38cntnt.mai  main list of entries\n"
    "  k38cntnt.apd  mock-examination list of entries\n"
    "  CONSTTN.DAT   prologue of the opening, when the source has @prologue\n"
    "The same source always gives the same bytes. Errors and warnings name the source\n"
    "file and line; on an error nothing is written.\n"
    "\n"
    "  --strict   a key that an entry implies but no text provides is an error\n"
    "             (otherwise a warning)\n"
    "\n"
    "Exit status: 0 built, 1 errors in the source or a file that cannot be written, 2 usage.\n";

const char* const kDumpHelp =
    "Usage: coursetool dump [--prologue FILE] DB IDX MAI APD OUT\n"
    "\n"
    "Writes the source of existing course files: the header of the text database DB,\n"
    "the entries of MAI and APD, and every text of the key index IDX in key order.\n"
    "OUT is a directory (created when missing; the source goes to OUT/course.crs) or a\n"
    "file name ending in .crs. Building that source gives the same texts, values,\n"
    "entries and header. What the source cannot express exactly is reported as a\n"
    "warning on standard error.\n"
    "\n"
    "  --prologue FILE   also write FILE (a CONSTTN.DAT) as @prologue\n"
    "\n"
    "Exit status: 0 written, 1 a file that cannot be read or written, 2 usage.\n";

const char* const kTextHelp =
    "Usage: coursetool text DB IDX KEY\n"
    "\n"
    "Prints the text stored under KEY (a signed 32-bit number) in source markup\n"
    "(UTF-8): a line \"@text KEY VALUE\" with its textValue, then the body.\n"
    "\n"
    "Exit status: 0 printed, 1 the key is absent or a file cannot be read, 2 usage.\n";

const char* const kCheckHelp =
    "Usage: coursetool check DB IDX [MAI APD]\n"
    "\n"
    "Checks the key index (counts, key order, depth of the leaves, nodes reached twice,\n"
    "the free list), that the block chain of every text ends inside the text database,\n"
    "that the header's settings lie in the settings dialog's ranges and, with MAI and\n"
    "APD, that every key the entries imply has a text. Prints each problem on its own\n"
    "line on standard output; warnings and a summary go to standard error.\n"
    "\n"
    "Exit status: 0 no problem, 1 problems, 2 usage.\n";

struct Args {
    std::vector<std::string> positional;
    std::vector<std::string> options;  // "--name" or "--name=value"
    std::string prologue;
    bool help = false;
    bool strict = false;
};

int usage(const char* help, const std::string& message) {
    std::fprintf(stderr, "coursetool: %s\n\n%s", message.c_str(), help);
    return 2;
}

// Splits the arguments after the command; false on an unknown option.
bool parseArgs(int argc, char** argv, bool allowStrict, bool allowPrologue, Args& a, std::string& error) {
    bool optionsDone = false;
    for (int i = 2; i < argc; ++i) {
        const std::string s = argv[i];
        if (!optionsDone && s == "--") {
            optionsDone = true;
        } else if (!optionsDone && (s == "--help" || s == "-h")) {
            a.help = true;
        } else if (!optionsDone && allowStrict && s == "--strict") {
            a.strict = true;
        } else if (!optionsDone && allowPrologue && s == "--prologue") {
            if (i + 1 >= argc) {
                error = "--prologue needs a file name";
                return false;
            }
            a.prologue = argv[++i];
        } else if (!optionsDone && allowPrologue && s.rfind("--prologue=", 0) == 0) {
            a.prologue = s.substr(11);
        } else if (!optionsDone && s.size() > 1 && s[0] == '-' && !(s[1] >= '0' && s[1] <= '9')) {
            error = "unknown option " + s;
            return false;
        } else {
            a.positional.push_back(s);
        }
    }
    return true;
}

void printDiagnostics(const Diagnostics& d) {
    for (const std::string& m : d.warnings) std::fprintf(stderr, "%s\n", m.c_str());
    for (const std::string& m : d.errors) std::fprintf(stderr, "%s\n", m.c_str());
}

int runBuild(const Args& a) {
    if (a.positional.size() != 2) return usage(kBuildHelp, "build needs SRC and OUT");
    std::vector<SourceFile> files;
    Diagnostics diag;
    CourseSource course;
    if (!readSourceDirectory(a.positional[0], files, diag) || !parseCourseSource(files, course, diag, a.strict)) {
        printDiagnostics(diag);
        std::fprintf(stderr, "coursetool: %zu error(s); nothing written\n", diag.errors.size());
        return 1;
    }
    printDiagnostics(diag);
    std::string error;
    if (!writeCourse(course, a.positional[1], error)) {
        std::fprintf(stderr, "Error: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "coursetool: %zu texts, %zu + %zu entries%s written to %s\n", course.texts.size(),
                 course.mainEntries.size(), course.apdEntries.size(), course.hasPrologue ? " and the prologue" : "",
                 a.positional[1].c_str());
    return 0;
}

int runDump(const Args& a) {
    if (a.positional.size() != 5) return usage(kDumpHelp, "dump needs DB IDX MAI APD OUT");
    DumpPaths paths{a.positional[0], a.positional[1], a.positional[2], a.positional[3], a.prologue};
    std::string out = a.positional[4];
    namespace fs = std::filesystem;
    const bool isFile = out.size() > 4 && out.compare(out.size() - 4, 4, ".crs") == 0 && !fs::is_directory(out);
    if (!isFile) {
        std::error_code ec;
        fs::create_directories(out, ec);
        if (!fs::is_directory(out)) {
            std::fprintf(stderr, "Error: cannot create the directory %s\n", out.c_str());
            return 1;
        }
        out = (fs::path(out) / "course.crs").string();
    }
    std::vector<std::string> notes;
    std::string error;
    if (!dumpCourse(paths, out, notes, error)) {
        std::fprintf(stderr, "Error: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& n : notes) std::fprintf(stderr, "warning: %s\n", n.c_str());
    return 0;
}

int runText(const Args& a) {
    if (a.positional.size() != 3) return usage(kTextHelp, "text needs DB IDX KEY");
    int64_t key = 0;
    if (!parseNumber(a.positional[2], key) || key < INT32_MIN || key > INT32_MAX)
        return usage(kTextHelp, "KEY must be a signed 32-bit number, not \"" + a.positional[2] + "\"");
    tcd_open(a.positional[0].c_str());
    tc_read();
    keyIndex.access = FileAccess::ReadOnly;
    keyIndex.createMissing = false;
    setIndexPath(a.positional[1].c_str());
    indexOp('O', nullptr, 0, 0);
    uint8_t packed[4];
    packKey32(static_cast<int32_t>(key), packed);
    const int32_t block = indexOp('S', packed, 0, 0);
    indexOp('C', nullptr, 0, 0);
    if (block == -1) {
        std::fprintf(stderr, "coursetool: no text under key %lld\n", static_cast<long long>(key));
        tcd_close();
        return 1;
    }
    std::vector<std::string> notes;
    const std::string source = renderText(static_cast<int32_t>(key), readTextBytes(block), notes);
    tcd_close();
    std::fwrite(source.data(), 1, source.size(), stdout);
    for (const std::string& n : notes) std::fprintf(stderr, "warning: %s\n", n.c_str());
    return 0;
}

int runCheck(const Args& a) {
    if (a.positional.size() != 2 && a.positional.size() != 4) return usage(kCheckHelp, "check needs DB IDX [MAI APD]");
    const bool withEntries = a.positional.size() == 4;
    const CheckResult r = checkCourse(a.positional[0], a.positional[1], withEntries ? a.positional[2] : "",
                                      withEntries ? a.positional[3] : "");
    for (const std::string& p : r.problems) std::printf("%s\n", p.c_str());
    std::fflush(stdout);
    for (const std::string& w : r.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
    std::fprintf(stderr, "coursetool: %s\n", r.summary.c_str());
    return r.problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(kOverview, "no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        const std::string topic = argc > 2 ? argv[2] : "";
        const char* text = topic == "build" ? kBuildHelp : topic == "dump" ? kDumpHelp : topic == "text" ? kTextHelp
                           : topic == "check" ? kCheckHelp : kOverview;
        std::fputs(text, stdout);
        return 0;
    }
    struct Command {
        const char* name;
        const char* help;
        bool strict, prologue;
        int (*run)(const Args&);
    };
    static const Command commands[] = {
        {"build", kBuildHelp, true, false, runBuild},
        {"dump", kDumpHelp, false, true, runDump},
        {"text", kTextHelp, false, false, runText},
        {"check", kCheckHelp, false, false, runCheck},
    };
    for (const Command& c : commands) {
        if (command != c.name) continue;
        Args a;
        std::string error;
        if (!parseArgs(argc, argv, c.strict, c.prologue, a, error)) return usage(c.help, error);
        if (a.help) {
            std::fputs(c.help, stdout);
            return 0;
        }
        return c.run(a);
    }
    return usage(kOverview, "unknown command \"" + command + "\"");
}
