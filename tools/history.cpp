// kenpo-history (kenpo history): the learner's record of progress as a table,
// the headings by the share of right first answers, a picture of both (SVG or
// PNG, labels in IPA Gothic), and the record removed when asked.
#include <cairo-ft.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "generated/kenpo_version.h"
#include "platform/files.h"
#include "state/state.h"

#ifndef IPA_GOTHIC_TTF
// A build may define its own path. Font::open tries that one first and names it in its message
// when no font file opens.
#define IPA_GOTHIC_TTF "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
#endif

namespace {

// Prefix of the messages on standard error, so that they name the command as it is typed.
const char* me = "kenpo history";

void usage() {
    std::printf(
        "Usage: kenpo history [--state-dir DIR] [--course TEXT_DB] [--plot FILE]\n"
        "       kenpo history [--state-dir DIR] --clear [--yes]\n\n"
        "The learner's record of progress that the courseware keeps (history.tsv):\n"
        "the mock examinations, newest last, with their score, questions, time used\n"
        "and wrong questions; then each course's headings with the share of right\n"
        "first answers to their questions (the first comment opened for each\n"
        "question), weakest first.\n\n"
        "  --state-dir DIR   the folder of the learner's state (default:\n"
        "                    $XDG_STATE_HOME/kenpo, else ~/.local/state/kenpo)\n"
        "  --course TEXT_DB  only this course (its k38text.dat)\n"
        "  --plot FILE       also draws the scores over time and the share right per\n"
        "                    heading into FILE, an SVG or PNG picture by its ending;\n"
        "                    the course drawn is --course, else that of the newest record\n"
        "  --clear           removes the history after asking (y/N) on the terminal;\n"
        "  --yes             without asking (needed when there is no terminal)\n"
        "  --help, --version\n\n"
        "Damaged lines of the file are named on standard error and skipped.\n"
        "Exit status: 0, 1 when the file cannot be read or the picture written,\n"
        "2 for a usage error.\n");
}

// Returns the exit status for a wrong command line, so main can end with "return usageError(...)".
// Failures of files return 1 instead.
int usageError(const std::string& msg) {
    std::fprintf(stderr, "%s: %s\nTry 'kenpo history --help'.\n", me, msg.c_str());
    return 2;
}

// "2027-01-02T20:15:00+09:00" as "2027-01-02 20:15".
std::string shortTime(const std::string& when) {
    // Sixteen characters reach exactly to the minutes. A shorter value, such as one from a damaged
    // record, is handed back whole, which also keeps the write to s[10] inside the string.
    if (when.size() < 16) return when;
    std::string s = when.substr(0, 16);
    s[10] = ' ';
    return s;
}

// Seconds since the epoch of an ISO 8601 time with its offset; false when it is none.
bool epochOf(const std::string& when, double* out) {
    // The offset starts as +00:00, so a time that ends after its seconds is read as UTC.
    int y, mo, d, h, mi, s, oh = 0, om = 0;
    char sign = '+';
    // Six fields are the date and the time of day. The sign and the offset may be absent, and a
    // "Z" is read into sign with no digits after it.
    if (std::sscanf(when.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &y, &mo, &d, &h, &mi, &s, &sign, &oh, &om) < 6)
        return false;
    // tm counts years from 1900 and months from 0. timegm reads the fields as UTC, so the time
    // zone of the machine has no effect on the result.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // East of Greenwich the clock is ahead, so the offset is taken away: 20:15 at +09:00 gives
    // 32400 seconds and so 11:15 UTC. At -05:00 the offset is -18000, and taking it away adds five
    // hours.
    const double offset = (sign == '-' ? -1 : 1) * (oh * 3600.0 + om * 60.0);
    *out = double(timegm(&tm)) - (sign == 'Z' ? 0 : offset);
    return true;
}

// The text of a heading without the dashes and blanks that frame it in the table
// of contents ("――　総論・人権総論　――" is "総論・人権総論").
std::string bareHeading(const std::string& h) {
    // Whole UTF-8 sequences, compared and cut as units, so that no character is split in the
    // middle.
    static const std::string frame[] = {"\xe2\x80\x95", "\xe3\x80\x80", " ", "\xe2\x80\x94", "-"};  // ― 　 space — -
    std::string s = h;
    for (bool again = true; again;) {
        again = false;
        for (const std::string& f : frame) {
            if (s.size() >= f.size() && s.compare(0, f.size(), f) == 0) { s.erase(0, f.size()); again = true; }
            if (s.size() >= f.size() && s.compare(s.size() - f.size(), f.size(), f) == 0) {
                s.erase(s.size() - f.size());
                again = true;
            }
        }
    }
    // A heading made of nothing but dashes and blanks would vanish, so it is shown as it stands.
    return s.empty() ? h : s;
}

// The count for one heading. sharesOf raises questions once for a question and right at most once
// with it, so share() lies between 0 and 1; the test for zero guards the division in an entry not
// yet counted.
struct HeadingShare {
    std::string heading;
    int right = 0, questions = 0;
    double share() const { return questions ? double(right) / questions : 0; }
};

// Per heading of a course: the questions answered and those whose first answer
// was right; weakest first, then in the order the headings first appear.
std::vector<HeadingShare> sharesOf(const std::vector<learner::AnswerRecord>& answers, const std::string& course) {
    // Kept as a vector and not a map so that the headings stay in the order of their first
    // appearance, which the stable sort below relies on.
    std::vector<HeadingShare> shares;
    // The tab keeps heading and title apart, and a title that occurs under two headings counts as
    // two questions.
    std::map<std::string, bool> seen;  // question, by heading and title
    for (const learner::AnswerRecord& a : answers) {
        if (a.course != course) continue;
        // emplace reports false when the question is already there, so what came later in the list
        // is ignored whether right or wrong. Wrong first and right afterwards gives 0 of 1. This
        // takes the answers in the order of the vector, so they must not be sorted otherwise
        // before.
        if (!seen.emplace(a.heading + '\t' + a.question, true).second) continue;  // not a first answer
        auto it = std::find_if(shares.begin(), shares.end(), [&](const HeadingShare& s) { return s.heading == a.heading; });
        // The iterator is taken anew from insert, since growing the vector can move its elements.
        if (it == shares.end()) it = shares.insert(shares.end(), HeadingShare{a.heading});
        ++it->questions;
        it->right += a.right ? 1 : 0;
    }
    // A stable sort is needed for ties: 1 of 2 and 2 of 4 both give 0.5 and keep their order of
    // appearance.
    std::stable_sort(shares.begin(), shares.end(),
                     [](const HeadingShare& a, const HeadingShare& b) { return a.share() < b.share(); });
    return shares;
}

// The distinct courses, first those of the examinations and then those that have answers alone, so
// a course without a scored examination is still listed.
std::vector<std::string> coursesOf(const learner::History& h) {
    std::vector<std::string> courses;
    auto add = [&](const std::string& c) {
        if (std::find(courses.begin(), courses.end(), c) == courses.end()) courses.push_back(c);
    };
    for (const auto& e : h.exams) add(e.course);
    for (const auto& a : h.answers) add(a.course);
    return courses;
}

// An empty `only` stands for every course. Otherwise the name must equal the recorded one exactly,
// which is why main resolves the path first.
void printTable(const learner::History& h, const std::string& only) {
    const std::vector<std::string> courses = coursesOf(h);
    bool any = false;
    for (const std::string& course : courses) {
        if (!only.empty() && course != only) continue;
        any = true;
        std::printf("Course %s\n\n", course.c_str());
        // Counts the rows printed: the column heads come before the first row, and a count still
        // at 0 afterwards means that no examination was scored.
        int n = 0;
        for (const auto& e : h.exams)
            if (e.course == course) {
                if (n++ == 0) std::printf("  examination       score  questions   time  wrong\n");
                std::string wrong;
                // The comma goes before each number but the first, so 3, 7 and 12 become "3,7,12".
                for (size_t i = 0; i < e.wrong.size(); ++i) wrong += (i ? "," : "") + std::to_string(e.wrong[i]);
                // Minutes are not carried into hours: 3725 seconds print as 62:05.
                std::printf("  %-16s  %5d  %9d  %2ld:%02ld  %s\n", shortTime(e.when).c_str(), e.score, e.questions,
                            e.seconds / 60, e.seconds % 60, wrong.empty() ? "-" : wrong.c_str());
            }
        if (n == 0) std::printf("  no examination scored\n");
        const std::vector<HeadingShare> shares = sharesOf(h.answers, course);
        std::printf("\n");
        if (shares.empty()) std::printf("  no question answered\n");
        else std::printf("  right first answers, weakest first\n");
        // Shares are rounded to whole per cent, so 2 of 3 prints as 67%; the counts beside it keep
        // the exact figure.
        for (const HeadingShare& s : shares)
            std::printf("  %3d%%  %2d/%-2d  %s\n", int(std::lround(100 * s.share())), s.right, s.questions,
                        s.heading.empty() ? "(no heading)" : s.heading.c_str());
        std::printf("\n");
    }
    // Reached with `any` unset when there are no courses or when none matches `only`; the two
    // cases get different sentences.
    if (!any) std::printf(only.empty() ? "No records yet.\n" : "No records of this course.\n");
}

// ------------------------------------------------------------ the picture

struct Font {
    // The three handles depend on one another: the face belongs to the library, and the cairo face
    // draws through the FreeType face without owning it. Releasing an earlier one while cairo can
    // still draw would leave the later ones dangling.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    bool open(std::string* why) {
        // Tried in this order. The second path matters when the build has set another one for the
        // first.
        const char* candidates[] = {IPA_GOTHIC_TTF, "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"};
        if (FT_Init_FreeType(&library) != 0) { *why = "FreeType does not start"; return false; }
        // FreeType returns 0 on success, so the first file that opens ends the search. The face
        // stays null when none does, and the test after the loop reads that.
        for (const char* c : candidates)
            if (FT_New_Face(library, c, 0, &face) == 0) break;
        if (!face) {
            *why = std::string("the font IPA Gothic is missing (") + IPA_GOTHIC_TTF + "; Debian package fonts-ipafont-gothic)";
            return false;
        }
        cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
        return true;
    }
};

// Draws s with its baseline at y, in the colour and font face set before. alignRight is the part
// of the text's width that lies left of x: 0 starts at x, 0.5 centres on it, 1 ends there. A text
// 60 wide at x 300 starts at 240 with 1 and at 270 with 0.5. Afterwards cairo's current point is
// at the end of the text.
void text(cairo_t* cr, double x, double y, double size, const std::string& s, double alignRight = 0) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    cairo_move_to(cr, x - alignRight * ext.x_advance, y);
    cairo_show_text(cr, s.c_str());
}

// Where the bars of the headings begin, and the height of each.
constexpr double PICTURE_BARS_TOP = 370, BAR_ROW = 28;

// Draws the same picture for both file formats, since it knows nothing but the cairo context. The
// context must already have its font face, and height must have been worked out from the number of
// headings, as plot does.
void drawPicture(cairo_t* cr, double width, double height, const learner::History& h, const std::string& course) {
    // The ground has to be painted: an image surface starts black and an SVG surface transparent.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Pointers into h, in the order of the records; h must not change while they are in use.
    std::vector<const learner::ExamRecord*> exams;
    for (const auto& e : h.exams)
        if (e.course == course) exams.push_back(&e);
    const std::vector<HeadingShare> shares = sharesOf(h.answers, course);

    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    text(cr, 24, 36, 20, "\xe6\x86\xb2\xe6\xb3\x95\xe3\x80\x80\xe5\xad\xa6\xe7\xbf\x92\xe3\x81\xae\xe8\xa8\x98\xe9\x8c\xb2");  // 憲法　学習の記録
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
    text(cr, width - 24, 36, 11, course, 1);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);

    // The scores over time: 0 ... 100 up, the examinations' times across.
    const double left = 70, right = width - 30, top = 80, bottom = 300;
    text(cr, 24, 66, 15, "\xe4\xba\x88\xe6\x83\xb3\xe5\x95\x8f\xe9\xa1\x8c\xe3\x81\xae\xe5\xbe\x97\xe7\x82\xb9");  // 予想問題の得点
    cairo_set_line_width(cr, 1);
    // Six grid lines, from 0 at y 300 to 100 at y 80. Cairo's y grows downwards, so the share of
    // the height is taken from the bottom: 20 points lie at 300 - 44 = 256.
    for (int v = 0; v <= 100; v += 20) {
        const double y = bottom - (bottom - top) * v / 100;
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_new_path(cr);
        cairo_move_to(cr, left, y);
        cairo_line_to(cr, right, y);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        text(cr, left - 8, y + 5, 12, std::to_string(v) + "\xe7\x82\xb9", 1);  // 点
    }
    // The branch is also needed for the code below, which takes the minimum, the front and the
    // back of the list and so needs at least one examination.
    if (exams.empty()) {
        text(cr, (left + right) / 2, (top + bottom) / 2, 15,
             "\xe3\x81\xbe\xe3\x81\xa0\xe6\x8e\xa1\xe7\x82\xb9\xe3\x81\x95\xe3\x82\x8c\xe3\x81\x9f\xe8\xa9\xa6\xe9\xa8\x93\xe3\x81\xaf\xe3\x81\x82\xe3\x82\x8a\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93",
             0.5);  // まだ採点された試験はありません
    } else {
        std::vector<double> t(exams.size());
        // A time that cannot be read takes that of the examination before it, so its score is
        // still drawn; the first one, having none before it, gets 0.
        for (size_t i = 0; i < exams.size(); ++i)
            if (!epochOf(exams[i]->when, &t[i])) t[i] = i ? t[i - 1] : 0;
        // Minimum and maximum instead of first and last, because the records need not be in the
        // order of their times.
        const double t0 = *std::min_element(t.begin(), t.end()), t1 = *std::max_element(t.begin(), t.end());
        // Places an examination across the chart in proportion to its time, 20 in from both ends:
        // with a width of 900 the points run from 90 to 850, and one halfway in time lies at 470.
        // A single examination is centred. When all times are equal the division would be by zero,
        // so the points are spread evenly by their index.
        auto xOf = [&](size_t i) {
            if (exams.size() == 1) return (left + right) / 2;
            if (t1 > t0) return left + 20 + (right - left - 40) * (t[i] - t0) / (t1 - t0);
            return left + 20 + (right - left - 40) * double(i) / double(exams.size() - 1);
        };
        // The same scale as the grid lines: a score of 75 lies at 300 - 165 = 135.
        auto yOf = [&](size_t i) { return bottom - (bottom - top) * exams[i]->score / 100.0; };
        cairo_set_source_rgb(cr, 0.15, 0.35, 0.75);
        cairo_set_line_width(cr, 2);
        cairo_new_path(cr);
        // The first point starts the path and the later ones extend it. A single examination gives
        // a start without a line, so nothing but its dot shows.
        for (size_t i = 0; i < exams.size(); ++i)
            (i ? cairo_line_to : cairo_move_to)(cr, xOf(i), yOf(i));
        cairo_stroke(cr);
        // Drawn after the line, so that the dots and scores lie on top of it.
        for (size_t i = 0; i < exams.size(); ++i) {
            cairo_new_path(cr);  // not joined to where the last label ended
            cairo_arc(cr, xOf(i), yOf(i), 4.5, 0, 2 * M_PI);
            cairo_fill(cr);
            text(cr, xOf(i), yOf(i) - 9, 12, std::to_string(exams[i]->score), 0.5);
        }
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        // Dates stand under the first and the last examination alone. The first begins at its
        // point and the last ends at its own, which keeps both inside the picture; a single one is
        // centred.
        text(cr, xOf(0), bottom + 18, 12, shortTime(exams.front()->when).substr(0, 10), exams.size() == 1 ? 0.5 : 0);
        if (exams.size() > 1) text(cr, xOf(exams.size() - 1), bottom + 18, 12, shortTime(exams.back()->when).substr(0, 10), 1);
    }

    // The share right per heading: a bar each, weakest at the top.
    const double barsTop = PICTURE_BARS_TOP, labelRight = 300, barLeft = 310, barRight = width - 90;
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    text(cr, 24, barsTop - 18, 15,
         "\xe8\xa6\x8b\xe5\x87\xba\xe3\x81\x97\xe3\x81\x94\xe3\x81\xa8\xe3\x81\xae\xe6\xad\xa3\xe7\xad\x94\xe7\x8e\x87\xef\xbc\x88\xe6\x9c\x80\xe5\x88\x9d\xe3\x81\xae\xe8\xa7\xa3\xe7\xad\x94\xef\xbc\x89");  // 見出しごとの正答率（最初の解答）
    const double row = BAR_ROW;
    if (shares.empty())
        text(cr, width / 2, barsTop + 30, 15,
             "\xe3\x81\xbe\xe3\x81\xa0\xe8\xa7\xa3\xe7\xad\x94\xe3\x81\xae\xe8\xa8\x98\xe9\x8c\xb2\xe3\x81\xaf\xe3\x81\x82\xe3\x82\x8a\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93",
             0.5);  // まだ解答の記録はありません
    // Row i starts at 370 + 28 * i, so the third heading is at 426. The vertical parts below are
    // fractions of the row, so they follow BAR_ROW when it changes.
    for (size_t i = 0; i < shares.size(); ++i) {
        const HeadingShare& s = shares[i];
        const double y = barsTop + row * double(i);
        // At the present row height the cap of 14 applies, as 28 * 0.6 is 16.8; rows lower than
        // about 23 would shrink the text.
        const double size = std::min(14.0, row * 0.6);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        text(cr, labelRight, y + row * 0.65, size,
             s.heading.empty() ? "\xef\xbc\x88\xe8\xa6\x8b\xe5\x87\xba\xe3\x81\x97\xe3\x81\xaa\xe3\x81\x97\xef\xbc\x89" : bareHeading(s.heading), 1);  // （見出しなし）
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        cairo_new_path(cr);
        // The grey bar is the full 100%, 500 wide at a picture width of 900. The coloured part is
        // drawn over it from the same left edge.
        cairo_rectangle(cr, barLeft, y + row * 0.15, barRight - barLeft, row * 0.7);
        cairo_fill(cr);
        const double share = s.share();
        // Red below one half, green from exactly one half upwards.
        cairo_set_source_rgb(cr, share < 0.5 ? 0.85 : 0.2, share < 0.5 ? 0.3 : 0.6, share < 0.5 ? 0.25 : 0.3);
        // Three of four gives 375 of the 500. No new path is needed here, because cairo_fill has
        // cleared the last one.
        cairo_rectangle(cr, barLeft, y + row * 0.15, (barRight - barLeft) * share, row * 0.7);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        text(cr, barRight + 6, y + row * 0.65, size,
             std::to_string(int(std::lround(100 * share))) + "% " + std::to_string(s.right) + "/" + std::to_string(s.questions));
    }
}

// The size is tested first because the subtraction is unsigned and would wrap for a string shorter
// than the ending.
bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Draws into a temporary file beside the target and puts it in place when everything has
// succeeded, so a failed run leaves an earlier picture as it was. On false, why holds the reason.
bool plot(const std::string& file, const learner::History& h, const std::string& course, std::string* why) {
    // The font lives as long as the program: cairo's caches may hold it to the end.
    static Font* fontHolder = new Font;
    Font& font = *fontHolder;
    if (!font.cairoFace && !font.open(why)) return false;
    const double width = 900;
    // Space for at least one row, since the notice that there are no answers takes the place of a
    // bar. One row gives 370 + 28 + 30 = 428, five give 540. sharesOf is called again in
    // drawPicture and yields the same number of rows.
    const double height = PICTURE_BARS_TOP + BAR_ROW * double(std::max<size_t>(1, sharesOf(h.answers, course).size())) + 30;
    const bool svg = endsWith(file, ".svg") || endsWith(file, ".SVG");
    // The process number keeps two runs that draw the same picture from writing into one temporary
    // file.
    const std::string temp = file + ".new-" + std::to_string(::getpid());
    // The SVG surface writes to the temporary file itself, while the image surface stays in memory
    // until it is saved as PNG below.
    cairo_surface_t* surface = svg ? cairo_svg_surface_create(temp.c_str(), width, height)
                                   : cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(width), int(height));
    // Cairo hands back an error surface and not null when creation fails, so the status has to be
    // asked before drawing.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        *why = file + ": " + cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        removeFile(temp.c_str());
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, font.cairoFace);
    drawPicture(cr, width, height, h, course);
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_status(surface);
    // Has to come before cairo_surface_finish, after which the surface can no longer be used as a
    // source of pixels.
    if (!svg && status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png(surface, temp.c_str());
    cairo_surface_finish(surface);  // the SVG file is written out here
    // Finishing can itself fail, for example on a full disk, so the status is asked again; an
    // error found earlier is kept.
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *why = file + ": " + cairo_status_to_string(status);
        removeFile(temp.c_str());
        return false;
    }
    if (!replaceFile(temp.c_str(), file.c_str())) {
        *why = file + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir, course, plotFile;
    bool clear = false, yes = false;
    for (int i = 1; i < argc; ++i) {
        // A long option may carry its value after "=": "--plot=a.svg" becomes a = "--plot" and
        // value = "a.svg". The cut is at the first "=", so the value may contain more of them.
        std::string a = argv[i], value;
        const size_t eq = a.find('=');
        const bool hasValue = a.compare(0, 2, "--") == 0 && eq != std::string::npos;
        if (hasValue) { value = a.substr(eq + 1); a = a.substr(0, eq); }
        // Fetches the value of the present option: the part after "=", or else the next argument,
        // which is then used up by moving i on. False when the arguments end here.
        auto take = [&]() {
            if (hasValue) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") { usage(); return 0; }
        if (a == "--version") { std::printf("kenpo-history %s\n", KENPO_VERSION); return 0; }
        if (a == "--state-dir" || a == "--course" || a == "--plot") {
            // An empty value is refused too, so an empty dir, course or plotFile later on means
            // that the option was not given.
            if (!take() || value.empty()) return usageError("option '" + a + "' needs a value");
            (a == "--state-dir" ? dir : a == "--course" ? course : plotFile) = value;
        } else if (a == "--clear" || a == "--yes") {
            if (hasValue) return usageError("option '" + a + "' takes no value");
            (a == "--clear" ? clear : yes) = true;
        } else {
            // The message shows argv[i] as typed, because a has lost what followed "=". An empty
            // argument is safe to test, as a[0] is then the terminating zero.
            return usageError("unknown " + std::string(a[0] == '-' ? "option" : "argument") + " '" + argv[i] + "'");
        }
    }
    // Tested before anything is read or printed. plot relies on it, since it takes whatever is not
    // SVG for PNG.
    if (!plotFile.empty() && !endsWith(plotFile, ".svg") && !endsWith(plotFile, ".png") &&
        !endsWith(plotFile, ".SVG") && !endsWith(plotFile, ".PNG"))
        return usageError("the picture's name ends in .svg or .png: '" + plotFile + "'");
    if (clear && !plotFile.empty()) return usageError("--clear draws no picture");
    if (dir.empty()) dir = learner::defaultFolder();
    if (dir.empty()) return usageError("no state folder: neither XDG_STATE_HOME nor HOME is set; use --state-dir");
    // Records are picked by comparing the course's name as text, so a relative path or a link is
    // resolved first. When that fails, for instance because the course is gone, the name stays as
    // typed and can still match its records.
    if (!course.empty()) {
        if (char* full = ::realpath(course.c_str(), nullptr)) {
            course = full;
            // realpath allocated the buffer, as it was given none, and the caller has to free it.
            std::free(full);
        }
    }
    const std::string path = dir + "/" + learner::HISTORY_FILE;

    std::string text;
    FILE* in = openReadStream(path.c_str());
    if (!in) {
        // A file that does not exist is no error: text stays empty and `in` stays null, which the
        // later branches read as "no history yet".
        if (errno != ENOENT) {
            std::fprintf(stderr, "%s: %s: %s\n", me, path.c_str(), std::strerror(errno));
            return 1;
        }
    } else {
        char buffer[8192];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
        // Has to be asked before fclose, which ends the stream and its error flag.
        const bool bad = std::ferror(in);
        std::fclose(in);
        if (bad) {
            std::fprintf(stderr, "%s: %s: cannot be read\n", me, path.c_str());
            return 1;
        }
    }
    std::vector<std::string> warnings;
    const learner::History h = learner::parseHistory(text, path, &warnings);
    // Damaged lines are reported but do not change the exit status; the rest is still shown.
    for (const std::string& w : warnings) std::fprintf(stderr, "%s: %s\n", me, w.c_str());

    // Comes after the parsing because the question below names the number of records.
    if (clear) {
        if (!in) {
            std::printf("No history in %s: nothing to remove.\n", dir.c_str());
            return 0;
        }
        if (!yes) {
            // Without a terminal nobody can answer, so the command stops with a failure and leaves
            // the file alone.
            if (!::isatty(0)) {
                std::fprintf(stderr, "%s: --clear asks on the terminal, and there is none: give --yes to remove %s\n", me,
                             path.c_str());
                return 1;
            }
            std::printf("Remove the history %s (%zu examinations, %zu answers)? [y/N] ", path.c_str(), h.exams.size(),
                        h.answers.size());
            // The question ends without a newline, so it could otherwise stay in the buffer while
            // the program waits.
            std::fflush(stdout);
            std::string reply;
            std::getline(std::cin, reply);
            // Just these spellings agree. End of input leaves the reply empty and so counts as no.
            if (reply != "y" && reply != "Y" && reply != "yes" && reply != "YES" && reply != "Yes") {
                std::printf("Nothing removed.\n");
                return 0;
            }
        }
        if (!removeFile(path.c_str())) {
            std::fprintf(stderr, "%s: %s: %s\n", me, path.c_str(), std::strerror(errno));
            return 1;
        }
        std::printf("Removed %s.\n", path.c_str());
        return 0;
    }

    if (!in) std::printf("No history yet in %s.\n", dir.c_str());
    else printTable(h, course);
    // Runs without a history as well: the picture then holds the empty chart and its two notices.
    if (!plotFile.empty()) {
        std::string drawn = course;
        if (drawn.empty()) {
            // The course of the newest record.
            const std::string* newest = nullptr;
            std::string newestWhen;
            // The last examination in the list is taken as the newest. The answers then compete
            // with it by time.
            for (const auto& e : h.exams) newest = &e.course, newestWhen = e.when;
            // Times are compared as text, which orders ISO 8601 times of the same offset
            // correctly. Because of ">=" an answer wins a tie, and among equal answers the last
            // one.
            for (const auto& a : h.answers)
                if (!newest || a.when >= newestWhen) newest = &a.course, newestWhen = a.when;
            if (newest) drawn = *newest;
        }
        std::string why;
        if (!plot(plotFile, h, drawn, &why)) {
            std::fprintf(stderr, "%s: no picture: %s\n", me, why.c_str());
            // The table has already been printed by now; the status tells that the picture failed.
            return 1;
        }
        std::printf("Picture: %s\n", plotFile.c_str());
    }
    return 0;
}
