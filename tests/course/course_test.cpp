#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "content/contentfile.h"
#include "content/keyindex.h"
#include "content/textdb.h"
#include "tests/support/headless_play.h"
#include "tools/markup.h"
#include "tools/screenfit.h"
#include "tests/text/text_fixture.h"
#include "tests/course/course_support.h"

using namespace texttest;

namespace {

struct Entry {
    int32_t key;
    std::string title;
};

struct SampleCourse : TextFixture {
    std::vector<Entry> entries[2];
    std::map<int, TextWindow*> windows;  // one a width and indent

    void SetUp() override {
        TextFixture::SetUp();
        openCourse(COURSE_DIR);
        for (int f = 0; f < 2; ++f) {
            selectContentFile(f);
            int n = entryCountClamp(readCntntctl());
            for (int i = 0; i < n; ++i) {
                readCntntdat((int16_t)i);
                char title[kEntryTitleSize + 1];
                entryTitle(title);
                entries[f].push_back({entryKey(), title});
            }
        }
    }
    void TearDown() override {
        closeContentFiles();
        TextFixture::TearDown();
    }

    // The stored text as its source lines with the markup taken out ("{{" stands
    // for "{"); empty when the key is not in the index.
    static std::vector<std::string> plainLines(int32_t key) {
        uint8_t packed[4];
        packKey32(key, packed);
        const int32_t block = indexOp('S', packed, 0, 0);
        if (block == -1) return {};
        std::vector<std::string> notes;
        std::vector<std::string> out;
        for (const std::string& line : streamToBodyLines(readTextBytes(block).bytes, notes)) {
            out.push_back(withoutMarkup(line));
        }
        return out;
    }

    // Lays the text out in a window of the given width; checks every line fits.
    std::vector<Line> layOut(int32_t key, int width, int indent, bool* found, int16_t* value = nullptr) {
        TextWindow*& slot = windows[width * 10 + indent];
        if (!slot) slot = &window("txq", 1, 1, width, 10, 50, 0, indent);
        TextWindow& w = *slot;
        *found = loadText(key, w) == 0;
        if (value) *value = w.textValue;
        std::vector<Line> out = lines(w);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_LE((int)out[i].sjis.size(), width) << "text " << key << " line " << i << ": " << out[i].text;
        return out;
    }
};

TEST_F(SampleCourse, ListsFitTheTableOfContentsAndEndWithTheExamination) {
    ASSERT_LE(entries[0].size(), 36u);  // two columns of 18
    ASSERT_FALSE(entries[0].empty());
    EXPECT_EQ(entries[0].back().key, -1);
    int questions = 0;
    for (const auto& e : entries[0]) questions += e.key > 0;
    EXPECT_EQ(questions, 30);
    int predicted = 0;
    for (const auto& e : entries[1]) predicted += e.key > 0;
    EXPECT_EQ(predicted, 30);  // thirty minutes at sixty seconds a question
}

TEST_F(SampleCourse, EveryQuestionHasItsAnswerChoicesExplanationAndComments) {
    // Question window 76 columns, choices and explanation 74, comments 41 (the
    // answer window at its start-up size).
    const char* digits[5] = {"１", "２", "３", "４", "５"};
    for (int f = 0; f < 2; ++f) {
        for (const auto& e : entries[f]) {
            if (e.key <= 0) continue;
            SCOPED_TRACE("entry " + std::to_string(e.key) + " " + e.title);
            bool found = false;
            int16_t value = 0;
            auto q = layOut(e.key, 76, 0, &found, &value);
            EXPECT_TRUE(found);
            EXPECT_GE(value, 1);
            EXPECT_LE(value, 5);
            EXPECT_FALSE(q.empty());
            EXPECT_LE(q.size(), 4u);  // the question window leaves the choices room
            auto choices = layOut(e.key + 10000, 74, 2, &found);
            EXPECT_TRUE(found);
            int next = 0;
            for (const auto& line : choices)
                if (next < 5 && line.text.rfind(std::string(digits[next]) + "　", 0) == 0) ++next;
            EXPECT_EQ(next, 5) << "five choices, numbered in order";
            layOut(e.key + 20000, 74, 2, &found);
            EXPECT_TRUE(found);
            for (int c = 1; c <= 5; ++c) {
                auto comment = layOut(e.key + 30000 + c, 41, 2, &found);
                EXPECT_TRUE(found) << "comment " << c;
                EXPECT_FALSE(comment.empty());
            }
        }
    }
}

// The marked answer, the explanation's "正解は" line and the comments tell the same
// story: only the comment on the marked choice opens with "正解です", and a
// comment on another choice never calls the learner's answer wrong ("誤り...")
// while it calls the statement correct.
TEST_F(SampleCourse, MarkedAnswerExplanationAndCommentsAgree) {
    const std::string digits[6] = {"０", "１", "２", "３", "４", "５"};
    auto startsWith = [](const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; };
    auto has = [](const std::string& s, const char* part) { return s.find(part) != std::string::npos; };
    for (int f = 0; f < 2; ++f) {
        for (const auto& e : entries[f]) {
            if (e.key <= 0) continue;
            std::vector<std::string> notes;
            SCOPED_TRACE("entry " + std::to_string(e.key) + " " + sjisToUtf8Text(e.title, notes));
            bool found = false;
            int16_t value = 0;
            layOut(e.key, 76, 0, &found, &value);
            ASSERT_TRUE(found);
            ASSERT_GE(value, 1);
            ASSERT_LE(value, 5);

            const auto explanation = plainLines(e.key + 20000);
            ASSERT_FALSE(explanation.empty());
            EXPECT_TRUE(startsWith(explanation[0], "正解は" + digits[value]))
                << "textValue " << value << ", explanation: " << explanation[0];

            std::vector<int> praised;
            for (int c = 1; c <= 5; ++c) {
                std::string comment;
                for (const auto& line : plainLines(e.key + 30000 + c)) comment += line;
                if (startsWith(comment, "正解です")) praised.push_back(c);
                if (c != value) {
                    EXPECT_FALSE(startsWith(comment, "誤り") && (has(comment, "妥当な記述") || has(comment, "正しい記述")))
                        << "comment " << c << " calls the answer wrong and the statement correct: " << comment;
                }
            }
            EXPECT_EQ(praised, std::vector<int>{value}) << "choices whose comment opens with 正解です";
        }
    }
}

TEST_F(SampleCourse, FixedTextsFitTheirWindows) {
    struct Fixed {
        int32_t key;
        int width;
        size_t maxLines;  // 0: the window scrolls
    } fixed[] = {
        {50020, 50, 0}, {50010, 50, 13},                                   // preface, instructions (no scrolling)
        {60010, 78, 10}, {60020, 78, 10}, {60030, 78, 10}, {60040, 78, 10},  // evaluation comments
    };
    for (const auto& t : fixed) {
        bool found = false;
        auto l = layOut(t.key, t.width, 0, &found);
        EXPECT_TRUE(found) << t.key;
        EXPECT_FALSE(l.empty()) << t.key;
        if (t.maxLines) {
            std::string shown;
            for (const auto& line : l) shown += "\n" + line.text;
            EXPECT_LE(l.size(), t.maxLines) << t.key << shown;
        }
    }
    // The help texts, in the help window at its start-up size (51 columns).
    const int32_t help[] = {40100, 40200, 40300, 40400, 40500, 40600, 40700, 40800, 40900, 41000, 41100,
                            41200, 41300, 41400, 41500, 41600, 41700, 41800, 41900, 42000, 42100};
    for (int32_t key : help) {
        bool found = false;
        layOut(key, 51, 0, &found);
        EXPECT_TRUE(found) << key;
    }
}

// The preface and the examination's instructions, laid out in their 50-column
// windows, never cut a number from its digits or from its unit at a line end
// ("３" at the end of a line and "０分" at the start of the next).
TEST_F(SampleCourse, FixedTextsKeepNumbersAndTheirUnitsOnOneLine) {
    const std::string digits = "０１２３４５６７８９";
    const auto isDigit = [&](const std::string& s, size_t at) {
        return at + 3 <= s.size() && digits.find(s.substr(at, 3)) != std::string::npos && digits.find(s.substr(at, 3)) % 3 == 0;
    };
    for (int32_t key : {50020, 50010}) {
        bool found = false;
        const auto l = layOut(key, 50, 0, &found);
        ASSERT_TRUE(found) << key;
        for (size_t i = 0; i + 1 < l.size(); ++i) {
            const std::string& end = l[i].text;
            const std::string& next = l[i + 1].text;
            if (end.size() < 3 || next.empty()) continue;
            const bool endsInDigit = isDigit(end, end.size() - 3);
            const bool nextStartsWithNumberPart =
                isDigit(next, 0) || next.rfind("分", 0) == 0 || next.rfind("秒", 0) == 0 || next.rfind("題", 0) == 0;
            EXPECT_FALSE(endsInDigit && nextStartsWithNumberPart)
                << key << " cuts a number between lines " << i << " and " << i + 1 << ":\n" << end << "\n" << next;
        }
    }
}

// Laid out by the courseware's own question windows, every question of both
// lists shows whole, and its choices end on row 22 at the latest.
TEST_F(SampleCourse, EveryQuestionAndItsChoicesFitTheQuestionScreen) {
    std::vector<int32_t> keys;
    for (int f = 0; f < 2; ++f)
        for (const auto& e : entries[f])
            if (e.key > 0) keys.push_back(e.key);
    ASSERT_EQ(keys.size(), 60u);
    std::vector<QuestionOnScreen> fits;
    std::string error;
    ASSERT_TRUE(fitQuestions(std::string(COURSE_DIR) + "/k38text.dat", std::string(COURSE_DIR) + "/k38text.idx", keys,
                             fits, error))
        << error;
    ASSERT_EQ(fits.size(), keys.size());
    for (const QuestionOnScreen& q : fits) {
        EXPECT_TRUE(q.fit.questionFits()) << q.key;
        EXPECT_LE(q.fit.lastChoiceRow(), 22) << q.key;
        EXPECT_GE(q.fit.choiceLines, 5) << q.key;
        EXPECT_TRUE(questionFitProblems(q).empty()) << q.key;
    }
}

// Walked through headless, question after question ("次の問題に行く"), the thirty
// questions of the course and the thirty of the examination each show the
// whole of their question and their choices on rows 3 ... 22, without scrolling.
TEST_F(SampleCourse, EveryChoiceShowsWholeWithoutScrolling) {
    std::vector<int32_t> keys[2];
    for (int f = 0; f < 2; ++f)
        for (const auto& e : entries[f])
            if (e.key > 0) keys[f].push_back(e.key);
    ASSERT_EQ(keys[0].size(), 30u);
    ASSERT_EQ(keys[1].size(), 30u);
    // Answer with 1, the follow-up menu, "次の問題に行く".
    std::string script = "key Return\nkey Return\nkey Return\nsnap c1\n";
    for (size_t n = 2; n <= keys[0].size(); ++n) script += "type 1\nkey Esc\ntype 1\nsnap c" + std::to_string(n) + "\n";
    // After the last one the table of contents; its last entry is the examination.
    script += "type 1\nkey Esc\ntype 1\nkey Down 40\nkey Return\nkey Return\nsnap e1\n";
    for (size_t n = 2; n <= keys[1].size(); ++n) script += "type 1\ntype 1\nsnap e" + std::to_string(n) + "\n";
    script += "key F7\nkey Return\n";
    const HeadlessPlay play(QM417DEM, COURSE_DIR, script);
    ASSERT_EQ(play.status, 0) << play.err;

    // What the rows show and what the texts hold, blanks aside.
    const auto withoutBlanks = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    };
    for (int f = 0; f < 2; ++f) {
        for (size_t n = 1; n <= keys[f].size(); ++n) {
            const int32_t key = keys[f][n - 1];
            SCOPED_TRACE((f ? "examination question " : "course question ") + std::to_string(n) + ", key " +
                         std::to_string(key));
            const std::vector<std::string> plane = play.textPlane((f ? "e" : "c") + std::to_string(n));
            ASSERT_EQ(plane.size(), 25u);
            std::string shown;
            for (int r = 3; r <= 22; ++r) shown += plane[size_t(r - 1)];
            std::string text;
            for (int32_t k : {key, key + 10000})
                for (const std::string& line : plainLines(k)) text += line;
            EXPECT_EQ(withoutBlanks(shown), withoutBlanks(text));
        }
    }
}

}  // namespace
