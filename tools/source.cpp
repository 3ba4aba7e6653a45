#include "source.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "markup.h"

namespace {

enum class Section { None, Header, Main, Apd, Text, Prologue };

struct Line {
    const SourceFile* file;
    int number;
    std::string text;  // without the line end
};

bool isBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Outside bodies, "#" at the start of a line or after white space begins a comment.
std::string_view stripComment(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
    }
    return s;
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    s = trimLeft(s);
    while (!s.empty()) {
        size_t end = s.find_first_of(" \t");
        if (end == std::string_view::npos) end = s.size();
        out.push_back(s.substr(0, end));
        s = trimLeft(s.substr(end));
    }
    return out;
}

bool parseDecimal(std::string_view s, int64_t min, int64_t max, int64_t& v) {
    if (s.empty()) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size() || s.size() > 12) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    return parseNumber(s, v) && v >= min && v <= max;
}

struct Parser {
    CourseSource& course;
    Diagnostics& diag;
    Section section = Section::None;
    const Line* sectionStart = nullptr;
    std::vector<const Line*> body;
    SourceText text;
    bool textOk = false;
    std::map<int32_t, SourcePos> textKeys;
    std::map<std::string, SourcePos> headerNames;
    bool warnedCrossing = false;

    static std::string where(const Line& l) { return l.file->name + ":" + std::to_string(l.number); }
    static std::string where(const SourcePos& p) { return p.file + ":" + std::to_string(p.line); }
    void error(const Line& l, const std::string& m) { diag.errors.push_back(where(l) + ": error: " + m); }
    void warning(const Line& l, const std::string& m) { diag.warnings.push_back(where(l) + ": warning: " + m); }

    void finishSection() {
        if (section == Section::Text) finishText();
        if (section == Section::Prologue) finishPrologue();
        body.clear();
        section = Section::None;
    }

    void dropTrailingBlankLines() {
        while (!body.empty() && isBlank(body.back()->text)) body.pop_back();
    }

    static std::string unescape(const std::string& s) { return s.rfind("@@", 0) == 0 ? s.substr(1) : s; }

    void finishText() {
        dropTrailingBlankLines();
        bool ok = true;
        for (const Line* l : body) {
            std::string content = unescape(l->text);
            // A single backslash at the end joins the line to the next one.
            const bool joined = !content.empty() && content.back() == '\\' &&
                                (content.size() == 1 || content[content.size() - 2] != '\\');
            if (joined) content.pop_back();
            std::string err;
            if (!lineToStream(content, text.stream, err)) {
                error(*l, err);
                ok = false;
                continue;
            }
            if (!joined) text.stream += '\0';
        }
        if (ok && textOk) course.texts.push_back(std::move(text));
        text = SourceText{};
    }

    void finishPrologue() {
        dropTrailingBlankLines();
        for (const Line* l : body) {
            std::string sjis;
            std::string err;
            if (!plainToSjis(unescape(l->text), sjis, err)) {
                error(*l, err);
                continue;
            }
            if (sjis.size() > 2046) {
                error(*l, "prologue line of " + std::to_string(sjis.size()) + " bytes; at most 2046 are read");
                continue;
            }
            for (size_t i = 0; i < sjis.size(); ++i) {
                const auto b = static_cast<unsigned char>(sjis[i]);
                if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
                    ++i;
                } else {
                    warning(*l, "prologue line has a single-byte character; its columns are cut by bytes and "
                                "expect full-width characters");
                    break;
                }
            }
            course.prologue.push_back(std::move(sjis));
        }
    }

    void directive(const Line& l) {
        finishSection();
        const std::vector<std::string_view> w = words(stripComment(std::string_view(l.text).substr(1)));
        const std::string name = w.empty() ? std::string() : std::string(w[0]);
        auto noArguments = [&]() {
            if (w.size() > 1) error(l, "@" + name + " takes no arguments");
        };
        sectionStart = &l;
        warnedCrossing = false;
        if (name == "header") {
            noArguments();
            section = Section::Header;
        } else if (name == "main") {
            noArguments();
            section = Section::Main;
        } else if (name == "apd") {
            noArguments();
            section = Section::Apd;
        } else if (name == "prologue") {
            noArguments();
            section = Section::Prologue;
            course.hasPrologue = true;
        } else if (name == "text") {
            section = Section::Text;
            text = SourceText{};
            text.pos = {l.file->name, l.number};
            int64_t key = 0;
            int64_t value = 0;
            bool ok = true;
            if (w.size() < 2 || w.size() > 3) {
                error(l, "@text needs a key and an optional value: @text KEY [VALUE]");
                ok = false;
            } else if (!parseDecimal(w[1], INT32_MIN, INT32_MAX, key)) {
                error(l, "bad text key \"" + std::string(w[1]) + "\" (a signed 32-bit decimal number)");
                ok = false;
            } else if (w.size() == 3 && !parseDecimal(w[2], INT16_MIN, INT16_MAX, value)) {
                error(l, "bad textValue \"" + std::string(w[2]) + "\" (a signed 16-bit decimal number)");
                ok = false;
            }
            text.key = static_cast<int32_t>(key);
            text.value = static_cast<int16_t>(value);
            textOk = ok;
            if (ok) {
                auto [it, fresh] = textKeys.emplace(text.key, text.pos);
                if (!fresh) {
                    error(l, "duplicate key " + std::to_string(key) + " (first given at " + where(it->second) + ")");
                    textOk = false;
                }
            }
        } else {
            error(l, "unknown directive \"@" + name + "\"");
        }
    }

    void headerLine(const Line& l, std::string_view content) {
        const std::vector<std::string_view> w = words(content);
        const std::string name(w[0]);
        if (w.size() != 2) {
            error(l, "header line must be NAME VALUE");
            return;
        }
        static const char* const names[] = {"clickSpeed", "scrollSpeed", "squashSpeed", "printerMode", "scrambleOffset"};
        if (std::find_if(std::begin(names), std::end(names), [&](const char* n) { return name == n; }) == std::end(names)) {
            error(l, "unknown header setting \"" + name + "\"");
            return;
        }
        auto [it, fresh] = headerNames.emplace(name, SourcePos{l.file->name, l.number});
        if (!fresh) {
            error(l, "setting " + name + " given twice (first at " + where(it->second) + ")");
            return;
        }
        const bool isOffset = name == "scrambleOffset";
        int64_t v = 0;
        if (!parseNumber(w[1], v) || v < (isOffset ? 0 : INT16_MIN) || v > (isOffset ? 255 : INT16_MAX)) {
            error(l, "bad value \"" + std::string(w[1]) + "\" for " + name +
                         (isOffset ? " (0 ... 255)" : " (a signed 16-bit number)"));
            return;
        }
        if (name == "clickSpeed") course.clickSpeed = static_cast<int16_t>(v);
        if (name == "scrollSpeed") course.scrollSpeed = static_cast<int16_t>(v);
        if (name == "squashSpeed") course.squashSpeed = static_cast<int16_t>(v);
        if (name == "printerMode") course.printerMode = static_cast<int16_t>(v);
        if (isOffset) course.scrambleOffset = static_cast<uint8_t>(v);
    }

    void entryLine(const Line& l, std::string_view content, std::vector<SourceEntry>& list) {
        content = trimLeft(content);
        size_t end = content.find_first_of(" \t");
        if (end == std::string_view::npos) end = content.size();
        int64_t key = 0;
        if (!parseDecimal(content.substr(0, end), INT32_MIN, INT32_MAX, key)) {
            error(l, "entry must be KEY TITLE with a signed 32-bit decimal key, not \"" +
                         std::string(content.substr(0, end)) + "\"");
            return;
        }
        const std::string_view title = trimRight(trimLeft(content.substr(end)));
        SourceEntry e;
        e.key = static_cast<int32_t>(key);
        e.pos = {l.file->name, l.number};
        std::string err;
        if (!plainToSjis(title, e.title, err)) {
            error(l, err);
            return;
        }
        if (e.title.size() > 40) {
            error(l, "title of " + std::to_string(e.title.size()) + " bytes in Shift-JIS; at most 40");
            return;
        }
        if (key < -1) warning(l, "entry key " + std::to_string(key) + " is neither a heading (0), the mock examination (-1) nor a question (> 0)");
        list.push_back(std::move(e));
    }

    void line(const Line& l) {
        const std::string& s = l.text;
        const bool isDirective = !s.empty() && s[0] == '@' && s.rfind("@@", 0) != 0;
        if (isDirective) {
            directive(l);
            return;
        }
        if (section == Section::Text || section == Section::Prologue) {
            if (!warnedCrossing && l.file != sectionStart->file && !isBlank(s)) {
                warning(l, "this line belongs to the section begun at " + where(*sectionStart) +
                               " in another file (files are read as one)");
                warnedCrossing = true;
            }
            body.push_back(&l);
            return;
        }
        const std::string_view content = trimRight(stripComment(s));
        if (isBlank(content)) return;
        switch (section) {
        case Section::Header: headerLine(l, content); break;
        case Section::Main: entryLine(l, content, course.mainEntries); break;
        case Section::Apd: entryLine(l, content, course.apdEntries); break;
        default: error(l, "line outside any section (a section begins with @header, @main, @apd, @text or @prologue)");
        }
    }
};

}  // namespace

std::vector<int32_t> impliedKeys(int32_t k) {
    std::vector<int32_t> keys;
    if (k <= 0) return keys;
    auto add = [&](uint32_t d) { keys.push_back(static_cast<int32_t>(static_cast<uint32_t>(k) + d)); };
    add(0);
    add(10000);
    add(20000);
    for (uint32_t c = 1; c <= 5; ++c) add(30000 + c);
    return keys;
}

std::vector<std::string> settingsOutOfRange(int16_t clickSpeed, int16_t scrollSpeed, int16_t squashSpeed,
                                            int16_t printerMode) {
    std::vector<std::string> out;
    auto range = [&](const char* name, int v, int lo, int hi) {
        if (v < lo || v > hi)
            out.push_back(std::string(name) + " " + std::to_string(v) + " lies outside the settings range " +
                          std::to_string(lo) + " ... " + std::to_string(hi));
    };
    range("clickSpeed", clickSpeed, 10, 16000);
    range("scrollSpeed", scrollSpeed, 0, 2000);
    range("squashSpeed", squashSpeed, 10, 20000);
    if (printerMode != 1 && printerMode != 2)
        out.push_back("printerMode " + std::to_string(printerMode) + " is neither 1 (ESC/P) nor 2 (NM)");
    return out;
}

bool parseCourseSource(const std::vector<SourceFile>& files, CourseSource& course, Diagnostics& diagnostics,
                       bool strict) {
    course = CourseSource{};
    const size_t errorsBefore = diagnostics.errors.size();
    std::vector<Line> lines;
    for (const SourceFile& f : files) {
        std::string_view rest = f.content;
        if (rest.rfind("\xEF\xBB\xBF", 0) == 0) rest.remove_prefix(3);  // byte order mark
        int number = 0;
        while (!rest.empty()) {
            size_t end = rest.find('\n');
            std::string_view l = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            lines.push_back({&f, ++number, std::string(l)});
        }
    }
    Parser p{course, diagnostics, Section::None, nullptr, {}, {}, false, {}, {}, false};
    for (const Line& l : lines) p.line(l);
    p.finishSection();

    // Every text that an entry implies must be there.
    for (const std::vector<SourceEntry>* list : {&course.mainEntries, &course.apdEntries}) {
        for (const SourceEntry& e : *list) {
            for (int32_t k : impliedKeys(e.key)) {
                if (p.textKeys.count(k)) continue;
                const std::string m = Parser::where(e.pos) + (strict ? ": error: " : ": warning: ") + "entry " +
                                      std::to_string(e.key) + " implies text " + std::to_string(k) +
                                      ", which no @text provides";
                (strict ? diagnostics.errors : diagnostics.warnings).push_back(m);
            }
        }
    }
    for (const auto& [list, name] : {std::pair{&course.mainEntries, "@main"}, std::pair{&course.apdEntries, "@apd"}}) {
        if (list->size() > 32767) {
            diagnostics.errors.push_back(Parser::where(list->front().pos) + ": error: " + name + " has " +
                                         std::to_string(list->size()) + " entries; a content file holds at most 32767");
        } else if (list->size() > 49) {
            diagnostics.warnings.push_back(Parser::where((*list)[49].pos) + ": warning: " + name + " has " +
                                           std::to_string(list->size()) +
                                           " entries; the course uses only the first 49");
        }
    }
    const std::string headerWhere =
        p.headerNames.empty() ? (files.empty() ? std::string("course") : files.front().name)
                              : Parser::where(p.headerNames.begin()->second);
    for (const std::string& m : settingsOutOfRange(course.clickSpeed, course.scrollSpeed, course.squashSpeed, course.printerMode))
        diagnostics.warnings.push_back(headerWhere + ": warning: " + m);
    return diagnostics.errors.size() == errorsBefore;
}

bool readSourceDirectory(const std::string& directory, std::vector<SourceFile>& files, Diagnostics& diagnostics) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".crs") == 0 && it->is_regular_file()) names.push_back(name);
    }
    if (ec) {
        diagnostics.errors.push_back(directory + ": error: cannot read the directory: " + ec.message());
        return false;
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        diagnostics.errors.push_back(directory + ": error: no *.crs files");
        return false;
    }
    for (const std::string& name : names) {
        const std::string path = (fs::path(directory) / name).string();
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        if (!in.good() && !in.eof()) {
            diagnostics.errors.push_back(path + ": error: cannot read the file");
            return false;
        }
        files.push_back({path, content.str()});
    }
    return true;
}
