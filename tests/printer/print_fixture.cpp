/*
 * Builds the printer bytes the tests expect and sets up the state a print job reads. UTF-8 text is
 * split into characters, each recoded through iconv, and wrapped in ESC/P or NM control codes to
 * give whole lines and page headers. The fixture directs printer output to a file in the test's
 * folder; load() must follow SetUp(), because it creates the windows that printWindows hands to
 * the jobs.
 */
#include "tests/printer/print_fixture.h"

#include <iconv.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/machine.h"
#include "platform/options.h"
#include "tests/support/files.h"

namespace printtest {

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

std::string convert(const char* to, const std::string& utf8) {
    iconv_t cd = iconv_open(to, "UTF-8");
    // Four output bytes per input byte plus four, so even empty input has a buffer; the unused
    // tail, counted by ol, is cut off below.
    std::string out(utf8.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t il = utf8.size(), ol = out.size();
    char* op = out.data();
    const size_t r = iconv(cd, &in, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1)) return "";
    out.resize(out.size() - ol);
    return out;
}

const char* const KANJI_ON = "\x1c\x26\x1c\x53\x03\x03";
const char* const KANJI_OFF = "\x1c\x2e";

}  // namespace

std::string sjisOf(const std::string& utf8) { return convert("CP932", utf8); }

std::string jis(const std::string& utf8Char) {
    const std::string euc = convert("EUC-JP", utf8Char);
    if (euc.size() != 2) return "??";
    // EUC-JP is the JIS code with the high bit set on both bytes: あ is A4 A2, giving 24 22.
    return {char(uint8_t(euc[0]) - 0x80), char(uint8_t(euc[1]) - 0x80)};
}

std::vector<std::string> characters(const std::string& utf8) {
    std::vector<std::string> out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t b = uint8_t(utf8[i]);
        // The lead byte gives the length: あ starts with E3, so three bytes are taken.
        const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        out.push_back(utf8.substr(i, n));
        i += n;
    }
    return out;
}

std::string escpString(const std::string& utf8) {
    std::string out = KANJI_OFF;
    for (const std::string& c : characters(utf8)) {
        if (c.size() == 1)
            out += c;
        else
            out += KANJI_ON + jis(c) + KANJI_OFF;
    }
    return out;
}

std::string escpLine(const std::vector<Piece>& pieces) {
    // The second KANJI_OFF opens the line itself, so it is there even when pieces is empty.
    std::string out = escpString("           ") + KANJI_OFF;
    for (const Piece& p : pieces) {
        for (const std::string& c : characters(p.text)) {
            if (p.run) out += p.bold ? "\x1b\x45" : "\x1b\x46";
            if (c.size() == 1) {
                // The explicit length 3 keeps the closing zero byte, which would otherwise end the
                // literal.
                out += p.underline ? "\x1b\x2d\x01" + c + std::string("\x1b\x2d\x00", 3) : c;
            } else {
                out += KANJI_ON;
                if (p.underline) out += "\x1c\x2d\x01";
                out += jis(c);
                if (p.underline) out += std::string("\x1c\x2d\x00", 3);
                out += KANJI_OFF;
            }
        }
    }
    return out + escpString("\r\n");
}

std::string nmLine(const std::vector<Piece>& pieces) {
    std::string out = "\x1b\x5f\x01";
    for (const Piece& p : pieces)
        for (const std::string& c : characters(p.text))
            out += (p.run ? std::string(p.bold ? "\x1b\x21" : "\x1b\x22") + (p.underline ? "\x1b\x58" : "\x1b\x59")
                          : std::string()) +
                   sjisOf(c);
    return out + "\r\n";
}

std::string escpHeader(const std::string& title, const std::string& kind) {
    // Each escpString call opens with its own KANJI_OFF, so merging the three calls would change
    // the expected bytes.
    return "\x1b\x40\x1b\x4d" + escpString("           【") + escpString(title) +
           escpString("  -  " + kind + "】\r\n\r\n\r\n");
}

std::string nmHeader(const std::string& title, const std::string& kind) {
    return "\x1b\x63\x31\x1b\x4c\x30\x30\x33\x1b\x2f\x30\x38\x33" + sjisOf("【" + title + "  -  " + kind + "】\r\n\r\n\r\n");
}

void PrintFixture::SetUp() {
    TextFixture::SetUp();
    printerFile = dir.file("printer.bin");
    std::remove(printerFile.c_str());  // cases of one test share the folder
    setPrinterTarget(printerTargetOf(printerFile));
    // Saved jobs never go near the real documents folder.
    setenv("XDG_DOCUMENTS_DIR", dir.file("documents").c_str(), 1);
}

// Tests also call this directly, followed by SetUp(), to start each case afresh.
void PrintFixture::TearDown() {
    setPrinterTarget(PrinterTarget{});
    printWindows = PrintWindows{};
    unsetenv("XDG_DOCUMENTS_DIR");
    TextFixture::TearDown();
}

void PrintFixture::load(const std::string& source, int32_t key) {
    course(source);
    question = &window("txq", 5, 3, 80, 4, 15, 1, 0);
    choices = &window("txchc", 5, 5, 78, 22, 30, 0, 2);
    explanation = &window("txtut", 5, 3, 78, 23, 44, 0, 2);
    loadText(key, *question);
    // One entry spans three keys: for key 100 the texts are 100, 10100 and 20100.
    loadText(key + 10000, *choices);
    loadText(key + 20000, *explanation);
    printWindows = PrintWindows{question, choices, explanation};
}

}  // namespace printtest
