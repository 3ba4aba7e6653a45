#include "platform/configbox.h"

#include <algorithm>
#include <cstdint>

#include "platform/i18n.h"
#include "platform/machine.h"
#include "sjis/sjis.h"

namespace pc98 {

namespace {

// The box: columns 3 ... 78 (76 cells, 38 double-byte frame characters) from
// row 2 down; the text in columns 6 ... 75.
constexpr int LEFT = 3, RIGHT = 78, TOP = 2;
constexpr int TEXT_LEFT = 6, TEXT_WIDTH = 70;
constexpr int MAX_LINES = 16;  // problem lines; the bottom frame stays on row 24 at most
constexpr uint16_t ATTR_TEXT = 7;                    // white
constexpr uint16_t ATTR_TITLE = 7 | ATTR_REVERSE;

std::string sjis(const std::string& utf8) { return utf8ToSjis(utf8, "?"); }

// A Shift-JIS text cut into lines of at most width bytes, at the last blank
// that fits (or where the line is full), never inside a double-byte character;
// later lines are indented by two.
std::vector<std::string> wrap(const std::string& s, int width) {
    std::vector<std::string> out;
    std::string line;
    size_t blank = 0;  // where the line may be cut: after its last blank but the indent
    for (size_t i = 0; i < s.size();) {
        const size_t n = std::min<size_t>(size_t(charBytes(uint8_t(s[i]))), s.size() - i);
        if (int(line.size() + n) > width) {
            if (blank > 2) {
                out.push_back(line.substr(0, blank - 1));
                line = "  " + line.substr(blank);
            } else {
                out.push_back(line);
                line = "  ";
            }
            blank = 0;
        }
        line.append(s, i, n);
        if (n == 1 && s[i] == ' ' && line.size() > 2) blank = line.size();
        i += n;
    }
    if (!line.empty() || out.empty()) out.push_back(line);
    return out;
}

struct Area {
    int rows;
    std::vector<TextCell> cells;
    TextCell& at(int col, int row) { return cells[size_t((row - TOP) * (RIGHT - LEFT + 1) + (col - LEFT))]; }
    // Shift-JIS text from column col on row, cell by cell, up to column last.
    void put(int col, int row, const std::string& s, uint16_t attr, int last = TEXT_LEFT + TEXT_WIDTH - 1) {
        for (size_t i = 0; i < s.size() && col <= last;) {
            const uint8_t b = uint8_t(s[i]);
            if (isLead(b) && i + 1 < s.size()) {
                if (col + 1 > last) break;
                at(col, row) = TextCell{b, 1, attr};
                at(col + 1, row) = TextCell{uint8_t(s[i + 1]), 2, attr};
                col += 2, i += 2;
            } else {
                at(col, row) = TextCell{b, 0, attr};
                col += 1, i += 1;
            }
        }
    }
};

}  // namespace

void show_config_box(const std::vector<std::string>& problems) {
    std::vector<std::string> lines;
    for (const std::string& p : problems)
        for (const std::string& l : wrap(sjis(p), TEXT_WIDTH)) lines.push_back(l);
    if (int(lines.size()) > MAX_LINES) {
        lines.resize(MAX_LINES - 1);
        lines.push_back(sjis(kenpo::tr("... (all of them on standard error)")));
    }
    // Frame, title, blank, the lines, blank, the key, frame.
    const int rows = int(lines.size()) + 6;
    const int bottom = TOP + rows - 1;
    Area a{rows, std::vector<TextCell>(size_t(rows * (RIGHT - LEFT + 1)), TextCell{' ', 0, ATTR_TEXT})};
    const std::string h = sjis("─"), v = sjis("│");
    std::string top = sjis("┌"), foot = sjis("└");
    for (int i = 0; i < (RIGHT - LEFT + 1) / 2 - 2; ++i) top += h, foot += h;
    a.put(LEFT, TOP, top + sjis("┐"), ATTR_TEXT, RIGHT);
    a.put(LEFT, bottom, foot + sjis("┘"), ATTR_TEXT, RIGHT);
    for (int row = TOP + 1; row < bottom; ++row) {
        a.put(LEFT, row, v, ATTR_TEXT, RIGHT);
        a.put(RIGHT - 1, row, v, ATTR_TEXT, RIGHT);
    }
    a.put(TEXT_LEFT, TOP + 1, sjis(kenpo::tr("Problems in the configuration file; the defaults are used:")), ATTR_TITLE);
    for (size_t i = 0; i < lines.size(); ++i) a.put(TEXT_LEFT, TOP + 3 + int(i), lines[i], ATTR_TEXT);
    a.put(TEXT_LEFT, bottom - 1, sjis(kenpo::tr("Press a key to go on.")), ATTR_TEXT);

    std::vector<TextCell> saved(a.cells.size());
    gettext(LEFT, TOP, RIGHT, bottom, saved.data());
    text_info before;
    gettextinfo(&before);
    const bool cursor = vm.cursorOn;
    vm.cursorOn = false;
    puttext(LEFT, TOP, RIGHT, bottom, a.cells.data());
    getch();
    drop_typed_keys();  // the rest of a key that sends several bytes
    puttext(LEFT, TOP, RIGHT, bottom, saved.data());
    vm.cursorOn = cursor;
    gotoxy(before.curx, before.cury);
}

}  // namespace pc98
