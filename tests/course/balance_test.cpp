// The answer key and the wording of both lists of the sample course give nothing
// away: every position is the answer 4 ... 8 times in each list of thirty, no two
// blocks of five answers are equal, each kind of question ("妥当なもの" and
// "妥当でないもの"/"誤っているもの") has its answer at every position, repeats of
// the same answer in a row are about as many as chance gives, and the absolute
// words stand in true statements at least a third of the time.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/contentfile.h"
#include "content/keyindex.h"
#include "content/textdb.h"
#include "tools/markup.h"
#include "tests/text/text_fixture.h"
#include "tests/course/course_support.h"

using namespace texttest;

namespace {

struct Question {
    int32_t key = 0;
    int answer = 0;           // textValue: the number of the correct choice
    bool askForFalse = false;  // the stem asks for the statement that is not correct
    std::string stem;
    std::vector<std::string> choices;  // five, without their number
};

const char* const kListName[2] = {"course", "examination"};

struct Balance : TextFixture, ::testing::WithParamInterface<int> {
    std::vector<Question> questions;

    // The text under KEY as one string, markup taken out, with its textValue.
    static std::vector<std::string> plainLines(int32_t key, int16_t* value = nullptr) {
        uint8_t packed[4];
        packKey32(key, packed);
        const int32_t block = indexOp('S', packed, 0, 0);
        if (block == -1) return {};
        const TextRead read = readTextBytes(block);
        if (value) *value = read.textValue;
        std::vector<std::string> notes;
        std::vector<std::string> out;
        for (const std::string& line : streamToBodyLines(read.bytes, notes)) {
            out.push_back(withoutMarkup(line));
        }
        return out;
    }

    void SetUp() override {
        TextFixture::SetUp();
        openCourse(COURSE_DIR);
        selectContentFile(GetParam());
        const int n = entryCountClamp(readCntntctl());
        std::vector<int32_t> keys;
        for (int i = 0; i < n; ++i) {
            readCntntdat((int16_t)i);
            if (entryKey() > 0) keys.push_back(entryKey());
        }
        static const char* const digits[5] = {"１", "２", "３", "４", "５"};
        for (int32_t key : keys) {
            Question q;
            q.key = key;
            int16_t value = 0;
            for (const std::string& line : plainLines(key, &value)) q.stem += line;
            q.answer = value;
            q.askForFalse = q.stem.find("妥当でない") != std::string::npos ||
                            q.stem.find("誤っている") != std::string::npos ||
                            q.stem.find("誤りである") != std::string::npos;
            // A choice begins with its number and a full-width space; a later
            // source line without a number continues it.
            for (const std::string& line : plainLines(key + 10000)) {
                const size_t next = q.choices.size();
                const std::string mark = next < 5 ? std::string(digits[next]) + "　" : std::string();
                if (!mark.empty() && line.rfind(mark, 0) == 0)
                    q.choices.push_back(line.substr(mark.size()));
                else if (!q.choices.empty())
                    q.choices.back() += line;
            }
            questions.push_back(q);
        }
    }
    void TearDown() override {
        closeContentFiles();
        TextFixture::TearDown();
    }

    std::string keyText() const {
        std::string s;
        for (size_t i = 0; i < questions.size(); ++i) s += (i && i % 5 == 0 ? " " : "") + std::to_string(questions[i].answer);
        return s;
    }
};

TEST_P(Balance, ListHasThirtyQuestionsWithFiveChoicesAndAnAnswer) {
    ASSERT_EQ(questions.size(), 30u);
    for (const Question& q : questions) {
        EXPECT_EQ(q.choices.size(), 5u) << q.key;
        EXPECT_GE(q.answer, 1) << q.key;
        EXPECT_LE(q.answer, 5) << q.key;
        EXPECT_TRUE(q.askForFalse || q.stem.find("妥当なもの") != std::string::npos ||
                    q.stem.find("正しいもの") != std::string::npos)
            << q.key << " asks for neither kind of statement: " << q.stem;
    }
}

TEST_P(Balance, EveryPositionIsTheAnswerFourToEightTimes) {
    ASSERT_EQ(questions.size(), 30u);
    std::map<int, int> count;
    for (const Question& q : questions) ++count[q.answer];
    for (int p = 1; p <= 5; ++p) {
        EXPECT_GE(count[p], 4) << "position " << p << " in the key " << keyText();
        EXPECT_LE(count[p], 8) << "position " << p << " in the key " << keyText();
    }
}

TEST_P(Balance, NoTwoBlocksOfFiveAreEqual) {
    ASSERT_EQ(questions.size(), 30u);
    std::map<std::string, int> seen;
    for (size_t b = 0; b < 6; ++b) {
        std::string block;
        for (size_t i = b * 5; i < b * 5 + 5; ++i) block += std::to_string(questions[i].answer);
        const auto [at, fresh] = seen.emplace(block, int(b + 1));
        EXPECT_TRUE(fresh) << "blocks " << at->second << " and " << b + 1 << " are both " << block;
    }
}

TEST_P(Balance, EachKindOfQuestionHasItsAnswerAtEveryPosition) {
    ASSERT_EQ(questions.size(), 30u);
    std::set<int> positions[2];  // [askForFalse]
    int kinds[2] = {0, 0};
    for (const Question& q : questions) {
        positions[q.askForFalse].insert(q.answer);
        ++kinds[q.askForFalse];
    }
    for (int kind = 0; kind < 2; ++kind) {
        std::string have;
        for (int p : positions[kind]) have += std::to_string(p);
        EXPECT_EQ(positions[kind].size(), 5u)
            << (kind ? "\"妥当でない\" questions (" : "\"妥当な\" questions (") << kinds[kind]
            << ") have their answers only at " << have;
    }
}

// Twenty-nine neighbours, each the same answer with chance 1/5: 5.8 repeats on
// average, standard deviation about 2.2. Fewer than 2 or more than 10 is a key
// that someone arranged (or a die that was not rolled).
TEST_P(Balance, RepeatsOfTheSameAnswerAreAboutAsManyAsChanceGives) {
    ASSERT_EQ(questions.size(), 30u);
    int repeats = 0;
    for (size_t i = 1; i < questions.size(); ++i) repeats += questions[i].answer == questions[i - 1].answer;
    EXPECT_GE(repeats, 2) << keyText();
    EXPECT_LE(repeats, 10) << keyText();
}

// An absolute word ("必ず", "常に", ...) must not mark the false statement: at
// least a third of the absolutes in the list's choices stand in true ones.
TEST_P(Balance, AtLeastAThirdOfTheAbsolutesStandInTrueStatements) {
    ASSERT_EQ(questions.size(), 30u);
    static const char* const absolutes[] = {"必ず", "常に", "一切", "いかんを問わず", "すべて", "全部", "余地はない", "ことはない"};
    int inTrue = 0, inFalse = 0;
    std::string where;
    for (const Question& q : questions) {
        for (size_t c = 0; c < q.choices.size(); ++c) {
            const bool marked = int(c + 1) == q.answer;
            const bool isTrue = marked != q.askForFalse;
            for (const char* word : absolutes) {
                for (size_t at = q.choices[c].find(word); at != std::string::npos; at = q.choices[c].find(word, at + 1)) {
                    (isTrue ? inTrue : inFalse) += 1;
                    where += " " + std::to_string(q.key) + "/" + std::to_string(c + 1) + (isTrue ? "(true)" : "(false)");
                }
            }
        }
    }
    ASSERT_GT(inTrue + inFalse, 0) << "no absolute words at all";
    EXPECT_GE(3 * inTrue, inTrue + inFalse) << inTrue << " in true and " << inFalse << " in false statements:" << where;
}

INSTANTIATE_TEST_SUITE_P(Lists, Balance, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kListName[info.param]); });

}  // namespace
