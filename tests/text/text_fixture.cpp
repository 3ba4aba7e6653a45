#include "tests/text/text_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "content/keyindex.h"
#include "content/textdb.h"
#include "tools/source.h"
#include "ui/cursor.h"
#include "ui/hooks.h"
#include "ui/mouse.h"
#include "ui/windows.h"
#include "tests/support/toolkit_start.h"
#include "tools/writer.h"

namespace texttest {

TempDir::TempDir() {
    char tmpl[] = "/tmp/text-test-XXXXXX";
    const char* p = mkdtemp(tmpl);
    if (!p) std::abort();
    path = p;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void TextFixture::SetUp() { start("wait 999999999"); }

void TextFixture::TearDown() {
    for (TextWindow* w : opened) {
        closeTextWindow("", *w);
        delete w;
    }
    opened.clear();
    indexOp('C', nullptr, 0, 0);
    tcd_close();
    pc98::headless_on_end(nullptr);
    scrollDelay = 0;
    repeatCounter = 0;
}

void TextFixture::start(const std::string& text) {
    std::string err;
    pc98::headless_on_end(throwAtEnd);
    ASSERT_TRUE(powerOnHeadless(text, &err)) << err;
    startToolkit(input);
    buttonBarRow = 25;
}

void TextFixture::script(const std::string& text) {
    std::string err;
    ASSERT_TRUE(pc98::headless_parse(text, "test", &err)) << err;
}

namespace {

void openCourse(const CourseSource& source, const TempDir& dir) {
    std::string error;
    ASSERT_TRUE(writeCourse(source, dir.path, error)) << error;
    indexOp('C', nullptr, 0, 0);
    tcd_open(dir.file("k38text.dat").c_str());
    tc_read();
    setIndexPath(dir.file("k38text.idx").c_str());
    indexOp('O', nullptr, 0, 0);
}

}  // namespace

void TextFixture::course(const std::string& source) {
    CourseSource parsed;
    Diagnostics diagnostics;
    const std::string text = "@header\nscrollSpeed 3\nscrambleOffset 37\n" + source;
    ASSERT_TRUE(parseCourseSource({{"test.crs", text}}, parsed, diagnostics, false))
        << (diagnostics.errors.empty() ? "" : diagnostics.errors.front());
    openCourse(parsed, dir);
}

void TextFixture::course(const std::vector<StreamText>& texts) {
    CourseSource source;
    source.scrambleOffset = 11;
    for (const auto& t : texts) {
        SourceText s;
        s.key = t.key;
        s.value = t.value;
        s.stream = t.stream;
        source.texts.push_back(s);
    }
    openCourse(source, dir);
}

TextWindow& TextFixture::window(const char* name, int left, int top, int right, int bottom, int cacheLines,
                                int defaultAttr, int defaultIndent) {
    auto* w = new TextWindow;
    w->left = int16_t(left);
    w->top = int16_t(top);
    w->right = int16_t(right);
    w->bottom = int16_t(bottom);
    w->cacheLines = int16_t(cacheLines);
    w->defaultAttr = int16_t(defaultAttr);
    w->defaultIndent = int16_t(defaultIndent);
    openTextWindow(name, *w);
    opened.push_back(w);
    return *w;
}

namespace {

Line fromLayout(const LayoutLine& l) {
    Line out;
    out.sjis.assign(l.text, size_t(l.length));
    out.text = pc98::sjis_to_utf8(out.sjis);
    for (int k = 0; k < l.runCount; ++k) out.runs.push_back({l.runColumn[k], l.runAttr[k]});
    for (int k = 0; k < l.refCount; ++k) out.refs.push_back({l.refValue[k], l.refStart[k], l.refEnd[k]});
    return out;
}

}  // namespace

std::vector<Line> TextFixture::lines(TextWindow& w) {
    std::vector<Line> out;
    for (int32_t i = 0; i <= w.lastLine; ++i) {
        LayoutLine line;
        readtwork(i, w, line);
        out.push_back(fromLayout(line));
    }
    return out;
}

Line TextFixture::slotLine(const TextWindow& w, int slot) {
    Line out;
    out.sjis = w.lineText[slot];
    out.text = pc98::sjis_to_utf8(out.sjis);
    for (int k = 0; k < LINE_RUNS && w.runColumn[slot][k] != NO_COLUMN; ++k)
        out.runs.push_back({w.runColumn[slot][k], w.runAttr[slot][k]});
    for (int k = 0; k < LINE_REFS && w.refStart[slot][k] != NO_COLUMN; ++k)
        out.refs.push_back({w.refValue[slot][k], w.refStart[slot][k], w.refEnd[slot][k]});
    return out;
}

std::string screenRow(int r, int c, int n) {
    std::string sj;
    for (int col = c; col < c + n && col <= pc98::TEXT_COLS; ++col) {
        const pc98::TextCell& t = pc98::vm.text[r - 1][col - 1];
        if (t.part == 2) continue;
        sj.push_back(char(t.ch));
        if (t.part == 1 && col < pc98::TEXT_COLS) sj.push_back(char(pc98::vm.text[r - 1][col].ch));
    }
    return pc98::sjis_to_utf8(sj);
}

uint16_t attrAt(int c, int r) { return pc98::vm.text[r - 1][c - 1].attr; }

}  // namespace texttest
