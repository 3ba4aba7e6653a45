#include "tools/source.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "content/contentfile.h"
#include "tools/markup.h"
#include "tools/visible.h"
#include "sjis/convert.h"
#include "platform/names.h"
#include "sjis/sjis.h"

namespace {

// Skipped: the lines after an unknown directive, which has its error.
enum class Section { None, Header, Main, Apd, Text, Prologue, Skipped };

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

bool startsWithHash(std::string_view s) {
    s = trimLeft(s);
    return !s.empty() && s.front() == '#';
}

// `shown` with the name meant ("...: did you mean printerMode?") or, when no
// name is close, the list of the known ones.
std::string unknownName(const std::string& shown, const std::string& name, const std::vector<std::string>& names,
                        const std::string& prefix) {
    const std::string near = nearestName(name, names);
    if (!near.empty()) return shown + ": did you mean " + prefix + near + "?";
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + prefix + names[i];
    return shown + " (known: " + list + ")";
}

const std::vector<std::string> kSettingNames = {"clickSpeed", "scrollSpeed", "squashSpeed", "printerMode",
                                                "scrambleOffset"};
const std::vector<std::string> kDirectiveNames = {"header", "main", "apd", "text", "prologue"};

bool parseDecimal(std::string_view s, int64_t min, int64_t max, int64_t& v) {
    if (s.empty()) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size() || s.size() > 12) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    return parseNumber(s, v) && v >= min && v <= max;
}

// A file written in Shift-JIS rather than UTF-8: most of its lines that hold
// other than ASCII are no UTF-8, and all of it reads as Shift-JIS. (A UTF-8 file
// with a stray byte or two has its lines named one by one instead.)
bool looksLikeShiftJis(std::string_view content) {
    int nonAscii = 0, notUtf8 = 0;
    for (std::string_view rest = content; !rest.empty();) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) continue;
        ++nonAscii;
        if (!isValidUtf8(line)) ++notUtf8;
    }
    return notUtf8 > 0 && 2 * notUtf8 > nonAscii && readsAsSjis(content);
}

// A file name as one word of a shell command.
std::string shellWord(const std::string& s) {
    if (!s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_./+-", c);
        }))
        return s;
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Parser {
    Parser(CourseSource& c, Diagnostics& d) : course(c), diag(d) {}
    CourseSource& course;
    Diagnostics& diag;
    Section section = Section::None;
    const Line* sectionStart = nullptr;
    std::vector<const Line*> body;
    SourceText text;
    bool textOk = false;
    std::map<int32_t, SourcePos> textKeys;
    std::map<int32_t, std::pair<int16_t, SourcePos>> textValues;  // texts whose @text line is sound
    std::map<std::string, SourcePos> headerNames;
    std::set<std::string> badSettings;  // given with a value that was refused
    bool unknownSetting = false;        // then a setting that seems missing may be that one
    const Line* headerDirective = nullptr;
    bool warnedCrossing = false;
    const Line* crossingLine = nullptr;  // the line the warning about files was given for

    static std::string where(const Line& l) { return l.file->name + ":" + std::to_string(l.number); }
    static std::string where(const SourcePos& p) { return p.file + ":" + std::to_string(p.line); }
    void error(const Line& l, const std::string& m) { diag.errors.push_back(where(l) + ": error: " + m); }
    void warning(const Line& l, const std::string& m) { diag.warnings.push_back(where(l) + ": warning: " + m); }

    void finishSection() {
        if (section == Section::Text) finishText();
        if (section == Section::Prologue) finishPrologue();
        body.clear();
        section = Section::None;
        crossingLine = nullptr;
    }

    void dropTrailingBlankLines() {
        while (!body.empty() && isBlank(body.back()->text)) body.pop_back();
    }

    // A comment written after a body, before the next directive, becomes the
    // body's last lines. The first line of such a run, or nullptr.
    const Line* trailingHashLine() const {
        size_t i = body.size();
        while (i > 0 && (isBlank(body[i - 1]->text) || startsWithHash(body[i - 1]->text))) --i;
        for (; i < body.size(); ++i)
            if (startsWithHash(body[i]->text)) return body[i];
        return nullptr;
    }

    void warnTrailingHash(const Line* l, const std::string& what, const std::string& advice) {
        if (l && l != crossingLine)
            warning(*l, what + " ends in a line that begins with \"#\": inside a body it is text, not a comment (" +
                            advice + ")");
    }

    // A control character in a text or a title reaches a terminal that prints
    // it as a command (ESC begins an escape sequence, BEL rings): it is kept, but
    // named. The tools print it as \xHH or \u00HH.
    void warnControl(const Line& l, std::string_view content, const std::string& what) {
        const int c = controlCharacter(content);
        if (c < 0) return;
        char code[12];
        std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
        warning(l, what + " holds the control character U+" + std::string(code) +
                       ": a terminal that shows the text takes it as a command (coursetool prints it as " +
                       visibleText(c < 0x80 ? std::string(1, static_cast<char>(c))
                                            : std::string{'\xC2', static_cast<char>(c)}) +
                       ")");
    }

    static std::string unescape(const std::string& s) { return s.rfind("@@", 0) == 0 ? s.substr(1) : s; }

    void finishText() {
        dropTrailingBlankLines();
        warnTrailingHash(trailingHashLine(), "text " + std::to_string(text.key),
                             "a comment goes before the @text line; a last body line \"\\\" keeps it as text");
        bool ok = true;
        for (const Line* l : body) {
            std::string content = unescape(l->text);
            // A single backslash at the end joins the line to the next one.
            const bool joined = !content.empty() && content.back() == '\\' &&
                                (content.size() == 1 || content[content.size() - 2] != '\\');
            if (joined) content.pop_back();
            warnControl(*l, content, "text " + std::to_string(text.key));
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
        const Line* hash = trailingHashLine();
        warnTrailingHash(hash, "the prologue", "a comment goes before the @prologue line");
        bool inTrailingRun = false;
        for (const Line* l : body) {
            if (l == hash) inTrailingRun = true;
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
            // A trailing comment line has its own warning, not this one too.
            const bool warnBytes = !(inTrailingRun && startsWithHash(l->text));
            for (size_t i = 0; warnBytes && i < sjis.size(); ++i) {
                if (isLead(static_cast<uint8_t>(sjis[i]))) {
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
        const bool inBody = section == Section::Text || section == Section::Prologue;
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
            if (!headerDirective) headerDirective = &l;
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
            // A sound key is taken even with a bad value, so that the entry that
            // implies it draws no second message for the same mistake.
            const bool keyOk = w.size() >= 2 && w.size() <= 3 && parseDecimal(w[1], INT32_MIN, INT32_MAX, key);
            if (keyOk) {
                auto [it, fresh] = textKeys.emplace(text.key, text.pos);
                if (!fresh) {
                    error(l, "duplicate key " + std::to_string(key) + " (first given at " + where(it->second) + ")");
                    textOk = false;
                } else if (ok) {
                    textValues.emplace(text.key, std::pair{text.value, text.pos});
                }
            }
        } else {
            std::string m = unknownName("unknown directive \"@" + name + "\"", name, kDirectiveNames, "@");
            if (inBody) m += "; a body line that begins with @ is written @@";
            error(l, m);
            section = Section::Skipped;
        }
    }

    void headerLine(const Line& l, std::string_view content) {
        const std::vector<std::string_view> w = words(content);
        const std::string name(w[0]);
        if (w.size() != 2) {
            error(l, "header line must be NAME VALUE");
            if (std::find(kSettingNames.begin(), kSettingNames.end(), name) != kSettingNames.end())
                badSettings.insert(name);
            else
                unknownSetting = true;
            return;
        }
        if (std::find(kSettingNames.begin(), kSettingNames.end(), name) == kSettingNames.end()) {
            error(l, unknownName("unknown header setting \"" + name + "\"", name, kSettingNames, ""));
            unknownSetting = true;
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
            badSettings.insert(name);
            return;
        }
        if (name == "clickSpeed") course.clickSpeed = static_cast<int16_t>(v);
        if (name == "scrollSpeed") course.scrollSpeed = static_cast<int16_t>(v);
        if (name == "squashSpeed") course.squashSpeed = static_cast<int16_t>(v);
        if (name == "printerMode") course.printerMode = static_cast<int16_t>(v);
        if (isOffset) course.scrambleOffset = static_cast<uint8_t>(v);
    }

    // "100 Question #1": a "#" after a blank begins a comment, so the title
    // stops before it. A comment is "#" alone or followed by a blank (or "#").
    void warnCutTitle(const Line& l) {
        const std::string_view s = l.text;
        const size_t hash = stripComment(s).size();
        if (hash + 1 >= s.size() || s[hash + 1] == ' ' || s[hash + 1] == '\t' || s[hash + 1] == '#') return;
        const std::string_view cut = s.substr(hash, s.find_first_of(" \t", hash) - hash);
        warning(l, "the title stops before \"" + std::string(cut) +
                       "\": a \"#\" after a blank begins a comment (write ＃ for a # in a title, \"# ...\" for a comment)");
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
        warnControl(l, title, "the title of entry " + std::to_string(key));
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
        warnCutTitle(l);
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
                crossingLine = &l;
            }
            body.push_back(&l);
            return;
        }
        if (section == Section::Skipped) return;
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

std::string impliedRole(int32_t baseKey, int32_t key) {
    const uint32_t d = static_cast<uint32_t>(key) - static_cast<uint32_t>(baseKey);
    if (d == 0) return "question";
    if (d == 10000) return "choices";
    if (d == 20000) return "explanation";
    return "comment on choice " + std::to_string(d - 30000);
}

const std::vector<FixedText>& fixedTexts() {
    static const std::vector<FixedText> texts = {
        {40100, "help text of the table of contents"},
        {40200, "help text of a question"},
        {40300, "help text of an explanation"},
        {40400, "help text of the mock examination"},
        {40500, "help text of the preface"},
        {40600, "help text of a question shown again from the score sheet"},
        {40700, "help text of an answer"},
        {40800, "help text of an answer in the mock examination"},
        {40900, "help text of the answer to a question shown again"},
        {41000, "help text of the score sheet"},
        {41100, "help text of the start of the mock examination"},
        {41200, "help text of the explanation of a question shown again"},
        {41300, "help text of the mock examination's list of explanations"},
        {41400, "help text of an explanation opened from that list"},
        {41500, "help text on using the help"},
        {41600, "help text on the keys"},
        {41700, "help text on scrolling a text"},
        {41800, "help text of the working environment"},
        {41900, "help text on the settings"},
        {42000, "help text on moving windows"},
        {42100, "help text of the mock examination's table of contents"},
        {50010, "instructions of the mock examination"},
        {50020, "preface"},
        {60010, "score-sheet comment of the top band"},
        {60020, "score-sheet comment of the second band"},
        {60030, "score-sheet comment of the third band"},
        {60040, "score-sheet comment of the lowest band"},
    };
    return texts;
}

std::vector<KeyClash> questionKeyClashes(const std::vector<int32_t>& keys) {
    std::vector<KeyClash> clashes;
    std::map<int32_t, size_t> owner;  // implied key -> index of the first question that implies it
    std::map<int32_t, const char*> fixed;
    for (const FixedText& f : fixedTexts()) fixed.emplace(f.key, f.name);
    for (size_t i = 0; i < keys.size(); ++i) {
        std::map<size_t, std::pair<int32_t, int>> shared;  // earlier question -> first shared key, count
        for (int32_t k : impliedKeys(keys[i])) {
            if (auto f = fixed.find(k); f != fixed.end()) {
                KeyClash c;
                c.second = i;
                c.fixed = true;
                c.message = "the " + impliedRole(keys[i], k) + " of question " + std::to_string(keys[i]) +
                            " would be text " + std::to_string(k) + ", the " + f->second +
                            "; question keys 1 ... 9999 keep clear of the fixed texts";
                clashes.push_back(std::move(c));
            }
            auto [it, fresh] = owner.emplace(k, i);
            if (fresh) continue;
            auto [s, first] = shared.emplace(it->second, std::pair{k, 0});
            ++s->second.second;
        }
        for (const auto& [earlier, what] : shared) {
            const auto [k, count] = what;
            KeyClash c;
            c.first = earlier;
            c.second = i;
            c.message = "questions " + std::to_string(keys[earlier]) + " and " + std::to_string(keys[i]) +
                        " share text " + std::to_string(k) + " (the " + impliedRole(keys[earlier], k) + " of " +
                        std::to_string(keys[earlier]) + ", the " + impliedRole(keys[i], k) + " of " +
                        std::to_string(keys[i]) + ")" +
                        (count > 1 ? " and " + std::to_string(count - 1) + " more" : std::string()) +
                        "; question keys must lie at least 5 apart";
            clashes.push_back(std::move(c));
        }
    }
    return clashes;
}

std::string settingProblem(const std::string& name, int v) {
    auto range = [&](int lo, int hi) {
        return v < lo || v > hi ? name + " " + std::to_string(v) + " lies outside the settings range " + std::to_string(lo) +
                                      " ... " + std::to_string(hi)
                                : std::string();
    };
    if (name == "clickSpeed") return range(10, 16000);
    if (name == "scrollSpeed") return range(0, 2000);
    if (name == "squashSpeed") return range(10, 20000);
    if (name == "printerMode" && v != 1 && v != 2)
        return "printerMode " + std::to_string(v) +
               " is neither 1 (ESC/P) nor 2 (NM); it prints as NM, but the settings dialog knows only 1 and 2";
    return "";
}

std::vector<std::string> settingsOutOfRange(int16_t clickSpeed, int16_t scrollSpeed, int16_t squashSpeed,
                                            int16_t printerMode) {
    std::vector<std::string> out;
    const std::pair<const char*, int> settings[] = {
        {"clickSpeed", clickSpeed}, {"scrollSpeed", scrollSpeed}, {"squashSpeed", squashSpeed}, {"printerMode", printerMode}};
    for (const auto& [name, value] : settings) {
        std::string m = settingProblem(name, value);
        if (!m.empty()) out.push_back(std::move(m));
    }
    return out;
}

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string nearestName(const std::string& name, const std::vector<std::string>& names) {
    const std::string n = lower(name);
    const size_t allowed = n.size() <= 4 ? 1 : n.size() <= 8 ? 2 : 3;
    std::string best;
    size_t bestDistance = SIZE_MAX;
    bool tie = false;
    for (const std::string& candidate : names) {
        const std::string c = lower(candidate);
        // The distance is at least the difference of the lengths: a name much
        // longer or shorter is never meant (and a long one would cost its length
        // times the candidate's).
        const size_t apart = n.size() > c.size() ? n.size() - c.size() : c.size() - n.size();
        size_t d = apart > allowed ? apart : pc98::name_distance(n, c);
        if (n.size() >= 3 && c.compare(0, n.size(), n) == 0) d = std::min<size_t>(d, 1);  // the start of a name
        if (d < bestDistance) {
            best = candidate;
            bestDistance = d;
            tie = false;
        } else if (d == bestDistance) {
            tie = true;
        }
    }
    return bestDistance <= allowed && !tie ? best : "";
}

std::string entriesPastTocMessage(int count) {
    const std::string first = std::to_string(kTocPlaces + 1);
    return "the table of contents has " + std::to_string(kTocPlaces) + " places: " +
           (count == kTocPlaces + 1 ? "entry " + first + " is" : "entries " + first + " ... " + std::to_string(count) + " are") +
           " never shown, selected, reached or counted";
}

bool parseCourseSource(const std::vector<SourceFile>& files, CourseSource& course, Diagnostics& diagnostics,
                       bool strict) {
    course = CourseSource{};
    const size_t errorsBefore = diagnostics.errors.size();
    const size_t warningsBefore = diagnostics.warnings.size();
    // A source in Shift-JIS is said once, with the way to convert it, instead of
    // an error on every line.
    for (const SourceFile& f : files) {
        if (!looksLikeShiftJis(f.content)) continue;
        const std::string name = shellWord(f.name), converted = shellWord(f.name + ".utf8");
        diagnostics.errors.push_back(f.name + ": error: not UTF-8: the file reads as Shift-JIS (CP932); convert it to "
                                              "UTF-8, for example with: iconv -f CP932 -t UTF-8 " +
                                     name + " > " + converted + " && mv " + converted + " " + name);
    }
    if (diagnostics.errors.size() != errorsBefore) return false;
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
    Parser p(course, diagnostics);
    for (const Line& l : lines) p.line(l);
    p.finishSection();
    auto warn = [&](const SourcePos& pos, const std::string& m) {
        diagnostics.warnings.push_back(Parser::where(pos) + ": warning: " + m);
    };

    // Every text that an entry implies must be there.
    std::vector<int32_t> questions;          // each question once, in source order
    std::vector<const SourceEntry*> askedAt;  // its first entry
    for (const std::vector<SourceEntry>* list : {&course.mainEntries, &course.apdEntries}) {
        for (const SourceEntry& e : *list) {
            for (int32_t k : impliedKeys(e.key)) {
                if (!p.textKeys.count(k))
                    warn(e.pos, "entry " + std::to_string(e.key) + " implies text " + std::to_string(k) +
                                    ", which no @text provides");
            }
            if (e.key > 0 && std::find(questions.begin(), questions.end(), e.key) == questions.end()) {
                questions.push_back(e.key);
                askedAt.push_back(&e);
            }
        }
    }
    // A question's textValue is the number of its correct choice.
    for (int32_t q : questions) {
        const auto t = p.textValues.find(q);
        if (t == p.textValues.end() || (t->second.first >= 1 && t->second.first <= 5)) continue;
        warn(t->second.second, "question " + std::to_string(q) + " has textValue " + std::to_string(t->second.first) +
                                   ", not the number of a choice: write its correct choice (1 ... 5) as @text " +
                                   std::to_string(q) + " N");
    }
    for (const KeyClash& c : questionKeyClashes(questions)) warn(askedAt[c.second]->pos, c.message);

    for (const auto& [list, name] : {std::pair{&course.mainEntries, "@main"}, std::pair{&course.apdEntries, "@apd"}}) {
        if (list->size() > 32767) {
            diagnostics.errors.push_back(Parser::where(list->front().pos) + ": error: " + name + " has " +
                                         std::to_string(list->size()) + " entries; a content file holds at most 32767");
        } else if (list->size() > static_cast<size_t>(kTocPlaces)) {
            diagnostics.warnings.push_back(Parser::where((*list)[kTocPlaces].pos) + ": warning: " + name + " has " +
                                           std::to_string(list->size()) + " entries; " +
                                           entriesPastTocMessage(static_cast<int>(list->size())));
        }
    }

    // Settings: each at the line that gives it; one refused there has its error.
    const std::pair<const char*, int> settings[] = {{"clickSpeed", course.clickSpeed},
                                                    {"scrollSpeed", course.scrollSpeed},
                                                    {"squashSpeed", course.squashSpeed},
                                                    {"printerMode", course.printerMode}};
    std::vector<std::string> missing;
    for (const auto& [name, value] : settings) {
        const std::string m = settingProblem(name, value);
        if (m.empty() || p.badSettings.count(name)) continue;
        if (const auto given = p.headerNames.find(name); given != p.headerNames.end())
            warn(given->second, m);
        else
            missing.push_back(m);
    }
    if (!missing.empty() && !p.unknownSetting) {
        std::string m = p.headerDirective ? "not given, so 0: " : "no @header, so every setting is 0: ";
        for (size_t i = 0; i < missing.size(); ++i) m += (i ? "; " : "") + missing[i];
        if (p.headerDirective)
            warn({p.headerDirective->file->name, p.headerDirective->number}, m);
        else
            diagnostics.warnings.push_back((files.empty() ? std::string("course") : files.front().name) + ": warning: " + m);
    }

    if (strict) {
        // Every warning is an error.
        for (size_t i = warningsBefore; i < diagnostics.warnings.size(); ++i) {
            std::string m = diagnostics.warnings[i];
            const size_t at = m.find(": warning: ");
            if (at != std::string::npos) m.replace(at, 11, ": error: ");
            diagnostics.errors.push_back(std::move(m));
        }
        diagnostics.warnings.resize(warningsBefore);
    }
    return diagnostics.errors.size() == errorsBefore;
}

namespace {

// What a *.crs path that is not a regular file is, for the message.
std::string notRegularReason(const std::string& path) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0) return std::strerror(errno);
    const bool isLink = S_ISLNK(link.st_mode);
    std::string target;
    if (isLink) {
        char buf[4096];
        const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
        if (n >= 0) target = std::string(buf, static_cast<size_t>(n));
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        const int e = errno;
        if (isLink && e == ELOOP) return "a symbolic link in a loop (to " + target + ")";
        if (isLink && e == ENOENT) return "a symbolic link to nothing (to " + target + ")";
        return std::strerror(e);
    }
    std::string what = S_ISDIR(st.st_mode)    ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a special file";
    what += ", not a regular file";
    if (isLink) what += " (by a symbolic link to " + target + ")";
    return what;
}

// Reads a regular file, opened without waiting (a FIFO put in its place after
// the check must not block); the reason when it cannot.
bool readRegularFile(const std::string& path, std::string& content, std::string& reason) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = errno == ELOOP || errno == ENOENT ? notRegularReason(path) : std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = notRegularReason(path);
        close(fd);
        return false;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        content.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

}  // namespace

bool readSourceDirectory(const std::string& directory, std::vector<SourceFile>& files, Diagnostics& diagnostics) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> names;
    // Every *.crs name counts, whatever it is: one that is not a readable regular
    // file (a folder, a FIFO, a device, a dangling link or a loop of links) is an
    // error naming it, never skipped in silence.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".crs") == 0) names.push_back(name);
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
    bool ok = true;
    for (const std::string& name : names) {
        const std::string path = (fs::path(directory) / name).string();
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            diagnostics.errors.push_back(path + ": error: cannot read the file: " + notRegularReason(path));
            ok = false;
            continue;
        }
        std::string content, reason;
        if (!readRegularFile(path, content, reason)) {
            diagnostics.errors.push_back(path + ": error: cannot read the file: " + reason);
            ok = false;
            continue;
        }
        files.push_back({path, std::move(content)});
    }
    return ok;
}
