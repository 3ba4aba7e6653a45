// PDFs of printed jobs, read back with poppler's tools: the text can be found, it
// stands where the printer puts it, bold has its face, underline its rule; and
// prn2pdf does the same for a saved stream. The first page of each is kept as a
// picture in the build tree (PRINT_OUTPUT).
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "courseware/printing.h"
#include "printer/keep.h"
#include "printer/pdf.h"
#include "printer/pdffile.h"
#include "printer/printer.h"
#include "tests/printer/print_fixture.h"

using namespace printtest;

namespace {

const char* const COURSE =
    "@text 100 2\n"
    "次のうち、正しいものはどれか。\n"
    "@text 10100\n"
    "１　前文は法規範である。\n"
    "２　{em}国民主権{/em}を宣言する。\n"
    "３　天皇は象徴である。\n"
    "@text 20100\n"
    "正解は２。{high 0x0400}前文{attr 0}第1段を見よ。\n";
const char* const TITLE = "前文と国民主権";

std::string quote(const std::string& s) { return "'" + s + "'"; }

// Runs a command; its standard output, and its exit status in *status.
std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};
std::vector<Word> words(const std::string& pdf) {
    const std::string html = run(std::string(PDFTOTEXT) + " -bbox " + quote(pdf) + " -");
    static const std::regex re(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::vector<Word> out;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return out;
}

// The first word of each line, top to bottom.
std::vector<Word> lineStarts(const std::vector<Word>& ws) {
    std::vector<Word> out;
    for (const Word& w : ws)
        if (out.empty() || w.yMin > out.back().yMin + 1) out.push_back(w);
    return out;
}

// A grey picture of page 1 at 144 dpi: two pixels a point.
struct Grey {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    int at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? px[size_t(y) * w + x] : 255; }
};
Grey picture(const std::string& pdf, const std::string& base) {
    run(std::string(PDFTOPPM) + " -gray -r 144 -f 1 -l 1 -singlefile " + quote(pdf) + " " + quote(base));
    const std::string data = readFile(base + ".pgm");
    Grey g;
    int maxval = 0, used = 0;
    if (std::sscanf(data.c_str(), "P5 %d %d %d%n", &g.w, &g.h, &maxval, &used) < 3) return g;
    const size_t start = size_t(used) + 1;
    if (data.size() < start + size_t(g.w) * g.h) return Grey{};
    g.px.assign(data.begin() + long(start), data.begin() + long(start + size_t(g.w) * g.h));
    return g;
}

// Keeps a picture of page 1 beside the test's output, for a reader.
void keepPicture(const std::string& pdf, const std::string& name) {
    int st = -1;
    run(std::string(PDFTOPPM) + " -png -r 100 -f 1 -l 1 -singlefile " + quote(pdf) + " " +
            quote(std::string(PRINT_OUTPUT) + "/" + name),
        &st);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(fileExists(std::string(PRINT_OUTPUT) + "/" + name + ".png"));
}

struct PdfFixture : PrintFixture {
    // The stream of one job printed from the course in this command set.
    std::string job(int printerMode, bool explanationJob, int32_t key = 100) {
        load(COURSE, key);
        mode(printerMode);
        script("key Return\nwait 999999999\n");
        const std::string title = sjisOf(TITLE);
        explanationJob ? printExplanation(title.c_str(), 1) : printQuestion(title.c_str(), 1);
        return printed();
    }
    // The job saved as a PDF the way the courseware saves it; its path.
    std::string saved(const std::string& stream, const std::string& name,
                      PrinterCommands commands = PrinterCommands::EscP) {
        std::string path, why;
        EXPECT_TRUE(savePdfJob(dir.file("pdf"), name, stream, commands, &path, &why)) << why;
        return path;
    }
};

using Pdf = PdfFixture;

TEST_F(Pdf, TheQuestionsTextTitleAndChoicesCanBeFound) {
    for (int m : {1, 2}) {
        SCOPED_TRACE(m);
        TearDown();
        SetUp();
        const std::string pdf = saved(job(m, false), m == 1 ? "escp" : "nm", m == 1 ? PrinterCommands::EscP : PrinterCommands::Nm);
        const std::string text = run(std::string(PDFTOTEXT) + " " + quote(pdf) + " -");
        // (An ideographic space comes out of pdftotext as a plain one.)
        for (const char* want : {"【前文と国民主権 - 問題】", "次のうち、正しいものはどれか。", "１ 前文は法規範である。",
                                 "２ 国民主権を宣言する。", "３ 天皇は象徴である。"})
            EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
        keepPicture(pdf, m == 1 ? "print-question-escp" : "print-question-nm");
    }
}

TEST_F(Pdf, LinesStandWhereThePrinterPutsThem) {
    struct Case {
        int printerMode;
        double left;  // the ESC/P margin of 11 elite columns, the NM margin 3
    } cases[] = {{1, 66}, {2, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printerMode);
        TearDown();
        SetUp();
        const std::vector<Word> starts = lineStarts(words(saved(job(c.printerMode, false), "q", c.printerMode == 1 ? PrinterCommands::EscP : PrinterCommands::Nm)));
        // Header, two empty lines, the question, an empty line, three choices.
        ASSERT_EQ(starts.size(), 5u);
        EXPECT_EQ(starts[0].text.substr(0, 3), "【");
        const double pitch = LINE_PITCH;
        const int lineOf[] = {0, 3, 5, 6, 7};
        for (size_t i = 0; i < starts.size(); ++i) {
            EXPECT_NEAR(starts[i].xMin, c.left, 0.01) << starts[i].text;
            EXPECT_NEAR(starts[i].yMin - starts[0].yMin, lineOf[i] * pitch, 0.01) << starts[i].text;
        }
        EXPECT_NEAR(starts[0].yMin, TOP_MARGIN, 1.0) << "the first line at the top margin";
    }
}

// The ink of a picture inside a box given in points: the sum of its darkness.
long inkIn(const Grey& g, const Word& w) {
    long ink = 0;
    for (int y = int(w.yMin * 2); y < int(w.yMax * 2 + 0.5); ++y)
        for (int x = int(w.xMin * 2); x < int(w.xMax * 2 + 0.5); ++x) ink += 255 - g.at(x, y);
    return ink;
}

// ESC/P kanji mode for Shift-JIS text: FS & and the JIS pairs, FS . after.
std::string escpKanji(const std::string& sjisText) {
    std::string out = "\x1c&";
    for (size_t i = 0; i + 1 < sjisText.size(); i += 2) {
        const uint16_t jis = jisOfSjis(uint8_t(sjisText[i]), uint8_t(sjisText[i + 1]));
        out += char(jis >> 8);
        out += char(jis & 0xFF);
    }
    return out + "\x1c.";
}

// Bold is the same text drawn heavier: a bold run stands where the regular one
// does, reads the same, and holds clearly more ink.
TEST_F(Pdf, BoldRunsAreDarkerThanRegularOnes) {
    struct Case {
        const char* what;
        std::string text;  // printed once regular, once bold (ESC E ... ESC F), one line each
        std::string found; // what pdftotext reads of it
    } cases[] = {
        {"letters", "Constitution", "Constitution"},
        {"kanji", escpKanji(sjisOf("国民主権")), "国民主権"},
        {"digits and kanji", "Art.9 " + escpKanji(sjisOf("戦争放棄")), "戦争放棄"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stream = "\x1b@\x1bM           " + c.text + "\r\n\r\n           \x1b" "E" + c.text +
                                   "\x1b" "F\r\n\x0c";
        const std::string pdf = saved(stream, std::string("bold-") + c.what);
        std::vector<Word> found;
        for (const Word& w : words(pdf))
            if (w.text == c.found) found.push_back(w);
        ASSERT_EQ(found.size(), 2u) << "the regular and the bold run";
        const Word& regular = found[0];
        const Word& bold = found[1];
        // Found where the regular run would be, two lines below: the same box.
        EXPECT_NEAR(bold.xMin, regular.xMin, 0.01);
        EXPECT_NEAR(bold.xMax, regular.xMax, 0.01);
        EXPECT_NEAR(bold.yMin - regular.yMin, 2 * LINE_PITCH, 0.01);
        EXPECT_NEAR(bold.yMax - regular.yMax, 2 * LINE_PITCH, 0.01);
        const Grey g = picture(pdf, dir.file("bold"));
        ASSERT_GT(g.w, 0);
        // The boxes of both, a little larger: the heavier strokes may reach past it.
        Word r = regular, b = bold;
        for (Word* w : {&r, &b}) {
            w->xMin -= 1;
            w->xMax += 1;
            w->yMin -= 1;
            w->yMax += 1;
        }
        const long regularInk = inkIn(g, r), boldInk = inkIn(g, b);
        EXPECT_GT(regularInk, 0);
        EXPECT_GT(boldInk, regularInk * 115 / 100) << "regular " << regularInk << ", bold " << boldInk;
    }
    keepPicture(saved("\x1b@\x1bM           " + escpKanji(sjisOf("国民主権")) + "\r\n           \x1b" "E" +
                          escpKanji(sjisOf("国民主権")) + "\x1b" "F\r\n\x0c",
                      "bold-picture"),
                "pdf-bold-and-regular");
}

TEST_F(Pdf, UnderlinedCellsHaveARuleBeneathThem) {
    const std::string pdf = saved(job(1, true), "u");
    const std::vector<Word> ws = words(pdf);
    ASSERT_FALSE(ws.empty());
    const Word& line = ws.back();  // 正解は２。前文第1段を見よ。
    ASSERT_NE(line.text.find("前文"), std::string::npos) << line.text;
    const Grey g = picture(pdf, dir.file("u"));
    ASSERT_GT(g.w, 0);
    // 前文 is the 6th and 7th kanji: columns 11 + 10 ... 11 + 13.
    const int x0 = int(66 + 10 * 6), x1 = int(66 + 14 * 6);
    // A pixel row between the line's top and 4 pt below its box that is dark
    // almost all the way from x to x1 (points).
    auto darkRow = [&](int from, int to) {
        for (int y = int(line.yMin) * 2; y <= (int(line.yMax) + 4) * 2; ++y) {
            int dark = 0;
            for (int x = from * 2; x < to * 2; ++x) dark += g.at(x, y) < 128;
            if (dark >= (to - from) * 2 * 9 / 10) return true;
        }
        return false;
    };
    EXPECT_TRUE(darkRow(x0 + 1, x1 - 1)) << "a rule under 前文";
    EXPECT_FALSE(darkRow(int(66 + 2), int(66 + 10 * 6 - 2))) << "none under 正解は２。";
}

TEST_F(Pdf, Prn2pdfMakesTheSamePdfFromASavedStream) {
    for (int m : {1, 2}) {
        SCOPED_TRACE(m);
        TearDown();
        SetUp();
        const std::string stream = job(m, false);
        const std::string out = dir.file("tool.pdf");
        int st = -1;
        run(std::string(PRN2PDF) + " " + quote(printerFile) + " " + quote(out), &st);
        ASSERT_EQ(st, 0);
        const std::string viaTool = run(std::string(PDFTOTEXT) + " -bbox " + quote(out) + " - | grep '<word'");
        const std::string inProgram = run(std::string(PDFTOTEXT) + " -bbox " + quote(saved(stream, "x", m == 1 ? PrinterCommands::EscP : PrinterCommands::Nm)) + " - | grep '<word'");
        EXPECT_FALSE(viaTool.empty());
        EXPECT_EQ(viaTool, inProgram) << "the command set guessed";
        const std::string text = run(std::string(PDFTOTEXT) + " " + quote(out) + " -");
        EXPECT_NE(text.find("前文と国民主権"), std::string::npos);
        EXPECT_NE(text.find("国民主権を宣言する。"), std::string::npos);
        if (m == 1) keepPicture(out, "prn2pdf-question-escp");

        // Read in the other command set, the kanji are gone: the mode given wins.
        const std::string other = dir.file("other.pdf");
        run(std::string(PRN2PDF) + " --mode " + (m == 1 ? "nm " : "escp ") + quote(printerFile) + " " + quote(other), &st);
        ASSERT_EQ(st, 0);
        EXPECT_EQ(run(std::string(PDFTOTEXT) + " " + quote(other) + " -").find("国民主権"), std::string::npos);
    }
}

TEST_F(Pdf, EveryJobOfASavedStreamIsASheet) {
    job(1, false);
    script("key Return\nwait 999999999\n");
    printExplanation(sjisOf(TITLE).c_str(), 1);  // appended to the same file
    const std::string out = dir.file("two.pdf");
    int st = -1;
    run(std::string(PRN2PDF) + " " + quote(printerFile) + " " + quote(out), &st);
    ASSERT_EQ(st, 0);
    const std::string info = run(std::string(PDFINFO) + " " + quote(out));
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+2\n"))) << info;
    const std::string second = run(std::string(PDFTOTEXT) + " -f 2 -l 2 " + quote(out) + " -");
    EXPECT_NE(second.find("解説】"), std::string::npos) << second;
    EXPECT_EQ(second.find("問題】"), std::string::npos) << second;
}

TEST_F(Pdf, Prn2pdfSaysWhatIsWrong) {
    std::ofstream(dir.file("in.prn"), std::ios::binary) << "\x1b@\x1bMabc\x0c";
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"", 2},
        {quote(dir.file("in.prn")), 2},
        {"--mode xy " + quote(dir.file("in.prn")) + " " + quote(dir.file("o.pdf")), 2},
        {"--bogus " + quote(dir.file("in.prn")) + " " + quote(dir.file("o.pdf")), 2},
        {quote(dir.file("missing.prn")) + " " + quote(dir.file("o.pdf")), 1},
        {quote(dir.file("in.prn")) + " " + quote(dir.file("no/such/folder/o.pdf")), 1},
        {quote(dir.file("in.prn")) + " " + quote(dir.file("o.pdf")), 0},
        {"--help", 0},
    };
    for (const Case& c : cases) {
        int st = -1;
        run(std::string(PRN2PDF) + " " + c.args + " 2>/dev/null", &st);
        EXPECT_EQ(st, c.status) << c.args;
    }
    int st = -1;
    const std::string fromStdin = run("printf 'abc\\f' | " + std::string(PRN2PDF) + " - " + quote(dir.file("s.pdf")), &st);
    EXPECT_EQ(st, 0);
    EXPECT_NE(run(std::string(PDFTOTEXT) + " " + quote(dir.file("s.pdf")) + " -").find("abc"), std::string::npos);
}

// What is no printer stream is refused with a word and status 1, and what is
// read and made is bounded: a folder, a device, too many bytes, too many pages.
TEST_F(Pdf, Prn2pdfRefusesWhatIsNoStreamAndBoundsWhatItReads) {
    const std::string out = dir.file("out.pdf");
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0777), 0);
    const std::string mib = std::to_string(MAX_STREAM_BYTES >> 20) + " MiB";
    ASSERT_EQ(std::system(("truncate -s " + std::to_string(MAX_STREAM_BYTES + 1) + " " + quote(dir.file("long.prn"))).c_str()), 0);
    ASSERT_EQ(std::system(("truncate -s " + std::to_string(MAX_STREAM_BYTES) + " " + quote(dir.file("longest.prn"))).c_str()), 0);
    const std::string most = std::to_string(MAX_PRINTED_PAGES);
    std::ofstream(dir.file("most.prn"), std::ios::binary) << std::string(MAX_PRINTED_PAGES, '\x0c');
    std::ofstream(dir.file("more.prn"), std::ios::binary) << std::string(MAX_PRINTED_PAGES, '\x0c') + "x\x0c";
    const std::string longer = "is longer than " + mib, pastPages = "goes on past " + most + " pages";
    struct Case {
        const char* what;
        std::string command;  // prn2pdf's arguments, with what it reads
        int status;
        std::string message;  // on standard error (a part of it)
        std::string pages;    // Pages: of the PDF made, or "" when none is
    } cases[] = {
        {"a folder", quote(dir.file("folder")) + " " + quote(out), 1,
         "is a folder: give a file or a pipe", ""},
        {"a character device", "/dev/zero " + quote(out), 1, "'/dev/zero' is a character device: give a file or a pipe",
         ""},
        {"a character device as standard input", "- " + quote(out) + " < /dev/zero", 1,
         "'standard input' is a character device", ""},
        {"a pipe without end", "- " + quote(out) + " < <(cat /dev/zero)", 1, longer, ""},
        {"a file past the most bytes", quote(dir.file("long.prn")) + " " + quote(out), 1, longer, ""},
        {"a file of the most bytes", quote(dir.file("longest.prn")) + " " + quote(out), 0, "", "1"},
        {"the most pages", quote(dir.file("most.prn")) + " " + quote(out), 0, "", most},
        {"a page more", quote(dir.file("more.prn")) + " " + quote(out), 1, pastPages, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(out.c_str());
        int st = -1;
        const std::string err = run("bash -c " + quote(std::string(PRN2PDF) + " " + c.command) + " 2>&1", &st);
        EXPECT_EQ(st, c.status) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        if (!c.pages.empty()) {
            const std::string info = run(std::string(PDFINFO) + " " + quote(out));
            EXPECT_TRUE(std::regex_search(info, std::regex(std::string("Pages:\\s+") + c.pages + "\n"))) << info;
        } else {
            EXPECT_FALSE(fileExists(out)) << "no PDF is made";
        }
    }
}

TEST_F(Pdf, Prn2pdfWritesStandardOutputForADashAndAnswersItsVersion) {
    std::ofstream(dir.file("in.prn"), std::ios::binary) << "\x1b@\x1bMTo stdout\x0c";
    int st = -1;
    const std::string pdf = run(std::string(PRN2PDF) + " " + quote(dir.file("in.prn")) + " -", &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    std::ofstream(dir.file("piped.pdf"), std::ios::binary) << pdf;
    EXPECT_NE(run(std::string(PDFTOTEXT) + " " + quote(dir.file("piped.pdf")) + " -").find("To stdout"),
              std::string::npos);
    EXPECT_FALSE(fileExists(dir.file("-"))) << "no file named -";
    const std::string version = run(std::string(PRN2PDF) + " --version", &st);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(std::regex_match(version, std::regex("prn2pdf [0-9][^\n]*\n"))) << version;
}

// The PDF's title: --title when given (empty: none), else the input's name,
// none for standard input.
TEST_F(Pdf, Prn2pdfTitlesThePdf) {
    const std::string in = dir.file("in.prn");
    std::ofstream(in, std::ios::binary) << "\x1b@\x1bMTitled\x0c";
    const struct {
        std::string options, input;
        std::string title;  // "" for none
    } cases[] = {
        {"", quote(in), in},
        {"", "-", ""},
        {"--title=問題-01-2", quote(in), "問題-01-2"},
        {"--title 'two words'", "-", "two words"},
        {"--title ''", quote(in), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options + " " + c.input);
        int st = -1;
        run(std::string(PRN2PDF) + " " + c.options + " " + c.input + " " + quote(dir.file("out.pdf")) + " < " + quote(in),
            &st);
        ASSERT_EQ(st, 0);
        const std::string info = run(std::string(PDFINFO) + " " + quote(dir.file("out.pdf")));
        if (c.title.empty()) EXPECT_EQ(info.find("Title:"), std::string::npos) << info;
        else EXPECT_TRUE(std::regex_search(info, std::regex("Title: +" + c.title + "\n"))) << info;
    }
}

// Nothing in the folder but what was there before: no part of a file, no
// temporary file.
std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    const std::string list = run("ls -A " + quote(folder));
    size_t from = 0;
    for (size_t nl; (nl = list.find('\n', from)) != std::string::npos; from = nl + 1)
        names.push_back(list.substr(from, nl - from));
    return names;
}

// A full disk (a file size limit of 1 KiB: writes past it fail with EFBIG) leaves the PDF
// that was there as it was, says why, and ends with status 1.
TEST_F(Pdf, Prn2pdfOnAFullDiskLeavesTheOldPdfWhole) {
    std::ofstream(dir.file("in.prn"), std::ios::binary) << "\x1b@\x1bMThe new text\x0c";
    const std::string out = dir.file("out.pdf");
    int st = -1;
    run(std::string(PRN2PDF) + " " + quote(dir.file("in.prn")) + " " + quote(out), &st);
    ASSERT_EQ(st, 0);
    const std::string before = readFile(out);
    ASSERT_GT(before.size(), 1024u) << "larger than the limit below";
    std::ofstream(dir.file("in.prn"), std::ios::binary) << "\x1b@\x1bMAnother text\x0c";
    // The shell run() starts takes the limit, and so does prn2pdf after it.
    const std::string err = run("ulimit -f 2; trap '' XFSZ; exec " + std::string(PRN2PDF) + " " +
                                    quote(dir.file("in.prn")) + " " + quote(out) + " 2>&1",
                                &st);
    EXPECT_EQ(st, 1);
    EXPECT_NE(err.find("prn2pdf: cannot write '" + out + "': File too large"), std::string::npos) << err;
    EXPECT_EQ(readFile(out), before) << "the old PDF is whole";
    EXPECT_EQ(folderNames(dir.path), (std::vector<std::string>{"in.prn", "out.pdf"}));
}

// The same for a kept job: no part of a PDF is left where the learner looks.
TEST_F(Pdf, AKeptJobOnAFullDiskLeavesNothing) {
    const std::string folder = dir.file("kept");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    std::string path, why;
    ASSERT_TRUE(savePdfJob(folder, "問題-01", "\x1b@\x1bMfirst\x0c", PrinterCommands::EscP, &path, &why)) << why;
    // In a child of its own: the limit and the ignored signal stay there.
    auto saveSecond = [&]() {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string p;
        std::string w;
        const bool ok = savePdfJob(folder, "問題-01", "\x1b@\x1bMsecond\x0c", PrinterCommands::EscP, &p, &w);
        std::fprintf(stderr, "%s|%s|%s\n", ok ? "saved" : "failed", p.c_str(), w.c_str());
        std::exit(0);
    };
    EXPECT_EXIT(saveSecond(),
        testing::ExitedWithCode(0), "^failed\\|" + folder + "/問題-01-2.pdf\\|File too large\n$");
    EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"問題-01.pdf"}));
}

// A kept job is read in the command set it was begun with, not one guessed from
// its bytes: ESC @ begins both streams, and ESC ! takes the next byte as its
// operand in ESC/P only.
TEST_F(Pdf, AKeptJobIsReadInTheCommandSetItWasBegunWith) {
    const struct {
        PrinterCommands commands;
        const char* name;
        const char* text;
    } cases[] = {{PrinterCommands::EscP, "escp", "ABD"}, {PrinterCommands::Nm, "nm", "ABCD"}};
    const std::string folder = dir.file("kept");
    setPrinterTarget(PrinterTarget{});
    installKeepingTarget(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        beginPrintJob(c.name, c.commands);
        printBytes("\x1b@AB\x1b!CD\x0c", 8);
        testing::internal::CaptureStderr();
        PrinterReport r;
        EXPECT_EQ(endPrintJob(&r), PRN_SAVED);
        testing::internal::GetCapturedStderr();
        const std::string text = run(std::string(PDFTOTEXT) + " " + quote(folder + "/" + c.name + ".pdf") + " -");
        EXPECT_EQ(text.substr(0, text.find('\n')), c.text) << text;
    }
}

// The courseware's PDFs are made by prn2pdf in a process of its own: when it
// cannot be found, fails, is killed or takes longer than the printer's time,
// the job fails with prn2pdf's reason and nothing is left in the folder. A
// prn2pdf that stops reading its input early holds nothing either.
TEST_F(Pdf, AKeptJobSaysWhyPrn2pdfMadeNoPdf) {
    const char* oldBin = std::getenv("KENPO_BIN_DIR");
    const std::string savedBin = oldBin ? oldBin : "";
    const std::string bin = dir.file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0777), 0);
    struct Case {
        const char* what;
        const char* script;  // the fake prn2pdf, or null: none in the folder
        std::string why;     // "" for a saved job
    } cases[] = {
        {"missing", nullptr, "prn2pdf, which makes the PDF, is not found beside "},
        {"failing", "echo 'prn2pdf: the font IPA Gothic is missing (x)' >&2; exit 1",
         "the font IPA Gothic is missing (x)"},
        {"silent failure", "exit 3", "prn2pdf ended with status 3"},
        {"killed", "kill -9 $$", "prn2pdf was killed by signal 9"},
        {"hanging", "exec sleep 30", "prn2pdf made no PDF within 0.3 s"},
        {"reading nothing", "printf '%%PDF-1.5 fake'; exit 0", ""},
    };
    setenv("KENPO_BIN_DIR", bin.c_str(), 1);
    setenv("KENPO_PRINTER_TIMEOUT", "0.3", 1);
    // More than a pipe holds: the fake that reads nothing must not hold the job.
    const std::string stream = "\x1b@" + std::string(1 << 20, 'x') + "\x0c";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((bin + "/prn2pdf").c_str());
        if (c.script) {
            std::ofstream(bin + "/prn2pdf") << "#!/bin/sh\n" << c.script << "\n";
            ASSERT_EQ(chmod((bin + "/prn2pdf").c_str(), 0755), 0);
        }
        const std::string folder = dir.file(std::string("kept-") + c.what);
        std::string path, why;
        const auto start = std::chrono::steady_clock::now();
        const bool saved = savePdfJob(folder, "問題-01", stream, PrinterCommands::EscP, &path, &why);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "never longer than sleep 30";
        if (c.why.empty()) {
            EXPECT_TRUE(saved) << why;
            EXPECT_EQ(readFile(folder + "/問題-01.pdf"), "%PDF-1.5 fake");
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(why.substr(0, c.why.size()), c.why) << why;
        EXPECT_EQ(path, folder + "/問題-01.pdf");
        EXPECT_FALSE(fileExists(folder)) << "nothing made for a job that is no PDF";
    }
    unsetenv("KENPO_PRINTER_TIMEOUT");
    if (oldBin) setenv("KENPO_BIN_DIR", savedBin.c_str(), 1);
    else unsetenv("KENPO_BIN_DIR");
}

TEST_F(Pdf, SavedJobsNeverOverwriteAndTheFolderIsMade) {
    const std::string folder = dir.file("a/b/憲法");
    std::string path, why;
    ASSERT_TRUE(savePdfJob(folder, "問題-03", "\x1b@x\x0c", PrinterCommands::EscP, &path, &why)) << why;
    EXPECT_EQ(path, folder + "/問題-03.pdf");
    ASSERT_TRUE(savePdfJob(folder, "問題-03", "\x1b@y\x0c", PrinterCommands::EscP, &path, &why)) << why;
    EXPECT_EQ(path, folder + "/問題-03-2.pdf");
    ASSERT_TRUE(savePdfJob(folder, "問題-03", "\x1b@z\x0c", PrinterCommands::EscP, &path, &why)) << why;
    EXPECT_EQ(path, folder + "/問題-03-3.pdf");
    EXPECT_NE(run(std::string(PDFTOTEXT) + " " + quote(folder + "/問題-03.pdf") + " -").find("x"), std::string::npos);
    EXPECT_NE(run(std::string(PDFTOTEXT) + " " + quote(folder + "/問題-03-2.pdf") + " -").find("y"), std::string::npos);

    std::ofstream(dir.file("file")) << "x";
    EXPECT_FALSE(savePdfJob(dir.file("file/sub"), "n", "x", PrinterCommands::EscP, &path, &why));
    EXPECT_EQ(path, dir.file("file/sub"));
    EXPECT_EQ(why, "Not a directory");
}

// Without a usable HOME the password database names the home folder; relative
// XDG paths are ignored, as the XDG rules say: the PDFs never go to the root nor
// into the folder the program runs in.
TEST_F(Pdf, NoHomeAndRelativeXdgPathsStillFindTheDocumentsFolder) {
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const struct passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    const std::string passwdHome = pw->pw_dir;
    const std::string home = dir.file("home");
    run("mkdir -p " + quote(home + "/.config") + " " + quote(dir.file("cfg")));
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    std::ofstream(dir.file("cfg/user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"/elsewhere\"\n";
    struct Case {
        const char* what;
        const char* home;       // HOME, or null: unset
        const char* documents;  // XDG_DOCUMENTS_DIR, or null
        const char* config;     // XDG_CONFIG_HOME, or null
        std::string want;
    } cases[] = {
        {"HOME unset", nullptr, nullptr, nullptr, passwdHome + "/Documents/憲法"},
        {"HOME empty", "", nullptr, nullptr, passwdHome + "/Documents/憲法"},
        {"HOME relative", "home", nullptr, nullptr, passwdHome + "/Documents/憲法"},
        {"HOME unset, documents given", nullptr, "/srv/docs", nullptr, "/srv/docs/憲法"},
        {"relative documents folder", "@", "Documents", nullptr, home + "/Dokumente/憲法"},
        {"relative configuration folder", "@", nullptr, "cfg", home + "/Dokumente/憲法"},
        {"absolute configuration folder", "@", nullptr, "@cfg", "/elsewhere/憲法"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.home) unsetenv("HOME");
        else setenv("HOME", std::string(c.home) == "@" ? home.c_str() : c.home, 1);
        if (!c.documents) unsetenv("XDG_DOCUMENTS_DIR");
        else setenv("XDG_DOCUMENTS_DIR", c.documents, 1);
        if (!c.config) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", std::string(c.config) == "@cfg" ? dir.file("cfg").c_str() : c.config, 1);
        EXPECT_EQ(printFolder(), c.want);
    }
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_CONFIG_HOME");
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(Pdf, TheDocumentsFolderComesFromTheEnvironmentOrUserDirs) {
    const std::string home = dir.file("home");
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    run("mkdir -p " + quote(home + "/.config") + " " + quote(dir.file("cfg")));
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    struct Case {
        const char* what;
        const char* documents;  // XDG_DOCUMENTS_DIR, or null
        const char* userDirs;   // the line in ~/.config/user-dirs.dirs, or null
        std::string want;
    } cases[] = {
        {"the environment", "/srv/docs/", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", "/srv/docs/憲法"},
        {"user-dirs.dirs", nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", home + "/Dokumente/憲法"},
        {"user-dirs.dirs, absolute", nullptr, "XDG_DOCUMENTS_DIR=\"/data/papers\"", "/data/papers/憲法"},
        {"user-dirs.dirs set to home", nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/\"", home + "/Documents/憲法"},
        {"user-dirs.dirs commented", nullptr, "# XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", home + "/Documents/憲法"},
        {"nothing", nullptr, nullptr, home + "/Documents/憲法"},
    };
    for (const Case& c : cases) {
        if (c.documents)
            setenv("XDG_DOCUMENTS_DIR", c.documents, 1);
        else
            unsetenv("XDG_DOCUMENTS_DIR");
        std::remove((home + "/.config/user-dirs.dirs").c_str());
        if (c.userDirs) std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" << c.userDirs << "\n";
        EXPECT_EQ(printFolder(), c.want) << c.what;
    }
    // XDG_CONFIG_HOME says where user-dirs.dirs is.
    unsetenv("XDG_DOCUMENTS_DIR");
    std::ofstream(dir.file("cfg/user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n";
    setenv("XDG_CONFIG_HOME", dir.file("cfg").c_str(), 1);
    EXPECT_EQ(printFolder(), home + "/Papiere/憲法");
    // A configured folder is taken as it is, whatever the environment says.
    EXPECT_EQ(printFolder("/srv/prints/"), "/srv/prints");
    EXPECT_EQ(printFolder("/"), "/");
    unsetenv("XDG_CONFIG_HOME");
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
