// coursetool preview: plays the courseware headless over a course, one run for
// the fixed screens (the mouse question, the preface, the tables of contents,
// every help text, the settings dialog, the examination's screens) and one run
// for each question, snapping every screen and every page of a scrolled text;
// then writes the pictures and a contact sheet, index.html, that sets each
// question's pictures beside its title, its key, its text and the warnings of
// `coursetool check` about it; the pictures of a question that does not fit
// its window are framed in red on the sheet.
#include "tools/preview.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "content/contentfile.h"
#include "sjis/convert.h"
#include "tools/check.h"
#include "tools/dump.h"
#include "tools/screenfit.h"
#include "tools/source.h"
#include "tools/writer.h"

namespace fs = std::filesystem;

namespace {

// One picture of the contact sheet: a screen, or the pages of a scrolled one.
struct Shot {
    std::string name;     // file name stem: NAME-1.png, NAME-2.png, ...
    std::string caption;  // what the picture shows, in Japanese
    int pages = 1;        // pages asked for; pages equal to the one before are dropped
    std::vector<std::string> files;  // the pictures kept (img/NAME-P.png)
    std::vector<std::string> texts;  // their text planes
};

// One run of the courseware: its script and the shots it takes.
struct Run {
    std::string name;
    std::string script;
    std::vector<Shot> shots;
    int status = -1;
    std::string messages;  // standard error of the run
};

// Builds a headless script, recording which snapshots it takes.
struct Script {
    Run& run;
    void step(const std::string& s) { run.script += s + "\n"; }
    // Snaps the screen, then pages on with ROLL UP and snaps again, `pages` times.
    void shot(const std::string& name, const std::string& caption, int pages = 1) {
        run.shots.push_back({name, caption, pages, {}, {}});
        for (int p = 1; p <= pages; ++p) {
            if (p > 1) step("key RollUp");
            step("snap " + name + "-" + std::to_string(p));
        }
    }
    // The pages after the first of a shot taken earlier: the choices scrolled on
    // with ROLL UP, once the comments have been seen on the unscrolled screen.
    void morePages(const Shot& s) {
        for (int p = 2; p <= s.pages; ++p) {
            step("key RollUp");
            step("snap " + s.name + "-" + std::to_string(p));
        }
    }
    // Opens entry n of the table of contents on the screen with a double click.
    void open(int n) {
        const int col = n <= 18 ? 5 : 45, row = n <= 18 ? n + 3 : n - 15;
        step("move " + std::to_string(col) + " " + std::to_string(row));
        step("dblclick");
    }
    // The help of the screen, every page, closed again.
    void help(int topic, const std::string& title) {
        step("key Help");
        shot("help" + std::to_string(topic), "画面ヘルプ " + std::to_string(topic) + "「" + title + "」", kHelpPages);
        step("key Esc");
    }
    void quit() {
        step("key F7");
        step("key Return");
    }
    static constexpr int kHelpPages = 4;
};

constexpr int kExplanationPages = 8;
constexpr int kCommentPages = 3;
constexpr int kQuestionPages = 3;
constexpr int kPrefacePages = 6;

struct Entry {
    int number = 0;  // 1-based place in its list
    int32_t key = 0;
    std::string title;  // UTF-8
};

struct Question {
    Entry entry;
    bool mock = false;
    int answer = 0;  // the correct choice, 0 when the question text is missing
    std::vector<std::string> warnings;
    std::vector<std::string> fit;  // what does not fit its window
    size_t run = 0;                // index of its run
};

std::string htmlEscape(const std::string& s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The entries of the list within the places of a table of contents.
std::vector<Entry> listEntries(const std::vector<SourceEntry>& list) {
    std::vector<Entry> out;
    for (size_t i = 0; i < list.size() && i < static_cast<size_t>(kTocPlaces); ++i)
        out.push_back({static_cast<int>(i) + 1, list[i].key, sjisToUtf8(list[i].title, "?")});
    return out;
}

// The numbers in a message, as written in it ("question 130", "text 30131").
std::set<int64_t> numbersIn(const std::string& s) {
    std::set<int64_t> out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] >= '0' && s[i] <= '9' && (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1]))))) {
            size_t j = i;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            if (j - i <= 10) out.insert(std::stoll(s.substr(i, j - i)));
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

// The courseware: the option, else beside coursetool (installed), else in the
// build tree around it.
std::string findProgram(const std::string& given) {
    if (!given.empty()) return given;
    std::vector<fs::path> places;
    if (const char* d = std::getenv("KENPO_BIN_DIR"); d && *d) places.push_back(d);
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        places.push_back(self.parent_path());
        places.push_back(self.parent_path().parent_path() / "courseware");
    }
    for (const fs::path& p : places) {
        const fs::path f = p / "qm417dem";
        if (::access(f.c_str(), X_OK) == 0 && fs::is_regular_file(f, ec)) return f.string();
    }
    return "";
}

// Starts the courseware on one run's script in its own folder; the pid, or -1.
pid_t startRun(const std::string& program, const fs::path& dir, const std::string course[4]) {
    const std::string script = (dir / "run.script").string(), snaps = (dir / "snaps").string(),
                      err = (dir / "stderr").string();
    std::vector<std::string> args = {program, "--script", script, "--snap-dir", snaps, "--printer", "/dev/null",
                                     course[0], course[1], course[2], course[3]};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: its own working folder (the courseware's work files go there),
    // no input, its messages into a file.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Plays every run, `jobs` at a time.
bool playRuns(std::vector<Run>& runs, const std::string& program, const fs::path& work, const std::string course[4],
              int jobs, std::string& error) {
    std::map<pid_t, size_t> running;
    size_t next = 0;
    while (next < runs.size() || !running.empty()) {
        while (next < runs.size() && static_cast<int>(running.size()) < jobs) {
            const fs::path dir = work / std::to_string(next);
            std::error_code ec;
            fs::create_directories(dir / "snaps", ec);
            std::ofstream(dir / "run.script") << runs[next].script;
            if (ec) {
                error = dir.string() + ": " + ec.message();
                return false;
            }
            const pid_t pid = startRun(program, dir, course);
            if (pid < 0) {
                error = std::string("cannot start the courseware: ") + std::strerror(errno);
                return false;
            }
            running[pid] = next++;
        }
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            error = std::string("waiting for the courseware: ") + std::strerror(errno);
            return false;
        }
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        Run& r = runs[it->second];
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        readFile((work / std::to_string(it->second) / "stderr").string(), r.messages);
        running.erase(it);
    }
    return true;
}

// Moves a run's pictures into img/, dropping pages equal to the one before
// (the end of a text was reached).
void collectShots(Run& run, const fs::path& snaps, const fs::path& img) {
    for (Shot& s : run.shots) {
        std::string previous;
        for (int p = 1; p <= s.pages; ++p) {
            const std::string stem = s.name + "-" + std::to_string(p);
            std::string text;
            if (!readFile((snaps / (stem + ".txt")).string(), text)) break;
            if (p > 1 && text == previous) break;
            std::error_code ec;
            fs::rename(snaps / (stem + ".png"), img / (stem + ".png"), ec);
            if (ec) break;
            s.files.push_back("img/" + stem + ".png");
            s.texts.push_back(text);
            previous = text;
        }
    }
}

// The run of the fixed screens, with every help text on the screen that shows it.
Run fixedScreensRun(const std::vector<Entry>& main, const std::vector<Entry>& mock) {
    Run run{"screens", "", {}, -1, ""};
    Script s{run};
    s.shot("mouse", "起動時の確認");
    s.step("key Return");
    s.shot("preface", "まえがき", kPrefacePages);
    s.help(0, "はしがき画面");
    s.step("key Return");
    s.shot("toc", "講座の目次");
    s.help(1, "ヌビエラの目次");
    // The help menu and the five texts on operating the program, the version screen.
    static const char* const kOperation[] = {"ヘルプの使用方法", "使用キー及び使用方法", "テキストのスクロール",
                                             "動作環境の設定", "ウィンドウの操作"};
    s.step("key Help");
    s.shot("helpmenu", "ヘルプ・メニュー");
    s.step("key Esc");
    for (int i = 0; i < 5; ++i) {
        s.step("key Help");
        s.step("type " + std::to_string(i + 1));
        s.shot("operation" + std::to_string(i), std::string("操作ヘルプ「") + kOperation[i] + "」",
               Script::kHelpPages);
    }
    s.step("key Help");
    s.step("type 7");
    s.shot("version", "バージョン情報");
    s.step("key Return");
    s.step("key Esc");
    s.step("key F9");
    s.shot("settings", "動作環境の設定");
    s.help(14, "ヌビエラの動作環境");
    s.step("key Esc");
    const auto firstQuestion = std::find_if(main.begin(), main.end(), [](const Entry& e) { return e.key > 0; });
    if (firstQuestion != main.end()) {
        s.open(firstQuestion->number);
        s.help(2, "ヌビエラの問題");
        s.step("type 1");
        s.help(3, "ヌビエラの解答");
        s.step("key Return");
        s.shot("answermenu", "解答のあとのメニュー");
        s.step("type 2");
        s.help(4, "ヌビエラの解説");
        s.step("key F3");
    }
    const auto exam = std::find_if(main.begin(), main.end(), [](const Entry& e) { return e.key == -1; });
    const bool mockQuestion = std::any_of(mock.begin(), mock.end(), [](const Entry& e) { return e.key > 0; });
    if (exam != main.end() && mockQuestion) {
        s.open(exam->number);
        s.shot("mockstart", "翌年度予想問題の開始");
        s.help(5, "翌年度予想問題の開始");
        s.step("key Return");
        s.help(6, "翌年度予想問題");
        s.step("type 1");
        s.shot("mockmenu", "予想問題の解答のあとのメニュー");
        s.step("type 2");
        s.shot("mocktoc", "予想問題の目次");
        s.help(15, "予想問題の目次");
        s.step("key F5");
        s.shot("scoreconfirm", "採点の確認");
        s.step("key Return");
        s.shot("score", "採点画面（１問だけ解答したとき）");
        s.help(8, "採点画面");
        s.step("key F5");
        s.shot("reviewtoc", "予想問題の解説用目次");
        s.help(12, "予想問題の解説用目次");
        s.step("key Return");
        s.help(13, "予想問題目次からの解説");
        s.step("key F5");
        s.help(9, "採点画面からの問題の再表示");
        s.step("type 1");
        s.help(10, "再表示問題の解答");
        s.step("key Return");
        s.shot("reviewmenu", "再表示問題の解答のあとのメニュー");
        s.step("type 2");
        s.help(11, "再表示問題に関する解説");
    }
    s.quit();
    return run;
}

std::string stem(const Question& q) { return (q.mock ? "m" : "q") + std::to_string(q.entry.key); }

// One course question: the question and its pages, the comment on each choice,
// the explanation's pages.
Run courseQuestionRun(const Question& q) {
    Run run{stem(q), "", {}, -1, ""};
    Script s{run};
    s.step("key Return");
    s.step("key Return");
    s.open(q.entry.number);
    const std::string n = stem(q);
    s.shot(n + "-question", "問題");
    run.shots[0].pages = kQuestionPages;
    for (int c = 1; c <= 5; ++c) {
        s.step("type " + std::to_string(c));
        s.shot(n + "-comment" + std::to_string(c), "選択肢" + std::to_string(c) + "へのコメント", kCommentPages);
        s.step("key Esc");
        s.step("type 3");
    }
    s.morePages(run.shots[0]);
    s.step("type 1");
    s.step("key Return");
    s.step("type 2");
    s.shot(n + "-explanation", "解説", kExplanationPages);
    s.quit();
    return run;
}

// One examination question: as the examination shows it, then, after scoring,
// its explanation from the review table of contents, the question shown again
// and the comment on each choice.
Run mockQuestionRun(const Question& q, int examEntry) {
    Run run{stem(q), "", {}, -1, ""};
    Script s{run};
    const std::string n = stem(q);
    s.step("key Return");
    s.step("key Return");
    s.open(examEntry);
    s.step("key Return");
    s.step("key F3");
    s.open(q.entry.number);
    s.shot(n + "-question", "問題（試験中）");
    s.step("key F4");
    s.step("key Return");
    s.step("key F5");
    s.open(q.entry.number);
    s.shot(n + "-explanation", "解説", kExplanationPages);
    s.step("key F5");
    s.shot(n + "-review", "問題（採点後の再表示）");
    const size_t review = run.shots.size() - 1;
    run.shots[review].pages = kQuestionPages;
    for (int c = 1; c <= 5; ++c) {
        s.step("type " + std::to_string(c));
        s.shot(n + "-comment" + std::to_string(c), "選択肢" + std::to_string(c) + "へのコメント", kCommentPages);
        s.step("key Esc");
        s.step("type 3");
    }
    s.morePages(run.shots[review]);
    s.quit();
    return run;
}

// A run that did not end as its script asks, as a line for the sheet.
std::string runProblem(const Run& r) {
    if (r.status == 0) return "";
    std::string m = "the courseware ended with status " + std::to_string(r.status);
    if (!r.messages.empty()) m += ": " + r.messages.substr(0, 400);
    return m;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The lines of a screen that differ from those of `base` (the screen beneath a
// window), so that a comment's text is not lost among the question's.
std::string changedLines(const std::string& text, const std::string& base) {
    const std::vector<std::string> a = linesOf(text), b = linesOf(base);
    std::string out;
    for (size_t i = 0; i < a.size(); ++i)
        if (i >= b.size() || a[i] != b[i]) out += a[i] + "\n";
    return out;
}

void writeShots(std::ostream& o, const std::vector<Shot>& shots, bool marked, const std::string& base = "") {
    for (const Shot& s : shots) {
        for (size_t p = 0; p < s.files.size(); ++p) {
            o << "<figure" << (marked ? " class=\"unfit\"" : "") << "><a href=\"" << s.files[p] << "\"><img src=\""
              << s.files[p] << "\" width=\"320\" height=\"200\" alt=\"" << htmlEscape(s.caption) << "\">"
              << (marked ? "<span class=\"mark\">画面に収まらない</span>" : "") << "</a>"
              << "<figcaption>" << htmlEscape(s.caption);
            if (s.files.size() > 1) o << "（" << p + 1 << "/" << s.files.size() << "）";
            o << "</figcaption><pre>" << htmlEscape(base.empty() ? s.texts[p] : changedLines(s.texts[p], base))
              << "</pre></figure>\n";
        }
    }
}

const char* const kStyle =
    "body{font-family:sans-serif;margin:1em;background:#f4f4f4}"
    "section{background:#fff;margin:1em 0;padding:.5em 1em;border:1px solid #ccc;display:flex;flex-wrap:wrap;align-items:flex-start}"
    "section>h2,section>p,section>ul{flex-basis:100%}"
    "h2{margin:.2em 0}.meta{color:#333}.warn{color:#a00}"
    "figure{display:inline-flex;gap:.5em;margin:.4em;vertical-align:top;border:1px solid #ddd;padding:.3em}"
    "figure a{position:relative;display:inline-block;line-height:0}"
    "figure.unfit img{outline:4px solid #e00;outline-offset:-4px}"
    "figure.unfit .mark{position:absolute;right:6px;bottom:6px;background:#e00;color:#fff;font-size:12px;"
    "line-height:1.4;padding:1px 4px}"
    "figcaption{writing-mode:horizontal-tb;font-size:.8em;width:7em}"
    "pre{font-size:9px;line-height:1.1;margin:0;max-width:40em;overflow:hidden}"
    "nav a{margin-right:.6em}";

bool writeSheet(const fs::path& file, const std::string& courseName, const std::vector<Run>& runs,
                const std::vector<Question>& questions, const std::vector<std::string>& general, std::string& error) {
    std::ostringstream o;
    o << "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>" << htmlEscape(courseName)
      << " — プレビュー</title><style>" << kStyle << "</style></head><body>\n<h1>" << htmlEscape(courseName)
      << " — プレビュー</h1>\n<nav>";
    for (const Question& q : questions)
        o << "<a href=\"#" << stem(q) << "\">" << (q.mock ? "予" : "") << q.entry.key << "</a>";
    o << "</nav>\n";
    if (!general.empty()) {
        o << "<section><h2>コースの警告</h2><ul class=\"warn\">";
        for (const std::string& w : general) o << "<li>" << htmlEscape(w) << "</li>";
        o << "</ul></section>\n";
    }
    o << "<section id=\"screens\"><h2>固定の画面とヘルプ</h2>\n";
    if (const std::string p = runProblem(runs[0]); !p.empty()) o << "<p class=\"warn\">" << htmlEscape(p) << "</p>";
    writeShots(o, runs[0].shots, false);
    o << "</section>\n";
    for (const Question& q : questions) {
        const Run& r = runs[q.run];
        o << "<section id=\"" << stem(q) << "\"><h2>" << (q.mock ? "翌年度予想問題" : "講座") << "（目次の" << q.entry.number
          << "番目）　" << htmlEscape(q.entry.title) << "</h2>\n<p class=\"meta\">キー " << q.entry.key << "　正解 "
          << (q.answer ? std::to_string(q.answer) : std::string("（なし）")) << "</p>\n";
        if (!q.fit.empty() || !q.warnings.empty() || r.status != 0) {
            o << "<ul class=\"warn\">";
            for (const std::string& w : q.fit) o << "<li>画面に収まらない: " << htmlEscape(w) << "</li>";
            for (const std::string& w : q.warnings) o << "<li>" << htmlEscape(w) << "</li>";
            if (r.status != 0) o << "<li>" << htmlEscape(runProblem(r)) << "</li>";
            o << "</ul>\n";
        }
        std::string beneath;  // the question as the comments' windows cover it
        for (const Shot& s : r.shots) {
            const bool question = s.name.ends_with("-question") || s.name.ends_with("-review");
            if (question && !s.texts.empty()) beneath = s.texts[0];
            const bool comment = s.name.find("-comment") != std::string::npos;
            writeShots(o, {s}, question && !q.fit.empty(), comment ? beneath : "");
        }
        o << "</section>\n";
    }
    o << "</body></html>\n";
    const fs::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << o.str();
        if (!out.flush()) {
            error = tmp.string() + ": cannot write";
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
    if (ec) error = file.string() + ": " + ec.message();
    return !ec;
}

bool isBuiltCourse(const fs::path& dir) {
    std::error_code ec;
    for (const char* f : {"k38text.dat", "k38text.idx", "k38cntnt.mai", "k38cntnt.apd"})
        if (!fs::is_regular_file(dir / f, ec)) return false;
    return true;
}

// Removes the scratch folder of the runs however the preview ends.
struct ScratchFolder {
    fs::path path;
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

}  // namespace

bool writePreview(const PreviewOptions& options, std::string& error, std::string& notes) {
    std::error_code ec;
    // Absolute: the runs play in folders of their own.
    const fs::path out = fs::absolute(options.out, ec);
    const bool outExisted = fs::exists(out, ec);
    fs::create_directories(out / "img", ec);
    if (ec) {
        error = (out / "img").string() + ": " + ec.message();
        return false;
    }
    std::string work = (out / ".preview-XXXXXX").string();
    if (!::mkdtemp(work.data())) {
        error = out.string() + ": " + std::strerror(errno);
        return false;
    }
    ScratchFolder scratch{work};
    // A preview that fails leaves no OUT that it made.
    struct Undo {
        fs::path out;
        bool done = false;
        ~Undo() {
            std::error_code ec;
            if (!done && !out.empty()) fs::remove_all(out, ec);
        }
    } undo{outExisted ? fs::path() : out};

    // The course: built files to play, and its source for the keys and titles.
    CourseSource course;
    Diagnostics diag;
    fs::path built = fs::absolute(options.course, ec);
    std::vector<std::string> general;
    if (isBuiltCourse(options.course)) {
        const DumpPaths paths{(built / "k38text.dat").string(), (built / "k38text.idx").string(),
                              (built / "k38cntnt.mai").string(), (built / "k38cntnt.apd").string(), ""};
        std::string source;
        std::vector<std::string> dumpNotes;
        if (!dumpCourse(paths, source, dumpNotes, error)) return false;
        if (!parseCourseSource({{"course", source}}, course, diag, false)) {
            error = options.course + ": the course files do not read as a course";
            return false;
        }
        diag.warnings.clear();  // about the dumped source, not the author's
    } else {
        std::vector<SourceFile> files;
        CourseImages images;
        if (!readSourceDirectory(options.course, files, diag) || !parseCourseSource(files, course, diag, false) ||
            !buildCourseImages(course, images, error)) {
            if (error.empty()) {
                for (const std::string& e : diag.errors) error += (error.empty() ? "" : "\n") + e;
                error += "\ncoursetool: the course has errors; nothing previewed";
            }
            return false;
        }
        built = fs::path(work) / "course";
        if (!writeCourse(course, images, built.string(), error)) return false;
        for (const std::string& w : diag.warnings) general.push_back(w);
    }
    const std::string files[4] = {(built / "k38text.dat").string(), (built / "k38text.idx").string(),
                                  (built / "k38cntnt.mai").string(), (built / "k38cntnt.apd").string()};

    const std::string program = findProgram(options.program);
    if (program.empty()) {
        error = "cannot find the courseware qm417dem (set KENPO_BIN_DIR, or give --program)";
        return false;
    }

    // The questions, their correct choices and what check says about them.
    const std::vector<Entry> main = listEntries(course.mainEntries), mock = listEntries(course.apdEntries);
    std::map<int32_t, int> answers;
    for (const SourceText& t : course.texts) answers[t.key] = t.value;
    std::vector<Question> questions;
    for (const Entry& e : main)
        if (e.key > 0) questions.push_back({e, false, answers.count(e.key) ? answers[e.key] : 0, {}, {}, 0});
    const auto exam = std::find_if(main.begin(), main.end(), [](const Entry& e) { return e.key == -1; });
    for (const Entry& e : mock)
        if (e.key > 0) questions.push_back({e, true, answers.count(e.key) ? answers[e.key] : 0, {}, {}, 0});
    if (exam == main.end() && std::any_of(mock.begin(), mock.end(), [](const Entry& e) { return e.key > 0; }))
        general.push_back("the main list has no entry for the mock examination (key -1): its questions are shown "
                          "nowhere and are not previewed");

    const CheckResult check = checkCourse(files[0], files[1], files[2], files[3]);
    for (const std::string& p : check.problems) general.push_back("problem: " + p);
    std::vector<int32_t> keys;
    for (const Question& q : questions) keys.push_back(q.entry.key);
    std::vector<QuestionOnScreen> fits;
    std::string fitError;
    if (!fitQuestions(files[0], files[1], keys, fits, fitError)) general.push_back(fitError);
    for (std::string w : check.warnings) {
        const std::set<int64_t> numbers = numbersIn(w);
        bool placed = false;
        for (Question& q : questions) {
            if (q.mock && exam == main.end()) continue;
            for (const int32_t k : impliedKeys(q.entry.key))
                if (numbers.count(k)) {
                    q.warnings.push_back(w);
                    placed = true;
                    break;
                }
        }
        if (!placed) general.push_back(w);
    }
    for (const QuestionOnScreen& f : fits)
        for (Question& q : questions)
            if (q.entry.key == f.key)
                for (const FitProblem& p : questionFitProblems(f)) q.fit.push_back(p.message);

    // The runs: the fixed screens, then each question.
    std::vector<Run> runs;
    runs.push_back(fixedScreensRun(main, mock));
    std::vector<Question> shown;
    for (Question& q : questions) {
        if (q.mock && exam == main.end()) continue;
        q.run = runs.size();
        runs.push_back(q.mock ? mockQuestionRun(q, exam->number) : courseQuestionRun(q));
        shown.push_back(q);
    }
    const int jobs = options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    if (!playRuns(runs, program, work, files, jobs, error)) return false;

    // The pictures: last preview's gone, this one's in.
    for (fs::directory_iterator it(out / "img", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".png") fs::remove(it->path(), ec);
    for (size_t i = 0; i < runs.size(); ++i) collectShots(runs[i], fs::path(work) / std::to_string(i) / "snaps", out / "img");
    int pictures = 0;
    for (const Run& r : runs) {
        for (const Shot& s : r.shots) pictures += static_cast<int>(s.files.size());
        if (const std::string p = runProblem(r); !p.empty()) notes += "warning: " + r.name + ": " + p + "\n";
    }
    const std::string name = fs::absolute(options.course).lexically_normal().filename().string();
    if (!writeSheet(out / "index.html", name.empty() ? options.course : name, runs, shown, general, error))
        return false;
    undo.done = true;
    int unfit = 0;
    for (const Question& q : shown) unfit += !q.fit.empty();
    notes += "coursetool: " + std::to_string(pictures) + " pictures of " + std::to_string(shown.size()) +
             " questions in " + (out / "index.html").string() +
             (unfit ? "; " + std::to_string(unfit) + " question(s) do not fit their window (framed in red)" : "") + "\n";
    return true;
}
