// coursetool: builds the course files from source and inspects existing ones.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/i18n.h"
#include "tools/check.h"
#include "tools/dump.h"
#include "content/keyindex.h"
#include "generated/kenpo_version.h"
#include "tools/markup.h"
#include "tools/newcourse.h"
#include "tools/screenfit.h"
#include "tools/source.h"
#include "tools/storefiles.h"
#include "content/textdb.h"
#include "tools/writer.h"

namespace {

const char* const kOverview =
    "Usage: coursetool COMMAND [OPTIONS] ARGS...\n"
    "\n"
    "Commands:\n"
    "  build [--strict] SRC OUT                  make the course files in OUT from the *.crs files of SRC\n"
    "  dump [--force] [--prologue FILE] DB IDX MAI APD OUT\n"
    "                                            write the source of existing course files into OUT\n"
    "  text DB IDX KEY                           print the text stored under KEY as source\n"
    "  check [--strict] DB IDX [MAI APD]         check course files, print each problem\n"
    "  new [--force] DIR                         write a small course to start from into DIR\n"
    "\n"
    "'coursetool COMMAND --help' describes a command; 'coursetool --version' names the version.\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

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
    "  --strict   every warning is an error: a missing text, a question's textValue\n"
    "             outside 1 ... 5, question keys whose texts coincide, a question or\n"
    "             its choices that do not fit the question screen (laid out as the\n"
    "             courseware lays them out), more than 36 entries in a list, a\n"
    "             comment that became text, a title cut by \"#\", a setting outside\n"
    "             its range, ... (recommended)\n"
    "\n"
    "Exit status: 0 built, 1 errors in the source or a file that cannot be written, 2 usage.\n";

const char* const kDumpHelp =
    "Usage: coursetool dump [--force] [--prologue FILE] DB IDX MAI APD OUT\n"
    "\n"
    "Writes the source of existing course files: the header of the text database DB,\n"
    "the entries of MAI and APD, and every text of the key index IDX in key order.\n"
    "OUT is a directory (created when missing; the source goes to OUT/course.crs) or a\n"
    "file name ending in .crs. Building that source gives the same texts, values,\n"
    "entries and header. What the source cannot express exactly is reported as a\n"
    "warning on standard error. When a file cannot be read, nothing is written.\n"
    "\n"
    "  --prologue FILE   also write FILE (a CONSTTN.DAT) as @prologue\n"
    "  --force           replace a source file that exists\n"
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
    "Usage: coursetool check [--strict] DB IDX [MAI APD]\n"
    "\n"
    "Checks the key index (counts, key order, depth of the leaves, nodes reached twice,\n"
    "the free list), that the block chain of every text ends inside the text database,\n"
    "that the header's settings lie in the settings dialog's ranges and, with MAI and\n"
    "APD, that every key the entries imply has a text. Prints each problem on its own\n"
    "line on standard output; warnings (a question's textValue outside 1 ... 5,\n"
    "question keys whose texts coincide, a question or its choices that do not fit\n"
    "the question screen, more than 36 entries, ...) and a summary go to standard\n"
    "error.\n"
    "\n"
    "  --strict   warnings count as problems\n"
    "\n"
    "Exit status: 0 no problem, 1 problems, 2 usage.\n";

const char* const kNewHelp =
    "Usage: coursetool new [--force] DIR\n"
    "\n"
    "Writes DIR/course.crs (DIR is created when missing): a small course that builds\n"
    "with --strict and plays, as the start for a course of one's own. It has a heading,\n"
    "two questions and the mock examination with one question, each with all its\n"
    "texts, the texts the courseware shows under fixed keys (preface, instructions,\n"
    "the score sheet's comments, every help text) and a prologue.\n"
    "\n"
    "  --force   replace a course.crs that exists\n"
    "\n"
    "Exit status: 0 written, 1 the file cannot be written or exists, 2 usage.\n";

struct Args {
    std::vector<std::string> positional;
    std::string prologue;
    bool help = false;
    bool strict = false;
    bool force = false;
};

struct Command {
    const char* name;
    const char* help;
    bool strict, force, prologue;  // the options it takes
    int (*run)(const Args&);
};

const Command* current = nullptr;

// A usage error: what is wrong, the usage line, and where the whole help is.
int usage(const std::string& message) {
    const char* help = current ? current->help : kOverview;
    const std::string line(help, std::strchr(help, '\n'));
    const std::string command = current ? "coursetool " + std::string(current->name) : "coursetool";
    std::fprintf(stderr, "coursetool: %s\n%s\n%s\n", message.c_str(), line.c_str(),
                 kenpo::format(kenpo::tr("Try '%s --help'."), command.c_str()).c_str());
    return 2;
}

// Splits the arguments after the command; false on an unknown option.
bool parseArgs(int argc, char** argv, const Command& c, Args& a, std::string& error) {
    bool optionsDone = false;
    for (int i = 2; i < argc; ++i) {
        const std::string s = argv[i];
        if (!optionsDone && s == "--") {
            optionsDone = true;
        } else if (!optionsDone && (s == "--help" || s == "-h")) {
            a.help = true;
        } else if (!optionsDone && c.strict && s == "--strict") {
            a.strict = true;
        } else if (!optionsDone && c.force && s == "--force") {
            a.force = true;
        } else if (!optionsDone && c.prologue && s == "--prologue") {
            if (i + 1 >= argc) {
                error = "--prologue needs a file name";
                return false;
            }
            a.prologue = argv[++i];
        } else if (!optionsDone && c.prologue && s.rfind("--prologue=", 0) == 0) {
            a.prologue = s.substr(11);
        } else if (!optionsDone && s.size() > 1 && s[0] == '-' && !(s[1] >= '0' && s[1] <= '9')) {
            error = "unknown option " + s;
            std::vector<std::string> known;
            if (c.strict) known.push_back("--strict");
            if (c.force) known.push_back("--force");
            if (c.prologue) known.push_back("--prologue");
            if (const std::string near = nearestName(s, known); !near.empty()) error += "; did you mean " + near + "?";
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

int fail(const std::string& message) {
    std::fprintf(stderr, "coursetool: %s\n", message.c_str());
    return 1;
}

// A warning when a folder that `build` reads holds other sources beside the one written.
void noteOtherSources(const std::string& directory, const std::string& written) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != written && name.size() > 4 && name.compare(name.size() - 4, 4, ".crs") == 0) {
            std::fprintf(stderr, "coursetool: warning: %s also holds %s, which build reads together with %s\n",
                         directory.c_str(), name.c_str(), written.c_str());
            return;
        }
    }
}

int runBuild(const Args& a) {
    if (a.positional.size() != 2) return usage(kenpo::tr("build needs SRC and OUT"));
    std::vector<SourceFile> files;
    Diagnostics diag;
    CourseSource course;
    const auto refuse = [&] {
        printDiagnostics(diag);
        std::fprintf(stderr, "coursetool: %s\n", kenpo::format(kenpo::tr("%zu error(s); nothing written"), diag.errors.size()).c_str());
        return 1;
    };
    if (!readSourceDirectory(a.positional[0], files, diag) || !parseCourseSource(files, course, diag, a.strict))
        return refuse();
    std::string error;
    CourseImages images;
    if (!buildCourseImages(course, images, error)) return fail(error + "; nothing written");
    // The question screens, laid out by the courseware's own code from the files made.
    checkQuestionScreens(course, images, diag, a.strict);
    if (!diag.errors.empty()) return refuse();
    printDiagnostics(diag);
    if (!writeCourse(course, images, a.positional[1], error)) return fail(error + "; nothing written");
    std::fprintf(stderr, "coursetool: %zu texts, %zu + %zu entries%s written to %s%s\n", course.texts.size(),
                 course.mainEntries.size(), course.apdEntries.size(), course.hasPrologue ? " and the prologue" : "",
                 a.positional[1].c_str(),
                 diag.warnings.empty() || a.strict ? "" : " (--strict makes the warnings errors)");
    return 0;
}

int runDump(const Args& a) {
    if (a.positional.size() != 5) return usage(kenpo::tr("dump needs DB IDX MAI APD OUT"));
    DumpPaths paths{a.positional[0], a.positional[1], a.positional[2], a.positional[3], a.prologue};
    namespace fs = std::filesystem;
    const std::string& out = a.positional[4];
    std::error_code ec;
    const bool isFile = out.size() > 4 && out.compare(out.size() - 4, 4, ".crs") == 0 && !fs::is_directory(out, ec);
    if (!isFile && fs::exists(out, ec) && !fs::is_directory(out, ec))
        return fail(out + ": " + std::strerror(ENOTDIR) + " (OUT is a directory or a file name ending in .crs)");
    const std::string file = isFile ? out : (fs::path(out) / "course.crs").string();
    if (fs::exists(file, ec) && !a.force) return fail(file + " exists; give --force to replace it");
    std::string source;
    std::vector<std::string> notes;
    std::string error;
    if (!dumpCourse(paths, source, notes, error)) return fail(error + "; nothing written");
    if (!writeSourceFile(file, source, a.force, error)) return fail(error + "; nothing written");
    for (const std::string& n : notes) std::fprintf(stderr, "warning: %s\n", n.c_str());
    if (!isFile) noteOtherSources(out, "course.crs");
    return 0;
}

int runText(const Args& a) {
    if (a.positional.size() != 3) return usage(kenpo::tr("text needs DB IDX KEY"));
    int64_t key = 0;
    if (!parseNumber(a.positional[2], key) || key < INT32_MIN || key > INT32_MAX)
        return usage(kenpo::format(kenpo::tr("KEY must be a signed 32-bit number, not \"%s\""), a.positional[2].c_str()));
    const std::string& db = a.positional[0];
    const std::string& idx = a.positional[1];
    for (const std::string& path : {db, idx}) {
        const std::string why = openProblem(path);
        if (!why.empty()) return fail(path + ": " + why);
    }
    ThrowingReporter reporter;
    int32_t block = -1;
    try {
        tcd_open(db.c_str());
        tc_read();
        keyIndex.access = FileAccess::ReadOnly;
        keyIndex.createMissing = false;
        setIndexPath(idx.c_str());
        indexOp('O', nullptr, 0, 0);
        uint8_t packed[4];
        packKey32(static_cast<int32_t>(key), packed);
        block = indexOp('S', packed, 0, 0);
        indexOp('C', nullptr, 0, 0);
        if (block == -1) {
            tcd_close();
            return fail("no text under key " + std::to_string(key) + " in " + idx);
        }
        std::vector<std::string> notes;
        const std::string source = renderText(static_cast<int32_t>(key), readTextBytes(block), notes);
        tcd_close();
        std::fwrite(source.data(), 1, source.size(), stdout);
        for (const std::string& n : notes) std::fprintf(stderr, "warning: %s\n", n.c_str());
        return 0;
    } catch (const StoreFailure& f) {
        std::string message = describeStoreFailure(f, {db, idx, "", ""});
        if (f.text.find("tdd_read") != std::string::npos && block >= 0) {
            const std::string why = chainProblem(block);
            if (!why.empty()) message = db + ": text " + std::to_string(key) + ": " + why + " (" + f.text + ")";
        }
        tcd_close();
        return fail(message);
    }
}

int runCheck(const Args& a) {
    if (a.positional.size() != 2 && a.positional.size() != 4) return usage(kenpo::tr("check needs DB IDX [MAI APD]"));
    const bool withEntries = a.positional.size() == 4;
    const CheckResult r = checkCourse(a.positional[0], a.positional[1], withEntries ? a.positional[2] : "",
                                      withEntries ? a.positional[3] : "");
    for (const std::string& p : r.problems) std::printf("%s\n", p.c_str());
    std::fflush(stdout);
    for (const std::string& w : r.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
    std::fprintf(stderr, "coursetool: %s%s\n", r.summary.c_str(),
                 r.warnings.empty() ? "" : a.strict ? "; --strict: the warnings count as problems" : "");
    return r.problems.empty() && (!a.strict || r.warnings.empty()) ? 0 : 1;
}

int runNew(const Args& a) {
    if (a.positional.size() != 1) return usage(kenpo::tr("new needs DIR"));
    const std::string file = (std::filesystem::path(a.positional[0]) / "course.crs").string();
    std::string error;
    if (!writeSourceFile(file, newCourseSource(), a.force, error)) return fail(error);
    noteOtherSources(a.positional[0], "course.crs");
    std::fprintf(stderr, "coursetool: %s written; build it with: coursetool build --strict %s OUT\n", file.c_str(),
                 a.positional[0].c_str());
    return 0;
}

const Command kCommands[] = {
    {"build", kBuildHelp, true, false, false, runBuild},
    {"dump", kDumpHelp, false, true, true, runDump},
    {"text", kTextHelp, false, false, false, runText},
    {"check", kCheckHelp, true, false, false, runCheck},
    {"new", kNewHelp, false, true, false, runNew},
};

const Command* findCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    kenpo::init_messages(argv[0]);
    if (argc < 2) return usage(kenpo::tr("no command given"));
    const std::string command = argv[1];
    if (command == "--version") {
        std::printf("coursetool %s\n", KENPO_VERSION);
        return 0;
    }
    if (command == "--help" || command == "-h" || command == "help") {
        const Command* c = argc > 2 ? findCommand(argv[2]) : nullptr;
        std::fputs(c ? c->help : kOverview, stdout);
        return 0;
    }
    current = findCommand(command);
    if (!current) {
        std::vector<std::string> names;
        for (const Command& c : kCommands) names.push_back(c.name);
        const std::string near = nearestName(command, names);
        return usage((command.rfind("-", 0) == 0 ? kenpo::format(kenpo::tr("unknown option %s"), command.c_str())
                                                 : kenpo::format(kenpo::tr("unknown command \"%s\""), command.c_str())) +
                     (near.empty() ? "" : kenpo::format(kenpo::tr("; did you mean %s?"), near.c_str())));
    }
    Args a;
    std::string error;
    if (!parseArgs(argc, argv, *current, a, error)) return usage(error);
    if (a.help) {
        std::fputs(current->help, stdout);
        return 0;
    }
    return current->run(a);
}
