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
#include "tools/preview.h"
#include "tools/screenfit.h"
#include "tools/source.h"
#include "tools/storefiles.h"
#include "tools/visible.h"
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
    "  text [--raw] DB IDX KEY                   print the text stored under KEY as source\n"
    "  check [--strict] DB IDX [MAI APD]         check course files, print each problem\n"
    "  new [--force] DIR                         write a small course to start from into DIR\n"
    "\n"
    "'coursetool COMMAND --help' describes a command; 'coursetool --version' names the version.\n"
    "What the commands print of a course (texts, titles, names) shows control characters\n"
    "as \\xHH (C0, DEL and bytes that are not UTF-8) and \\u0080 ... \\u009f (C1).\n"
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
    "Usage: coursetool text [--raw] DB IDX KEY\n"
    "\n"
    "Prints the text stored under KEY (a signed 32-bit number) in source markup\n"
    "(UTF-8): a line \"@text KEY VALUE\" with its textValue, then the body. Control\n"
    "characters of the text are shown, never sent to the terminal: C0 controls and\n"
    "DEL as \\xHH (ESC as \\x1b), C1 controls as \\u0080 ... \\u009f, a byte that is\n"
    "not UTF-8 as \\xHH.\n"
    "\n"
    "  --raw   print the source bytes as they are, controls included (for a file)\n"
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

const char* const kPreviewHelp =
    "Usage: coursetool preview [--jobs N] [--program QM417DEM] COURSE OUT\n"
    "\n"
    "Plays the courseware headless over COURSE (a source folder of *.crs files, or a\n"
    "folder of built course files) and writes into OUT (created when missing) a\n"
    "picture of every screen an author proofreads: the preface, both tables of\n"
    "contents, every question with its choices (pages scrolled on with ROLL UP), the\n"
    "comment on each choice, every page of every explanation, every help text, the\n"
    "settings dialog and the examination's screens. OUT/index.html sets the pictures\n"
    "of each question beside its title, its key, its correct choice, the text of\n"
    "each screen and the warnings of 'coursetool check' about it; a question that\n"
    "does not fit its window is framed in red on the sheet. Pictures go to OUT/img/\n"
    "(the PNG files of an earlier preview there are replaced); nothing else in OUT\n"
    "is touched.\n"
    "\n"
    "  --jobs N            courseware runs at once (default: one a processor)\n"
    "  --program FILE      the courseware to play (default: qm417dem in $KENPO_BIN_DIR,\n"
    "                      beside coursetool, or in the build tree)\n"
    "\n"
    "Exit status: 0 written, 1 the course cannot be read or built, the courseware\n"
    "cannot be run or OUT cannot be written, 2 usage.\n";

struct Args {
    std::vector<std::string> positional;
    std::string prologue;
    std::string program;
    int jobs = 0;
    bool help = false;
    bool strict = false;
    bool force = false;
    bool raw = false;
};

struct Command {
    const char* name;
    const char* help;
    bool strict, force, prologue;  // the options it takes
    bool raw;
    int (*run)(const Args&);
    bool preview = false;  // takes --jobs and --program
};

const Command* current = nullptr;

// A usage error: what is wrong, the usage line, and where the whole help is.
int usage(const std::string& message) {
    const char* help = current ? current->help : kOverview;
    const std::string line(help, std::strchr(help, '\n'));
    const std::string command = current ? "coursetool " + std::string(current->name) : "coursetool";
    std::fprintf(stderr, "coursetool: %s\n%s\n%s\n", visibleText(message).c_str(), line.c_str(),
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
        } else if (!optionsDone && c.raw && s == "--raw") {
            a.raw = true;
        } else if (!optionsDone && c.prologue && s == "--prologue") {
            if (i + 1 >= argc) {
                error = "--prologue needs a file name";
                return false;
            }
            a.prologue = argv[++i];
        } else if (!optionsDone && c.prologue && s.rfind("--prologue=", 0) == 0) {
            a.prologue = s.substr(11);
        } else if (!optionsDone && c.preview && (s == "--jobs" || s == "--program")) {
            if (i + 1 >= argc) {
                error = s + " needs a value";
                return false;
            }
            const std::string v = argv[++i];
            if (s == "--program") {
                a.program = v;
            } else {
                int64_t n = 0;
                if (!parseNumber(v, n) || n < 1 || n > 256) {
                    error = "--jobs needs a number from 1 to 256, not \"" + v + "\"";
                    return false;
                }
                a.jobs = static_cast<int>(n);
            }
        } else if (!optionsDone && s.size() > 1 && s[0] == '-' && !(s[1] >= '0' && s[1] <= '9')) {
            error = "unknown option " + s;
            std::vector<std::string> known;
            if (c.strict) known.push_back("--strict");
            if (c.force) known.push_back("--force");
            if (c.prologue) known.push_back("--prologue");
            if (c.preview) known.insert(known.end(), {"--jobs", "--program"});
            if (c.raw) known.push_back("--raw");
            if (const std::string near = nearestName(s, known); !near.empty()) error += "; did you mean " + near + "?";
            return false;
        } else {
            a.positional.push_back(s);
        }
    }
    return true;
}

void printDiagnostics(const Diagnostics& d) {
    for (const std::string& m : d.warnings) printVisibleLine(stderr, m);
    for (const std::string& m : d.errors) printVisibleLine(stderr, m);
}

int fail(const std::string& message) {
    printVisibleLine(stderr, "coursetool: " + message);
    return 1;
}

// A warning when a folder that `build` reads holds other sources beside the one written.
void noteOtherSources(const std::string& directory, const std::string& written) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != written && name.size() > 4 && name.compare(name.size() - 4, 4, ".crs") == 0) {
            printVisibleLine(stderr, "coursetool: warning: " + directory + " also holds " + name +
                                         ", which build reads together with " + written);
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
                 visibleText(a.positional[1]).c_str(),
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
    for (const std::string& n : notes) printVisibleLine(stderr, "warning: " + n);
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
        const std::string shown = a.raw ? source : visibleText(source, true);
        std::fwrite(shown.data(), 1, shown.size(), stdout);
        for (const std::string& n : notes) printVisibleLine(stderr, "warning: " + n);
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
    for (const std::string& p : r.problems) printVisibleLine(stdout, p);
    std::fflush(stdout);
    for (const std::string& w : r.warnings) printVisibleLine(stderr, "warning: " + w);
    std::fprintf(stderr, "coursetool: %s%s\n", visibleText(r.summary).c_str(),
                 r.warnings.empty() ? "" : a.strict ? "; --strict: the warnings count as problems" : "");
    return r.problems.empty() && (!a.strict || r.warnings.empty()) ? 0 : 1;
}

int runNew(const Args& a) {
    if (a.positional.size() != 1) return usage(kenpo::tr("new needs DIR"));
    const std::string file = (std::filesystem::path(a.positional[0]) / "course.crs").string();
    std::string error;
    if (!writeSourceFile(file, newCourseSource(), a.force, error)) return fail(error);
    noteOtherSources(a.positional[0], "course.crs");
    printVisibleLine(stderr, "coursetool: " + file + " written; build it with: coursetool build --strict " +
                                 a.positional[0] + " OUT");
    return 0;
}

int runPreview(const Args& a) {
    if (a.positional.size() != 2) return usage("preview needs COURSE and OUT");
    std::string error, notes;
    const bool ok = writePreview({a.positional[0], a.positional[1], a.program, a.jobs}, error, notes);
    std::fputs(notes.c_str(), stderr);
    return ok ? 0 : fail(error);
}

const Command kCommands[] = {
    {"build", kBuildHelp, true, false, false, false, runBuild},
    {"dump", kDumpHelp, false, true, true, false, runDump},
    {"text", kTextHelp, false, false, false, true, runText},
    {"check", kCheckHelp, true, false, false, false, runCheck},
    {"new", kNewHelp, false, true, false, false, runNew},
    {"preview", kPreviewHelp, false, false, false, false, runPreview, true},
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
