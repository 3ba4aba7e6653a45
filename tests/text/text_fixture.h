// Text windows on the headless machine, for the tests: a fresh machine with the
// toolkit started as the courseware starts it, a course built into a private
// directory and opened, and views of what a layout wrote.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "tests/text/sjis_literal.h"
#include "tests/support/toolkit_start.h"
#include "text/layout.h"
#include "text/scroll.h"
#include "text/textwindow.h"
#include "ui/input.h"

namespace texttest {

using ::ScriptOver;
using ::throwAtEnd;
using ::untilScriptEnds;

struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// One text given as stream bytes (Shift-JIS, line ends, controls).
struct StreamText {
    int32_t key;
    int16_t value;
    std::string stream;
};

// A line as the layout wrote it.
struct Line {
    std::string text;  // UTF-8
    std::string sjis;
    std::vector<std::pair<int, DisplayAttr>> runs;  // (column, attribute)
    struct Ref {
        int32_t value;
        int start, end;
    };
    std::vector<Ref> refs;
};

struct TextFixture : ::testing::Test {
    InputState input;
    TempDir dir;
    std::vector<TextWindow*> opened;

    void SetUp() override;
    void TearDown() override;

    // The machine at power-on with this script and the toolkit started.
    void start(const std::string& script);
    // A new script for the same machine.
    void script(const std::string& text);

    // Builds a course from source (docs/course-format.md; the @header is added)
    // and opens its database and index.
    void course(const std::string& source);
    // The same from stream bytes.
    void course(const std::vector<StreamText>& texts);

    // A window with these settings, its work file open.
    TextWindow& window(const char* name, int left, int top, int right, int bottom, int cacheLines,
                       int defaultAttr = 0, int defaultIndent = 0);

    // Every line of the loaded text, read back from the work file.
    std::vector<Line> lines(TextWindow& w);
    // The line in a cache slot.
    static Line slotLine(const TextWindow& w, int slot);
};

// The text plane row r from column c (UTF-8), cut to n columns' worth of cells.
std::string screenRow(int r, int c = 1, int n = 80);
uint16_t attrAt(int c, int r);

}  // namespace texttest
