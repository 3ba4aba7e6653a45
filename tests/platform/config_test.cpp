// The configuration file's reader: good files and what they set, bad files and
// the line each problem names, the file's path, files that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <SDL_keycode.h>

#include "platform/config.h"
#include "platform/options.h"

using namespace pc98;

namespace {

using Keys = std::vector<std::string>;

// HOME and XDG_CONFIG_HOME as a case wants them, put back afterwards.
struct Env {
    // A copy of the name, so the destructor does not depend on the caller's pointer still being
    // good.
    std::string name;
    std::string old;
    // Tells a variable that was unset from one that was set to an empty string. The two need
    // different treatment when the old state is put back, and old is empty in both.
    bool had;
    // A null value unsets the variable for the object's lifetime, while "" sets it to an empty
    // string; the path cases below use both.
    Env(const char* n, const char* value) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        // The old text is copied before setenv runs, because the pointer from getenv may not
        // survive a change to the variable.
        if (had) old = o;
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    // Runs at the end of the enclosing scope, also when an ASSERT returns early, so a failed test
    // does not pass its environment on to the next. Two Envs in one scope are undone in reverse
    // order.
    ~Env() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

struct Good {
    const char* what;
    const char* text;
    // Starts as an empty ConfigFile and has just the expected fields set, so a setting that turns
    // up unasked also fails the case.
    ConfigFile want;
};

// Compares field by field, so a failure shows which setting differs. A field added to ConfigFile
// needs its own line here, or a wrong value in it would pass unnoticed. The checks are EXPECTs, so
// one call can report several differing fields.
void expectSame(const ConfigFile& got, const ConfigFile& want, const char* what) {
    EXPECT_EQ(got.scale, want.scale) << what;
    EXPECT_EQ(got.fullscreen, want.fullscreen) << what;
    EXPECT_EQ(got.aspect, want.aspect) << what;
    EXPECT_EQ(got.helpKeys, want.helpKeys) << what;
    EXPECT_EQ(got.rollUpKeys, want.rollUpKeys) << what;
    EXPECT_EQ(got.rollDownKeys, want.rollDownKeys) << what;
    EXPECT_EQ(got.printer, want.printer) << what;
    EXPECT_EQ(got.pdfFolder, want.pdfFolder) << what;
    EXPECT_EQ(got.state, want.state) << what;
}

// Builds an expected ConfigFile inside an initializer list, where statements cannot stand. The
// parameter is a plain function pointer, so the lambdas passed in must not capture anything.
ConfigFile with(void (*set)(ConfigFile&)) {
    ConfigFile c;
    set(c);
    return c;
}

TEST(ConfigFile, GoodFilesSetWhatTheySay) {
    // Gives '~' a known meaning: "~/jobs.prn" must come back as "/home/learner/jobs.prn" on
    // whatever machine runs the test.
    const Env home("HOME", "/home/learner");
    // An empty want means the text must leave each compared field unset, which is not the same as
    // setting it to its default. "fullscreen = no", for instance, must give a present false.
    const Good cases[] = {
        {"empty", "", {}},
        {"comments and blank lines", "# a comment\n\n   # indented\n\t\n", {}},
        {"scale", "scale = 3\n", with([](ConfigFile& c) { c.scale = 3; })},
        {"no blanks, no newline at the end", "scale=16", with([](ConfigFile& c) { c.scale = 16; })},
        {"the scale that fits", "scale = fit", with([](ConfigFile& c) { c.scale = SCALE_FIT; })},
        {"fit in another case", "scale = Fit", with([](ConfigFile& c) { c.scale = SCALE_FIT; })},
        {"CR LF lines", "scale = 1\r\nfullscreen = yes\r\n",
         with([](ConfigFile& c) { c.scale = 1; c.fullscreen = true; })},
        {"full screen off", "fullscreen = no", with([](ConfigFile& c) { c.fullscreen = false; })},
        {"full screen in another case and word", "fullscreen = On", with([](ConfigFile& c) { c.fullscreen = true; })},
        {"4:3", "aspect = 4:3", with([](ConfigFile& c) { c.aspect = Aspect::Stretched; })},
        {"square pixels", "aspect = Square", with([](ConfigFile& c) { c.aspect = Aspect::Square; })},
        {"help keys by blanks", "help-keys = Insert  F11",
         with([](ConfigFile& c) { c.helpKeys = Keys{"Insert", "F11"}; })},
        {"roll keys by commas, any case", "roll-up-keys = end,F13\nroll-down-keys = home , pageup",
         with([](ConfigFile& c) {
             // Key names come back spelled as the file has them and in the file's order: "end"
             // stays "end". Turning names into key codes is a later step, checked through
             // load_config below.
             c.rollUpKeys = Keys{"end", "F13"};
             c.rollDownKeys = Keys{"home", "pageup"};
         })},
        {"a printer command as it is, a '#' without a blank before it too", "printer = |lp -d q#1 -o raw",
         with([](ConfigFile& c) { c.printer = "|lp -d q#1 -o raw"; })},
        {"a blank and '#' after a value start a comment", "printer = |lp -o raw # the queue by the door",
         with([](ConfigFile& c) { c.printer = "|lp -o raw"; })},
        {"a tab and '#' after a value start a comment", "scale = 3\t#three times",
         with([](ConfigFile& c) { c.scale = 3; })},
        {"a byte-order mark before the first setting", "\xEF\xBB\xBFscale = 4\naspect = 4:3\n",
         with([](ConfigFile& c) { c.scale = 4; c.aspect = Aspect::Stretched; })},
        {"a byte-order mark before a comment", "\xEF\xBB\xBF# settings\r\nscale = 2\r\n",
         with([](ConfigFile& c) { c.scale = 2; })},
        {"a printer file under the home folder", "printer = ~/jobs.prn",
         with([](ConfigFile& c) { c.printer = "/home/learner/jobs.prn"; })},
        {"an absolute printer file", "printer = /var/spool/kenpo.prn",
         with([](ConfigFile& c) { c.printer = "/var/spool/kenpo.prn"; })},
        {"the PDF folder", "pdf-folder = ~/PDF/憲法", with([](ConfigFile& c) { c.pdfFolder = "/home/learner/PDF/憲法"; })},
        {"no learner's state", "state = off", with([](ConfigFile& c) { c.state = false; })},
        {"the learner's state, in another word and case", "state = Yes", with([](ConfigFile& c) { c.state = true; })},
        {"every setting", "scale = 2\nfullscreen = no\naspect = square\nhelp-keys = End F11\n"
                          "roll-up-keys = PageDown\nroll-down-keys = PageUp\nprinter = |cat\npdf-folder = /tmp/p\n",
         with([](ConfigFile& c) {
             c.scale = 2;
             c.fullscreen = false;
             c.aspect = Aspect::Square;
             c.helpKeys = Keys{"End", "F11"};
             c.rollUpKeys = Keys{"PageDown"};
             c.rollDownKeys = Keys{"PageUp"};
             c.printer = "|cat";
             c.pdfFolder = "/tmp/p";
         })},
    };
    for (const Good& c : cases) {
        // Fresh for each case, so a problem found in one text cannot be blamed on the next.
        std::vector<std::string> problems;
        expectSame(parse_config(c.text, "kenpo.conf", &problems), c.want, c.what);
        EXPECT_TRUE(problems.empty()) << c.what << ": " << (problems.empty() ? "" : problems[0]);
    }
}

struct Bad {
    const char* text;
    // Compared with ==, so any change to the parser's wording, to its list of settings or to its
    // list of allowed keys has to be made here too.
    const char* problem;  // the whole message
};

// Each text holds one mistake and must give one message and an entirely empty ConfigFile. A
// refused value is dropped; it is not rounded or clamped to something near, so "scale = 17" does
// not become 16.
TEST(ConfigFile, BadLinesAreNamedWithTheFileAndTheLineAndSetNothing) {
    const Env home("HOME", "/home/learner");
    const Bad cases[] = {
        {"scal = 3", "c.conf:1: unknown setting 'scal' (did you mean scale?); the settings are scale fullscreen "
                     "aspect help-keys roll-up-keys roll-down-keys printer pdf-folder state"},
        // Two swaps of neighbours are two edits, as in coursetool's suggestions.
        {"Sacel = 3", "c.conf:1: unknown setting 'Sacel' (did you mean scale?); the settings are scale fullscreen "
                      "aspect help-keys roll-up-keys roll-down-keys printer pdf-folder state"},
        {"\n\n# x\ncolour = blue", "c.conf:4: unknown setting 'colour'; the settings are scale fullscreen aspect "
                                   "help-keys roll-up-keys roll-down-keys printer pdf-folder state"},
        {"scale 3", "c.conf:1: 'scale 3' is not a setting: write NAME = VALUE"},
        {"state = none", "c.conf:1: bad value for state: 'none' is not on or off; the default is used"},
        {"scale 3 # = 4", "c.conf:1: 'scale 3' is not a setting: write NAME = VALUE"},
        {"scale = # three", "c.conf:1: bad value for scale: it is empty; the default is used"},
        {"\xEF\xBB\xBF" "colour = blue", "c.conf:1: unknown setting 'colour'; the settings are scale fullscreen aspect "
                                   "help-keys roll-up-keys roll-down-keys printer pdf-folder state"},
        {"= 3", "c.conf:1: a value without a setting's name before '='"},
        {"scale =", "c.conf:1: bad value for scale: it is empty; the default is used"},
        {"scale = 0", "c.conf:1: bad value for scale: '0' is not a whole number 1 ... 16; the default is used"},
        {"scale = 17", "c.conf:1: bad value for scale: '17' is not a whole number 1 ... 16; the default is used"},
        {"scale = 2x", "c.conf:1: bad value for scale: '2x' is not a whole number 1 ... 16; the default is used"},
        {"scale = fits", "c.conf:1: bad value for scale: 'fits' is not a whole number 1 ... 16; the default is used"},
        {"scale = -2", "c.conf:1: bad value for scale: '-2' is not a whole number 1 ... 16; the default is used"},
        {"scale = 99999999999999999999",
         "c.conf:1: bad value for scale: '99999999999999999999' is not a whole number 1 ... 16; the default is used"},
        {"fullscreen = maybe", "c.conf:1: bad value for fullscreen: 'maybe' is not yes or no; the default is used"},
        {"aspect = 16:9", "c.conf:1: bad value for aspect: '16:9' is not square or 4:3; the default is used"},
        {"help-keys = F12",
         "c.conf:1: bad value for help-keys: 'F12' is not a key that can be given (function keys but F12, Home, End, "
         "PageUp, PageDown, Insert, Delete, the arrows, Pause, PrintScreen, ScrollLock, Menu, ...); the default is used"},
        {"help-keys = End a",
         "c.conf:1: bad value for help-keys: 'a' is not a key that can be given (function keys but F12, Home, End, "
         "PageUp, PageDown, Insert, Delete, the arrows, Pause, PrintScreen, ScrollLock, Menu, ...); the default is used"},
        {"roll-up-keys = Return",
         "c.conf:1: bad value for roll-up-keys: 'Return' is not a key that can be given (function keys but F12, Home, "
         "End, PageUp, PageDown, Insert, Delete, the arrows, Pause, PrintScreen, ScrollLock, Menu, ...); the default "
         "is used"},
        {"roll-down-keys = NoSuchKey",
         "c.conf:1: bad value for roll-down-keys: 'NoSuchKey' is not a key that can be given (function keys but F12, "
         "Home, End, PageUp, PageDown, Insert, Delete, the arrows, Pause, PrintScreen, ScrollLock, Menu, ...); the "
         "default is used"},
        {"roll-up-keys = ,", "c.conf:1: bad value for roll-up-keys: no key is named; the default is used"},
        {"printer = out.prn",
         "c.conf:1: bad value for printer: 'out.prn' is neither an absolute path nor one starting with ~/; the "
         "default is used"},
        {"printer = |  ", "c.conf:1: bad value for printer: '|' names no command; the default is used"},
        {"pdf-folder = Documents/kenpo",
         "c.conf:1: bad value for pdf-folder: 'Documents/kenpo' is neither an absolute path nor one starting with ~/; "
         "the default is used"},
    };
    for (const Bad& c : cases) {
        std::vector<std::string> problems;
        // The text doubles as the label of a failing case, since these cases have no separate
        // description.
        expectSame(parse_config(c.text, "c.conf", &problems), ConfigFile{}, c.text);
        // An ASSERT because the next line reads problems[0]; with an empty list that would be out
        // of bounds. A failure here ends the whole test, so the cases after it are not tried.
        ASSERT_EQ(problems.size(), 1u) << c.text;
        EXPECT_EQ(problems[0], c.problem);
    }
}

// The bad line stands between two good ones, which shows that parsing neither stops at a problem
// nor throws away what came before it.
TEST(ConfigFile, ABadLineLeavesTheOtherSettingsAsTheyAre) {
    std::vector<std::string> problems;
    const ConfigFile c = parse_config("scale = 3\naspect = wide\nfullscreen = yes\n", "c.conf", &problems);
    EXPECT_EQ(c.scale, 3);
    // An optional compared with a plain value is equal only when it is present, so this fails both
    // for an unset field and for a false one.
    EXPECT_EQ(c.fullscreen, true);
    // Tests presence, not the value: the field must be unset so that the default can apply.
    EXPECT_FALSE(c.aspect);
    ASSERT_EQ(problems.size(), 1u);
    // rfind with position 0 can match only at the very start, which makes this a test for a
    // prefix. The rest of the wording is left to the table of bad lines above.
    EXPECT_EQ(problems[0].rfind("c.conf:2: bad value for aspect", 0), 0u) << problems[0];
}

// A repeated setting is reported but still obeyed. The notice about the repeat comes before any
// complaint about the new value, and both carry the number of the later line.
TEST(ConfigFile, ASettingGivenTwiceIsNamedAndTheLaterLineCounts) {
    struct Case {
        const char* text;
        // nullopt stands for a setting left at its default. After "scale = 2" and then "scale = 0"
        // the 2 must be gone as well, so the parser has to clear the earlier value before it
        // judges the later one.
        std::optional<int> scale;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"scale = 2\nscale = 4", 4, {"c.conf:2: scale is given again (first on line 1); this line counts"}},
        // A bad later line: the default, not the earlier value.
        {"scale = 2\n\nscale = 0",
         std::nullopt,
         {"c.conf:3: scale is given again (first on line 1); this line counts",
          "c.conf:3: bad value for scale: '0' is not a whole number 1 ... 16; the default is used"}},
        {"scale = 2\nscale =",
         std::nullopt,
         {"c.conf:2: scale is given again (first on line 1); this line counts",
          "c.conf:2: bad value for scale: it is empty; the default is used"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        EXPECT_EQ(parse_config(c.text, "c.conf", &problems).scale, c.scale) << c.text;
        EXPECT_EQ(problems, c.problems) << c.text;
    }
}

// The clash is found without regard to case, END against End, and the message quotes the spelling
// of the refused line. The setting that came first keeps its key.
TEST(ConfigFile, AKeyGivenForTwoOfTheKeysIsRefusedTheSecondTime) {
    std::vector<std::string> problems;
    const ConfigFile c = parse_config("roll-up-keys = End\nhelp-keys = F11, END\n", "c.conf", &problems);
    EXPECT_EQ(c.rollUpKeys, Keys{"End"});
    // One refused key drops the whole setting: F11 was acceptable, yet it is not kept on its own.
    EXPECT_FALSE(c.helpKeys);
    EXPECT_EQ(problems, std::vector<std::string>{
                            "c.conf:2: bad value for help-keys: 'END' is already one of the roll-up-keys; the default "
                            "is used"});
}

TEST(ConfigFile, AHomeFolderIsNeededForTilde) {
    // A null value removes HOME for this test; an empty string would be another case.
    const Env home("HOME", nullptr);
    std::vector<std::string> problems;
    EXPECT_FALSE(parse_config("pdf-folder = ~/x", "c.conf", &problems).pdfFolder);
    EXPECT_EQ(problems, std::vector<std::string>{
                            "c.conf:1: bad value for pdf-folder: '~/x' starts with ~, and HOME is not set; the default "
                            "is used"});
}

// Names are matched without regard to case, as "f1" shows, and an empty name is refused like an
// unknown one. F12 is the one function key in the table that is refused; F24 is still accepted.
TEST(ConfigFile, KeysThatCanBeGiven) {
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {
        {"End", true},     {"F11", true},        {"f1", true},          {"F24", true},        {"PageUp", true},
        {"Insert", true},  {"Delete", true},     {"Home", true},        {"Up", true},         {"Pause", true},
        {"PrintScreen", true}, {"ScrollLock", true}, {"Menu", true},
        {"F12", false},    {"a", false},         {"1", false},          {"Space", false},     {"Return", false},
        {"Escape", false}, {"Tab", false},       {"Backspace", false},  {"Keypad 1", false},  {"Left Ctrl", false},
        {"CapsLock", false}, {"", false},        {"Nope", false},
    };
    for (const Case& c : cases) {
        // Needed as the place for the key code, which is not checked here; the test of load_config
        // compares codes with SDL's constants.
        int code = 0;
        EXPECT_EQ(config_key(c.name, &code), c.ok) << c.name;
    }
}

// An empty or relative XDG_CONFIG_HOME is treated as if it were unset. With neither variable the
// answer is an empty path, which read_config takes as no file and no problem.
TEST(ConfigFile, ThePathFollowsXdgConfigHomeElseTheHomeFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* want;
    };
    const Case cases[] = {
        {"/cfg", "/home/l", "/cfg/kenpo/kenpo.conf"},
        {nullptr, "/home/l", "/home/l/.config/kenpo/kenpo.conf"},
        {"", "/home/l", "/home/l/.config/kenpo/kenpo.conf"},
        {"relative", "/home/l", "/home/l/.config/kenpo/kenpo.conf"},  // only an absolute one counts
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Both variables are set anew in each round and put back at its end, so the rounds do not
        // affect one another or the tests that follow.
        const Env xdg("XDG_CONFIG_HOME", c.xdg);
        const Env home("HOME", c.home);
        // The fallback to "-" matters because a null char pointer must not be written to a stream.
        EXPECT_EQ(config_path(), c.want) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
    }
}

// An empty list leaves that key's defaults in force; a list with entries replaces them. With ROLL
// UP set to End, End answers ROLL UP, PageDown answers 0 because it has lost its default, and F11
// is still HELP because the HELP list is empty. A chosen key is therefore looked up before the
// defaults.
TEST(ConfigKeys, TheChosenKeysReplaceTheDefaultsOfTheirKeyOnly) {
    using V = std::vector<int>;
    struct Case {
        const char* what;
        V help, rollUp, rollDown;
        int keycode;
        // 1 means a key was found and written, 0 a default key that has been displaced by chosen
        // ones, and -1 a key that remap_key has no part in.
        int want;   // remap_key's answer
        // The cases that want 0 or -1 carry Key::Help merely to fill the field; it is not
        // compared.
        Key key;    // when 1
    };
    const Case cases[] = {
        {"End is HELP by default", {}, {}, {}, SDLK_END, 1, Key::Help},
        {"F11 is HELP by default", {}, {}, {}, SDLK_F11, 1, Key::Help},
        {"PageDown is ROLL UP by default", {}, {}, {}, SDLK_PAGEDOWN, 1, Key::RollUp},
        {"PageUp is ROLL DOWN by default", {}, {}, {}, SDLK_PAGEUP, 1, Key::RollDown},
        {"another key is the window's", {}, {}, {}, SDLK_INSERT, -1, Key::Help},
        {"a chosen HELP key", {SDLK_INSERT}, {}, {}, SDLK_INSERT, 1, Key::Help},
        {"a chosen HELP key frees End", {SDLK_INSERT}, {}, {}, SDLK_END, 0, Key::Help},
        {"and F11", {SDLK_INSERT}, {}, {}, SDLK_F11, 0, Key::Help},
        {"but not the ROLL keys", {SDLK_INSERT}, {}, {}, SDLK_PAGEDOWN, 1, Key::RollUp},
        {"a chosen ROLL UP key that was HELP's", {}, {SDLK_END}, {}, SDLK_END, 1, Key::RollUp},
        {"HELP keeps F11 then", {}, {SDLK_END}, {}, SDLK_F11, 1, Key::Help},
        {"and PageDown is free", {}, {SDLK_END}, {}, SDLK_PAGEDOWN, 0, Key::Help},
        {"ROLL keys swapped", {}, {SDLK_PAGEUP}, {SDLK_PAGEDOWN}, SDLK_PAGEUP, 1, Key::RollUp},
        {"ROLL keys swapped, the other", {}, {SDLK_PAGEUP}, {SDLK_PAGEDOWN}, SDLK_PAGEDOWN, 1, Key::RollDown},
        {"two chosen HELP keys", {SDLK_F9, SDLK_HOME}, {}, {}, SDLK_HOME, 1, Key::Help},
    };
    for (const Case& c : cases) {
        // Starts as a key that no case expects, so an answer of 1 without writing the key is
        // caught.
        Key key = Key::Esc;
        EXPECT_EQ(remap_key(c.help, c.rollUp, c.rollDown, c.keycode, &key), c.want) << c.what;
        if (c.want == 1) {
            EXPECT_EQ(key, c.key) << c.what;
        }
    }
}

// Five source rows fill six screen rows: screen rows 0 to 5 show 0, 1, 2, 3, 4, 4, and row 6 shows
// 5. Over 400 source rows that makes 320 shown once and 80 shown twice, 480 in all.
TEST(ConfigAspect, FourThreeShowsEveryFifthRowTwice) {
    int shown[400] = {};
    // One before the first source row, so the step check accepts 0 for the first screen row and
    // nothing further on.
    int previous = -1;
    for (int r = 0; r < STRETCHED_H; ++r) {
        const int src = stretched_source_row(r);
        // ASSERTs, because src is used below as an index into shown; an EXPECT would report the
        // bad value and then write outside the array.
        ASSERT_GE(src, 0);
        ASSERT_LT(src, 400);
        // The source may stay or advance by one, so no row is skipped and the picture never runs
        // backwards. The counts alone would not notice rows in the wrong order.
        EXPECT_TRUE(src == previous || src == previous + 1) << "row " << r << " shows " << src << " after " << previous;
        previous = src;
        ++shown[src];
    }
    for (int y = 0; y < 400; ++y) EXPECT_EQ(shown[y], y % 5 == 4 ? 2 : 1) << "row " << y;
    EXPECT_EQ(stretched_source_row(0), 0);
    EXPECT_EQ(stretched_source_row(4), 4);
    EXPECT_EQ(stretched_source_row(5), 4);
    EXPECT_EQ(stretched_source_row(6), 5);
    EXPECT_EQ(stretched_source_row(479), 399);
}

// load_config: every setting of the file lands in the options, but for what the
// command line gave.
TEST(ConfigLoad, TheFileSetsTheOptionsAndTheCommandLineWins) {
    // A writable array, since mkdtemp replaces the six X's in place with the name it chose.
    char tmpl[] = "/tmp/kenpo-config-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // Steers load_config to the scratch folder through config_path, so the configuration of
    // whoever runs the test is not read.
    const Env xdg("XDG_CONFIG_HOME", dir.c_str());
    const Env home("HOME", "/home/learner");
    // config_path appends kenpo/kenpo.conf to the folder, so this level has to exist before the
    // file can be created.
    mkdir((dir + "/kenpo").c_str(), 0755);
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before load_config reads it.
    std::ofstream(dir + "/kenpo/kenpo.conf") << "scale = 3\nfullscreen = yes\naspect = 4:3\nhelp-keys = Insert F9\n"
                                                 "roll-up-keys = End\nroll-down-keys = Home\nprinter = ~/p.prn\n"
                                                 "pdf-folder = /srv/pdf\n";
    struct Case {
        // The names of the options given on the command line, without their values. This list
        // decides what the file may not touch; load_config does not work it out from the values in
        // options.
        std::vector<std::string> given;
        int scale;
        bool fullscreen, stretched;
        std::string printer;
    };
    // Without "--scale" in the list the 1 set below is overwritten by the file's 3; with it the 1
    // stays. "--snap-dir" has no counterpart in this file and must not hold back any of its
    // settings.
    const Case cases[] = {
        {{}, 3, true, true, "/home/learner/p.prn"},
        {{"--scale"}, 1, true, true, "/home/learner/p.prn"},
        {{"--fullscreen", "--aspect"}, 3, false, false, "/home/learner/p.prn"},
        {{"--printer", "--snap-dir"}, 3, true, true, "|cli"},
    };
    for (const Case& c : cases) {
        // What the command line set before the file is read.
        options = Options{};
        // Set in every case, including those where the option is not listed, to show that a value
        // alone does not protect itself from the file.
        options.scale = 1;
        options.printer = "|cli";
        load_config("test", c.given);
        EXPECT_EQ(options.scale, c.scale);
        EXPECT_EQ(options.fullscreen, c.fullscreen);
        EXPECT_EQ(options.stretched, c.stretched);
        EXPECT_EQ(options.printer, c.printer);
        EXPECT_EQ(options.pdfFolder, "/srv/pdf");
        // By now the names have become SDL key codes, in the order of the file. These are the
        // lists that remap_key takes.
        EXPECT_EQ(options.helpKeys, (std::vector<int>{SDLK_INSERT, SDLK_F9}));
        EXPECT_EQ(options.rollUpKeys, std::vector<int>{SDLK_END});
        EXPECT_EQ(options.rollDownKeys, std::vector<int>{SDLK_HOME});
    }
    // state = off turns the learner's state off, but for a run that --state-dir
    // gives a folder.
    std::ofstream(dir + "/kenpo/kenpo.conf") << "state = off\n";
    // The file is the same in both rounds. A folder named on the command line outranks "state =
    // off", so noState is false when --state-dir is listed.
    for (const bool named : {false, true}) {
        options = Options{};
        load_config("test", named ? std::vector<std::string>{"--state-dir"} : std::vector<std::string>{});
        EXPECT_EQ(options.noState, !named) << named;
    }
    std::ofstream(dir + "/kenpo/kenpo.conf") << "state = on\n";
    options = Options{};
    load_config("test", {});
    EXPECT_FALSE(options.noState);
    // A bad line is named on standard error with the program, the file and the
    // line; its setting keeps what it had.
    std::ofstream(dir + "/kenpo/kenpo.conf") << "scale = 2\n\nfullscreen = sometimes\n";
    options = Options{};
    // Capturing starts just before the call and ends when the text is fetched, so output from
    // elsewhere does not get into the comparison.
    testing::internal::CaptureStderr();
    load_config("qm417dem", {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qm417dem: " + dir + "/kenpo/kenpo.conf:3: bad value for fullscreen: 'sometimes' is not yes or no; the "
                                   "default is used\n");
    // The good line of the same file still takes effect, although another line was refused.
    EXPECT_EQ(options.scale, 2);
    EXPECT_FALSE(options.fullscreen);
    // A setting the file does not mention leaves its list empty, which remap_key reads as keeping
    // the default keys.
    EXPECT_TRUE(options.helpKeys.empty());
    // options is shared by the whole program, so it is put back to its defaults for the tests that
    // run after this one.
    options = Options{};
    std::system(("rm -rf '" + dir + "'").c_str());
}

// Gives each test a scratch folder of its own, so files and pipes made by one are not there for
// the next.
class ConfigRead : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/kenpo-config-XXXXXX";
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test goes on to
        // write files with dir still empty.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
};

// read_config begins its messages with the path it was given, in the place where the parser tests
// pass a name such as "c.conf".
TEST_F(ConfigRead, AFileIsReadAndNamedByItsPath) {
    const std::string path = dir + "/kenpo.conf";
    std::ofstream(path) << "scale = 4\nfullscreen = perhaps\n";
    std::vector<std::string> problems;
    EXPECT_EQ(read_config(path, &problems).scale, 4);
    EXPECT_EQ(problems, std::vector<std::string>{path + ":2: bad value for fullscreen: 'perhaps' is not yes or no; "
                                                        "the default is used"});
}

TEST_F(ConfigRead, AMissingFileSetsNothingAndIsNoProblem) {
    // Shared by both calls, so the single check at the end covers the missing file and the empty
    // path together.
    std::vector<std::string> problems;
    expectSame(read_config(dir + "/none.conf", &problems), ConfigFile{}, "missing");
    expectSame(read_config("", &problems), ConfigFile{}, "no path");
    EXPECT_TRUE(problems.empty());
}

// The message has no line number, since the file is turned down for its type before any line is
// read.
TEST_F(ConfigRead, AFolderOrAPipeIsNamedAndNotWaitedFor) {
    mkdir((dir + "/folder.conf").c_str(), 0755);
    // Nothing ever writes to this pipe. An ordinary blocking open for reading would wait for a
    // writer without end, so a reader that opened it that way would hang here instead of failing.
    mkfifo((dir + "/pipe.conf").c_str(), 0644);
    for (const char* name : {"/folder.conf", "/pipe.conf"}) {
        std::vector<std::string> problems;
        expectSame(read_config(dir + name, &problems), ConfigFile{}, name);
        EXPECT_EQ(problems, std::vector<std::string>{dir + name + ": cannot be read: not a regular file; the "
                                                                  "defaults are used"});
    }
}

}  // namespace
