// coursetool as a user runs it: on hand-made and damaged files, and the way from
// source to files and back.
#include <algorithm>
#include <filesystem>

#include "fileaccess.h"
#include "support.h"

namespace {

std::string fixture(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }

RunResult tool(const std::string& args) { return run(quote(coursetool()) + " " + args); }

std::string fx(std::initializer_list<const char*> names) {
    std::string s;
    for (const char* n : names) s += " " + quote(fixture(n));
    return s;
}

// ---- files laid out in the test (and in fixtures/make_fixtures.py)

TEST(CoursetoolText, PrintsTheTextOfAHandMadeDatabaseAsSource) {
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
    EXPECT_NE(e.out.find("{em}正解は３{/em}\n"), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("{ref 42}参照{/ref}{margin 2}{keep 0}{attr 0x2204}{high 0x2200}{defindent}{emdefault}終わり\n"),
              std::string::npos)
        << e.out;
}

TEST(CoursetoolText, AbsentKeyExitsOne) {
    const RunResult r = tool("text" + fx({"good.dat", "good.idx"}) + " 101");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST(CoursetoolCheck, HandMadeCourseHasNoProblem) {
    const RunResult r = tool("check" + fx({"good.dat", "good.idx", "good.mai", "good.apd"}));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    const RunResult two = tool("check" + fx({"good.dat", "twolevel.idx"}));
    EXPECT_EQ(two.status, 0) << two.out;
}

// A deep index over many texts, each in a chain of its own, blocks scattered.
TEST(CoursetoolCheck, DeepHandMadeIndexOverManyTexts) {
    TempDir d;
    const PerfectTree t = perfectIndex(3, 2, 11, 5000, 10, [](int32_t k) { return (k - 5000) / 10; }, 5);
    std::vector<RawBlock> blocks(t.keys.size() * 2);
    // Text i: header block i, a data block at the far end; text part "T<key>" in two pieces.
    for (size_t i = 0; i < t.keys.size(); ++i) {
        const std::string key = std::to_string(t.keys[i]);
        RawBlock h;
        h.header = true;
        h.value = static_cast<int16_t>(i % 5 + 1);
        h.text = bytesOf("T");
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
    EXPECT_NE(r.err.find(std::to_string(t.keys.size()) + " texts, index of depth 3"), std::string::npos) << r.err;
    for (size_t i : {size_t{0}, t.keys.size() / 2, t.keys.size() - 1}) {
        const RunResult x = tool("text " + quote(d.file("k.dat")) + " " + quote(d.file("k.idx")) + " " + std::to_string(t.keys[i]));
        EXPECT_EQ(x.out, "@text " + std::to_string(t.keys[i]) + " " + std::to_string(i % 5 + 1) + "\nT" + std::to_string(t.keys[i]) + "\\\n");
    }
}

// ---- damaged files

struct DamagedCase {
    const char* name;
    const char* args;    // fixture names: DB IDX [MAI APD]; for text the key follows
    const char* key;     // for `text`; nullptr: only `check`
    const char* failure; // the failure text both report
};

const DamagedCase damaged[] = {
    {"truncated database", "truncated.dat good.idx", "20100", "fread in tdd_read()"},
    {"cyclic chain", "cyclic.dat good.idx", "20100", "fread in tdd_read()"},
    {"chain outside the file", "outside.dat good.idx", "20100", "fread in tdd_read()"},
    {"root count out of range", "good.dat rootcount.idx", "100", "fread in rdstart"},
    {"child count out of range", "good.dat childcount.idx", "60011", "fread in readnode"},
    {"child links in a circle", "good.dat childcycle.idx", "60011", "fread in readnode"},
    {"random index", "good.dat random.idx", "100", "fread in rdstart"},
    {"random database", "random.dat good.idx", "100", "fread in tdd_read()"},
    {"count beyond the records", "good.dat good.idx count60.mai good.apd", nullptr, "fread in read of cntntdat"},
};

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        const size_t j = s.find(' ', i);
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
            const auto names = split(c.args);
            const RunResult t = tool("text" + files + " " + c.key);
            EXPECT_EQ(t.status, 1) << c.name << t.err;
            EXPECT_EQ(t.err, std::string("Error: ") + c.failure + "\n") << c.name;
        }
        const RunResult k = tool("check" + files);
        EXPECT_EQ(k.status, 1) << c.name;
        EXPECT_NE(k.out.find(c.failure), std::string::npos) << c.name << ": " << k.out;
        EXPECT_EQ(k.err.find("runtime error"), std::string::npos) << c.name << k.err;
    }
}

TEST(CoursetoolDamaged, RandomBytesEverywhereNeverCrash) {
    const char* const dbs[] = {"good.dat", "random.dat", "truncated.dat", "cyclic.dat", "random.idx"};
    const char* const idxs[] = {"good.idx", "random.idx", "random.dat", "childcycle.idx", "random.mai"};
    for (const char* d : dbs) {
        for (const char* i : idxs) {
            for (const char* key : {"100", "20100", "60011", "-1"}) {
                const RunResult t = tool("text" + fx({d, i}) + " " + key);
                EXPECT_TRUE(t.status == 0 || t.status == 1) << d << " " << i << " " << key << ": " << t.status << t.err;
                if (t.status == 1) {
                    EXPECT_TRUE(t.err.rfind("Error: ", 0) == 0 || t.err.rfind("coursetool: no text", 0) == 0) << t.err;
                }
            }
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
    EXPECT_EQ(t.err, "Error: fopen of " + missing + "\n");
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
    "@prologue\n"
    "日本国憲法は、日本国民が正当に選挙された国会における代表者を通じて行動し、\n"
    "\n"
    "われらとわれらの子孫のために\n";

std::vector<std::string> courseFiles = {"k38text.dat", "k38text.idx", "k38cntnt.mai", "k38cntnt.apd", "CONSTTN.DAT"};

TEST(CoursetoolBuild, SameSourceSameBytesAndBackThroughDump) {
    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    writeText(d.file("src/course.crs"), kCourse);
    const RunResult b1 = tool("build --strict " + quote(d.file("src")) + " " + quote(d.file("out1")));
    ASSERT_EQ(b1.status, 0) << b1.err;
    const RunResult b2 = tool("build " + quote(d.file("src")) + " " + quote(d.file("out2")));
    ASSERT_EQ(b2.status, 0) << b2.err;
    for (const std::string& f : courseFiles) EXPECT_EQ(readFile(d.file("out1/" + f)), readFile(d.file("out2/" + f))) << f;

    const std::string o = d.file("out1/");
    const RunResult c = tool("check " + quote(o + "k38text.dat") + " " + quote(o + "k38text.idx") + " " + quote(o + "k38cntnt.mai") + " " +
                             quote(o + "k38cntnt.apd"));
    EXPECT_EQ(c.status, 0) << c.out << c.err;

    const RunResult dump = tool("dump --prologue " + quote(o + "CONSTTN.DAT") + " " + quote(o + "k38text.dat") + " " +
                                quote(o + "k38text.idx") + " " + quote(o + "k38cntnt.mai") + " " + quote(o + "k38cntnt.apd") + " " +
                                quote(d.file("dumped")));
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.err, "") << "everything is expressible";
    const RunResult b3 = tool("build --strict " + quote(d.file("dumped")) + " " + quote(d.file("out3")));
    ASSERT_EQ(b3.status, 0) << b3.err;
    for (const std::string& f : courseFiles) EXPECT_EQ(readFile(d.file("out3/" + f)), readFile(o + f)) << f;

    // What the texts hold, by `text`.
    const std::string files = " " + quote(o + "k38text.dat") + " " + quote(o + "k38text.idx") + " ";
    EXPECT_EQ(tool("text" + files + "20100").out, "@text 20100 0\n終わりに改行がない\\\n");
    EXPECT_EQ(tool("text" + files + "30102").out, "@text 30102 0\n空行で終わる\n\n\\\n");
    EXPECT_EQ(tool("text" + files + "30101").out, "@text 30101 0\n");
    const std::string choices = tool("text" + files + "10100").out;
    EXPECT_NE(choices.find("{{括弧}\n\n@@で始まる行\n行末の円記号¥\n"), std::string::npos) << choices;
    EXPECT_EQ(readFile(o + "CONSTTN.DAT").size() > 4 && readFile(o + "CONSTTN.DAT")[readFile(o + "CONSTTN.DAT").size() - 2] == '\r', true);
}

TEST(CoursetoolBuild, HeaderAndEntriesInTheFiles) {
    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    writeText(d.file("src/a.crs"), kCourse);
    ASSERT_EQ(tool("build " + quote(d.file("src")) + " " + quote(d.file("out"))).status, 0);
    const Bytes db = readFile(d.file("out/k38text.dat"));
    ASSERT_GE(db.size(), 17u);
    EXPECT_EQ(getLe16(&db[8]), 400);
    EXPECT_EQ(getLe16(&db[10]), 60);
    EXPECT_EQ(getLe16(&db[12]), 200);
    EXPECT_EQ(getLe16(&db[14]), 1);
    EXPECT_EQ(db[16], 37);
    EXPECT_EQ((db.size() - 17) % 108, 0u);
    const Bytes apd = readFile(d.file("out/k38cntnt.apd"));
    ASSERT_EQ(apd.size(), 2u + 2 * 44);
    EXPECT_EQ(getLe16(apd.data()), 2);
    EXPECT_EQ(getLe32(&apd[2]), 1100);
    EXPECT_EQ(getLe32(&apd[46]), 0);
    EXPECT_NE(apd[46 + 4 + 39], 0) << "a title of 40 bytes fills its field";
    const Bytes prologue = readFile(d.file("out/CONSTTN.DAT"));
    const std::string text(prologue.begin(), prologue.end());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_EQ(text.find("\r\n\r\n"), text.find("\r\n"));
}

TEST(CoursetoolBuild, ErrorsNameFileAndLineAndWriteNothing) {
    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    writeText(d.file("src/1.crs"), "@main\n100 ok\n");
    writeText(d.file("src/2.crs"), "@text 100\nfine\n@text 100\n{blink}\n");
    const RunResult r = tool("build " + quote(d.file("src")) + " " + quote(d.file("out")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(d.file("src/2.crs") + ":3: error: duplicate key 100"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(d.file("src/2.crs") + ":4: error: unknown markup {blink}"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(d.file("src/1.crs") + ":2: warning: entry 100 implies text 10100"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(d.file("out/k38text.dat")));
}

TEST(CoursetoolBuild, StrictMakesAMissingImpliedTextAnError) {
    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    writeText(d.file("src/c.crs"), "@main\n7 q\n@text 7 1\nq\n");
    const RunResult lax = tool("build " + quote(d.file("src")) + " " + quote(d.file("out")));
    EXPECT_EQ(lax.status, 0) << lax.err;
    EXPECT_NE(lax.err.find("c.crs:2: warning: entry 7 implies text 10007"), std::string::npos);
    const RunResult strict = tool("build --strict " + quote(d.file("src")) + " " + quote(d.file("out2")));
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find("c.crs:2: error: entry 7 implies text 10007"), std::string::npos);
    const std::string o = d.file("out/");
    const RunResult c = tool("check " + quote(o + "k38text.dat") + " " + quote(o + "k38text.idx") + " " + quote(o + "k38cntnt.mai") +
                             " " + quote(o + "k38cntnt.apd"));
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.out.find("entry 1 (key 7): no text under key 30008"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("clickSpeed 0 lies outside the settings range 10 ... 16000"), std::string::npos) << c.out;
}

TEST(CoursetoolCheck, MoreThanFortyNineEntriesWarn) {
    TempDir d;
    std::filesystem::create_directory(d.file("src"));
    std::string src = "@header\nclickSpeed 10\nsquashSpeed 10\nprinterMode 2\n@main\n";
    for (int i = 0; i < 55; ++i) src += "0 heading\n";
    writeText(d.file("src/c.crs"), src);
    ASSERT_EQ(tool("build " + quote(d.file("src")) + " " + quote(d.file("out"))).status, 0);
    const std::string o = d.file("out/");
    const RunResult c = tool("check " + quote(o + "k38text.dat") + " " + quote(o + "k38text.idx") + " " + quote(o + "k38cntnt.mai") +
                             " " + quote(o + "k38cntnt.apd"));
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_NE(c.err.find("55 entries; the course uses only the first 49"), std::string::npos) << c.err;
}

TEST(CoursetoolUsage, HelpAndUsageErrors) {
    for (const char* sub : {"build", "dump", "text", "check"}) {
        const RunResult h = tool(std::string(sub) + " --help");
        EXPECT_EQ(h.status, 0) << sub;
        EXPECT_NE(h.out.find(std::string("Usage: coursetool ") + sub), std::string::npos) << sub;
    }
    EXPECT_EQ(tool("--help").status, 0);
    const char* const wrong[] = {"", "frobnicate", "build onlyone", "build --fast a b", "dump a b c d", "text a b", "text a b notakey",
                                 "text a b 99999999999", "check a", "check a b c"};
    for (const char* w : wrong) {
        const RunResult r = tool(w);
        EXPECT_EQ(r.status, 2) << w;
        EXPECT_NE(r.err.find("Usage"), std::string::npos) << w;
    }
    EXPECT_EQ(tool("text" + fx({"good.dat", "good.idx"}) + " -1").status, 1) << "a negative key is a key";
}

}  // namespace
