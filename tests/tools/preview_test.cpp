// `coursetool preview`: the sample course, from its source and from its built
// files, gives a picture of every screen an author proofreads and a contact
// sheet that names each question; a question that does not fit its window has
// its pictures framed in red on the sheet and is named there; a course with errors
// previews nothing and leaves no OUT behind.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "sjis/convert.h"
#include "tools/source.h"
#include "tests/content/support.h"

namespace fs = std::filesystem;

namespace {

RunResult tool(const std::string& args) {
    return run("KENPO_BIN_DIR=" + quote(QM417DEM_DIR) + " " + quote(coursetool()) + " " + args);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> pictures(const std::string& out) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(out + "/img")) names.insert(e.path().filename().string());
    return names;
}

CourseSource sampleSource() {
    std::vector<SourceFile> files;
    Diagnostics d;
    CourseSource c;
    EXPECT_TRUE(readSourceDirectory(SAMPLE_SOURCE, files, d));
    EXPECT_TRUE(parseCourseSource(files, c, d, false));
    return c;
}

TEST(CoursetoolPreview, EveryScreenOfTheSampleCourseFromSourceAndFromItsBuiltFiles) {
    const CourseSource c = sampleSource();
    std::map<int32_t, int> answer;
    for (const SourceText& t : c.texts) answer[t.key] = t.value;
    std::set<std::string> first;
    for (const std::string& course : {std::string(SAMPLE_SOURCE), std::string(SAMPLE_BUILT)}) {
        SCOPED_TRACE(course);
        TempDir d;
        const RunResult r = tool("preview " + quote(course) + " " + quote(d.file("out")));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::set<std::string> have = pictures(d.file("out"));
        std::vector<std::string> want = {"mouse-1.png", "preface-1.png", "preface-2.png", "toc-1.png", "helpmenu-1.png",
                                         "version-1.png", "settings-1.png", "mockstart-1.png", "mocktoc-1.png",
                                         "score-1.png", "reviewtoc-1.png", "reviewmenu-1.png", "answermenu-1.png"};
        // Every screen help but that of the examination's answer, which no screen opens.
        for (int topic = 0; topic <= 15; ++topic)
            if (topic != 7) want.push_back("help" + std::to_string(topic) + "-1.png");
        for (int i = 0; i < 5; ++i) want.push_back("operation" + std::to_string(i) + "-1.png");
        const std::string sheet = readAll(d.file("out/index.html"));
        int longExplanations = 0;
        for (const auto* list : {&c.mainEntries, &c.apdEntries}) {
            const bool mock = list == &c.apdEntries;
            for (const SourceEntry& e : *list) {
                if (e.key <= 0) continue;
                const std::string n = (mock ? "m" : "q") + std::to_string(e.key);
                for (const char* s : {"-question-1", "-explanation-1"}) want.push_back(n + s + ".png");
                for (int k = 1; k <= 5; ++k) want.push_back(n + "-comment" + std::to_string(k) + "-1.png");
                if (mock) want.push_back(n + "-review-1.png");
                longExplanations += have.count(n + "-explanation-2.png") > 0;
                // The sheet names the question by its title, key and correct choice.
                const size_t at = sheet.find("<section id=\"" + n + "\">");
                ASSERT_NE(at, std::string::npos) << n;
                const std::string section = sheet.substr(at, sheet.find("</section>", at) - at);
                EXPECT_NE(section.find(sjisToUtf8(e.title, "?")), std::string::npos) << n;
                EXPECT_NE(section.find("キー " + std::to_string(e.key) + "　正解 " + std::to_string(answer[e.key])),
                          std::string::npos)
                    << n;
                // The explanation's text is on the sheet, searchable.
                EXPECT_NE(section.find("正解は"), std::string::npos) << n;
                EXPECT_EQ(section.find("class=\"warn\""), std::string::npos) << n << " fits and has no warning";
            }
        }
        for (const std::string& w : want) EXPECT_TRUE(have.count(w)) << w;
        EXPECT_GT(longExplanations, 0) << "explanations longer than a page show every page";
        // Pictures are PNG files of the screen, 640 x 400.
        const std::string png = readAll(d.file("out/img/q100-question-1.png"));
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\x90", 8));
        if (first.empty())
            first = have;
        else
            EXPECT_EQ(have, first) << "the built course previews as its source does";
    }
}

TEST(CoursetoolPreview, FramesAQuestionThatDoesNotFitAndRefusesACourseWithErrors) {
    TempDir d;
    ASSERT_EQ(tool("new " + quote(d.file("src"))).status, 0);
    // Question 110's choices: thirty lines more than the screen holds.
    std::string source = readAll(d.file("src/course.crs"));
    std::string more;
    for (int i = 0; i < 30; ++i) more += "　長すぎる選択肢の行です。\n";
    const size_t at = source.find("\n", source.find("@text 10110")) + 1;
    source.insert(at, more);
    writeText(d.file("src/course.crs"), source);
    const RunResult r = tool("preview --jobs 2 " + quote(d.file("src")) + " " + quote(d.file("out")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("1 question(s) do not fit their window"), std::string::npos) << r.err;
    const std::string sheet = readAll(d.file("out/index.html"));
    const size_t q110 = sheet.find("<section id=\"q110\">"), q100 = sheet.find("<section id=\"q100\">");
    ASSERT_NE(q110, std::string::npos);
    ASSERT_NE(q100, std::string::npos);
    EXPECT_NE(sheet.substr(q110, sheet.find("</section>", q110) - q110).find("画面に収まらない"), std::string::npos);
    EXPECT_EQ(sheet.substr(q100, sheet.find("</section>", q100) - q100).find("画面に収まらない"), std::string::npos);
    // Its pictures, and only its, are framed and labelled on the sheet.
    const std::string unfit = sheet.substr(q110, sheet.find("</section>", q110) - q110);
    const std::string fits = sheet.substr(q100, sheet.find("</section>", q100) - q100);
    EXPECT_NE(unfit.find("<figure class=\"unfit\"><a href=\"img/q110-question-1.png\">"), std::string::npos);
    EXPECT_NE(unfit.find("<span class=\"mark\">画面に収まらない</span>"), std::string::npos);
    EXPECT_EQ(fits.find("class=\"unfit\""), std::string::npos);
    // The scrolled-on pages of the long choices are there too.
    EXPECT_TRUE(pictures(d.file("out")).count("q110-question-2.png"));

    // A course with an error previews nothing and leaves no OUT.
    writeText(d.file("bad/course.crs"), "@main\n100 x\n@text 100 9\n");
    const RunResult bad = tool("preview " + quote(d.file("bad")) + " " + quote(d.file("badout")));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("nothing previewed"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(d.file("badout")));
    // Usage errors.
    EXPECT_EQ(tool("preview " + quote(d.file("src"))).status, 2);
    EXPECT_EQ(tool("preview --jobs 0 " + quote(d.file("src")) + " " + quote(d.file("o2"))).status, 2);
}

}  // namespace
