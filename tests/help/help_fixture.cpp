#include "tests/help/help_fixture.h"

#include <cstdio>

#include "content/keyindex.h"
#include "content/textdb.h"
#include "graphics/graphics.h"
#include "tools/source.h"
#include "text/pagecache.h"
#include "tools/writer.h"

namespace helptest {

std::string lineName(int32_t key, int line) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "k%d-L%03d", int(key), line);
    return buf;
}

void HelpFixture::SetUp() {
    TextFixture::SetUp();
    initPalette();
    helpRect = {13, 3, 55, 19};
    helpMenuPosition = {13, 3};
    settingsRect = {13, 2, 56, 12};
    versionRect = {20, 5, 40, 16};
    // txhlp as start-up makes it: full-width slots, then its place in the help
    // window and the scroll bands.
    txhlp = TextWindow{};
    txhlp.cacheLines = 50;
    txhlp.defaultAttr = 15;
    txhlp.defaultIndent = 0;
    txhlp.left = 1;
    txhlp.top = 3;
    txhlp.right = 80;
    txhlp.bottom = int16_t(helpRect.height - 3);
    openTextWindow("txhlp", txhlp);
    placeHelpTextWindow();
    setHelpTextGeometry();
    enableScreenKeys();
}

void HelpFixture::TearDown() {
    closeTextWindow("txhlp", txhlp);
    txhlp = TextWindow{};
    TextFixture::TearDown();
}

void HelpFixture::numberedHelpCourse(int lines) {
    std::string paragraph;
    for (int i = 0; i < 40; ++i) paragraph += "\xe3\x81\x82";  // あ, UTF-8
    std::string source;
    auto add = [&](int32_t key) {
        source += "@text " + std::to_string(key) + "\n";
        if (key == 42100) source += paragraph + "\n";
        for (int i = 0; i < lines; ++i) source += lineName(key, i) + "\n";
    };
    for (const HelpTopic& t : screenHelpTopics) add(t.key);
    for (const HelpTopic& t : operationHelpTopics) add(t.key);
    course(source);
}

void HelpFixture::sampleCourse() {
    const std::string dir = COURSE_DIR;
    indexOp('C', nullptr, 0, 0);
    tcd_close();
    tcd_open((dir + "/k38text.dat").c_str());
    tc_read();
    setIndexPath((dir + "/k38text.idx").c_str());
    indexOp('O', nullptr, 0, 0);
}

void HelpFixture::enableOnly(std::initializer_list<KeyCode> codes) {
    setKeyEnable(0, AllKeys, input);
    for (KeyCode c : codes) setKeyEnable(1, c, input);
}

void HelpFixture::enableScreenKeys() {
    enableOnly({KeyCode::Return, KeyCode::Help, KeyCode::F1, KeyCode::RightClick, KeyCode::LeftClick,
                KeyCode::LeftDoubleClick});
}

std::string HelpFixture::helpRow(int r, int width) {
    return screenRow(helpRect.row + 2 + r, helpRect.column + 4, width);
}

void HelpFixture::expectHelpView(int32_t key, int first, int rows) {
    const int width = int(lineName(key, 0).size());
    for (int r = 1; r <= txhlp.visibleRows; ++r) {
        std::string want = r <= rows ? lineName(key, first + r - 1) : "";
        want.resize(size_t(width), ' ');
        ASSERT_EQ(helpRow(r, width), want) << "row " << r;
    }
}

}  // namespace helptest
