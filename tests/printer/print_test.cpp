// The print jobs byte for byte against the command-set tables, the learner's
// answers during a job, and where a job goes: a file, a command, a saved PDF, or
// a box that says why not.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/options.h"
#include "platform/pc98.h"
#include "printer/keep.h"
#include "printer/printer.h"
#include "printer/stream.h"
#include "tests/printer/print_fixture.h"

using namespace printtest;

namespace {

const char* const COURSE =
    "@text 100 2\n"
    "次のうち、正しいものはどれか。\n"
    "@text 10100\n"
    "１　前文は法規範である。\n"
    "２　{em}国民主権{/em}を宣言する。\n"
    "@text 20100\n"
    "正解は{em}２{/em}。{high 0x0400}前文{attr 0}第1段 see p.3\n";
const char* const TITLE = "前文と国民主権";
const char* const QUESTION = "問題";
const char* const EXPLANATION = "解説";

// The question and the explanation of COURSE as the tables say they print.
std::string escpQuestion() {
    return escpHeader(TITLE, QUESTION) + escpLine({{"次のうち、正しいものはどれか。"}}) + escpString("\r\n") +
           escpLine({{"１　前文は法規範である。"}}) +
           escpLine({{"２　"}, {"国民主権", true}, {"を宣言する。"}}) + "\x0c";
}
std::string nmQuestion() {
    return nmHeader(TITLE, QUESTION) + nmLine({{"次のうち、正しいものはどれか。"}}) + "\r\n" +
           nmLine({{"１　前文は法規範である。"}}) + nmLine({{"２　"}, {"国民主権", true}, {"を宣言する。"}}) + "\x0c";
}
const std::vector<Piece> explanationLine = {
    {"正解は"}, {"２", true}, {"。"}, {"前文", false, true}, {"第1段 see p.3"}};
std::string escpExplanation() { return escpHeader(TITLE, EXPLANATION) + escpLine(explanationLine) + "\x0c"; }
std::string nmExplanation() { return nmHeader(TITLE, EXPLANATION) + nmLine(explanationLine) + "\x0c"; }

using Printing = PrintFixture;

// RETURN at "用紙をセットして下さい" (the selection starts on "は　い").
const char* const PAPER_YES = "key Return\nwait 999999999\n";

TEST_F(Printing, PagesFollowTheCommandSetOfPrinterMode) {
    struct Case {
        int printerMode;
        bool explanationJob;
        std::string (*want)();
    } cases[] = {
        {1, false, escpQuestion}, {2, false, nmQuestion}, {0, false, nmQuestion}, {7, false, nmQuestion},
        {1, true, escpExplanation}, {2, true, nmExplanation}, {-1, true, nmExplanation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "printerMode " << c.printerMode << (c.explanationJob ? " explanation" : " question"));
        TearDown();
        SetUp();
        load(COURSE, 100);
        mode(c.printerMode);
        script(PAPER_YES);
        const std::string title = sjisOf(TITLE);
        EXPECT_EQ(c.explanationJob ? printExplanation(title.c_str(), 3) : printQuestion(title.c_str(), 3), 0);
        EXPECT_EQ(printed(), c.want());
    }
}

TEST_F(Printing, TheFirstBytesOfAPageInEachCommandSet) {
    load(COURSE, 100);
    const std::string title = sjisOf(TITLE);
    mode(1);
    script(PAPER_YES);
    printQuestion(title.c_str(), 1);
    const std::string escp = printed();
    EXPECT_EQ(escp.substr(0, 4), "\x1b\x40\x1b\x4d");
    const size_t bracket = escp.find(std::string("\x1c\x26\x1c\x53\x03\x03") + jis("【"));
    ASSERT_NE(bracket, std::string::npos);
    EXPECT_EQ(escp.substr(bracket - 11, 11), std::string(11, ' ')) << "eleven spaces before 【";

    std::remove(printerFile.c_str());
    mode(2);
    script(PAPER_YES);
    printQuestion(title.c_str(), 1);
    EXPECT_EQ(printed().substr(0, 15), "\x1b\x63\x31\x1b\x4c\x30\x30\x33\x1b\x2f\x30\x38\x33" + sjisOf("【"));
}

TEST_F(Printing, AnEmptyExplanationPrintsItsHeaderAndTheFormFeed) {
    for (int m : {1, 2}) {
        SCOPED_TRACE(m);
        TearDown();
        SetUp();
        load(COURSE, 500);  // no texts under 500
        ASSERT_EQ(explanation->lastLine, -1);
        mode(m);
        script(PAPER_YES);
        printExplanation(sjisOf(TITLE).c_str(), 5);
        EXPECT_EQ(printed(), (m == 1 ? escpHeader(TITLE, EXPLANATION) : nmHeader(TITLE, EXPLANATION)) + "\x0c");
    }
}

TEST_F(Printing, NoAtThePaperQuestionSendsNothing) {
    const char* const answers[] = {"key Right\nkey Return\nwait 999999999\n", "key Esc\nwait 999999999\n"};
    for (const char* a : answers) {
        SCOPED_TRACE(a);
        TearDown();
        SetUp();
        load(COURSE, 100);
        pc98::options.printer = "|cat > '" + printerFile + "'";  // not even an empty run of the command
        script(a);
        EXPECT_EQ(printQuestion("x", 1), -1);
        EXPECT_FALSE(fileExists(printerFile));
    }
}

TEST_F(Printing, ThePaperQuestionIsAskedInABox) {
    load(COURSE, 100);
    script("wait 5\n");
    EXPECT_TRUE(texttest::untilScriptEnds([&] { printQuestion("x", 1); }));
    // A box of width 24: lines of 18 columns.
    const std::string dump = pc98::text_dump();
    EXPECT_NE(dump.find("用紙をセットして下\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("さい\n"), std::string::npos) << dump;
    EXPECT_FALSE(fileExists(printerFile));
}

// ESC during printing, then "は　い": the rest of the job is skipped, the choices
// too, and the page still ends. "いいえ" goes on with the next line.
TEST_F(Printing, EscapeStopsTheJobAndThePageStillEnds) {
    for (int m : {1, 2}) {
        SCOPED_TRACE(m);
        TearDown();
        SetUp();
        load(COURSE, 100);
        mode(m);
        script("key Return\nkey Esc\nkey Return\nwait 999999999\n");
        EXPECT_EQ(printQuestion(sjisOf(TITLE).c_str(), 1), 0);
        const std::string out = printed();
        const std::string full = m == 1 ? escpQuestion() : nmQuestion();
        const std::string header = m == 1 ? escpHeader(TITLE, QUESTION) : nmHeader(TITLE, QUESTION);
        ASSERT_GE(out.size(), header.size() + 1);
        EXPECT_LT(out.size(), full.size());
        EXPECT_EQ(out.substr(0, header.size()), header);
        EXPECT_EQ(out.back(), '\x0c');
        EXPECT_EQ(full.substr(0, out.size() - 1), out.substr(0, out.size() - 1)) << "a start of the job";
        const std::string choice = m == 1 ? escpLine({{"１　前文は法規範である。"}}) : nmLine({{"１　前文は法規範である。"}});
        EXPECT_EQ(out.find(choice), std::string::npos) << "no choices";
    }
    for (int m : {1, 2}) {
        SCOPED_TRACE(m);
        TearDown();
        SetUp();
        load(COURSE, 100);
        mode(m);
        script("key Return\nkey Esc\nkey Right\nkey Return\nwait 999999999\n");
        printQuestion(sjisOf(TITLE).c_str(), 1);
        EXPECT_EQ(printed(), m == 1 ? escpQuestion() : nmQuestion());
    }
}

TEST_F(Printing, AnyOtherKeyDuringPrintingIsLost) {
    load(COURSE, 100);
    mode(1);
    script("key Return\ntype x\nkey Down\nkey Space\nwait 999999999\n");
    printQuestion(sjisOf(TITLE).c_str(), 1);
    EXPECT_EQ(printed(), escpQuestion());
    EXPECT_EQ(pc98::kbhit(), 0) << "the keys were read and dropped";
}

TEST_F(Printing, TheTitleIsCutToFortyBytesOfWholeCharacters) {
    load(COURSE, 500);
    struct Case {
        std::string title, printed;
    } cases[] = {
        {"一二三四五六七八九十一二三四五六七八九十一二", "一二三四五六七八九十一二三四五六七八九十"},
        {"a一二三四五六七八九十一二三四五六七八九十", "a一二三四五六七八九十一二三四五六七八九"},
        {"", ""},
        {"a\x0c" "b\x1b" "c", "a b c"},  // a damaged title's control bytes
    };
    for (const Case& c : cases) {
        std::remove(printerFile.c_str());
        mode(2);
        script(PAPER_YES);
        printExplanation(sjisOf(c.title).c_str(), 1);
        EXPECT_EQ(printed(), nmHeader(c.printed, EXPLANATION) + "\x0c") << c.title;
    }
}

TEST_F(Printing, AContinuationLineIndentHasNoRunInEffect) {
    // 45 kanji wrap in the choices window; the second line starts with the window's
    // indent of two spaces, before the run recorded at column 2.
    load("@text 10100\n"
         "憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲法憲\n",
         100);
    ASSERT_EQ(choices->lastLine, 1);
    mode(1);
    script(PAPER_YES);
    printQuestion("t", 1);
    const std::string out = printed();
    const std::string second = escpString("           ") + "\x1c\x2e" + "  \x1b\x46\x1c\x26";
    EXPECT_NE(out.find(second), std::string::npos);
    mode(2);
    std::remove(printerFile.c_str());
    script(PAPER_YES);
    printQuestion("t", 1);
    EXPECT_NE(printed().find("\r\n\x1b\x5f\x01  \x1b\x22\x1b\x59"), std::string::npos);
}

// ---------------------------------------------------------------- the writers

// The bytes the writers send, through a job of their own.
struct Writers : Printing {
    template <typename F>
    std::string capture(F f) {
        std::remove(printerFile.c_str());
        beginPrintJob("w", PrinterCommands::EscP);
        f();
        EXPECT_EQ(endPrintJob(nullptr), PRN_SENT);
        return printed();
    }
};

TEST_F(Writers, ShiftJisToJisWithTheNecBoxRow) {
    struct Case {
        uint16_t sjis, jis;
    } cases[] = {
        {0x82A0, 0x2422},  // あ
        {0x8140, 0x2121}, {0x817E, 0x215F}, {0x8180, 0x2160}, {0x819E, 0x217E}, {0x819F, 0x2221},
        {0x889F, 0x3021},  // 亜
        {0x9FFC, 0x5E7E}, {0xE040, 0x5F21}, {0xEAA4, 0x7426},
        {0x86A2, 0x2821}, {0x86A3, 0x282C}, {0x86A6, 0x2144}, {0x86A9, 0x2127}, {0x86AE, 0x2823}, {0x86BD, 0x2830},
        {0x86DE, 0x282B}, {0x86E4, 0x2840}, {0x86ED, 0x2836},
        {0x86A0, 0x2C22}, {0x86AF, 0x2C31}, {0x86FC, 0x2C7E},  // row 12, not in the table: unchanged
        {0x8640, 0x2B21},                                     // row 11: the plain conversion
    };
    for (const Case& c : cases)
        EXPECT_EQ(escpJisCode(uint8_t(c.sjis >> 8), uint8_t(c.sjis)), c.jis) << std::hex << c.sjis;
}

TEST_F(Writers, StringsInBothCommandSets) {
    EXPECT_EQ(capture([] { escpPutString("\x82\xa0\x86\xa2"); }),
              std::string("\x1c\x2e\x1c\x26\x1c\x53\x03\x03\x24\x22\x1c\x2e\x1c\x26\x1c\x53\x03\x03\x28\x21\x1c\x2e"));
    EXPECT_EQ(capture([] { nmPutString("\x82\xa0\x86\xa2"); }), "\x82\xa0\x86\xa2");
    EXPECT_EQ(capture([] { escpPutString("A \xb1\r\n"); }), "\x1c\x2e" "A \xb1\r\n") << "single bytes as they are";
    EXPECT_EQ(capture([] { escpPutString("a\x82"); }), "\x1c\x2e" "a") << "a lead byte without its trail";
    EXPECT_EQ(capture([] { escpPutString(""); }), "\x1c\x2e");
    EXPECT_EQ(capture([] { escpPutKanji("x\x88\x9f", 1); }), "\x30\x21");
}

LayoutLine lineOf(const char* text, std::vector<std::pair<int, DisplayAttr>> runs) {
    LayoutLine l;
    std::strcpy(l.text, text);
    l.length = int16_t(std::strlen(text));
    std::memset(l.runColumn, NO_COLUMN, sizeof l.runColumn);
    for (size_t k = 0; k < runs.size(); ++k) {
        l.runColumn[k] = uint8_t(runs[k].first);
        l.runAttr[k] = runs[k].second;
    }
    l.runCount = int16_t(runs.size());
    return l;
}

TEST_F(Writers, TheRunInEffect) {
    struct Case {
        std::vector<int> columns;  // the runs' start columns; -1 = unused (FFh)
        int p, want;
    } cases[] = {
        {{}, 0, -1},
        {{3}, 2, -1},
        {{3}, 3, 0},
        {{0, 5}, 4, 0},
        {{0, 5}, 5, 1},
        {{0, 5}, 70, 1},
        {{5, 2}, 3, 1},   // the highest-numbered run that has started, not the nearest
        {{5, 2}, 6, 1},
        {{0, -1, 4}, 4, 2},  // an unused run in between is passed over
        {{0, -1, 4}, 3, 0},
    };
    for (const Case& c : cases) {
        uint8_t cols[LINE_RUNS];
        std::memset(cols, NO_COLUMN, sizeof cols);
        for (size_t k = 0; k < c.columns.size(); ++k) cols[k] = c.columns[k] < 0 ? NO_COLUMN : uint8_t(c.columns[k]);
        EXPECT_EQ(runInEffect(cols, c.p), c.want) << "p = " << c.p;
    }
    uint8_t full[LINE_RUNS];
    for (int k = 0; k < LINE_RUNS; ++k) full[k] = uint8_t(k * 2);
    EXPECT_EQ(runInEffect(full, 38), 19);
    EXPECT_EQ(runInEffect(full, 37), 18);
}

TEST_F(Writers, LinesSetBoldAndUnderlineBeforeEveryCharacter) {
    // Before the first run nothing is sent; an underlined kanji is framed inside
    // kanji mode whatever its lead byte and whichever run underlines it.
    const LayoutLine l = lineOf("xa\xe0\x40" "b\x88\x9f", {{1, 0x0400}, {2, 0x2001}, {4, 0x0001}, {5, 0x2400}});
    EXPECT_EQ(capture([&] { escpPutLine(l); }),
              std::string("\x1c\x2e") + "x" +
                  "\x1b\x46\x1b\x2d\x01" "a" + std::string("\x1b\x2d\x00", 3) +
                  "\x1b\x45\x1c\x26\x1c\x53\x03\x03\x5f\x21\x1c\x2e" +
                  "\x1b\x46" "b" +
                  "\x1b\x45\x1c\x26\x1c\x53\x03\x03\x1c\x2d\x01\x30\x21" + std::string("\x1c\x2d\x00", 3) + "\x1c\x2e");
    EXPECT_EQ(capture([&] { nmPutLine(l); }),
              std::string("\x1b\x5f\x01") + "x" + "\x1b\x22\x1b\x58" "a" + "\x1b\x21\x1b\x59\xe0\x40" +
                  "\x1b\x22\x1b\x59" "b" + "\x1b\x21\x1b\x58\x88\x9f");
    EXPECT_EQ(capture([&] { escpPutLine(lineOf("", {{0, 0x2000}})); }), "\x1c\x2e");
    EXPECT_EQ(capture([&] { nmPutLine(lineOf("", {})); }), "\x1b\x5f\x01");
}

TEST_F(Writers, ControlBytesAndBadSecondBytesOfADamagedTextPrintAsBlanks) {
    // A form feed, an escape, DEL and a kanji whose second byte would make the
    // JIS code 2B0Ch: each prints as a blank of its width, not as a command.
    const LayoutLine l = lineOf("a\x0c" "b\x1b" "c\x7f" "\x88\x2b" "d\x82", {});
    EXPECT_EQ(capture([&] { escpPutLine(l); }),
              std::string("\x1c\x2e") + "a b c " + "\x1c\x26\x1c\x53\x03\x03\x21\x21\x1c\x2e" + "d ");
    EXPECT_EQ(capture([&] { nmPutLine(l); }), std::string("\x1b\x5f\x01") + "a b c " + "\x81\x40" + "d ");
    for (PrinterCommands m : {PrinterCommands::EscP, PrinterCommands::Nm}) {
        const std::string job = capture([&] {
            (m == PrinterCommands::EscP ? escpPutLine : nmPutLine)(l);
            printBytes("\x0c", 1);
        });
        const PrintedDocument d = readPrinterStream(job, m);
        EXPECT_EQ(d.pages.size(), 1u);
        EXPECT_EQ(d.skippedCodes, 0);
    }
}

// ---------------------------------------------------------------- targets

// The box on the screen: its rows that hold text, trailing blanks dropped.
std::vector<std::string> screenLines() {
    std::vector<std::string> rows;
    const std::string dump = pc98::text_dump();
    size_t start = 0;
    while (start < dump.size()) {
        size_t end = dump.find('\n', start);
        if (end == std::string::npos) end = dump.size();
        std::string row = dump.substr(start, end - start);
        const size_t first = row.find_first_not_of(' ');
        if (first != std::string::npos) rows.push_back(row.substr(first));
        start = end + 1;
    }
    return rows;
}

bool onScreen(const std::string& text) {
    for (const std::string& r : screenLines())
        if (r.find(text) != std::string::npos) return true;
    return false;
}

// The first screen row that has text, from the first that contains `after`.
std::string rowAfter(const std::string& after) {
    const std::vector<std::string> rows = screenLines();
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        if (rows[i].find(after) != std::string::npos) return rows[i + 1];
    return "";
}

// The columns a UTF-8 text takes on the screen (a non-ASCII character two).
int width(const std::string& utf8) {
    int w = 0;
    for (const std::string& c : characters(utf8)) w += c.size() == 1 ? 1 : 2;
    return w;
}

// The end of a UTF-8 text that takes at most n columns, in whole characters.
std::string lastColumns(const std::string& utf8, int n) {
    const std::vector<std::string> cs = characters(utf8);
    std::string out;
    int used = 0;
    for (size_t i = cs.size(); i-- > 0;) {
        const int w = cs[i].size() == 1 ? 1 : 2;
        if (used + w > n) break;
        out = cs[i] + out;
        used += w;
    }
    return out;
}

// The PDF's title, as pdfinfo reads it.
std::string pdfTitle(const std::string& pdf) {
    std::string out;
    FILE* p = popen((std::string(PDFINFO) + " '" + pdf + "' 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    const size_t at = out.find("Title:");
    if (at == std::string::npos) return "";
    const size_t from = out.find_first_not_of(' ', at + 6);
    return out.substr(from, out.find('\n', from) - from);
}

// The job is printed; the box that follows stays up when the script is over.
void printUntilTheBox(PrintFixture& f, bool explanationJob, int number, PrintList list = PrintList::Course) {
    f.script("key Return\nwait 50\n");
    EXPECT_TRUE(texttest::untilScriptEnds([&] {
        explanationJob ? printExplanation(sjisOf(TITLE).c_str(), number, list)
                       : printQuestion(sjisOf(TITLE).c_str(), number, list);
    }));
}

// Without a printer every job becomes a PDF named as the learner knows the
// question: its number in its list and the list; a repeat gets -2, and each
// file's title is its name. The box says where, a long folder shortened from the
// left, and standard error has the whole path.
TEST_F(Printing, WithoutAPrinterEachJobIsSavedAsAPdfNamedAfterTheQuestionAndItsList) {
    const std::string folder = dir.file("documents") + "/憲法";
    ASSERT_GT(width(folder) + 1, 34) << "the folder is shortened in the box";
    struct Case {
        bool explanation;
        PrintList list;
        int number;
        const char* name;
    } cases[] = {
        {false, PrintList::Course, 1, "問題-01"},
        {true, PrintList::Course, 1, "解説-01"},
        {false, PrintList::Examination, 1, "予想問題-01"},
        {true, PrintList::Examination, 1, "予想問題解説-01"},
        {true, PrintList::Examination, 30, "予想問題解説-30"},
        {false, PrintList::Course, 1, "問題-01-2"},
        {true, PrintList::Course, 1, "解説-01-2"},
        {false, PrintList::Examination, 1, "予想問題-01-2"},
        {true, PrintList::Examination, 1, "予想問題解説-01-2"},
        {true, PrintList::Examination, 1, "予想問題解説-01-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("wait 999999999");
        load(COURSE, 100);
        setPrinterTarget(PrinterTarget{});
        installKeepingTarget("");
        testing::internal::CaptureStderr();
        printUntilTheBox(*this, c.explanation, c.number, c.list);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string path = folder + "/" + c.name + ".pdf";
        EXPECT_TRUE(fileExists(path));
        EXPECT_EQ(pdfTitle(path), c.name);
        EXPECT_NE(err.find("printer: the job is saved as " + path + "\n"), std::string::npos) << err;
        EXPECT_EQ(rowAfter("印刷内容を保存しました"), "…" + lastColumns(folder + "/", 32)) << pc98::text_dump();
        EXPECT_EQ(rowAfter(lastColumns(folder + "/", 32)), std::string(c.name) + ".pdf") << pc98::text_dump();
        EXPECT_TRUE(onScreen("何かキーを押して下さい"));
    }
    EXPECT_EQ(readFile(folder + "/問題-01.pdf").substr(0, 5), "%PDF-");
}

// A keeping target that shows the job for a print dialog (the browser's): the
// box says the print screen has opened and names the job, and says nothing of a
// saved file.
TEST_F(Printing, AJobShownForThePrintDialogSaysSoAndNamesTheJob) {
    load(COURSE, 100);
    setPrinterTarget(PrinterTarget{});
    setKeepingTarget(PrinterTarget{[](const PrinterJob& job, const std::string&, PrinterDelivery* d) {
                                       d->outcome = PRN_SHOWN;
                                       d->target = utf8OfSjis(job.name);
                                   },
                                   ""});
    printUntilTheBox(*this, true, 12, PrintList::Examination);
    EXPECT_EQ(rowAfter("印刷の画面を開きました"), "予想問題解説-12") << pc98::text_dump();
    EXPECT_FALSE(onScreen("印刷内容を保存しました")) << pc98::text_dump();
    EXPECT_TRUE(onScreen("何かキーを押して下さい")) << pc98::text_dump();
}

// A path longer than the printer's report holds keeps its end: the box still
// shows the file's name whole, and standard error the whole path.
TEST_F(Printing, AVeryLongFolderKeepsTheFilesNameInTheBox) {
    const std::string folder = dir.file(std::string(200, 'd') + "/" + std::string(200, 'e') + "/" + std::string(200, 'f'));
    ASSERT_GT(folder.size(), PRN_TEXT);
    load(COURSE, 100);
    setPrinterTarget(PrinterTarget{});
    installKeepingTarget(folder);
    testing::internal::CaptureStderr();
    printUntilTheBox(*this, true, 7, PrintList::Examination);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fileExists(folder + "/予想問題解説-07.pdf"));
    EXPECT_NE(err.find("printer: the job is saved as " + folder + "/予想問題解説-07.pdf\n"), std::string::npos) << err;
    EXPECT_EQ(rowAfter("印刷内容を保存しました"), "…" + std::string(31, 'f') + "/") << pc98::text_dump();
    EXPECT_EQ(rowAfter(std::string(31, 'f') + "/"), "予想問題解説-07.pdf") << pc98::text_dump();
}

// The lines of the box: the folder whole when it fits, else "…" and as much of
// its end as fits in whole characters; the file's name always whole.
TEST_F(Printing, TheSavedBoxShortensTheFolderFromTheLeft) {
    const std::string name = "予想問題解説-01-2.pdf";
    const std::string long33 = "/" + std::string(32, 'a');        // with its "/": 34 columns, fits
    const std::string kanji = "/a" + std::string("憲法憲法憲法憲法憲法憲法憲法憲法");  // 2 + 32 + "/" = 35
    struct Case {
        std::string path;
        std::vector<std::string> lines;  // below "印刷内容を保存しました"
    } cases[] = {
        {"/a/b/" + name, {"/a/b/", name}},
        {"/" + name, {"/", name}},
        {name, {name}},  // the browser: only the job's name
        {long33 + "/" + name, {long33 + "/", name}},
        {"/b" + long33 + "/" + name, {"…" + std::string(31, 'a') + "/", name}},
        // The cut falls inside a kanji: the whole kanji goes, one column is left over.
        {kanji + "/" + name, {"…" + std::string("法憲法憲法憲法憲法憲法憲法憲法") + "/", name}},
        {"/x/" + std::string(40, 'n') + ".pdf", {"/x/", std::string(34, 'n'), std::string(6, 'n') + ".pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string text = pc98::sjis_to_utf8(savedBoxText(sjisOf(c.path).c_str(), 34));
        std::vector<std::string> lines;
        std::string line;
        for (const std::string& ch : characters(text)) {
            line += ch;
            if (width(line) == 34) {
                lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
                line.clear();
            }
        }
        EXPECT_EQ(line, "") << "every line filled to the box";
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "印刷内容を保存しました");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.lines);
    }
}

TEST_F(Printing, AJobThatCannotBeDeliveredIsReportedInABox) {
    struct Case {
        const char* label;
        std::string printer;         // --printer; "" with the PDF handler
        std::string documents;       // XDG_DOCUMENTS_DIR, inside the test folder
        std::vector<std::string> rows;  // texts on the box's rows
    } cases[] = {
        {"failing command", "|cat > /dev/null; exit 3", "",
         {"cat > /dev/null; exit 3", "コマンドが失敗しました：", "exit status 3"}},
        {"missing command", "|no-such-printer-here", "",
         {"no-such-printer-here", "コマンドを起動できません：", "command not found"}},
        {"file in a missing folder", "", "", {"ファイルを開けません：", "No such file or directory"}},
        {"folder that cannot be made", "", "plain/docs", {"ＰＤＦを保存できません：", "Not a directory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        std::ofstream(dir.file("plain")) << "a file, not a folder\n";
        load(COURSE, 100);
        setPrinterTarget(printerTargetOf(c.printer));
        if (std::string(c.label) == "file in a missing folder") setPrinterTarget(printerTargetOf(dir.file("none/out.prn")));
        installKeepingTarget("");
        if (!c.documents.empty()) setenv("XDG_DOCUMENTS_DIR", dir.file(c.documents).c_str(), 1);
        printUntilTheBox(*this, false, 1);
        EXPECT_TRUE(onScreen("印刷できませんでした")) << pc98::text_dump();
        for (const std::string& r : c.rows) EXPECT_TRUE(onScreen(r)) << r << "\n" << pc98::text_dump();
    }
}

TEST_F(Printing, TheScreenGoesOnAsBeforeAfterTheBox) {
    struct Case {
        const char* label;
        std::string printer;
    } cases[] = {{"saved", ""}, {"failed", "|exit 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        load(COURSE, 100);
        setPrinterTarget(printerTargetOf(c.printer));
        installKeepingTarget("");
        pc98::gotoxy(1, 12);
        pc98::cputs("the screen before");
        std::vector<pc98::TextCell> text(&pc98::vm.text[0][0], &pc98::vm.text[0][0] + pc98::TEXT_ROWS * pc98::TEXT_COLS);
        std::vector<uint8_t> gfx(&pc98::vm.gfx[0][0], &pc98::vm.gfx[0][0] + pc98::GFX_W * pc98::GFX_H);
        script("key Return\nwait 50\nkey Return\nwait 999999999\n");
        EXPECT_EQ(printQuestion(sjisOf(TITLE).c_str(), 1), 0);
        EXPECT_EQ(std::memcmp(text.data(), pc98::vm.text, text.size() * sizeof(pc98::TextCell)), 0);
        EXPECT_EQ(std::memcmp(gfx.data(), pc98::vm.gfx, gfx.size()), 0);
        // And the next job goes as well.
        setPrinterTarget(printerTargetOf(printerFile));
        mode(2);
        script(PAPER_YES);
        printQuestion(sjisOf(TITLE).c_str(), 1);
        EXPECT_EQ(printed(), nmQuestion());
    }
}

}  // namespace
