// The course source: markup, sections, diagnostics, and the way back from stored
// streams to source.
#include <algorithm>

#include "markup.h"
#include "sjis.h"
#include "source.h"
#include "support.h"

namespace {

std::string sj(const char* utf8) {
    std::string out;
    EXPECT_TRUE(utf8ToSjis(utf8, out)) << utf8;
    return out;
}

TEST(Markup, EveryControlAndLiteral) {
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
        EXPECT_NE(error.find(message), std::string::npos) << line << ": " << error;
    }
}

CourseSource parse(const std::vector<SourceFile>& files, Diagnostics& d, bool strict = false) {
    CourseSource c;
    parseCourseSource(files, c, d, strict);
    return c;
}

const SourceText* textOf(const CourseSource& c, int32_t key) {
    for (const SourceText& t : c.texts)
        if (t.key == key) return &t;
    return nullptr;
}

TEST(Source, SectionsLinesAndEscapes) {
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
    EXPECT_EQ(c.squashSpeed, 0);
    EXPECT_EQ(c.printerMode, 0);
    EXPECT_EQ(c.scrambleOffset, 0x25);
    ASSERT_EQ(c.mainEntries.size(), 4u);
    EXPECT_EQ(c.mainEntries[0].title, sj("――　総論　――"));
    EXPECT_EQ(c.mainEntries[1].key, 100);
    EXPECT_EQ(c.mainEntries[1].title, sj("前文と国民主権"));
    EXPECT_EQ(c.mainEntries[2].key, -1);
    EXPECT_EQ(c.mainEntries[3].title, "");
    ASSERT_EQ(c.apdEntries.size(), 1u);
    EXPECT_EQ(c.apdEntries[0].pos.line, 13);
    const SourceText* t = textOf(c, 100);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->value, 3);
    const std::string z(1, '\0');
    EXPECT_EQ(t->stream, "first line" + z + "joined here" + z + z + "@at sign" + z + "# not a comment" + z + "ends in two \\\\" + z);
    ASSERT_NE(textOf(c, 5), nullptr);
    EXPECT_EQ(textOf(c, 5)->stream, "no line end");
    ASSERT_NE(textOf(c, 6), nullptr);
    EXPECT_EQ(textOf(c, 6)->stream, "");
    EXPECT_TRUE(c.hasPrologue);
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
        const bool found = std::any_of(d.errors.begin(), d.errors.end(),
                                       [&](const std::string& e) { return e.find(c.message) != std::string::npos; });
        EXPECT_TRUE(found) << c.source << " wanted " << c.message << ", got " << ::testing::PrintToString(d.errors);
    }
}

TEST(Source, TitleOfFortyBytesIsAccepted) {
    Diagnostics d;
    const CourseSource c = parse({{"t.crs", "@main\n1 ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴ\n"}}, d);
    EXPECT_TRUE(d.errors.empty());
    ASSERT_EQ(c.mainEntries.size(), 1u);
    EXPECT_EQ(c.mainEntries[0].title.size(), 40u);
}

TEST(Source, ImpliedKeysWarnOrFailWithStrict) {
    std::string src = "@header\nclickSpeed 400\nscrollSpeed 60\nsquashSpeed 200\nprinterMode 1\n@main\n0 heading\n100 q\n-1 mock\n";
    for (int32_t k : {100, 10100, 20100, 30101, 30102, 30103, 30104}) src += "@text " + std::to_string(k) + "\nx\n";
    Diagnostics d;
    parse({{"c.crs", src}}, d);
    EXPECT_TRUE(d.errors.empty());
    EXPECT_EQ(d.warnings, std::vector<std::string>{"c.crs:8: warning: entry 100 implies text 30105, which no @text provides"});
    Diagnostics strict;
    CourseSource c;
    EXPECT_FALSE(parseCourseSource({{"c.crs", src}}, c, strict, true));
    EXPECT_EQ(strict.errors, std::vector<std::string>{"c.crs:8: error: entry 100 implies text 30105, which no @text provides"});
    src += "@text 30105\n";
    Diagnostics full;
    EXPECT_TRUE(parseCourseSource({{"c.crs", src}}, c, full, true));
    EXPECT_TRUE(full.warnings.empty()) << ::testing::PrintToString(full.warnings);
}

TEST(Source, FilesAreReadAsOneAndABodyRunningIntoTheNextFileIsFlagged) {
    Diagnostics d;
    const CourseSource c = parse({{"1.crs", "@main\n1 one\n"}, {"2.crs", "2 two\n@text 9\nbody\n"}, {"3.crs", "# oops\n@text 10\n"}}, d);
    ASSERT_EQ(c.mainEntries.size(), 2u);
    EXPECT_EQ(c.mainEntries[1].pos.file, "2.crs");
    ASSERT_NE(textOf(c, 9), nullptr);
    EXPECT_EQ(textOf(c, 9)->stream, std::string("body\0# oops\0", 12));
    const bool flagged = std::any_of(d.warnings.begin(), d.warnings.end(),
                                     [](const std::string& w) { return w.rfind("3.crs:1: warning: this line belongs", 0) == 0; });
    EXPECT_TRUE(flagged) << ::testing::PrintToString(d.warnings);
}

TEST(Source, MoreThanFortyNineEntriesWarn) {
    std::string src = "@apd\n";
    for (int i = 0; i < 50; ++i) src += "0 h\n";
    Diagnostics d;
    parse({{"e.crs", src}}, d);
    const bool warned = std::any_of(d.warnings.begin(), d.warnings.end(),
                                    [](const std::string& w) { return w.find("e.crs:51: warning: @apd has 50 entries") == 0; });
    EXPECT_TRUE(warned) << ::testing::PrintToString(d.warnings);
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
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        std::string stream;
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) stream += pieces[rng() % pieces.size()];
        std::vector<std::string> notes;
        const std::vector<std::string> lines = streamToBodyLines(Bytes(stream.begin(), stream.end()), notes);
        ASSERT_TRUE(notes.empty()) << ::testing::PrintToString(notes);
        std::string src = "@text 1 7\n";
        for (const std::string& l : lines) src += l + "\n";
        src += "\n\n@text 2\n";
        Diagnostics d;
        const CourseSource c = parse({{"r.crs", src}}, d);
        ASSERT_TRUE(d.errors.empty()) << src << ::testing::PrintToString(d.errors);
        ASSERT_NE(textOf(c, 1), nullptr);
        ASSERT_EQ(textOf(c, 1)->stream, stream) << "source:\n" << src;
    }
}

TEST(Source, WhatSourceCannotExpressIsNoted) {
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
        EXPECT_EQ(twice, once) << s;
    }
}

}  // namespace
