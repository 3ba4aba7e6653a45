// The frames of qm417dem over the sample course, played headless as a learner
// plays them: the title bar of every question of the course and of the mock
// examination, and the screens that follow the settings dialog, whichever way
// it was left.
#include <gtest/gtest.h>
#include <iconv.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int COLUMNS = 80;

std::string convert(const char* to, const char* from, const std::string& s) {
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return "<" + std::string(from) + " to " + to + " unavailable>";
    std::string out(s.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size(), outLeft = out.size();
    char* o = out.data();
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1)) return "<not convertible: " + s + ">";
    out.resize(out.size() - outLeft);
    return out;
}
std::string toSjis(const std::string& utf8) { return convert("CP932", "UTF-8", utf8); }
std::string toUtf8(const std::string& sjis) { return convert("UTF-8", "CP932", sjis); }

// One entry of a content file: a 16-bit count, then records of a 32-bit key
// and a 40-byte title padded with NUL.
struct Entry {
    int32_t key;
    std::string title;  // Shift-JIS
};

std::vector<Entry> readList(const fs::path& p) {
    const std::string b = readFile(p);
    std::vector<Entry> list;
    if (b.size() < 2) return list;
    const int count = int16_t(uint8_t(b[0]) | uint8_t(b[1]) << 8);
    for (int i = 0; i < count && 2 + 44 * size_t(i + 1) <= b.size(); ++i) {
        const unsigned char* r = reinterpret_cast<const unsigned char*>(b.data()) + 2 + 44 * i;
        Entry e;
        e.key = int32_t(uint32_t(r[0]) | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24);
        const char* t = reinterpret_cast<const char*>(r + 4);
        e.title.assign(t, strnlen(t, 40));
        list.push_back(e);
    }
    return list;
}

// The questions of a list in the order "次の問題に行く" visits them.
std::vector<std::string> questionTitles(const fs::path& list) {
    std::vector<std::string> titles;
    for (const Entry& e : readList(list))
        if (e.key > 0) titles.push_back(e.title);
    return titles;
}

struct Png {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[size_t(y * w + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool readPng(const fs::path& path, Png* out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    out->w = int(img.width);
    out->h = int(img.height);
    out->rgb.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

std::string hex(uint32_t c) {
    char s[16];
    std::snprintf(s, sizeof s, "%06x", c);
    return s;
}

// A scratch folder of one run: the learner's folder and the snapshots.
struct Played {
    fs::path root, snaps;
    int status = -1;
    std::string err;

    explicit Played(const std::string& script) {
        char tmpl[] = "/tmp/qm417-frames-XXXXXX";
        root = mkdtemp(tmpl);
        snaps = root / "snaps";
        fs::create_directories(root / "learner");
        const fs::path s = root / "s.script", e = root / "err";
        std::ofstream(s) << script;
        const fs::path c = SAMPLE_COURSE;
        std::string cmd = "cd '" + (root / "learner").string() + "' && '" QM417DEM "' --script '" + s.string() +
                          "' --snap-dir '" + snaps.string() + "'";
        for (const char* f : {"k38text.dat", "k38text.idx", "k38cntnt.mai", "k38cntnt.apd"})
            cmd += " '" + (c / f).string() + "'";
        cmd += " >/dev/null 2>'" + e.string() + "'";
        const int w = std::system(cmd.c_str());
        status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
        err = readFile(e);
    }
    ~Played() { fs::remove_all(root); }

    // Row `row` of a snapshot's text plane as its 80 cells of Shift-JIS bytes.
    std::string row(const std::string& snap, int row) const {
        std::istringstream lines(readFile(snaps / (snap + ".txt")));
        std::string line;
        for (int r = 1; r <= row; ++r)
            if (!std::getline(lines, line)) line.clear();
        std::string cells = toSjis(line);
        if (cells.size() < COLUMNS) cells.append(COLUMNS - cells.size(), ' ');
        return cells;
    }
};

constexpr const char* MOUSE_AND_PREFACE = "key Return\nkey Return\n";
// The table of contents' entry "翌年度予想問題", the last of the right column.
constexpr const char* OPEN_EXAMINATION = "move 45 21\ndblclick\n";

std::string snapName(const char* prefix, size_t n) {
    return prefix + std::string(n + 1 < 10 ? "0" : "") + std::to_string(n + 1);
}

// Walks the questions one after another ("次の問題に行く" after each answer),
// snapping each; checks row 1 cell by cell: two blanks, the title, "（デモ版）",
// blanks up to the clock (the examination) or the end of the row (the course);
// and on the picture, the cells after the header are the frame's white face,
// with no reversed cell of an earlier, longer header left.
void walkTitles(const std::vector<std::string>& titles, bool examination) {
    ASSERT_FALSE(titles.empty());
    // The examination's walk meets a title after a longer one of more than 31
    // bytes, whose tail a header blanked only to column 45 would keep.
    if (examination) {
        bool longerBefore = false;
        for (size_t i = 1; i < titles.size(); ++i)
            longerBefore |= titles[i - 1].size() > 31 && titles[i].size() < titles[i - 1].size();
        ASSERT_TRUE(longerBefore) << "the sample examination no longer holds the case this walk is for";
    }

    const char* prefix = examination ? "m" : "c";
    std::string script = MOUSE_AND_PREFACE;
    script += examination ? std::string(OPEN_EXAMINATION) + "key Return\n" : "key Return\n";
    for (size_t i = 0; i < titles.size(); ++i) {
        // An answer, then item 1 of the follow-up menu: the next question.
        if (i > 0) script += examination ? "type 1\ntype 1\n" : "key Return\nkey Return\ntype 1\n";
        script += "snap " + snapName(prefix, i) + "\n";
    }
    script += "key F7\nkey Return\n";
    const Played run(script);
    ASSERT_EQ(run.status, 0) << run.err;

    const std::string suffix = toSjis("（デモ版）");
    const int lastCell = examination ? 69 : COLUMNS;  // the clock stands in 70 ... 77
    for (size_t i = 0; i < titles.size(); ++i) {
        const std::string name = snapName(prefix, i);
        const std::string cells = run.row(name, 1);
        std::string want = "  " + titles[i] + suffix;
        want.append(size_t(lastCell) - want.size(), ' ');
        EXPECT_EQ(toUtf8(cells.substr(0, size_t(lastCell))), toUtf8(want)) << name << ": " << toUtf8(titles[i]);
        if (examination) {
            const std::string clock = cells.substr(69, 8);
            const auto digit = [&](size_t k, bool blankZero) {
                return (clock[k] >= '0' && clock[k] <= '9') || (blankZero && clock[k] == ' ');
            };
            EXPECT_TRUE(digit(0, true) && digit(1, false) && clock.substr(2, 2) == toSjis("分") && digit(4, true) &&
                        digit(5, false) && clock.substr(6, 2) == toSjis("秒"))
                << name << ": the clock reads '" << toUtf8(clock) << "'";
            EXPECT_EQ(cells.substr(77), "   ") << name;
        }
        Png png;
        ASSERT_TRUE(readPng(run.snaps / (name + ".png"), &png)) << name;
        // The header, reversed from column 2: a blank, the title, the suffix and
        // two blanks.
        const int firstBlank = 2 + 1 + int(titles[i].size() + suffix.size()) + 2;
        int wrong = 0, firstColumn = 0;
        uint32_t seen = 0;
        for (int column = firstBlank; column <= 69; ++column)
            for (int y = 0; y < 16; ++y)
                for (int x = (column - 1) * 8; x < column * 8; ++x)
                    if (png.at(x, y) != 0xffffff && wrong++ == 0) {
                        firstColumn = column;
                        seen = png.at(x, y);
                    }
        EXPECT_EQ(wrong, 0) << name << ": row 1 after the header, first at column " << firstColumn << ": "
                            << hex(seen);
    }
}

TEST(TitleBar, EveryCourseQuestionShowsItsTitleAndNothingElse) {
    walkTitles(questionTitles(fs::path(SAMPLE_COURSE) / "k38cntnt.mai"), false);
}

TEST(TitleBar, EveryExaminationQuestionShowsItsTitleAndNothingElse) {
    walkTitles(questionTitles(fs::path(SAMPLE_COURSE) / "k38cntnt.apd"), true);
}

// The settings dialog, left in each of the ways a learner leaves it; the screen
// opened next must be the very one opened without the dialog. (The start
// screen's moving label steps on the clock's whole seconds: every path reaches
// the screen within a few virtual milliseconds of the first second's start,
// so after 1200 ms it stands at the same place in all.)
struct SettingsPath {
    const char* what;
    const char* steps;
};

const SettingsPath settingsPaths[] = {
    {"NM shown, then Esc", "key F9\nkey Down 3\nkey Right\nkey Esc\n"},
    {"NM chosen and confirmed", "key F9\nkey Down 3\nkey Right\nkey Return\n"},
    // The dialog opens at column 13, row 2: "NMﾓｰﾄﾞ" at (30, 13), " 取消 " at (22, 3).
    {"NM clicked, then 取消 clicked", "key F9\nmove 31 13\nclick\nmove 23 3\nclick\n"},
    {"ESC/P chosen again and confirmed", "key F9\nkey Down 3\nkey Right\nkey Left\nkey Return\n"},
    {"a slider moved and confirmed", "key F9\nkey Right 3\nkey Return\n"},
    {"help from the dialog, then Esc", "key F9\nkey Down 3\nkey Right\nkey F1\nkey Esc\nkey Esc\n"},
};

struct Destination {
    const char* what;
    const char* steps;  // to the screen, its snapshot, and a confirmed quit
};

const Destination destinations[] = {
    {"the examination's start screen",
     "move 45 21\ndblclick\nwait 1200\nsnap screen\nkey F3\nkey F7\nkey Return\n"},
    {"the first question", "move 45 21\nkey Return\nwait 1200\nsnap screen\nkey F7\nkey Return\n"},
};

// Where two pictures differ: the count, the first pixel, and pixel (600, 20)
// (the logo, on the start screen).
std::string difference(const Png& a, const Png& b) {
    if (a.w != b.w || a.h != b.h) return "sizes differ";
    int n = 0, fx = -1, fy = -1;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            if (a.at(x, y) != b.at(x, y) && n++ == 0) {
                fx = x;
                fy = y;
            }
    if (n == 0) return "";
    return std::to_string(n) + " pixels differ, the first at (" + std::to_string(fx) + ", " + std::to_string(fy) +
           "): " + hex(a.at(fx, fy)) + " instead of " + hex(b.at(fx, fy)) + "; (600, 20) is " + hex(a.at(600, 20)) +
           " instead of " + hex(b.at(600, 20));
}

TEST(SettingsDialog, TheNextScreenIsDrawnAsWithoutTheDialog) {
    for (const Destination& d : destinations) {
        const std::string tail = d.steps;
        const Played reference(std::string(MOUSE_AND_PREFACE) + tail);
        ASSERT_EQ(reference.status, 0) << d.what << ": " << reference.err;
        Png want;
        ASSERT_TRUE(readPng(reference.snaps / "screen.png", &want)) << d.what;
        const std::string wantText = readFile(reference.snaps / "screen.txt");
        for (const SettingsPath& p : settingsPaths) {
            const Played run(std::string(MOUSE_AND_PREFACE) + p.steps + tail);
            ASSERT_EQ(run.status, 0) << d.what << " after " << p.what << ": " << run.err;
            Png got;
            ASSERT_TRUE(readPng(run.snaps / "screen.png", &got)) << d.what << " after " << p.what;
            EXPECT_EQ(difference(got, want), "") << d.what << " after " << p.what;
            EXPECT_EQ(readFile(run.snaps / "screen.txt"), wantText) << d.what << " after " << p.what;
        }
    }
}

}  // namespace
