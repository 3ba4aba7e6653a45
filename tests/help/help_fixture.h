// Help, settings and the version screen on the headless machine: the toolkit
// started as the courseware starts it, txhlp opened as its start-up opens it,
// and a course of help texts whose lines say which text and line they are.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "help/help.h"
#include "tests/text/text_fixture.h"
#include "ui/input.h"

namespace helptest {

using texttest::screenRow;
using texttest::attrAt;

// "k40100-L003": line 3 of the text under key 40100.
std::string lineName(int32_t key, int line);

struct HelpFixture : texttest::TextFixture {
    void SetUp() override;
    void TearDown() override;

    // Every help key of both topic tables with `lines` numbered lines; the text
    // of 42100 (topic 15) starts with a paragraph of 40 full-width characters.
    void numberedHelpCourse(int lines);
    // The sample course built from course/ (its header, its help texts).
    void sampleCourse();

    // Enables exactly these codes, as a calling screen does.
    void enableOnly(std::initializer_list<KeyCode> codes);
    // The calling screen's usual set: Return, Help, f·1, the clicks.
    void enableScreenKeys();

    // Runs f with this script: true when f returned before the script ran out,
    // false when the script ended while f still polled (everything it opened is
    // still on the screen).
    template <typename F>
    bool run(const std::string& steps, F f) {
        script(steps);
        return !texttest::untilScriptEnds(f);
    }
    bool help(int topic, const std::string& steps) {
        return run(steps, [&] { showHelp(topic, input); });
    }

    // What the help window shows on text row r of txhlp (screen cells, UTF-8,
    // `width` columns).
    static std::string helpRow(int r, int width = 11);
    // The first `rows` text rows show lines first ... of the text under key,
    // the rest of the visible rows are blank.
    static void expectHelpView(int32_t key, int first, int rows);
};

}  // namespace helptest
