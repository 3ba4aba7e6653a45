// Lists longer than the table of contents' 36 places (the course toc40: forty
// entries in each list), played end to end headless: the table of contents
// lists entries 1 ... 36 in their places and nothing else, the selection and
// "次の問題に行く" never reach an entry past them, and the examination counts
// 36 questions in its time and its score.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/contentfile.h"
#include "tests/support/headless_play.h"
#include "tools/markup.h"

namespace {

const std::string course = std::string(COURSES_DIR) + "/toc40";

// The titles of a list of the course (UTF-8) and their widths in cells.
struct Title {
    std::string text;
    int cells;
};
std::vector<Title> titles(int which) {
    openContentFiles((course + "/k38cntnt.mai").c_str(), (course + "/k38cntnt.apd").c_str());
    selectContentFile(which);
    std::vector<Title> out;
    const int n = readCntntctl();
    for (int i = 0; i < n; ++i) {
        readCntntdat(int16_t(i));
        char t[kEntryTitleSize + 1];
        entryTitle(t);
        std::vector<std::string> notes;
        out.push_back({sjisToUtf8Text(t, notes), int(std::string(t).size())});
    }
    closeContentFiles();
    return out;
}

// The text plane of a table of contents of these titles: entry n on row n + 3
// at column 1 (n <= 18) or on row n - 15 at column 41, and nothing of an entry
// past the 36th anywhere.
void expectTableOfContents(const std::vector<std::string>& plane, const std::vector<Title>& list) {
    ASSERT_EQ(plane.size(), 25u);
    ASSERT_GT(list.size(), 36u);
    for (int r = 4; r <= 21; ++r) {
        const Title& left = list[size_t(r - 4)];
        const Title& right = list[size_t(r - 4 + 18)];
        EXPECT_EQ(plane[size_t(r - 1)], left.text + std::string(size_t(40 - left.cells), ' ') + right.text) << "row " << r;
    }
    for (int r = 22; r <= 24; ++r) EXPECT_EQ(plane[size_t(r - 1)], "") << "row " << r;
    for (size_t n = 36; n < list.size(); ++n)
        for (const std::string& row : plane)
            EXPECT_EQ(row.find(list[n].text), std::string::npos) << "entry " << n + 1 << ": " << row;
}

TEST(TocPlaces, EntriesPastTheThirtySixthAreAsIfAbsent) {
    const std::vector<Title> main = titles(MainContentFile), mock = titles(MockContentFile);
    ASSERT_EQ(main.size(), 40u);
    ASSERT_EQ(mock.size(), 40u);
    std::string script =
        "key Return\nkey Return\n"
        "snap toc\n"
        // Down past the last place: the selection stays on entry 36, the examination.
        "key Down 50\nkey Return\n"
        "expect 26 4 翌年度予想問題集模擬試験（デモ版）\n"
        "key F3\n"
        // Right from entry 19 would be entry 37: the selection stays on 19.
        "key Down 18\nkey Right\nkey Return\n"
        "expect 3 1 問題１９（デモ版）\n"
        // "次の問題に行く" on question 35: none is left in the places, so the
        // table of contents with the first entry selected.
        "key F3\nkey Down 16\nkey Return\n"
        "expect 3 1 問題３５（デモ版）\n"
        "type 1\nkey Esc\nexpect 56 20 1 次の問題に行く\ntype 1\n"
        "snap next\n"
        "key Return\nexpect 3 1 問題０１（デモ版）\nkey F3\n"
        // The examination of 36 questions: 36 minutes on the clock.
        "key Down 40\nkey Return\nkey Return\n"
        "expect 3 1 予想０１（デモ版）\n"
        "expect 70 1 36分 0秒\n";
    // Every question answered right (choice 1), each followed by "次の問題に行く";
    // after the 36th, the examination's table of contents.
    for (int n = 1; n <= 36; ++n) script += "type 1\ntype 1\n";
    script +=
        "snap mocktoc\n"
        // Scored: 36 of 36 right.
        "key F5\nkey Return\n"
        "expect 14 3 得点  100 点\n"
        "key F7\nkey Return\n";
    const HeadlessPlay play(QM417DEM, course, script);
    ASSERT_EQ(play.status, 0) << play.err;
    {
        SCOPED_TRACE("the course's table of contents");
        expectTableOfContents(play.textPlane("toc"), main);
    }
    {
        SCOPED_TRACE("after 次の問題に行く on question 35");
        expectTableOfContents(play.textPlane("next"), main);
    }
    {
        SCOPED_TRACE("the examination's table of contents");
        std::vector<std::string> plane = play.textPlane("mocktoc");
        ASSERT_EQ(plane.size(), 25u);
        plane[0] = "";  // the clock
        expectTableOfContents(plane, mock);
    }
}

}  // namespace
