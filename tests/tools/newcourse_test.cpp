// `coursetool new`: the course it writes builds with --strict, has every text the
// courseware asks for, and plays in qm417dem.
#include <filesystem>

#include "tools/source.h"
#include "tests/content/support.h"

namespace {

// Only the program's path is quoted here. The arguments are pasted in as they are, so callers must
// quote each path themselves.
RunResult tool(const std::string& args) { return run(quote(coursetool()) + " " + args); }

TEST(CoursetoolNew, WritesACourseThatBuildsStrictAndPlays) {
    TempDir d;
    const RunResult n = tool("new " + quote(d.file("mine")));
    ASSERT_EQ(n.status, 0) << n.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(d.file("mine/course.crs")));

    // A failed build ends the test here, because the check, the text lookups and the play below
    // all read its output.
    const RunResult b = tool("build --strict " + quote(d.file("mine")) + " " + quote(d.file("out")));
    ASSERT_EQ(b.status, 0) << b.err;
    // The whole of stderr is compared, so one extra warning line fails the test, as does a change
    // in the new course's number of texts or entries.
    EXPECT_EQ(b.err, "coursetool: 51 texts, 4 + 1 entries and the prologue written to " + d.file("out") + "\n")
        << "no warning";
    const std::string o = d.file("out/");
    // Two separately quoted paths in one string, which the commands below receive as two
    // arguments.
    const std::string dbIdx = quote(o + "k38text.dat") + " " + quote(o + "k38text.idx");
    const RunResult c = tool("check --strict " + dbIdx + " " + quote(o + "k38cntnt.mai") + " " + quote(o + "k38cntnt.apd"));
    EXPECT_EQ(c.status, 0) << c.out << c.err;
    for (const FixedText& f : fixedTexts()) EXPECT_EQ(tool("text " + dbIdx + " " + std::to_string(f.key)).status, 0) << f.name;

    // The mouse question, the preface, the table of contents, a confirmed quit.
    std::filesystem::create_directories(d.file("play/tmp"));
    writeText(d.file("play/s"), "key Return\nkey Return\nexpect 1 4 ――　はじめに　――\nexpect 1 5 第１問　問題の書き方\n"
                                "expect 1 7 翌年度予想問題\nkey F7\nkey Return\n");
    // The cd lets the bare script name "s" resolve, and TMPDIR must name the directory created
    // above.
    const RunResult p = run("cd " + quote(d.file("play")) + " && TMPDIR=" + quote(d.file("play/tmp")) + " " + quote(QM417DEM) +
                            " --script s --snap-dir " + quote(d.file("play")) + " --printer " + quote(d.file("play/printer")) +
                            " " + dbIdx + " " + quote(o + "k38cntnt.mai") + " " + quote(o + "k38cntnt.apd"));
    EXPECT_EQ(p.status, 0) << p.out << p.err;
}

TEST(CoursetoolNew, ReplacesACourseOnlyWithForce) {
    TempDir d;
    ASSERT_EQ(tool("new " + quote(d.path)).status, 0);
    // Known contents stand in for an author's work: they must survive the plain second run and be
    // gone after the forced one.
    writeText(d.file("course.crs"), "mine\n");
    const RunResult again = tool("new " + quote(d.path));
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "coursetool: " + d.file("course.crs") + " exists; give --force to replace it\n");
    EXPECT_EQ(readBytes(d.file("course.crs")), bytesOf("mine\n"));
    const RunResult forced = tool("new --force " + quote(d.path));
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(readBytes(d.file("course.crs")), bytesOf("mine\n"));
    // A regular file as the parent makes "file/sub" impossible to create. The error must name that
    // parent, not the path asked for.
    writeText(d.file("file"), "x");
    const RunResult blocked = tool("new " + quote(d.file("file/sub")));
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err, "coursetool: " + d.file("file") + ": Not a directory\n");
}

}  // namespace
