// Printing on the headless machine: the three windows the jobs print, loaded from
// a course as the courseware loads them, and the printer stream going to a file
// in the test's own folder. The command-set tables as a model of the expected
// bytes, with JIS codes taken from iconv's EUC-JP (independent of the printer
// code).
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "content/textdb.h"
#include "courseware/printing.h"
#include "printer/printer.h"
#include "text/print.h"
#include "tests/text/text_fixture.h"
#include "tests/support/files.h"

namespace printtest {

bool fileExists(const std::string& path);
// The JIS X 0208 code of one character given in UTF-8 (two bytes).
std::string jis(const std::string& utf8Char);
// UTF-8 text split into characters.
std::vector<std::string> characters(const std::string& utf8);

// A stretch of a printed line with its attributes.
struct Piece {
    std::string text;  // UTF-8
    bool bold = false;
    bool underline = false;
    bool run = true;  // false: no run is in effect (a continuation line's indent)
};

// ESC/P bytes of escpPutString for UTF-8 text without NEC box pieces.
std::string escpString(const std::string& utf8);
// ESC/P bytes of one printed line (margin, the line, line end), every character
// with a run in effect.
std::string escpLine(const std::vector<Piece>& pieces);
// NM bytes of one printed line.
std::string nmLine(const std::vector<Piece>& pieces);
std::string sjisOf(const std::string& utf8);

// The page headers.
std::string escpHeader(const std::string& title, const std::string& kind);  // kind: 問題 / 解説
std::string nmHeader(const std::string& title, const std::string& kind);

struct PrintFixture : texttest::TextFixture {
    TextWindow* question = nullptr;
    TextWindow* choices = nullptr;
    TextWindow* explanation = nullptr;
    std::string printerFile;

    void SetUp() override;
    void TearDown() override;
    // The course (source without @header) and the windows "txq", "txchc", "txtut"
    // as start-up makes them, loaded with the texts of entry key.
    void load(const std::string& source, int32_t key);
    void mode(int printerMode) { textDatabase.header.settings.printerMode = int16_t(printerMode); }
    std::string printed() const { return readFile(printerFile); }
};

}  // namespace printtest
