// The course source: markup, sections, diagnostics, and the way back from stored
// streams to source.
#include <algorithm>

#include "tools/markup.h"
#include "sjis/convert.h"
#include "tools/source.h"
#include "tests/content/support.h"

namespace {

// Turns a UTF-8 literal into the Shift-JIS bytes that the tests expect. It uses utf8ToSjis, so an
// expected value built here shows that a path agrees with the converter, not which bytes the
// converter picks; rows that must pin the bytes write them as hex escapes. A failed conversion
// marks the test as failed and names the literal, but the test goes on with whatever is in out.
std::string sj(const char* utf8) {
    std::string out;
    EXPECT_TRUE(utf8ToSjis(utf8, out)) << utf8;
    return out;
}

// Each row is one source line and the exact stream it must become. A control is the byte 03h, a
// control number and then its operand, low byte first: {attr 0x2204} gives 03 04 04 22, and {ref
// 305419896}, which is 12345678h, gives 03 06 78 56 34 12. Negative operands are stored in two's
// complement, so {attr -1} ends in FF FF.
TEST(Markup, EveryControlAndLiteral) {
    // The byte strings carry an explicit length because an operand may be zero: without the 3, the
    // stream of {keep 0} would stop at its last byte and the row would expect two bytes. The row
    // with ～ and 〜 expects the same code twice, as both characters have one Shift-JIS form.
    const std::pair<const char*, std::string> cases[] = {
        {"{indent 4}", std::string("\x03\x01\x04", 3)},
        {"{margin 0x10}", std::string("\x03\x02\x10", 3)},
        {"{keep 0}", std::string("\x03\x03\x00", 3)},
        {"{attr 0x2204}", std::string("\x03\x04\x04\x22", 4)},
        {"{attr -1}", std::string("\x03\x04\xFF\xFF", 4)},
        {"{/ref}", std::string("\x03\x05", 2)},
        {"{ref 305419896}", std::string("\x03\x06\x78\x56\x34\x12", 6)},
        {"{ref -2}", std::string("\x03\x06\xFE\xFF\xFF\xFF", 6)},
        {"{plain}", std::string("\x03\x07", 2)},
        {"{colour 4}", std::string("\x03\x08\x04\x00", 4)},
        {"{color 6}", std::string("\x03\x08\x06\x00", 4)},
        {"{em}", std::string("\x03\x09\x01", 3)},
        {"{/em}", std::string("\x03\x09\x00", 3)},
        {"{high 0x2200}", std::string("\x03\x0B\x00\x22", 4)},
        {"{defindent}", std::string("\x03\x0C", 2)},
        {"{emdefault}", std::string("\x03\x0D", 2)},
        {"{{x}", "{x}"},
        {"a}b", "a}b"},
        {"{ indent  2 }", std::string("\x03\x01\x02", 3)},
        {"正解は{em}２{/em}。", sj("正解は") + std::string("\x03\x09\x01", 3) + sj("２") + std::string("\x03\x09\x00", 3) + sj("。")},
        {"①⑳Ⅰ㈱～〜―", sj("①⑳Ⅰ㈱～～―")},
        {"ｸﾘｯｸ", "\xB8\xD8\xAF\xB8"},
    };
    for (const auto& [line, bytes] : cases) {
        std::string out;
        std::string error;
        EXPECT_TRUE(lineToStream(line, out, error)) << line << ": " << error;
        EXPECT_EQ(out, bytes) << line;
    }
}

// The numeric rows sit just past a limit: 256 does not fit the single operand byte of {indent},
// and 4294967296 is 2^32, one more than 32 bits hold. In the last row C3h announces a two-byte
// UTF-8 character, but a blank follows it.
TEST(Markup, BadMarkupIsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"{indent}", "needs one number"},       {"{indent 256}", "out of range"},
        {"{em 1}", "takes no number"},          {"{blink}", "unknown markup"},
        {"{indent 4", "no closing }"},          {"{}", "empty markup"},
        {"{ref 4294967296}", "out of range"},   {"{colour x}", "bad number"},
        {"snow ☃ man", "U+2603"},               {"ctl \x01", "control character"},
        {"bad \xC3 utf8", "invalid UTF-8"},
    };
    for (const auto& [line, message] : cases) {
        std::string out;
        std::string error;
        EXPECT_FALSE(lineToStream(line, out, error)) << line;
        // The message is matched by a part of its text, so its wording around that part may change
        // without touching the table. The first argument of EXPECT_NE is npos when the part is
        // missing.
        EXPECT_NE(error.find(message), std::string::npos) << line << ": " << error;
    }
}

// Drops the result of parseCourseSource and hands back the course even when there were errors, so
// a caller has to look at d to learn how the parse went. Tests that check the result itself call
// parseCourseSource directly.
CourseSource parse(const std::vector<SourceFile>& files, Diagnostics& d, bool strict = false) {
    CourseSource c;
    parseCourseSource(files, c, d, strict);
    return c;
}

// Returns a pointer into c.texts, valid as long as c lives and its texts are not changed. The
// result is null when no text has the key, which is why the tests assert on it before they read
// through it.
const SourceText* textOf(const CourseSource& c, int32_t key) {
    for (const SourceText& t : c.texts)
        if (t.key == key) return &t;
    return nullptr;
}

TEST(Source, SectionsLinesAndEscapes) {
    // One source that mixes what the reader must cope with: a byte order mark, both kinds of line
    // end, comments, and each section. The order matters, because a line number is checked below:
    // the entry of @apd is the 13th line, counting the comment and the blank line.
    const std::string src =
        "\xEF\xBB\xBF# comment before anything\r\n"
        "@header   # the settings\r\n"
        "clickSpeed 400        # trailing comment\r\n"
        "scrollSpeed -3\n"
        "scrambleOffset 0x25\n"
        "\n"
        "@main\n"
        "0    ――　総論　――      # heading\n"
        "100  前文と国民主権   \n"
        "-1   翌年度予想問題\n"
        "0\n"
        "@apd\n"
        "1100 予想問題１\n"
        "@text 100 3\n"
        "first line\n"
        "joined \\\n"
        "here\n"
        "\n"
        "@@at sign\n"
        "# not a comment\n"
        "ends in two \\\\\n"
        "\n"
        "\n"
        "@text 5\n"
        "no line end\\\n"
        "@text 6\n"
        "@prologue\n"
        "日本国憲法は、\n"
        "\n"
        "@@前文\n"
        "\n";
    Diagnostics d;
    const CourseSource c = parse({{"a.crs", src}}, d);
    EXPECT_TRUE(d.errors.empty()) << ::testing::PrintToString(d.errors);
    EXPECT_EQ(c.clickSpeed, 400);
    EXPECT_EQ(c.scrollSpeed, -3);
    // squashSpeed and printerMode are not given in this header, so they keep the value 0 without
    // an error.
    EXPECT_EQ(c.squashSpeed, 0);
    EXPECT_EQ(c.printerMode, 0);
    EXPECT_EQ(c.scrambleOffset, 0x25);
    ASSERT_EQ(c.mainEntries.size(), 4u);
    // The wide blanks inside the title belong to it, while the ASCII blanks before the comment are
    // cut. The next title loses its trailing blanks in the same way, with no comment behind it.
    EXPECT_EQ(c.mainEntries[0].title, sj("――　総論　――"));
    EXPECT_EQ(c.mainEntries[1].key, 100);
    EXPECT_EQ(c.mainEntries[1].title, sj("前文と国民主権"));
    EXPECT_EQ(c.mainEntries[2].key, -1);
    // A key alone on its line is an entry with an empty title. It also repeats the key 0 of the
    // first entry, which is allowed in a list, whereas a second @text with the same key is an
    // error.
    EXPECT_EQ(c.mainEntries[3].title, "");
    ASSERT_EQ(c.apdEntries.size(), 1u);
    EXPECT_EQ(c.apdEntries[0].pos.line, 13);
    const SourceText* t = textOf(c, 100);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->value, 3);
    // The NUL is a string of its own because a literal with \0 in it, joined by +, would be cut at
    // that byte.
    const std::string z(1, '\0');
    // Each body line ends in a NUL. A final backslash takes the NUL away and joins the next line,
    // so "joined \" and "here" become one line, but two backslashes at the end stay as they are.
    // @@ stands for one @, a # is plain text here, and a blank line counts inside the body but not
    // at its end.
    EXPECT_EQ(t->stream, "first line" + z + "joined here" + z + z + "@at sign" + z + "# not a comment" + z + "ends in two \\\\" + z);
    ASSERT_NE(textOf(c, 5), nullptr);
    // The final backslash suppresses the last NUL, which is how source writes a stream that does
    // not end in one. Text 6 has no body line at all, so its stream is empty, without even a NUL.
    EXPECT_EQ(textOf(c, 5)->stream, "no line end");
    ASSERT_NE(textOf(c, 6), nullptr);
    EXPECT_EQ(textOf(c, 6)->stream, "");
    EXPECT_TRUE(c.hasPrologue);
    // The prologue is kept as a list of lines, not as a stream with NULs, but follows the same
    // rules for @@ and for blank lines: the inner one stays and the last one is dropped.
    EXPECT_EQ(c.prologue, (std::vector<std::string>{sj("日本国憲法は、"), "", sj("@前文")}));
    // The missing implied texts of entries 100 and 1100 are warnings, and the
    // settings outside the dialog's ranges too.
    EXPECT_FALSE(d.warnings.empty());
}

TEST(Source, DiagnosticsNameFileAndLine) {
    struct Case {
        const char* source;
        const char* message;
    };
    // Several rows are limits. The title has 21 wide letters of two bytes each, 42 bytes against
    // the 40 allowed; 40000 is beyond the 32767 of a signed 16-bit number; 256 is one too many for
    // scrambleOffset. A key too long for 32 bits gets the same message as one that is no number.
    // The duplicate key reports both places, the second use first.
    const Case cases[] = {
        {"@text 1\nok\n@text 1\n", "b.crs:3: error: duplicate key 1 (first given at b.crs:1)"},
        {"@text 1\n{em\n", "b.crs:2: error: markup"},
        {"@main\n1 ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵ\n", "b.crs:2: error: title of 42 bytes"},
        {"@main\n1 ☃\n", "b.crs:2: error: character U+2603"},
        {"@main\nx title\n", "b.crs:2: error: entry must be KEY TITLE"},
        {"@main\n99999999999 title\n", "b.crs:2: error: entry must be KEY TITLE"},
        {"@header\nclickSpeed 1\nclickSpeed 2\n", "b.crs:3: error: setting clickSpeed given twice"},
        {"@header\nscrambleOffset 256\n", "b.crs:2: error: bad value"},
        {"@header\nspeed 1\n", "b.crs:2: error: unknown header setting"},
        {"@header\nclickSpeed 40000\n", "b.crs:2: error: bad value"},
        {"@texts 1\n", "b.crs:1: error: unknown directive"},
        {"@text\n", "b.crs:1: error: @text needs a key"},
        {"@text 1 40000\n", "b.crs:1: error: bad textValue"},
        {"stray\n", "b.crs:1: error: line outside any section"},
        {"@main extra\n", "b.crs:1: error: @main takes no arguments"},
        {"@prologue\n☃\n", "b.crs:2: error: character U+2603"},
    };
    for (const Case& c : cases) {
        Diagnostics d;
        parse({{"b.crs", c.source}}, d);
        // Asks for one matching error among all, so further diagnostics about these short sources
        // do not matter here. OneMistakeOneMessage below is the test that counts them.
        const bool found = std::any_of(d.errors.begin(), d.errors.end(),
                                       [&](const std::string& e) { return e.find(c.message) != std::string::npos; });
        EXPECT_TRUE(found) << c.source << " wanted " << c.message << ", got " << ::testing::PrintToString(d.errors);
    }
}

// A header in the settings dialog's ranges, so that only the case speaks.
const std::string kHeader = "@header\nclickSpeed 400\nscrollSpeed 60\nsquashSpeed 200\nprinterMode 1\n";

// The texts of question k with textValue v: question, choices, explanation, comments.
std::string question(int32_t k, int v = 1) {
    std::string s = "@text " + std::to_string(k) + " " + std::to_string(v) + "\nq\n";
    // Makes the eight texts that an entry with key k implies, so a case using it draws no warning
    // about missing ones. For k = 100 they are 100, 10100, 20100 and 30101 to 30105. Only the
    // first carries the textValue.
    for (int32_t d : {10000, 20000, 30001, 30002, 30003, 30004, 30005}) s += "@text " + std::to_string(k + d) + "\nx\n";
    return s;
}

// Keeps the order of the messages, so the first element is the first one reported; the test below
// relies on that when it compares found[0].
std::vector<std::string> containing(const std::vector<std::string>& messages, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& m : messages)
        if (m.find(part) != std::string::npos) out.push_back(m);
    return out;
}

// What the format allows but makes a course wrong on screen: each case, the
// warnings about it (marked by a part of their text), and where the first is.
TEST(Source, WarningsAboutWhatGoesWrongOnScreen) {
    struct Case {
        const char* name;
        std::string body;    // after kHeader (5 lines), so line 6 is its first
        const char* marker;  // a part of the warnings this case is about
        size_t count;
        const char* first;   // the start of the first of them ("" when count is 0)
    };
    const Case cases[] = {
        {"textValue 0", "@main\n100 q\n" + question(100, 0), "textValue", 1,
         "c.crs:8: warning: question 100 has textValue 0, not the number of a choice"},
        {"textValue 6 in the mock examination", "@apd\n100 q\n" + question(100, 6), "textValue", 1,
         "c.crs:8: warning: question 100 has textValue 6"},
        {"textValue 5", "@main\n100 q\n" + question(100, 5), "textValue", 0, ""},
        {"textValue 0 of a text no entry asks", "@text 100\nx\n", "textValue", 0, ""},
        {"keys 1 apart", "@main\n100 a\n101 b\n" + question(100), "share text", 1,
         "c.crs:8: warning: questions 100 and 101 share text 30102 (the comment on choice 2 of 100, the comment on "
         "choice 1 of 101) and 3 more; question keys must lie at least 5 apart"},
        {"keys 4 apart", "@main\n100 a\n@apd\n104 b\n" + question(100), "share text", 1,
         "c.crs:9: warning: questions 100 and 104 share text 30105 (the comment on choice 5 of 100, the comment on "
         "choice 1 of 104);"},
        {"keys 5 apart", "@main\n100 a\n105 b\n" + question(100) + question(105), "share text", 0, ""},
        {"keys 10000 apart", "@main\n100 a\n10100 b\n" + question(100), "share text", 1,
         "c.crs:8: warning: questions 100 and 10100 share text 10100 (the choices of 100, the question of 10100) and "
         "1 more"},
        {"one question in both lists", "@main\n100 a\n@apd\n100 a\n" + question(100), "share text", 0, ""},
        {"a comment on the help of the table of contents", "@main\n10099 a\n" + question(10099), "fixed texts", 1,
         "c.crs:7: warning: the comment on choice 1 of question 10099 would be text 40100, the help text of the "
         "table of contents"},
        {"a question on the preface", "@main\n50020 a\n" + question(50020), "the preface", 1,
         "c.crs:7: warning: the question of question 50020 would be text 50020"},
        {"a comment after a body", "@text 1\nbody\n\n# next question\n@text 2\nx\n", "begins with \"#\"", 1,
         "c.crs:9: warning: text 1 ends in a line that begins with \"#\": inside a body it is text, not a comment"},
        {"two comment lines after a body", "@text 1\nbody\n  # one\n# two\n\n@text 2\nx\n", "begins with \"#\"", 1,
         "c.crs:8: warning: text 1 ends in a line"},
        {"a # line kept by a final \\", "@text 1\nbody\n# kept as text\n\\\n@text 2\nx\n", "begins with \"#\"", 0, ""},
        {"a # line inside a body", "@text 1\n# a line of text\nbody\n", "begins with \"#\"", 0, ""},
        {"a comment after the prologue", "@prologue\n日本国憲法\n# end\n", "prologue", 1,
         "c.crs:8: warning: the prologue ends in a line that begins with \"#\""},
        {"a title cut by #", "@main\n0 第#1\n100 問題 #1\n", "title stops", 1,
         "c.crs:8: warning: the title stops before \"#1\": a \"#\" after a blank begins a comment"},
        {"an empty title cut by #", "@main\n0 #2\n", "title stops", 1, "c.crs:7: warning: the title stops before \"#2\""},
        {"a comment after a title", "@main\n0 見出し   # a comment\n0 見出し #\n0 見出し ## also\n", "title stops", 0, ""},
    };
    for (const Case& c : cases) {
        Diagnostics d;
        parse({{"c.crs", kHeader + c.body}}, d);
        // These cases must stay warnings: a course with any of them still parses without an error
        // unless strict is set.
        EXPECT_TRUE(d.errors.empty()) << c.name << ": " << ::testing::PrintToString(d.errors);
        const std::vector<std::string> found = containing(d.warnings, c.marker);
        // This has to be an assertion that ends the test, since found[0] is read next and would
        // not exist if the list were empty.
        ASSERT_EQ(found.size(), c.count) << c.name << ": " << ::testing::PrintToString(d.warnings);
        if (c.count) {
            // rfind with position 0 can match only at the start, so this checks that the message
            // begins with c.first.
            EXPECT_EQ(found[0].rfind(c.first, 0), 0u) << c.name << ": " << found[0];
        }
    }
}

// Two question keys share a text exactly when they differ by 1 ... 4, 10000 ...
// 10005, 20000 ... 20005 or 30001 ... 30005.
TEST(Source, QuestionKeysClashAtTheDistancesOfTheirTexts) {
    for (int32_t d = 1; d <= 40000; ++d) {
        // The distances are the differences between the offsets 0, 10000, 20000 and 30001 to
        // 30005. Two comments differ by 1 to 4. The choices against the question, or the
        // explanation against the choices, give 10000, and a comment against the explanation gives
        // 10001 to 10005. The other two ranges arise the same way, from offsets further apart.
        const bool expected = d <= 4 || (d >= 10000 && d <= 10005) || (d >= 20000 && d <= 20005) || (d >= 30001 && d <= 30005);
        std::vector<KeyClash> clashes = questionKeyClashes({100, 100 + d});
        // Without this the count would be wrong at d = 9999, for example: key 10099 puts its first
        // comment at 10099 + 30001 = 40100, a fixed text, although it shares nothing with question
        // 100.
        std::erase_if(clashes, [](const KeyClash& c) { return c.fixed; });  // 100 + d may reach the help texts
        // A pair yields one clash however many texts it shares: d = 1 has four texts in common and
        // still counts once.
        ASSERT_EQ(clashes.size(), expected ? 1u : 0u) << d;
        if (expected) {
            // first and second are positions in the list of keys passed in, not the keys
            // themselves.
            EXPECT_EQ(clashes[0].first, 0u);
            EXPECT_EQ(clashes[0].second, 1u);
        }
    }
    // Below 10000 and 5 apart, no question reaches a fixed text.
    std::vector<int32_t> keys;
    // The highest key is 9995, and its last comment is text 9995 + 30005 = 40000. Neighbours are
    // exactly 5 apart, the smallest distance allowed.
    for (int32_t k = 5; k < 10000; k += 5) keys.push_back(k);
    EXPECT_TRUE(questionKeyClashes(keys).empty());
    for (const FixedText& f : fixedTexts()) {
        for (int32_t d : {0, 10000, 20000, 30001, 30005}) {
            // Works backwards from a fixed text to the key that would hit it, through the
            // question, the choices, the explanation, and the first and last comment. One key is
            // enough here, because the clash is with the fixed text and not with another question.
            const std::vector<KeyClash> c = questionKeyClashes({f.key - d});
            const std::string text = "text " + std::to_string(f.key) + ", the " + f.name;
            EXPECT_TRUE(std::any_of(c.begin(), c.end(), [&](const KeyClash& k) {
                return k.fixed && k.message.find(text) != std::string::npos;
            })) << f.key << " - " << d;
        }
    }
}

// One mistake, one message: no second message about the same line or the same
// slip, and a slip of a name suggests the name meant.
TEST(Source, OneMistakeOneMessage) {
    struct Case {
        std::string source;
        const char* message;  // the one diagnostic
    };
    // Every source but the one under test is complete, so a second message could only be a
    // consequence of the slip. A setting with a bad value or a misspelt name must not also be
    // reported as missing, and the lines under an unknown directive are skipped instead of being
    // called stray. In the textValue case replace(0, 12) swaps the first line of question(100),
    // "@text 100 1" with its line feed, which is 12 characters.
    const Case cases[] = {
        {"@header\nclickSpeed 40000\nscrollSpeed 60\nsquashSpeed 200\nprinterMode 1\n",
         "b.crs:2: error: bad value \"40000\" for clickSpeed (a signed 16-bit number)"},
        {"@header\nclickSpeed 400\nscrollSpeed 60\nsquashSpeed 200\nprinterMode\n",
         "b.crs:5: error: header line must be NAME VALUE"},
        {"@header\nclickSpeed 400\nscrollSpeed 60\nsquashSpeed 200\nprintMode 1\n",
         "b.crs:5: error: unknown header setting \"printMode\": did you mean printerMode?"},
        {"@header\nclickspeed 400\nscrollSpeed 60\nsquashSpeed 200\nprinterMode 1\n",
         "b.crs:2: error: unknown header setting \"clickspeed\": did you mean clickSpeed?"},
        {"@header\nclickSpeed 400\nscrollSpeed 60\nsquashSpeed 200\nprinterMode 1\nspeed 3\n",
         "b.crs:6: error: unknown header setting \"speed\" (known: clickSpeed, scrollSpeed, squashSpeed, printerMode and "
         "scrambleOffset)"},
        {kHeader + "@main\n100 q\n" + question(100).replace(0, 12, "@text 100 x\n"),
         "b.crs:8: error: bad textValue \"x\" (a signed 16-bit decimal number)"},
        {kHeader + "@txt 7\n{em}body, not a section\nstill skipped\n", "b.crs:6: error: unknown directive \"@txt\": did you mean @text?"},
        {kHeader + "@text 7\nbody\n@home page\n",
         "b.crs:8: error: unknown directive \"@home\" (known: @header, @main, @apd, @text and @prologue); a body line "
         "that begins with @ is written @@"},
        {kHeader + "@mian\n100 q\n", "b.crs:6: error: unknown directive \"@mian\": did you mean @main?"},
    };
    for (const Case& c : cases) {
        Diagnostics d;
        parse({{"b.crs", c.source}}, d);
        std::vector<std::string> all = d.errors;
        all.insert(all.end(), d.warnings.begin(), d.warnings.end());
        // Errors and warnings are put in one list and compared as a whole, so an extra message of
        // either kind fails the case.
        EXPECT_EQ(all, std::vector<std::string>{c.message}) << c.source;
    }
}

TEST(Source, NearestName) {
    const std::vector<std::string> settings = {"clickSpeed", "scrollSpeed", "squashSpeed", "printerMode", "scrambleOffset"};
    // A name may be off in case, by a few letters, or be the beginning of just one known name.
    // "scro" fits scrollSpeed alone, but "scr" also begins scrambleOffset, so nothing is
    // suggested. The limit shows in the pair with letters added: three more still find
    // scrollSpeed, four do not.
    const std::pair<const char*, const char*> cases[] = {
        {"printMode", "printerMode"}, {"PrinterMode", "printerMode"}, {"clikSpeed", "clickSpeed"},
        {"scroll", "scrollSpeed"},    {"scrambleOfset", "scrambleOffset"}, {"sqaushSpeed", "squashSpeed"},
        {"speed", ""},                {"scr", ""} /* two names begin so */, {"x", ""}, {"", ""},
        {"scrollSpeedXYZ", "scrollSpeed"} /* three letters more */, {"scrollSpeedWXYZ", ""}, {"scro", "scrollSpeed"},
        {"clickSpeedAndMore", ""},
    };
    for (const auto& [name, near] : cases) EXPECT_EQ(nearestName(name, settings), near) << name;
    EXPECT_EQ(nearestName(std::string(1000000, 'a'), settings), "") << "a name of a million letters";
}

TEST(Source, StrictMakesEveryWarningAnError) {
    // Two warnings of different origin: the textValue 0 of an asked question, and the body of text
    // 7 ending in a # line.
    const std::string src = kHeader + "@main\n100 q\n" + question(100, 0) + "@text 7\nx\n# slipped in\n";
    Diagnostics lax;
    CourseSource c;
    EXPECT_TRUE(parseCourseSource({{"s.crs", src}}, c, lax, false));
    ASSERT_EQ(lax.warnings.size(), 2u) << ::testing::PrintToString(lax.warnings);
    Diagnostics strict;
    EXPECT_FALSE(parseCourseSource({{"s.crs", src}}, c, strict, true));
    EXPECT_TRUE(strict.warnings.empty());
    ASSERT_EQ(strict.errors.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        std::string m = lax.warnings[i];
        // The strict message must equal the lax one except for this word, so place, wording and
        // order are compared too. 11 is the length of ": warning: " with its colons and blanks.
        m.replace(m.find(": warning: "), 11, ": error: ");
        EXPECT_EQ(strict.errors[i], m);
    }
}

// The accepted side of the title limit: 20 wide letters of two bytes are exactly 40 bytes. One
// letter more is refused in DiagnosticsNameFileAndLine.
TEST(Source, TitleOfFortyBytesIsAccepted) {
    Diagnostics d;
    const CourseSource c = parse({{"t.crs", "@main\n1 ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴ\n"}}, d);
    EXPECT_TRUE(d.errors.empty());
    ASSERT_EQ(c.mainEntries.size(), 1u);
    EXPECT_EQ(c.mainEntries[0].title.size(), 40u);
}

TEST(Source, ImpliedKeysWarnOrFailWithStrict) {
    std::string src = "@header\nclickSpeed 400\nscrollSpeed 60\nsquashSpeed 200\nprinterMode 1\n@main\n0 heading\n100 q\n-1 mock\n";
    src += "@text 100 3\nq\n";
    for (int32_t k : {10100, 20100, 30101, 30102, 30103, 30104}) src += "@text " + std::to_string(k) + "\nx\n";
    Diagnostics d;
    parse({{"c.crs", src}}, d);
    EXPECT_TRUE(d.errors.empty());
    EXPECT_EQ(d.warnings, std::vector<std::string>{"c.crs:8: warning: entry 100 implies text 30105, which no @text provides"});
    Diagnostics strict;
    CourseSource c;
    EXPECT_FALSE(parseCourseSource({{"c.crs", src}}, c, strict, true));
    EXPECT_EQ(strict.errors, std::vector<std::string>{"c.crs:8: error: entry 100 implies text 30105, which no @text provides"});
    // A @text without a body is enough: the key must be provided, but its text may be empty.
    src += "@text 30105\n";
    Diagnostics full;
    EXPECT_TRUE(parseCourseSource({{"c.crs", src}}, c, full, true));
    EXPECT_TRUE(full.warnings.empty()) << ::testing::PrintToString(full.warnings);
}

TEST(Source, FilesAreReadAsOneAndABodyRunningIntoTheNextFileIsFlagged) {
    Diagnostics d;
    // The section stays open across files: "2 two" still belongs to the @main of the first file,
    // and the body of text 9 runs on into the third, where "# oops" becomes text instead of a
    // comment. Positions, however, are counted per file.
    const CourseSource c = parse({{"1.crs", "@main\n1 one\n"}, {"2.crs", "2 two\n@text 9\nbody\n"}, {"3.crs", "# oops\n@text 10\n"}}, d);
    ASSERT_EQ(c.mainEntries.size(), 2u);
    EXPECT_EQ(c.mainEntries[1].pos.file, "2.crs");
    ASSERT_NE(textOf(c, 9), nullptr);
    // The length 12 counts both NULs: 4 + 1 + 6 + 1. Without it the string would end after "body".
    EXPECT_EQ(textOf(c, 9)->stream, std::string("body\0# oops\0", 12));
    const bool flagged = std::any_of(d.warnings.begin(), d.warnings.end(),
                                     [](const std::string& w) { return w.rfind("3.crs:1: warning: this line belongs", 0) == 0; });
    EXPECT_TRUE(flagged) << ::testing::PrintToString(d.warnings);
}

// The table of contents has 36 places: a list with more draws a warning at its
// 37th entry (an error with strict), one with 36 none.
TEST(Source, EntriesPastTheTableOfContentsWarn) {
    const struct {
        int count;
        const char* warning;  // "" = none
    } cases[] = {
        {36, ""},
        {37, "e.crs:38: warning: @apd has 37 entries; the table of contents has 36 places: entry 37 is never shown, "
             "selected, reached or counted"},
        {50, "e.crs:38: warning: @apd has 50 entries; the table of contents has 36 places: entries 37 ... 50 are never "
             "shown, selected, reached or counted"},
    };
    for (const auto& c : cases) {
        std::string src = "@apd\n";
        // Key 0 implies no texts, so the many entries bring no warnings about missing ones.
        for (int i = 0; i < c.count; ++i) src += "0 h\n";
        Diagnostics d;
        parse({{"e.crs", src}}, d);
        EXPECT_TRUE(d.errors.empty()) << c.count << ::testing::PrintToString(d.errors);
        // The test on the first character turns the "" of a row into an empty list, so that the
        // comparison also proves that 36 entries draw nothing.
        const std::vector<std::string> want = *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{};
        std::vector<std::string> got;
        for (const std::string& w : d.warnings)
            if (w.find("entries") != std::string::npos || w.find("entry 37") != std::string::npos) got.push_back(w);
        EXPECT_EQ(got, want) << c.count;
        // With strict the warning is an error (as is the missing @header of this source).
        Diagnostics strict;
        parse({{"e.crs", src}}, strict, true);
        std::vector<std::string> wantErrors = want;
        for (std::string& e : wantErrors) e.replace(e.find(": warning: "), 11, ": error: ");
        std::vector<std::string> gotErrors;
        for (const std::string& e : strict.errors)
            if (e.find("entries") != std::string::npos || e.find("entry 37") != std::string::npos) gotErrors.push_back(e);
        EXPECT_EQ(gotErrors, wantErrors) << c.count;
    }
}

// Streams made of every kind of item come back unchanged through source.
TEST(Source, RandomStreamsSurviveTheWayThroughSource) {
    const std::vector<std::string> pieces = {
        "a", " ", "\t", "\\", "{", "}", "@", "#", "x", sj("あ"), sj("①"), sj("〓"), "\xB1", sj("＼"), std::string(1, '\0'),
        std::string(1, '\0'), std::string("\x03\x01\x07", 3), std::string("\x03\x02\x00", 3), std::string("\x03\x03\xFF", 3),
        std::string("\x03\x04\x34\x12", 4), std::string("\x03\x05", 2), std::string("\x03\x06\x01\x00\x00\x80", 6),
        std::string("\x03\x07", 2), std::string("\x03\x08\x00\x01", 4), std::string("\x03\x09\x01", 3),
        std::string("\x03\x09\x00", 3), std::string("\x03\x0B\x00\x22", 4), std::string("\x03\x0C", 2), std::string("\x03\x0D", 2),
    };
    // The fixed seed makes each run use the same streams, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        std::string stream;
        // From 0 to 39 pieces, so the empty stream is tried as well.
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) stream += pieces[rng() % pieces.size()];
        std::vector<std::string> notes;
        const std::vector<std::string> lines = streamToBodyLines(Bytes(stream.begin(), stream.end()), notes);
        // Each piece has an exact source form, so a note here would mean that streamToBodyLines
        // reports a loss where there is none.
        ASSERT_TRUE(notes.empty()) << ::testing::PrintToString(notes);
        std::string src = "@text 1 7\n";
        for (const std::string& l : lines) src += l + "\n";
        // Blank lines before the next directive are not part of text 1. A stream that itself ends
        // in empty lines must therefore have been written in a way that sets them apart from these
        // two, or the comparison below fails.
        src += "\n\n@text 2\n";
        Diagnostics d;
        const CourseSource c = parse({{"r.crs", src}}, d);
        ASSERT_TRUE(d.errors.empty()) << src << ::testing::PrintToString(d.errors);
        ASSERT_NE(textOf(c, 1), nullptr);
        ASSERT_EQ(textOf(c, 1)->stream, stream) << "source:\n" << src;
    }
}

TEST(Source, WhatSourceCannotExpressIsNoted) {
    // The counterpart of the random streams: each row has something that source cannot give back
    // exactly. 03 0A is a control with no markup, 03 09 05 has an operand other than the 0 and 1
    // of {/em} and {em}, and 87 90 decodes to a character whose conversion back yields a different
    // code.
    const std::pair<std::string, const char*> cases[] = {
        {std::string("\x85\x40", 2), "no Unicode form"},
        {std::string("\x81\x00", 2), "no Unicode form"},
        {std::string("a\nb"), "cannot stand in a source line"},
        {std::string("\x03\x0A", 2), "undefined text control 10"},
        {std::string("\x03\x09\x05", 3), "written as {em}"},
        {std::string("\x87\x90", 2), "another code of the same character"},
    };
    for (const auto& [stream, note] : cases) {
        std::vector<std::string> notes;
        streamToBodyLines(Bytes(stream.begin(), stream.end()), notes);
        const bool found = std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(note) != std::string::npos; });
        EXPECT_TRUE(found) << note << ": " << ::testing::PrintToString(notes);
    }
}

TEST(ShiftJis, ASecondConversionOfACharacterGivesTheFirstOnesResult) {
    // Single bytes, and whole rows of double-byte codes: JIS symbols, NEC row 13,
    // kanji, the IBM extensions and an unassigned lead.
    std::vector<std::vector<uint8_t>> codes;
    for (int b = 0; b < 0x100; ++b) codes.push_back({static_cast<uint8_t>(b)});
    for (int lead : {0x81, 0x87, 0x88, 0x9F, 0xEA, 0xFA, 0xFC})
        for (int trail = 0x30; trail <= 0xFF; ++trail) codes.push_back({static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)});
    int converted = 0;
    for (const std::vector<uint8_t>& code : codes) {
        const int length = static_cast<int>(code.size());
        // The strings start with different contents because the function appends: the comparison
        // skips the first character. The two flags start with opposite values, so a call that left
        // its flag unset would show up as a difference.
        std::string first = "x";
        std::string second = "y";
        bool firstExact = true;
        bool secondExact = false;
        const bool ok = sjisCharToUtf8(code.data(), length, first, &firstExact);
        EXPECT_EQ(sjisCharToUtf8(code.data(), length, second, &secondExact), ok) << std::hex << code[0] << " " << length;
        EXPECT_EQ(first.substr(1), second.substr(1)) << std::hex << code[0];
        EXPECT_EQ(firstExact, secondExact) << std::hex << code[0];
        if (!ok) {
            EXPECT_EQ(first, "x") << "nothing appended";
            EXPECT_FALSE(firstExact);
        } else {
            ++converted;
            std::string back;
            ASSERT_TRUE(utf8ToSjis(first.substr(1), back));
            // This is the meaning of exact: converting the character back gives the very bytes it
            // came from. A code can convert well and still not be exact, if another code is
            // preferred for its character.
            EXPECT_EQ(firstExact, back == std::string(code.begin(), code.end()));
        }
    }
    // Guards against a test that passes because nearly everything was refused. There are 256 + 7 *
    // 208 = 1712 codes in all.
    EXPECT_GT(converted, 1000);
}

TEST(ShiftJis, CharactersOfTheCourseRoundTrip) {
    // NEC row 13 (circled numbers, Roman numerals, units, era names) and the
    // characters whose Unicode forms differ between converters.
    for (int trail = 0x40; trail <= 0x9C; ++trail) {
        const uint8_t code[2] = {0x87, static_cast<uint8_t>(trail)};
        std::string utf8;
        bool exact = false;
        if (!sjisCharToUtf8(code, 2, utf8, &exact)) continue;  // unassigned cells of the row
        std::string back;
        ASSERT_TRUE(utf8ToSjis(utf8, back));
        // These nine cells hold characters that have another code as well, and utf8ToSjis picks
        // that one. For them the way back works but does not return the code of this row, so exact
        // has to be false. The cast to char is needed for the byte to match the characters of the
        // string.
        const bool row2Duplicate = std::string("\x90\x91\x92\x95\x96\x97\x9A\x9B\x9C").find(static_cast<char>(trail)) != std::string::npos;
        EXPECT_EQ(exact, !row2Duplicate) << std::hex << trail;
        if (!row2Duplicate) {
            EXPECT_EQ(back, std::string(reinterpret_cast<const char*>(code), 2)) << std::hex << trail;
        }
    }
    for (const char* s : {"①", "⑳", "Ⅰ", "Ⅹ", "㈱", "㍻", "№", "～", "〜", "―", "—", "－", "−", "‖", "∥", "¢", "£", "¬", "・", "「」『』〔〕",
                          "ｱｲｳ", "憲法", "髙", "¥"}) {
        std::string once;
        ASSERT_TRUE(utf8ToSjis(s, once)) << s;
        std::vector<std::string> notes;
        const std::string decoded = sjisToUtf8Text(once, notes);
        std::string twice;
        ASSERT_TRUE(utf8ToSjis(decoded, twice)) << s;
        // Compares the Shift-JIS codes and not the Unicode text, since characters such as ～ and 〜
        // share one code and decoding can return only one of them. What counts is that the stored
        // bytes stay the same.
        EXPECT_EQ(twice, once) << s;
    }
}

}  // namespace
