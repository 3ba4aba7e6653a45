// coursetool over sources and files that did not come from the author: control
// characters in texts, titles and names never reach the terminal, and *.crs names
// that are not regular files are errors that name them.
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/content/support.h"

namespace {

// Runs coursetool and returns its exit status and both output streams. The arguments go into the
// command line as they are, so callers must put each path through quote; some names in these tests
// contain control characters.
RunResult tool(const std::string& args) { return run(quote(coursetool()) + " " + args); }

// The first byte sequence a terminal would take as a control: a C0 byte but the
// line feed, DEL, a C1 control in UTF-8 (C2 80h ... C2 9Fh) or a lone C1 byte.
// Empty when there is none.
std::string firstControl(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Gives 0 past the end, which lies in none of the ranges tested below, so a string cut off
        // in the middle of a character is not read beyond its end. It refers to i itself and so
        // follows it in the loop below.
        const auto next = [&] { return i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0u; };
        if ((c < 0x20 && c != '\n') || c == 0x7F) return "byte " + std::to_string(c) + " at " + std::to_string(i);
        // Must come before the step over continuation bytes, which would otherwise skip the 9Bh of
        // C2 9B and miss the control.
        if (c == 0xC2 && next() >= 0x80 && next() <= 0x9F) return "C1 control at " + std::to_string(i);
        if (c >= 0x80 && c <= 0x9F) return "C1 byte at " + std::to_string(i);
        // Without this step ordinary text would be reported: 本 is E6 9C AC, and its 9Ch would look
        // like a lone C1 byte.
        if (c >= 0xC0)  // a lead byte: step over its continuation bytes
            while (next() >= 0x80 && next() <= 0xBF) ++i;
    }
    return "";
}

// A title and a text with an OSC sequence that retitles the terminal, a colour
// sequence, BEL and DEL. (A C1 control has no Shift-JIS form: build refuses it,
// quoting it.)
const std::string kTitle = "題\x1b]0;owned\x07名";
const std::string kBody = "本文\x1b[31m赤\x07\x7f終";
const std::string kSource = "@header\nclickSpeed 400\nscrollSpeed 60\nsquashSpeed 200\nprinterMode 1\n"
                            "@main\n0 " + kTitle + "\n"
                            "@text 50020\n" + kBody + "\n";

TEST(CoursetoolControls, NeverReachTheTerminalFromAnyCommand) {
    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    const std::string src = d.file("src/c.crs");
    writeText(src, kSource);
    const std::string o = d.file("out/");
    const std::string db = quote(o + "k38text.dat") + " " + quote(o + "k38text.idx");
    const std::string lists = " " + quote(o + "k38cntnt.mai") + " " + quote(o + "k38cntnt.apd");

    // Controls in a title or a text are a warning, so this build succeeds and leaves files for the
    // later commands. The strict build has its own output folder and must fail on the same source.
    const RunResult built = tool("build " + quote(d.file("src")) + " " + quote(d.file("out")));
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_NE(built.err.find(src + ":7: warning: the title of entry 0 holds the control character U+001B"), std::string::npos) << built.err;
    EXPECT_NE(built.err.find(src + ":9: warning: text 50020 holds the control character U+001B"), std::string::npos) << built.err;
    const RunResult strict = tool("build --strict " + quote(d.file("src")) + " " + quote(d.file("strict")));
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find(src + ":9: error: text 50020 holds the control character"), std::string::npos) << strict.err;

    const RunResult text = tool("text " + db + " 50020");
    EXPECT_EQ(text.status, 0) << text.err;
    // The expected output has the escapes spelled out, a backslash, an x and two digits, where the
    // text holds a single byte. --raw is left out of the list of outputs below because it passes
    // the bytes on unchanged.
    EXPECT_EQ(text.out, "@text 50020 0\n本文\\x1b[31m赤\\x07\\x7f終\n");
    const RunResult raw = tool("text --raw " + db + " 50020");
    EXPECT_EQ(raw.out, "@text 50020 0\n" + kBody + "\n") << "--raw gives the bytes";

    // A title the source cannot hold exactly (a blank at its end) is quoted in dump's warning.
    Bytes mai = readBytes(o + "k38cntnt.mai");
    // One entry takes 44 bytes after the first 2 bytes of the file. The title begins 4 bytes into
    // the entry and has the remaining 40, so the writes below start at 2 + 4. The size is asserted
    // first because they rely on it.
    ASSERT_EQ(mai.size(), 2u + 44);
    const std::string damaged = "T\x1b]0;owned\x07N ";
    // Clears the whole title field first, so that no bytes of the old title are left behind the
    // new one.
    std::fill(mai.begin() + 2 + 4, mai.end(), 0);
    std::copy(damaged.begin(), damaged.end(), mai.begin() + 2 + 4);
    writeFile(d.file("damaged.mai"), mai);
    const RunResult dumped = tool("dump " + db + " " + quote(d.file("damaged.mai")) + " " + quote(o + "k38cntnt.apd") + " " +
                                  quote(d.file("dumped")));
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_NE(dumped.err.find("title \"T\\x1b]0;owned\\x07N \" loses its blanks"), std::string::npos) << dumped.err;
    const Bytes written = readBytes(d.file("dumped/course.crs"));
    // The escapes are for messages. The dumped source must hold the real bytes, or building it
    // again would give a different text.
    EXPECT_NE(std::string(written.begin(), written.end()).find("\n" + kBody + "\n"), std::string::npos)
        << "the source file keeps the bytes";

    std::filesystem::create_directory(d.file("c1"));
    // The literal is split because the 2 is a hex digit and would otherwise be read as part of the
    // escape \x9b.
    writeText(d.file("c1/c.crs"), "@text 50020\nCSI \xc2\x9b" "2J\n");
    const RunResult c1 = tool("build " + quote(d.file("c1")) + " " + quote(d.file("c1out")));
    EXPECT_EQ(c1.status, 1);
    EXPECT_NE(c1.err.find(d.file("c1/c.crs") + ":2: error: character U+009B \"\\u009b\" has no Shift-JIS form"), std::string::npos)
        << c1.err;

    // The last three commands run while this list is being built, after the files they need exist.
    // The usage row passes a control sequence where a key belongs, to see how a bad argument is
    // quoted. Exit statuses are not checked here, just both streams.
    const std::vector<std::pair<std::string, RunResult>> outputs = {
        {"build with C1", c1},
        {"build", built},
        {"build --strict", strict},
        {"text", text},
        {"dump", dumped},
        {"check", tool("check " + db + lists)},
        {"check --strict", tool("check --strict " + db + " " + quote(d.file("damaged.mai")) + " " + quote(o + "k38cntnt.apd"))},
        {"usage", tool("text " + db + " " + quote("\x1b]0;x\x07"))},
    };
    for (const auto& [what, r] : outputs) {
        EXPECT_EQ(firstControl(r.out), "") << what << " stdout:\n" << r.out;
        EXPECT_EQ(firstControl(r.err), "") << what << " stderr:\n" << r.err;
    }
}

TEST(CoursetoolControls, FileNamesInMessagesAreShownToo) {
    TempDir d;
    const std::string dir = d.file("src\x1b]0;x\x07");
    std::filesystem::create_directory(dir);
    writeText(dir + "/a.crs", "@main\n0 見出し\n");
    // A directory whose name ends in .crs is taken for a source and cannot be read, which forces a
    // message containing both odd names. a.crs is valid, so the failure comes from this one alone.
    std::filesystem::create_directory(dir + "/b\x1b[2J.crs");
    const RunResult r = tool("build " + quote(dir) + " " + quote(d.file("out")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("src\\x1b]0;x\\x07/b\\x1b[2J.crs: error: cannot read the file: a directory, not a regular file"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(firstControl(r.err), "") << r.err;
}

struct SpecialSource {
    const char* name;
    // Must return void, because the ASSERT macros used in these functions return from them without
    // a value. A failed one leaves just the function, and the test then goes on with the case.
    std::function<void(const std::string& dir)> make;  // makes DIR/bad.crs (and what it needs)
    std::string reason;                                // after "cannot read the file: "
};

TEST(CoursetoolBuild, SourcesThatAreNoRegularFilesAreErrorsAndNothingIsWritten) {
    // Some of these would hang a tool that simply opened and read them: opening a FIFO waits for a
    // writer, and /dev/zero has no end. The reason gives the kind of file a link leads to and also
    // the link's target as it was written.
    const std::vector<SpecialSource> cases = {
        {"loop", [](const std::string& d) {
             ASSERT_EQ(symlink("other.crs", (d + "/bad.crs").c_str()), 0);
             ASSERT_EQ(symlink("bad.crs", (d + "/other.crs").c_str()), 0);
         }, "a symbolic link in a loop (to other.crs)"},
        {"self", [](const std::string& d) { ASSERT_EQ(symlink("bad.crs", (d + "/bad.crs").c_str()), 0); },
         "a symbolic link in a loop (to bad.crs)"},
        {"fifo", [](const std::string& d) { ASSERT_EQ(mkfifo((d + "/bad.crs").c_str(), 0600), 0); },
         "a FIFO, not a regular file"},
        {"folder", [](const std::string& d) { std::filesystem::create_directory(d + "/bad.crs"); },
         "a directory, not a regular file"},
        {"dangling", [](const std::string& d) { ASSERT_EQ(symlink("gone.crs", (d + "/bad.crs").c_str()), 0); },
         "a symbolic link to nothing (to gone.crs)"},
        {"zero", [](const std::string& d) { ASSERT_EQ(symlink("/dev/zero", (d + "/bad.crs").c_str()), 0); },
         "a character device, not a regular file (by a symbolic link to /dev/zero)"},
        {"link to folder", [](const std::string& d) {
             std::filesystem::create_directory(d + "/sub");
             ASSERT_EQ(symlink("sub", (d + "/bad.crs").c_str()), 0);
         }, "a directory, not a regular file (by a symbolic link to sub)"},
    };
    for (const SpecialSource& c : cases) {
        // A new folder for each case, so the check that out does not exist cannot be upset by an
        // earlier run.
        TempDir d;
        const std::string src = d.file("src");
        std::filesystem::create_directory(src);
        writeText(src + "/a.crs", "@main\n0 見出し\n");
        c.make(src);
        const RunResult r = tool("build " + quote(src) + " " + quote(d.file("out")));
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(src + "/bad.crs: error: cannot read the file: " + c.reason), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << c.name << "\n" << r.err;
        // One unreadable source stops the whole build although a.crs is valid, and not even the
        // output folder is created.
        EXPECT_FALSE(std::filesystem::exists(d.file("out"))) << c.name;
    }
}

}  // namespace
