// coursetool as a user runs it: on hand-made and damaged files, and the way from
// source to files and back.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "content/fileaccess.h"
#include "sjis/convert.h"
#include "tests/content/support.h"

namespace {

// Runs the built coursetool as a separate process and judges it by exit status, standard output
// and standard error. The helpers turn fixture names and arguments into a quoted command line; the
// tests feed it prepared fixtures or sources and binary files written into a temporary directory,
// and often chain build, check, text and dump so that one command's output is the next one's
// input. Status 0 means success, 1 a problem with the files or an absent key, and 2 a wrong
// command line. check prints problems on standard output and warnings on standard error, while the
// other commands report on standard error.
std::string fixture(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }

// The arguments go into the command line as they stand, so a caller has to quote each path itself.
RunResult tool(const std::string& args) { return run(quote(coursetool()) + " " + args); }

// Puts a space before each quoted name, so the result can follow a command word directly: "text" +
// fx({"good.dat"}) needs no separator.
std::string fx(std::initializer_list<const char*> names) {
    std::string s;
    for (const char* n : names) s += " " + quote(fixture(n));
    return s;
}

// ---- files laid out in the test (and in fixtures/make_fixtures.py)

TEST(CoursetoolText, PrintsTheTextOfAHandMadeDatabaseAsSource) {
    // The value stored with a text is printed after its key even when it is 0, so key 10100 gives
    // "@text 10100 0" and key 100 gives "@text 100 3".
    const RunResult r = tool("text" + fx({"good.dat", "good.idx"}) + " 10100");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "@text 10100 0\n"
              "{indent 4}１　前文には法規範性がない。\n"
              "２　前文は裁判規範である。\n"
              "{colour 4}③{plain}\n");
    const RunResult q = tool("text" + fx({"good.dat", "good.idx"}) + " 100");
    EXPECT_EQ(q.out, "@text 100 3\n日本国憲法の前文に関する次の記述のうち、妥当なものはどれか。\n");
    const RunResult e = tool("text" + fx({"good.dat", "good.idx"}) + " 20100");
    EXPECT_EQ(e.status, 0);
    // Looked for as parts of the output, because this text carries more markup than the test
    // spells out.
    EXPECT_NE(e.out.find("{em}正解は３{/em}\n"), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("{ref 42}参照{/ref}{margin 2}{keep 0}{attr 0x2204}{high 0x2200}{defindent}{emdefault}終わり\n"),
              std::string::npos)
        << e.out;
}

TEST(CoursetoolText, AbsentKeyExitsOne) {
    const RunResult r = tool("text" + fx({"good.dat", "good.idx"}) + " 101");
    // An absent key shares status 1 with damaged files, but standard output stays empty, so a
    // caller never takes a message for text.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST(CoursetoolCheck, HandMadeCourseHasNoProblem) {
    const RunResult r = tool("check" + fx({"good.dat", "good.idx", "good.mai", "good.apd"}));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    // check also takes a database and an index alone; here a different index serves the same
    // database.
    const RunResult two = tool("check" + fx({"good.dat", "twolevel.idx"}));
    EXPECT_EQ(two.status, 0) << two.out;
}

// A deep index over many texts, each in a chain of its own, blocks scattered.
TEST(CoursetoolCheck, DeepHandMadeIndexOverManyTexts) {
    TempDir d;
    // The function gives the block number for a key: 5000 leads to block 0, 5010 to block 1. This
    // has to agree with the loop below, which puts the header of text i in block i.
    const PerfectTree t = perfectIndex(3, 2, 11, 5000, 10, [](int32_t k) { return (k - 5000) / 10; }, 5);
    // Two blocks for each text, one header and one data block.
    std::vector<RawBlock> blocks(t.keys.size() * 2);
    // Text i: header block i, a data block at the far end; text part "T<key>" in two pieces.
    for (size_t i = 0; i < t.keys.size(); ++i) {
        const std::string key = std::to_string(t.keys[i]);
        RawBlock h;
        h.header = true;
        // Runs through 1 ... 5, so that neighbouring texts differ in value and a mixed-up header
        // shows in the output.
        h.value = static_cast<int16_t>(i % 5 + 1);
        h.text = bytesOf("T");
        // Counts back from the end: text 0 links to the last block and text 1 to the one before
        // it. The headers fill the first half and the data blocks the second, so no two texts
        // share a block.
        h.next = static_cast<int32_t>(blocks.size() - 1 - i);
        RawBlock b;
        b.text = bytesOf(key + std::string(1, '\x02'));
        blocks[i] = h;
        blocks[blocks.size() - 1 - i] = b;
    }
    writeFile(d.file("k.dat"), rawDatabase(10, 0, 10, 2, 200, blocks));
    writeFile(d.file("k.idx"), t.image);
    const RunResult r = tool("check " + quote(d.file("k.dat")) + " " + quote(d.file("k.idx")));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The summary goes to standard error and leaves standard output to the problems.
    EXPECT_NE(r.err.find(std::to_string(t.keys.size()) + " texts, index of depth 3"), std::string::npos) << r.err;
    // The first, the middle and the last key, so that the lookup goes down both edges of the tree
    // and through its inside.
    for (size_t i : {size_t{0}, t.keys.size() / 2, t.keys.size() - 1}) {
        const RunResult x = tool("text " + quote(d.file("k.dat")) + " " + quote(d.file("k.idx")) + " " + std::to_string(t.keys[i]));
        // The two pieces come back joined, as T5000 for the first key. The backslash at the end
        // says that the text does not close with a line end.
        EXPECT_EQ(x.out, "@text " + std::to_string(t.keys[i]) + " " + std::to_string(i % 5 + 1) + "\nT" + std::to_string(t.keys[i]) + "\\\n");
    }
}

// ---- damaged files

struct DamagedCase {
    const char* name;
    // Cut at single spaces by split(), so a fixture name must not contain one.
    const char* args;    // fixture names: DB IDX [MAI APD]; for text the key follows
    const char* key;     // for `text`; nullptr: only `check`
    // Must be one of the names in args: its full path is expected at the start of the message from
    // `text` and somewhere in the output of `check`.
    const char* file;    // the file both name
    const char* failure; // the store's failure text, which both show
    // May be nullptr only where key is nullptr too, because the `text` branch passes it on to
    // find().
    const char* why;     // for `text`: what it says is wrong
};

// Each row pairs one damaged file with sound partners, so the blame can fall on one file alone.
// The key has to be one whose lookup meets the damage: the chain of 20100 is the broken one in
// three databases, and 60011 leads to the broken index nodes. The last row has no key because
// `text` does not take the list file that is damaged there.
const DamagedCase damaged[] = {
    {"truncated database", "truncated.dat good.idx", "20100", "truncated.dat", "fread in tdd_read()",
     "text 20100: block 10 lies outside the file"},
    {"cyclic chain", "cyclic.dat good.idx", "20100", "cyclic.dat", "fread in tdd_read()",
     "text 20100: the chain comes back to block 5"},
    {"chain outside the file", "outside.dat good.idx", "20100", "outside.dat", "fread in tdd_read()",
     "text 20100: block 5000 lies outside the file"},
    {"root count out of range", "good.dat rootcount.idx", "100", "rootcount.idx", "fread in rdstart",
     "the start record or the root node cannot be read"},
    {"child count out of range", "good.dat childcount.idx", "60011", "childcount.idx", "fread in readnode",
     "a node lies outside the file or holds a count outside 0 ... 20"},
    {"child links in a circle", "good.dat childcycle.idx", "60011", "childcycle.idx", "fread in readnode",
     "or the links run in a circle"},
    {"random index", "good.dat random.idx", "100", "random.idx", "fread in rdstart", "not a sound key index"},
    {"random database", "random.dat good.idx", "100", "random.dat", "fread in tdd_read()", "lies outside the file"},
    {"count beyond the records", "good.dat good.idx count60.mai good.apd", nullptr, "count60.mai",
     "fread in read of cntntdat", nullptr},
};

// A separator at the end adds no empty piece, but two in a row give one between them: "a\n\nb\n"
// becomes "a", "", "b". An empty string gives an empty vector.
std::vector<std::string> split(const std::string& s, char separator = ' ') {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        // When no separator is left, j is npos and the length below runs far past the end; substr
        // cuts it to the rest of the string.
        const size_t j = s.find(separator, i);
        out.push_back(s.substr(i, j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return out;
}

TEST(CoursetoolDamaged, EndWithTheFailureTextAndStatusOne) {
    for (const DamagedCase& c : damaged) {
        std::string files;
        for (const std::string& n : split(c.args)) files += " " + quote(fixture(n));
        if (c.key) {
            const RunResult t = tool("text" + files + " " + c.key);
            EXPECT_EQ(t.status, 1) << c.name << t.err;
            // rfind with start position 0 can match only at the beginning, so this tests that the
            // message starts with the program name and the path of the damaged file.
            EXPECT_EQ(t.err.rfind("coursetool: " + fixture(c.file) + ": ", 0), 0u) << c.name << ": " << t.err;
            EXPECT_NE(t.err.find(c.why), std::string::npos) << c.name << ": " << t.err;
            // The store's own failure text closes the line in parentheses, after the explanation
            // in plain words.
            EXPECT_NE(t.err.find(std::string(" (") + c.failure + ")\n"), std::string::npos) << c.name << ": " << t.err;
        }
        const RunResult k = tool("check" + files);
        EXPECT_EQ(k.status, 1) << c.name;
        // check treats the same damage as a finding, so its text is expected on standard output
        // here.
        EXPECT_NE(k.out.find(c.failure), std::string::npos) << c.name << ": " << k.out;
        EXPECT_NE(k.out.find(fixture(c.file) + ": "), std::string::npos) << c.name << ": " << k.out;
        // Undefined-behaviour sanitizers print these words. In a build that has one, a report
        // fails the test even if the exit status is right.
        EXPECT_EQ(k.err.find("runtime error"), std::string::npos) << c.name << k.err;
    }
}

// Puts files into roles they were not made for, such as an index read as a database, and tries 25
// pairs with four keys each. What comes out is left open; required is an orderly end with status 0
// or 1, which a crash does not give.
TEST(CoursetoolDamaged, RandomBytesEverywhereNeverCrash) {
    const char* const dbs[] = {"good.dat", "random.dat", "truncated.dat", "cyclic.dat", "random.idx"};
    const char* const idxs[] = {"good.idx", "random.idx", "random.dat", "childcycle.idx", "random.mai"};
    for (const char* d : dbs) {
        for (const char* i : idxs) {
            for (const char* key : {"100", "20100", "60011", "-1"}) {
                const RunResult t = tool("text" + fx({d, i}) + " " + key);
                EXPECT_TRUE(t.status == 0 || t.status == 1) << d << " " << i << " " << key << ": " << t.status << t.err;
                // Status 1 has to come with a message of coursetool's own, whether the key is
                // absent or the file is damaged.
                if (t.status == 1) {
                    EXPECT_EQ(t.err.rfind("coursetool: ", 0), 0u) << t.err;
                }
            }
            // The two list files are bad as well, so check has to get through several faulty
            // inputs in one run.
            const RunResult k = tool("check" + fx({d, i, "random.mai", "count60.mai"}));
            EXPECT_TRUE(k.status == 0 || k.status == 1) << d << " " << i << ": " << k.status << k.err;
        }
    }
}

TEST(CoursetoolDamaged, MissingIndexIsNamedAndNotCreated) {
    TempDir d;
    const std::string missing = d.file("none.idx");
    const RunResult t = tool("text" + fx({"good.dat"}) + " " + quote(missing) + " 100");
    EXPECT_EQ(t.status, 1);
    // The whole of standard error is compared: one line with the path and the system's reason, and
    // nothing after it.
    EXPECT_EQ(t.err, "coursetool: " + missing + ": No such file or directory\n");
    // Opening an index for reading must not create it, or a mistyped name would leave an empty
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(missing));
    const RunResult k = tool("check" + fx({"good.dat"}) + " " + quote(missing));
    EXPECT_EQ(k.status, 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// ---- from source to files and back

const char* const kCourse =
    "# A small course with every kind of markup.\n"
    "@header\n"
    "clickSpeed 400\n"
    "scrollSpeed 60\n"
    "squashSpeed 200\n"
    "printerMode 1\n"
    "scrambleOffset 37\n"
    "\n"
    "@main\n"
    "0      ――　総論　――   # heading\n"
    "100    前文と国民主権\n"
    "0\n"
    "-1     翌年度予想問題\n"
    "@apd\n"
    "1100   予想問題１\n"
    "0      ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴ\n"
    "@text 100 2\n"
    "国民主権に関する次の記述のうち、妥当なものはどれか。\n"
    "@text 10100\n"
    "{indent 4}１　憲法前文には法規範性がなく、\\\n"
    "裁判規範性もないとするのが通説である。\n"
    "２　{em}①{/em}{colour 4}赤{plain}{high 0x2200}{attr 0x0204}{defindent}{emdefault}{keep 0}{margin 2}{ref 7}x{/ref}\n"
    "{{括弧}\n"
    "\n"
    "@@で始まる行\n"
    "行末の円記号¥\n"
    "@text 20100\n"
    "終わりに改行がない\\\n"
    "@text 30101\n"
    "@text 30102\n"
    "空行で終わる\n"
    "\n"
    "\\\n"
    "@text 30103\nc\n@text 30104\nd\n@text 30105\ne\n"
    "@text 1100 5\nq\n@text 11100\nc\n@text 21100\ne\n@text 31101\n1\n@text 31102\n2\n@text 31103\n3\n@text 31104\n4\n@text 31105\n5\n"
    "@text 50020\n"
    "# この行は本文\n"
    "\\\n"
    "@prologue\n"
    "日本国憲法は、日本国民が正当に選挙された国会における代表者を通じて行動し、\n"
    "\n"
    "われらとわれらの子孫のために\n";

// The names build gives its files. The last one holds the text under @prologue, which dump reads
// only when --prologue names it.
std::vector<std::string> courseFiles = {"k38text.dat", "k38text.idx", "k38cntnt.mai", "k38cntnt.apd", "CONSTTN.DAT"};

TEST(CoursetoolBuild, SameSourceSameBytesAndBackThroughDump) {
    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    writeText(d.file("src/course.crs"), kCourse);
    // With --strict a warning would fail the build, so this also shows that the sample course
    // causes none. The second build runs without it, and the comparison shows that the option does
    // not change the bytes.
    const RunResult b1 = tool("build --strict " + quote(d.file("src")) + " " + quote(d.file("out1")));
    ASSERT_EQ(b1.status, 0) << b1.err;
    const RunResult b2 = tool("build " + quote(d.file("src")) + " " + quote(d.file("out2")));
    ASSERT_EQ(b2.status, 0) << b2.err;
    for (const std::string& f : courseFiles) EXPECT_EQ(readBytes(d.file("out1/" + f)), readBytes(d.file("out2/" + f))) << f;

    const std::string o = d.file("out1/");
    const RunResult c = tool("check " + quote(o + "k38text.dat") + " " + quote(o + "k38text.idx") + " " + quote(o + "k38cntnt.mai") + " " +
                             quote(o + "k38cntnt.apd"));
    EXPECT_EQ(c.status, 0) << c.out << c.err;

    const RunResult dump = tool("dump --prologue " + quote(o + "CONSTTN.DAT") + " " + quote(o + "k38text.dat") + " " +
                                quote(o + "k38text.idx") + " " + quote(o + "k38cntnt.mai") + " " + quote(o + "k38cntnt.apd") + " " +
                                quote(d.file("dumped")));
    ASSERT_EQ(dump.status, 0) << dump.err;
    // dump notes on standard error whatever it has to write differently. Silence here is the
    // condition for the byte comparison of the rebuilt files below.
    EXPECT_EQ(dump.err, "") << "everything is expressible";
    const RunResult b3 = tool("build --strict " + quote(d.file("dumped")) + " " + quote(d.file("out3")));
    ASSERT_EQ(b3.status, 0) << b3.err;
    // Compares the built files and not the two sources, since things like comments in the original
    // never reach the files and cannot come back.
    for (const std::string& f : courseFiles) EXPECT_EQ(readBytes(d.file("out3/" + f)), readBytes(o + f)) << f;

    // What the texts hold, by `text`.
    const std::string files = " " + quote(o + "k38text.dat") + " " + quote(o + "k38text.idx") + " ";
    // A backslash at the end of a source line joins it to what follows. On the last line it means
    // that the text has no final line end, and `text` has to print it back that way.
    EXPECT_EQ(tool("text" + files + "20100").out, "@text 20100 0\n終わりに改行がない\\\n");
    EXPECT_EQ(tool("text" + files + "30102").out, "@text 30102 0\n空行で終わる\n\n\\\n");
    // A text with nothing in it still has its entry: the directive is printed alone, with status
    // and format as for a filled one.
    EXPECT_EQ(tool("text" + files + "30101").out, "@text 30101 0\n");
    EXPECT_EQ(tool("text" + files + "50020").out, "@text 50020 0\n# この行は本文\n\\\n") << "the last line is text";
    const std::string choices = tool("text" + files + "10100").out;
    // The doubled brace and the doubled at-sign stand for single characters in the stored text.
    // They have to be doubled again on output, or the printed source would read as markup or as a
    // directive.
    EXPECT_NE(choices.find("{{括弧}\n\n@@で始まる行\n行末の円記号¥\n"), std::string::npos) << choices;
    // The byte before the last is a carriage return, so the file closes with CR LF although the
    // source has plain line feeds. The size is tested first to keep the index in range.
    EXPECT_EQ(readBytes(o + "CONSTTN.DAT").size() > 4 && readBytes(o + "CONSTTN.DAT")[readBytes(o + "CONSTTN.DAT").size() - 2] == '\r', true);
}

TEST(CoursetoolBuild, HeaderAndEntriesInTheFiles) {
    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    writeText(d.file("src/a.crs"), kCourse);
    ASSERT_EQ(tool("build " + quote(d.file("src")) + " " + quote(d.file("out"))).status, 0);
    const Bytes db = readBytes(d.file("out/k38text.dat"));
    // The reads below go up to byte 16, so a shorter file has to stop the test here.
    ASSERT_GE(db.size(), 17u);
    EXPECT_EQ(getLe16(&db[8]), 400);
    EXPECT_EQ(getLe16(&db[10]), 60);
    EXPECT_EQ(getLe16(&db[12]), 200);
    EXPECT_EQ(getLe16(&db[14]), 1);
    // A single byte, unlike the four settings before it, which are 16-bit values with the low byte
    // first. It ends the 17-byte header.
    EXPECT_EQ(db[16], 37);
    // After the header the file is a row of blocks of 108 bytes with no remainder.
    EXPECT_EQ((db.size() - 17) % 108, 0u);
    const Bytes apd = readBytes(d.file("out/k38cntnt.apd"));
    // A count of two bytes, then records of 44 bytes: a 4-byte key and a 40-byte title. Two
    // entries make 90 bytes.
    ASSERT_EQ(apd.size(), 2u + 2 * 44);
    EXPECT_EQ(getLe16(apd.data()), 2);
    EXPECT_EQ(getLe32(&apd[2]), 1100);
    // The second record begins at 2 + 44 = 46.
    EXPECT_EQ(getLe32(&apd[46]), 0);
    // The title has 20 full-width letters of two bytes each. Its last byte is at 46 + 4 + 39 = 89,
    // the end of the file, so no terminating zero fits and a reader must stop at the field's
    // length.
    EXPECT_NE(apd[46 + 4 + 39], 0) << "a title of 40 bytes fills its field";
    const Bytes prologue = readBytes(d.file("out/CONSTTN.DAT"));
    const std::string text(prologue.begin(), prologue.end());
    // Two lines of text and the blank one between them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    // The first line break is followed at once by another, which shows that the blank line was
    // kept.
    EXPECT_EQ(text.find("\r\n\r\n"), text.find("\r\n"));
}

TEST(CoursetoolBuild, ErrorsNameFileAndLineAndWriteNothing) {
    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    writeText(d.file("src/1.crs"), "@main\n100 ok\n");
    // Two mistakes in one file, and a missing text in the other: one run has to report all three
    // instead of stopping at the first.
    writeText(d.file("src/2.crs"), "@text 100\nfine\n@text 100\n{blink}\n");
    const RunResult r = tool("build " + quote(d.file("src")) + " " + quote(d.file("out")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(d.file("src/2.crs") + ":3: error: duplicate key 100"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(d.file("src/2.crs") + ":4: error: unknown markup {blink}"), std::string::npos) << r.err;
    // The text with the choices has the question's key plus 10000, so entry 100 needs 10100. The
    // warning points to the entry, because the missing text has no line of its own.
    EXPECT_NE(r.err.find(d.file("src/1.crs") + ":2: warning: entry 100 implies text 10100"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(d.file("out/k38text.dat")));
}

TEST(CoursetoolBuild, StrictMakesAMissingImpliedTextAnError) {
    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    // Key 7 has a question but none of the texts that go with it, and no @header is given, so the
    // settings stay 0.
    writeText(d.file("src/c.crs"), "@main\n7 q\n@text 7 1\nq\n");
    const RunResult lax = tool("build " + quote(d.file("src")) + " " + quote(d.file("out")));
    EXPECT_EQ(lax.status, 0) << lax.err;
    // Without --strict the missing text is a warning and the files are written, which gives check
    // something to examine further down.
    EXPECT_NE(lax.err.find("c.crs:2: warning: entry 7 implies text 10007"), std::string::npos);
    const RunResult strict = tool("build --strict " + quote(d.file("src")) + " " + quote(d.file("out2")));
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find("c.crs:2: error: entry 7 implies text 10007"), std::string::npos);
    const std::string o = d.file("out/");
    const RunResult c = tool("check " + quote(o + "k38text.dat") + " " + quote(o + "k38text.idx") + " " + quote(o + "k38cntnt.mai") +
                             " " + quote(o + "k38cntnt.apd"));
    EXPECT_EQ(c.status, 1);
    // The comment on choice n is kept under 30000 + key + n, so choice 1 of question 7 needs
    // 30008.
    EXPECT_NE(c.out.find("entry 1 (key 7): no text under key 30008"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("clickSpeed 0 lies outside the settings range 10 ... 16000"), std::string::npos) << c.out;
}

// A list longer than the table of contents' 36 places: build and check warn,
// and with --strict refuse it; 36 entries pass.
TEST(CoursetoolCheck, EntriesPastTheTableOfContentsWarn) {
    for (const int count : {36, 40}) {
        SCOPED_TRACE(count);
        TempDir d;
        std::filesystem::create_directory(d.file("src"));
        std::string src = "@header\nclickSpeed 10\nsquashSpeed 10\nprinterMode 2\n@main\n";
        // Headings have key 0 and imply no texts. The number of entries is therefore the one thing
        // --strict can object to.
        for (int i = 0; i < count; ++i) src += "0 heading\n";
        writeText(d.file("src/c.crs"), src);
        const std::string warning = "the table of contents has 36 places: entries 37 ... 40 are never shown, selected, reached or counted";
        const RunResult b = tool("build " + quote(d.file("src")) + " " + quote(d.file("out")));
        ASSERT_EQ(b.status, 0) << b.err;
        // Comparing the search result with the condition tests both directions: the warning must
        // appear for 40 entries and must be absent for 36.
        EXPECT_EQ(b.err.find("c.crs:42: warning: @main has 40 entries; " + warning) != std::string::npos, count == 40) << b.err;
        const RunResult strict = tool("build --strict " + quote(d.file("src")) + " " + quote(d.file("strict")));
        EXPECT_EQ(strict.status, count == 40 ? 1 : 0) << strict.err;
        EXPECT_EQ(std::filesystem::exists(d.file("strict/k38cntnt.mai")), count != 40);
        const std::string o = d.file("out/");
        const std::string files = quote(o + "k38text.dat") + " " + quote(o + "k38text.idx") + " " + quote(o + "k38cntnt.mai") +
                                  " " + quote(o + "k38cntnt.apd");
        const RunResult c = tool("check " + files);
        EXPECT_EQ(c.status, 0) << c.out;
        EXPECT_EQ(c.err.find("k38cntnt.mai: 40 entries; " + warning) != std::string::npos, count == 40) << c.err;
        EXPECT_EQ(tool("check --strict " + files).status, count == 40 ? 1 : 0);
    }
}

// Three questions laid out as the question screen lays them out (one line of
// question at row 3, a blank row, the choices from row 5 to row 22): 100 fits
// to the row, its last choice of 36 characters keeping its "。" on its line;
// the choices of 200 need row 23, their last paragraph wrapping once; the
// question of 300 has 16 lines, one more than the screen shows.
TEST(CoursetoolBuild, QuestionsAndChoicesThatDoNotFitTheirWindows) {
    const std::string full36 = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもや";  // 36 characters
    std::string src = "@header\nclickSpeed 400\nscrollSpeed 60\nsquashSpeed 200\nprinterMode 1\n@main\n100 収まる\n200 一行はみ出す\n300 長い問題\n";
    // Adds a question with all the texts its key implies: the choices at +10000, the explanation
    // at +20000 and five comments from +30001. Nothing is missing, so the layout is what remains
    // to be warned about. The question text must bring its own line ends, while each choice gets
    // one here.
    const auto question = [&](int key, const std::string& question, const std::vector<std::string>& choices) {
        src += "@text " + std::to_string(key) + " 1\n" + question + "@text " + std::to_string(key + 10000) + "\n";
        for (const std::string& c : choices) src += c + "\n";
        src += "@text " + std::to_string(key + 20000) + "\n解説\n";
        for (int c = 1; c <= 5; ++c) src += "@text " + std::to_string(key + 30000 + c) + "\nコメント\n";
    };
    // 17 choices of one line fill rows 5 ... 21, and the long one takes row 22, the last of the
    // window.
    std::vector<std::string> fits(17, "肢");
    fits.push_back(full36 + "。");
    question(100, "問題文\n", fits);
    std::vector<std::string> over(17, "肢");
    // One character more than above pushes the paragraph onto a second line. The choices then have
    // 19 lines and run to row 23, and with the one line of the question that makes 20 where 19 are
    // allowed.
    over.push_back(full36 + "ゆ。");
    question(200, "問題文\n", over);
    std::string sixteen;
    // 16 lines from row 3 would reach row 18; the screen shows them up to row 17.
    for (int i = 0; i < 16; ++i) sixteen += "問題文の行\n";
    question(300, sixteen, {"肢"});
    // Finds the line number by counting the line ends before the directive, so the expected
    // messages follow the source when it changes. The directive must be given as the whole rest of
    // its line and must occur in the source.
    const auto lineOf = [&](const std::string& directive) {
        const size_t at = src.find(directive + "\n");
        return std::to_string(std::count(src.begin(), src.begin() + static_cast<ptrdiff_t>(at), '\n') + 1);
    };
    const std::string choices200 =
        "the choices of question 200 (10200) run to row 23, below row 22 where their window ends: the last line shows only "
        "after scrolling (the question has 1 line on the screen and the choices 19 lines; together they may have 19)";
    const std::string question300 = "question 300 has 16 lines; the question screen shows 15 (rows 3 ... 17) and cuts the rest";

    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    writeText(d.file("src/c.crs"), src);
    // Keeps the lines that speak of a question and drops the rest, such as a closing summary. The
    // comparisons below are then exact in number and order.
    const auto said = [](const std::string& err) {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string l; std::getline(in, l);)
            if (l.find("question") != std::string::npos) lines.push_back(l);
        return lines;
    };
    const RunResult lax = tool("build " + quote(d.file("src")) + " " + quote(d.file("out")));
    EXPECT_EQ(lax.status, 0) << lax.err;
    // The message on the choices points to the text 10200 itself, not to the question or the
    // entry. Question 100, which just fits, must not appear.
    EXPECT_EQ(said(lax.err), (std::vector<std::string>{d.file("src/c.crs") + ":" + lineOf("@text 10200") + ": warning: " + choices200,
                                                        d.file("src/c.crs") + ":" + lineOf("@text 300 1") + ": warning: " + question300}))
        << lax.err;

    const RunResult strict = tool("build --strict " + quote(d.file("src")) + " " + quote(d.file("strict")));
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(said(strict.err), (std::vector<std::string>{d.file("src/c.crs") + ":" + lineOf("@text 10200") + ": error: " + choices200,
                                                           d.file("src/c.crs") + ":" + lineOf("@text 300 1") + ": error: " + question300}))
        << strict.err;
    // Both findings count as errors, so not even the output directory is made.
    EXPECT_NE(strict.err.find("coursetool: 2 error(s); nothing written"), std::string::npos) << strict.err;
    EXPECT_FALSE(std::filesystem::exists(d.file("strict")));

    const std::string o = d.file("out/");
    const std::string files = quote(o + "k38text.dat") + " " + quote(o + "k38text.idx") + " " + quote(o + "k38cntnt.mai") + " " +
                              quote(o + "k38cntnt.apd");
    const RunResult c = tool("check " + files);
    EXPECT_EQ(c.status, 0) << c.out << c.err;
    // The built files have no source lines, so check names the place by list file, entry number
    // and key; the rest of the message is the same as from build.
    EXPECT_EQ(said(c.err), (std::vector<std::string>{"warning: " + o + "k38cntnt.mai: entry 2 (key 200): " + choices200,
                                                      "warning: " + o + "k38cntnt.mai: entry 3 (key 300): " + question300}))
        << c.err;
    EXPECT_EQ(tool("check --strict " + files).status, 1);
}

// A source saved in Shift-JIS is named once, with the way to convert it; a UTF-8
// source with one stray byte still has that line named.
TEST(CoursetoolBuild, AShiftJisSourceIsNamedOnceWithTheWayToConvertIt) {
    TempDir d;
    std::filesystem::create_directory(d.file("sjis"));
    std::string utf8 = "@main\n0 ――　総論　――\n100 前文と国民主権\n@text 100 1\n次の記述のうち、妥当なものはどれか。\n";
    // Gives the file many lines that are not ASCII. If each were reported as invalid UTF-8, the
    // real cause would drown in messages.
    for (int i = 0; i < 40; ++i) utf8 += "@text " + std::to_string(20100 + i) + "\n解説の" + std::to_string(i) + "行目です。\n";
    std::string sjis;
    ASSERT_TRUE(utf8ToSjis(utf8, sjis));
    writeText(d.file("sjis/a.crs"), "@header\nprinterMode 1\n");  // ASCII: UTF-8 and Shift-JIS alike
    writeText(d.file("sjis/b.crs"), sjis);
    const RunResult r = tool("build " + quote(d.file("sjis")) + " " + quote(d.file("out")));
    EXPECT_EQ(r.status, 1);
    const std::string b = d.file("sjis/b.crs");
    // The whole output is compared, so there can be no second message about the same file and none
    // about a.crs.
    EXPECT_EQ(r.err, b + ": error: not UTF-8: the file reads as Shift-JIS (CP932); convert it to UTF-8, for example with: "
                         "iconv -f CP932 -t UTF-8 " + b + " > " + b + ".utf8 && mv " + b + ".utf8 " + b +
                         "\ncoursetool: 1 error(s); nothing written\n");
    EXPECT_FALSE(std::filesystem::exists(d.file("out")));
    // The command it gives makes a source that builds.
    ASSERT_EQ(run("iconv -f CP932 -t UTF-8 " + quote(b) + " > " + quote(b + ".utf8") + " && mv " + quote(b + ".utf8") + " " + quote(b)).status, 0);
    EXPECT_EQ(readBytes(b), bytesOf(utf8));

    std::filesystem::create_directory(d.file("stray"));
    // The stray byte A0h cannot begin a UTF-8 character and follows a complete one. The rest of
    // the file is sound UTF-8, so the advice to convert it would be wrong.
    writeText(d.file("stray/c.crs"), "@main\n100 前文\n@text 100 1\n次の記述\xA0のうち\n@text 10100\n肢\n");
    const RunResult s = tool("build " + quote(d.file("stray")) + " " + quote(d.file("out2")));
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.err.find("c.crs:4: error: invalid UTF-8"), std::string::npos) << s.err;
    EXPECT_EQ(s.err.find("Shift-JIS"), std::string::npos) << s.err;
}

TEST(CoursetoolUsage, HelpAndUsageErrors) {
    for (const char* sub : {"build", "dump", "text", "check", "new"}) {
        const RunResult h = tool(std::string(sub) + " --help");
        EXPECT_EQ(h.status, 0) << sub;
        // Help that was asked for goes to standard output with status 0; the same usage line after
        // a mistake goes to standard error with status 2.
        EXPECT_EQ(h.out.rfind(std::string("Usage: coursetool ") + sub, 0), 0u) << sub;
        // "help build" and "build --help" have to print the same text.
        EXPECT_EQ(tool(std::string("help ") + sub).out, h.out) << sub;
    }
    const RunResult overview = tool("--help");
    EXPECT_EQ(overview.status, 0);
    // Looks for the name with two spaces before it and one after, as in the list of commands. A
    // mention of the word in running text would not do.
    for (const char* sub : {"build", "dump", "text", "check", "new"}) EXPECT_NE(overview.out.find(std::string("  ") + sub + " "), std::string::npos) << sub;
    const RunResult version = tool("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("coursetool ", 0), 0u) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);

    // What is wrong, the one usage line, and where the help is.
    struct Case {
        const char* args;
        const char* says;
        // Compared as a beginning, so a row may give less than the full line; the other two texts
        // have to match their lines completely.
        const char* usage;
        const char* pointer;
    };
    // A near miss such as "chek" gets a suggestion, a word like nothing known does not. Once the
    // command is recognized, the usage line and the pointer are those of that command. An option
    // of one command is unknown to another, as "new --strict" shows, and 99999999999 fails because
    // it exceeds 2147483647.
    const Case wrong[] = {
        {"", "no command given", "Usage: coursetool COMMAND [OPTIONS] ARGS...", "Try 'coursetool --help'."},
        {"frobnicate", "unknown command \"frobnicate\"", "Usage: coursetool COMMAND", "Try 'coursetool --help'."},
        {"chek a b", "unknown command \"chek\"; did you mean check?", "Usage: coursetool COMMAND", "Try 'coursetool --help'."},
        {"--verbose", "unknown option --verbose", "Usage: coursetool COMMAND", "Try 'coursetool --help'."},
        {"build onlyone", "build needs SRC and OUT", "Usage: coursetool build [--strict] SRC OUT", "Try 'coursetool build --help'."},
        {"build --fast a b", "unknown option --fast", "Usage: coursetool build", "Try 'coursetool build --help'."},
        {"build --strikt a b", "unknown option --strikt; did you mean --strict?", "Usage: coursetool build", "Try 'coursetool build --help'."},
        {"dump a b c d", "dump needs DB IDX MAI APD OUT", "Usage: coursetool dump", "Try 'coursetool dump --help'."},
        {"dump --prologue", "--prologue needs a file name", "Usage: coursetool dump", "Try 'coursetool dump --help'."},
        {"text a b", "text needs DB IDX KEY", "Usage: coursetool text [--raw] DB IDX KEY", "Try 'coursetool text --help'."},
        {"text a b notakey", "KEY must be a signed 32-bit number, not \"notakey\"", "Usage: coursetool text", "Try 'coursetool text --help'."},
        {"text a b 99999999999", "KEY must be a signed 32-bit number, not \"99999999999\"", "Usage: coursetool text", "Try 'coursetool text --help'."},
        {"check a", "check needs DB IDX [MAI APD]", "Usage: coursetool check", "Try 'coursetool check --help'."},
        {"check a b c", "check needs DB IDX [MAI APD]", "Usage: coursetool check", "Try 'coursetool check --help'."},
        {"new", "new needs DIR", "Usage: coursetool new [--force] DIR", "Try 'coursetool new --help'."},
        {"new --strict d", "unknown option --strict", "Usage: coursetool new", "Try 'coursetool new --help'."},
    };
    for (const Case& w : wrong) {
        const RunResult r = tool(w.args);
        EXPECT_EQ(r.status, 2) << w.args;
        EXPECT_EQ(r.out, "") << w.args;
        // Drops the final line end. The test for an empty string keeps size() - 1 from wrapping
        // round to a huge number.
        const std::vector<std::string> lines = split(r.err.substr(0, r.err.empty() ? 0 : r.err.size() - 1), '\n');
        // Stops the test before the three lines are indexed.
        ASSERT_EQ(lines.size(), 3u) << w.args << ": " << r.err;
        EXPECT_EQ(lines[0], std::string("coursetool: ") + w.says) << w.args;
        EXPECT_EQ(lines[1].rfind(w.usage, 0), 0u) << w.args << ": " << lines[1];
        EXPECT_EQ(lines[2], w.pointer) << w.args;
    }
    // Status 1 means that -1 was looked up and not found. Taken for an option, it would have given
    // status 2.
    EXPECT_EQ(tool("text" + fx({"good.dat", "good.idx"}) + " -1").status, 1) << "a negative key is a key";
}

// ---- the messages of files that cannot be read or written

TEST(CoursetoolErrors, NameTheFileAndTheSystemsReason) {
    TempDir d;
    std::filesystem::create_directory(d.file("dir"));
    std::filesystem::create_directory(d.file("empty"));
    std::filesystem::create_directory(d.file("src"));
    writeText(d.file("src/c.crs"), "@main\n0 heading\n");
    writeText(d.file("file"), "not a folder\n");
    // Quoted for use in the commands; the expected messages build the bare path again, because
    // coursetool prints it without quotes.
    const std::string none = quote(d.file("none"));
    struct Case {
        std::string args;
        bool onOut;        // the message is a problem of check on standard output
        std::string says;  // a line of the output
    };
    // Covers a missing file, a directory where a file belongs and a file where a directory
    // belongs, for each command that can meet them. Commands that would have written something add
    // "nothing written" to the reason.
    const Case cases[] = {
        {"text " + none + fx({"good.idx"}) + " 100", false, "coursetool: " + d.file("none") + ": No such file or directory"},
        {"text " + quote(d.file("dir")) + fx({"good.idx"}) + " 100", false, "coursetool: " + d.file("dir") + ": Is a directory"},
        {"text" + fx({"good.dat"}) + " " + none + " 100", false, "coursetool: " + d.file("none") + ": No such file or directory"},
        {"check " + none + fx({"good.idx"}), true, d.file("none") + ": No such file or directory (fopen in tcd_open)"},
        {"check" + fx({"good.dat"}) + " " + quote(d.file("dir")), true, d.file("dir") + ": Is a directory (fopen of " + d.file("dir") + ")"},
        {"check" + fx({"good.dat", "good.idx"}) + " " + none + fx({"good.apd"}), true, d.file("none") + ": No such file or directory"},
        {"check" + fx({"good.dat", "good.idx", "good.mai"}) + " " + quote(d.file("dir")), true, d.file("dir") + ": Is a directory"},
        {"dump" + fx({"good.dat", "good.idx", "good.mai"}) + " " + none + " " + quote(d.file("out")), false,
         "coursetool: " + d.file("none") + ": No such file or directory; nothing written"},
        {"dump --prologue " + none + fx({"good.dat", "good.idx", "good.mai", "good.apd"}) + " " + quote(d.file("out")), false,
         "coursetool: " + d.file("none") + ": No such file or directory; nothing written"},
        {"dump" + fx({"good.dat", "good.idx", "count60.mai", "good.apd"}) + " " + quote(d.file("out")), false,
         "coursetool: " + fixture("count60.mai") + ": its count promises more records than the file holds (fread in read of "
                                                  "cntntdat); nothing written"},
        {"dump" + fx({"good.dat", "good.idx", "good.mai", "good.apd"}) + " " + quote(d.file("file")), false,
         "coursetool: " + d.file("file") + ": Not a directory (OUT is a directory or a file name ending in .crs)"},
        {"build " + none + " " + quote(d.file("out")), false, d.file("none") + ": error: cannot read the directory: No such file or directory"},
        {"build " + quote(d.file("file")) + " " + quote(d.file("out")), false, d.file("file") + ": error: cannot read the directory: Not a directory"},
        {"build " + quote(d.file("empty")) + " " + quote(d.file("out")), false, d.file("empty") + ": error: no *.crs files"},
        {"build " + quote(d.file("src")) + " " + quote(d.file("file")), false,
         "coursetool: " + d.file("file") + ": Not a directory (a file of that name is in the way); nothing written"},
    };
    for (const Case& c : cases) {
        const RunResult r = tool(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        const std::vector<std::string> lines = split(c.onOut ? r.out : r.err, '\n');
        // A whole line has to match, so extra words before or after the expected message count as
        // a failure.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.says), lines.end()) << c.args << "\nwanted: " << c.says << "\ngot:\n"
                                                                              << r.out << r.err;
        // The message must not turn up on the other stream as well.
        EXPECT_EQ((c.onOut ? r.err : r.out).find(c.says), std::string::npos) << c.args;
    }
    // Several cases name this directory as their target, so checking once after the loop covers
    // them all.
    EXPECT_FALSE(std::filesystem::exists(d.file("out"))) << "nothing was written";
    EXPECT_EQ(readBytes(d.file("file")), bytesOf("not a folder\n"));
}

// A file of the course that cannot be replaced: named with the reason, and OUT
// keeps what it held.
TEST(CoursetoolErrors, BuildThatCannotWriteLeavesOutAsItWas) {
    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    writeText(d.file("src/c.crs"), "@main\n0 heading\n");
    // A directory under the name of an output file stands in the way of a replacement. Unlike
    // missing permissions, this also works when the tests run as root.
    std::filesystem::create_directories(d.file("out/k38cntnt.mai"));
    writeText(d.file("out/k38text.dat"), "old");
    const RunResult r = tool("build " + quote(d.file("src")) + " " + quote(d.file("out")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("coursetool: " + d.file("out/k38cntnt.mai") + ": Is a directory; nothing written"), std::string::npos)
        << r.err;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(d.file("out"))) left.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    // The exact list also shows that no temporary file stays behind.
    EXPECT_EQ(left, (std::vector<std::string>{"k38cntnt.mai", "k38text.dat"}));
    EXPECT_EQ(readBytes(d.file("out/k38text.dat")), bytesOf("old")) << "the files are moved into place only when all are written";
}

// ---- dump and new never replace a source unless asked, and leave nothing behind

TEST(CoursetoolDump, ReplacesASourceOnlyWithForce) {
    TempDir d;
    const std::string in = fx({"good.dat", "good.idx", "good.mai", "good.apd"});
    ASSERT_EQ(tool("dump" + in + " " + quote(d.file("a"))).status, 0);
    const Bytes first = readBytes(d.file("a/course.crs"));
    ASSERT_FALSE(first.empty());
    // Stands for a source edited by hand, which a later dump must not overwrite unasked.
    writeText(d.file("a/course.crs"), "mine\n");
    // A directory as target means course.crs inside it, so both forms reach the same file and must
    // be refused with the same message.
    for (const std::string& target : {d.file("a"), d.file("a/course.crs")}) {
        const RunResult again = tool("dump" + in + " " + quote(target));
        EXPECT_EQ(again.status, 1) << target;
        EXPECT_EQ(again.err, "coursetool: " + d.file("a/course.crs") + " exists; give --force to replace it\n") << target;
        EXPECT_EQ(readBytes(d.file("a/course.crs")), bytesOf("mine\n"));
    }
    const RunResult forced = tool("dump --force" + in + " " + quote(d.file("a")));
    EXPECT_EQ(forced.status, 0) << forced.err;
    // The forced dump gives the same bytes as the first one, with nothing left of the text in
    // between.
    EXPECT_EQ(readBytes(d.file("a/course.crs")), first);
    // A source beside it in the folder would be built with it.
    writeText(d.file("a/other.crs"), "@main\n");
    const RunResult beside = tool("dump --force" + in + " " + quote(d.file("a")));
    EXPECT_EQ(beside.status, 0);
    // build reads the *.crs files of a folder together, so the extra file would change the course.
    // This is a note and leaves the status at 0.
    EXPECT_NE(beside.err.find("also holds other.crs, which build reads together with course.crs"), std::string::npos) << beside.err;
}

TEST(CoursetoolDump, TitlesWithLineBreaksOrStreamBytesStillBuildAgain) {
    // Headings titled "a CR b", "c LF d" and "e 02h f" in a damaged main list: a
    // line break would end the entry's line in the source, and 02h is refused in a
    // title, so each is written as U+3013 with a note.
    TempDir d;
    // A count of two bytes and three records of 44, all zero: the keys stay 0, which makes the
    // entries headings, and each title ends at the first byte not filled in.
    Bytes mai(2 + 3 * 44, 0);
    le16(mai, 0, 3);
    // The last literal is split because "\x02f" would be read as one escape with the value 2Fh.
    const char* titles[] = {"a\rb", "c\nd", "e\x02" "f"};
    // The titles begin after the count and the key, at bytes 6, 50 and 94.
    for (size_t i = 0; i < 3; ++i) std::copy(titles[i], titles[i] + 3, mai.begin() + 2 + 44 * static_cast<std::ptrdiff_t>(i) + 4);
    writeFile(d.file("k38cntnt.mai"), mai);
    const RunResult dumped = tool("dump" + fx({"good.dat", "good.idx"}) + " " + quote(d.file("k38cntnt.mai")) +
                                  fx({"good.apd"}) + " " + quote(d.file("src")));
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    for (const auto& [entry, byte] : {std::pair{"1", "0D"}, {"2", "0A"}, {"3", "02"}})
        EXPECT_NE(dumped.err.find(std::string("k38cntnt.mai entry ") + entry + ": title byte " + byte +
                                  " cannot stand in a source line; written as U+3013"),
                  std::string::npos)
            << dumped.err;
    const Bytes written = readBytes(d.file("src/course.crs"));
    const std::string source(written.begin(), written.end());
    // E3 80 93 is U+3013 in UTF-8. The letters after it stand in literals of their own because b,
    // d and f are hex digits and would join the escape.
    EXPECT_NE(source.find("\n0      a\xE3\x80\x93" "b\n0      c\xE3\x80\x93" "d\n0      e\xE3\x80\x93" "f\n"), std::string::npos) << source;
    // Each entry has kept to one line, so the dumped source can be read again.
    const RunResult built = tool("build " + quote(d.file("src")) + " " + quote(d.file("out")));
    EXPECT_EQ(built.status, 0) << built.err;
}

TEST(CoursetoolDump, AFailureLeavesNothingBehind) {
    TempDir d;
    std::filesystem::create_directory(d.file("kept"));
    const std::string broken = fx({"cyclic.dat", "good.idx", "good.mai", "good.apd"});
    // A path with several new directories, a folder that exists, a new file in that folder and a
    // new file beside it: each would leave a different trace if dump cleaned up incompletely.
    for (const std::string& target : {d.file("new/deeper/still"), d.file("kept"), d.file("kept/one.crs"), d.file("x.crs")}) {
        const RunResult r = tool("dump" + broken + " " + quote(target));
        EXPECT_EQ(r.status, 1) << target;
        EXPECT_NE(r.err.find(fixture("cyclic.dat") + ": a text's block chain runs outside the file or in a circle (fread in tdd_read())"),
                  std::string::npos)
            << r.err;
    }
    std::vector<std::string> left;
    // Goes through subdirectories too, so a half-written file in "kept" or an empty "new/deeper"
    // would show.
    for (const auto& e : std::filesystem::recursive_directory_iterator(d.path)) left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{d.file("kept")});
}

// ---- what the tools warn about, from source to files

// Two questions whose comments coincide, one with textValue 0, and a printer mode
// the settings dialog does not know; every text is there.
const char* const kWrongOnScreen =
    "@header\nclickSpeed 400\nscrollSpeed 60\nsquashSpeed 200\nprinterMode 3\n"
    "@main\n100 one\n102 two\n"
    "@text 100 0\nq\n@text 10100\nc\n@text 20100\ne\n@text 30101\n1\n@text 30102\n2\n@text 30103\n3\n@text 30104\n4\n@text 30105\n5\n"
    "@text 102 3\nq\n@text 10102\nc\n@text 20102\ne\n@text 30106\n6\n@text 30107\n7\n";

TEST(CoursetoolBuild, WarningsAndStrict) {
    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    writeText(d.file("src/c.crs"), kWrongOnScreen);
    const std::string src = d.file("src/c.crs");
    const std::vector<std::string> warned = {
        src + ":5: warning: printerMode 3 is neither 1 (ESC/P) nor 2 (NM); it prints as NM, but the settings dialog knows only 1 and 2",
        src + ":9: warning: question 100 has textValue 0, not the number of a choice: write its correct choice (1 ... 5) as @text 100 N",
        src + ":8: warning: questions 100 and 102 share text 30103 (the comment on choice 3 of 100, the comment on choice 1 of 102) "
              "and 2 more; question keys must lie at least 5 apart",
    };
    const RunResult lax = tool("build " + quote(d.file("src")) + " " + quote(d.file("out")));
    EXPECT_EQ(lax.status, 0) << lax.err;
    const std::vector<std::string> lines = split(lax.err, '\n');
    for (const std::string& w : warned) EXPECT_NE(std::find(lines.begin(), lines.end(), w), lines.end()) << w << "\n" << lax.err;
    EXPECT_NE(lax.err.find("(--strict makes the warnings errors)"), std::string::npos) << lax.err;

    const RunResult strict = tool("build --strict " + quote(d.file("src")) + " " + quote(d.file("strict")));
    EXPECT_EQ(strict.status, 1);
    for (std::string w : warned) {
        // Works on a copy of the message: 11 is the length of ": warning: ", so the word is
        // exchanged and place and wording stay as they were.
        w.replace(w.find(": warning: "), 11, ": error: ");
        EXPECT_NE(strict.err.find(w), std::string::npos) << w << "\n" << strict.err;
    }
    EXPECT_NE(strict.err.find("coursetool: 3 error(s); nothing written"), std::string::npos) << strict.err;
    EXPECT_FALSE(std::filesystem::exists(d.file("strict")));

    // check finds the same in the files: the printer mode a problem, the rest warnings.
    const std::string o = d.file("out/");
    const std::string files = quote(o + "k38text.dat") + " " + quote(o + "k38text.idx") + " " + quote(o + "k38cntnt.mai") + " " +
                              quote(o + "k38cntnt.apd");
    const RunResult c = tool("check " + files);
    EXPECT_EQ(c.status, 1);
    // Standard output is compared as a whole: the printer mode is the one problem, and the two
    // remarks on the questions must stay out of it.
    EXPECT_EQ(c.out, o + "k38text.dat: header: printerMode 3 is neither 1 (ESC/P) nor 2 (NM); it prints as NM, but the settings "
                         "dialog knows only 1 and 2\n");
    EXPECT_NE(c.err.find("warning: " + o + "k38cntnt.mai: entry 1 (key 100): question 100 has textValue 0, not the number of a "
                                           "choice (1 ... 5)\n"),
              std::string::npos)
        << c.err;
    EXPECT_NE(c.err.find("warning: " + o + "k38cntnt.mai: entry 2 (key 102): questions 100 and 102 share text 30103"), std::string::npos)
        << c.err;

    // Without the printer mode, check passes with warnings, and fails with --strict.
    std::string fixed = kWrongOnScreen;
    // The new text has the same 13 characters in length, so the line numbers and the rest of the
    // source do not move.
    fixed.replace(fixed.find("printerMode 3"), 13, "printerMode 2");
    writeText(d.file("src/c.crs"), fixed);
    // Builds into the same directory again. Unlike dump, build replaces its earlier files without
    // being forced.
    ASSERT_EQ(tool("build " + quote(d.file("src")) + " " + quote(d.file("out"))).status, 0);
    const RunResult warnedOnly = tool("check " + files);
    EXPECT_EQ(warnedOnly.status, 0) << warnedOnly.out;
    EXPECT_NE(warnedOnly.err.find("share text 30103"), std::string::npos);
    const RunResult strictCheck = tool("check --strict " + files);
    EXPECT_EQ(strictCheck.status, 1);
    // Says why check fails although it lists no problem of its own.
    EXPECT_NE(strictCheck.err.find("--strict: the warnings count as problems"), std::string::npos) << strictCheck.err;
}

}  // namespace
