#include "tools/markup.h"

#include <cstdio>

#include "sjis/convert.h"
#include "content/textdb.h"

namespace {

constexpr const char* kGeta = "\xE3\x80\x93";  // U+3013, stands for a character that cannot be shown

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "U+XXXX" for messages.
std::string codePointName(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

std::string hexBytes(const uint8_t* p, int n) {
    std::string s;
    char buf[8];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", p[i]);
        s += buf;
    }
    return s;
}

bool appendControl(std::string_view markup, std::string& out, std::string& error) {
    markup = trim(markup);
    std::vector<std::string_view> words;
    while (!markup.empty()) {
        size_t end = markup.find_first_of(" \t");
        if (end == std::string_view::npos) end = markup.size();
        words.push_back(markup.substr(0, end));
        markup = trim(markup.substr(end));
    }
    if (words.empty()) {
        error = "empty markup {}";
        return false;
    }
    struct Form {
        const char* name;
        uint8_t op;
        int operandBytes;  // 0, 1, 2 or 4
        int64_t min, max;
    };
    static const Form forms[] = {
        {"indent", CtlIndent, 1, 0, 255},          {"margin", CtlMargin, 1, 0, 255},
        {"keep", CtlKeep, 1, 0, 255},              {"attr", CtlAttr, 2, -32768, 65535},
        {"/ref", CtlRefEnd, 0, 0, 0},              {"ref", CtlRefStart, 4, INT32_MIN, UINT32_MAX},
        {"plain", CtlPlain, 0, 0, 0},              {"colour", CtlColour, 2, -32768, 65535},
        {"color", CtlColour, 2, -32768, 65535},    {"high", CtlHigh, 2, -32768, 65535},
        {"defindent", CtlDefaultIndent, 0, 0, 0},  {"emdefault", CtlEmphasisDefault, 0, 0, 0},
    };
    const std::string name(words[0]);
    if (name == "em" || name == "/em") {
        if (words.size() != 1) {
            error = "{" + name + "} takes no number";
            return false;
        }
        out += static_cast<char>(kControl);
        out += static_cast<char>(CtlEmphasis);
        out += static_cast<char>(name == "em" ? 1 : 0);
        return true;
    }
    for (const Form& f : forms) {
        if (name != f.name) continue;
        const size_t wanted = f.operandBytes ? 2 : 1;
        if (words.size() != wanted) {
            error = f.operandBytes ? "{" + name + " N} needs one number" : "{" + name + "} takes no number";
            return false;
        }
        out += static_cast<char>(kControl);
        out += static_cast<char>(f.op);
        if (!f.operandBytes) return true;
        int64_t v;
        if (!parseNumber(words[1], v)) {
            error = "bad number \"" + std::string(words[1]) + "\" in {" + name + "}";
            return false;
        }
        if (v < f.min || v > f.max) {
            error = "number " + std::string(words[1]) + " out of range " + std::to_string(f.min) + " ... " +
                    std::to_string(f.max) + " in {" + name + "}";
            return false;
        }
        const auto u = static_cast<uint32_t>(v);
        for (int k = 0; k < f.operandBytes; ++k) out += static_cast<char>((u >> (8 * k)) & 0xFF);
        return true;
    }
    error = "unknown markup {" + std::string(words[0]) + "}";
    return false;
}

}  // namespace

bool parseNumber(std::string_view s, int64_t& value) {
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty() || s.size() > 12) return false;
    int64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
    }
    value = negative ? -v : v;
    return true;
}

bool plainToSjis(std::string_view text, std::string& sjis, std::string& error) {
    size_t bad = 0;
    if (!isValidUtf8(text, &bad)) {
        error = "invalid UTF-8 (byte " + std::to_string(bad + 1) + " of the line)";
        return false;
    }
    for (char c : text) {
        if (static_cast<unsigned char>(c) <= kControl) {
            error = "control character " + codePointName(static_cast<unsigned char>(c)) + " is not allowed";
            return false;
        }
    }
    if (!utf8ToSjis(text, sjis, &bad)) {
        const char32_t cp = codePointAt(text, bad);
        const size_t n = static_cast<size_t>(utf8Length(static_cast<uint8_t>(text[bad])));  // the text is UTF-8
        error = "character " + codePointName(cp) + " \"" + std::string(text.substr(bad, n)) + "\" has no Shift-JIS form";
        return false;
    }
    return true;
}

bool lineToStream(std::string_view line, std::string& stream, std::string& error) {
    size_t i = 0;
    std::string plain;
    std::string sjis;
    auto flush = [&]() {
        if (plain.empty()) return true;
        if (!plainToSjis(plain, sjis, error)) return false;
        stream += sjis;
        plain.clear();
        return true;
    };
    while (i < line.size()) {
        const char c = line[i];
        if (c != '{') {
            plain += c;
            ++i;
            continue;
        }
        if (i + 1 < line.size() && line[i + 1] == '{') {
            plain += '{';
            i += 2;
            continue;
        }
        const size_t close = line.find('}', i + 1);
        if (close == std::string_view::npos) {
            error = "markup \"" + std::string(line.substr(i)) + "\" has no closing }";
            return false;
        }
        if (!flush()) return false;
        if (!appendControl(line.substr(i + 1, close - i - 1), stream, error)) return false;
        i = close + 1;
    }
    return flush();
}

std::vector<std::string> streamToBodyLines(const std::vector<uint8_t>& stream, std::vector<std::string>& notes) {
    std::vector<std::string> lines;
    std::string current;
    bool pending = false;  // items after the last line end
    auto endLine = [&](std::string line) {
        // A line that begins with @ is written @@; a final backslash would join
        // the line to the next one, so it is written as the yen sign, which has
        // the same Shift-JIS byte.
        if (!line.empty() && line.front() == '@') line.insert(0, 1, '@');
        if (!line.empty() && line.back() == '\\') line.replace(line.size() - 1, 1, "\xC2\xA5");
        return line;
    };
    size_t i = 0;
    char buf[64];
    while (i < stream.size()) {
        const uint8_t b = stream[i];
        if (b == kLineEnd) {
            lines.push_back(endLine(current));
            current.clear();
            pending = false;
            ++i;
            continue;
        }
        pending = true;
        if (b == kControl) {
            const uint8_t op = i + 1 < stream.size() ? stream[i + 1] : 0;
            const size_t length = static_cast<size_t>(controlLength(op));
            if (i + length > stream.size()) {
                notes.push_back("control sequence cut short at the end of the text, left out");
                break;
            }
            const uint8_t* p = stream.data() + i + 2;
            switch (op) {
            case CtlIndent: std::snprintf(buf, sizeof buf, "{indent %u}", p[0]); break;
            case CtlMargin: std::snprintf(buf, sizeof buf, "{margin %u}", p[0]); break;
            case CtlKeep: std::snprintf(buf, sizeof buf, "{keep %u}", p[0]); break;
            case CtlAttr: std::snprintf(buf, sizeof buf, "{attr 0x%04X}", static_cast<uint16_t>(getLe16(p))); break;
            case CtlRefEnd: std::snprintf(buf, sizeof buf, "{/ref}"); break;
            case CtlRefStart: std::snprintf(buf, sizeof buf, "{ref %d}", getLe32(p)); break;
            case CtlPlain: std::snprintf(buf, sizeof buf, "{plain}"); break;
            case CtlColour: std::snprintf(buf, sizeof buf, "{colour %u}", static_cast<uint16_t>(getLe16(p))); break;
            case CtlEmphasis:
                std::snprintf(buf, sizeof buf, "%s", p[0] ? "{em}" : "{/em}");
                if (p[0] > 1) notes.push_back("emphasis control with operand " + std::to_string(p[0]) + " written as {em} (operand 1)");
                break;
            case CtlHigh: std::snprintf(buf, sizeof buf, "{high 0x%04X}", static_cast<uint16_t>(getLe16(p))); break;
            case CtlDefaultIndent: std::snprintf(buf, sizeof buf, "{defindent}"); break;
            case CtlEmphasisDefault: std::snprintf(buf, sizeof buf, "{emdefault}"); break;
            default:
                buf[0] = '\0';
                notes.push_back("undefined text control " + std::to_string(op) + " left out");
                break;
            }
            current += buf;
            i += length;
            continue;
        }
        const int length = isLead(b) && i + 1 < stream.size() ? 2 : 1;
        if (b == '{') {
            current += "{{";
        } else if (b == '\n' || b == '\r') {
            current += kGeta;
            notes.push_back("character byte " + hexBytes(&b, 1) + " cannot stand in a source line; written as U+3013");
        } else {
            bool exact = false;
            if (!sjisCharToUtf8(stream.data() + i, length, current, &exact)) {
                current += kGeta;
                notes.push_back("character bytes " + hexBytes(stream.data() + i, length) +
                                " have no Unicode form; written as U+3013");
            } else if (!exact) {
                notes.push_back("character bytes " + hexBytes(stream.data() + i, length) +
                                " come back as another code of the same character");
            }
        }
        i += static_cast<size_t>(length);
    }
    if (pending) {
        // The text ends without a line end: the last line is joined to nothing.
        lines.push_back(endLine(current) + "\\");
    } else if (!lines.empty() && trim(lines.back()).empty()) {
        // Blank lines at the end of a body would be dropped; a final "\" (an
        // empty piece joined to nothing) keeps them.
        lines.push_back("\\");
    }
    // A last line that begins with "#" reads like a comment that slipped into the
    // body (build warns about it); the final "\" says it is text.
    if (!lines.empty() && trim(lines.back()).rfind('#', 0) == 0) lines.push_back("\\");
    return lines;
}

std::string sjisToUtf8Text(std::string_view sjis, std::vector<std::string>& notes) {
    std::string out;
    const auto* p = reinterpret_cast<const uint8_t*>(sjis.data());
    size_t i = 0;
    while (i < sjis.size()) {
        const int length = isLead(p[i]) && i + 1 < sjis.size() ? 2 : 1;
        bool exact = false;
        if (!sjisCharToUtf8(p + i, length, out, &exact)) {
            out += kGeta;
            notes.push_back("character bytes " + hexBytes(p + i, length) + " have no Unicode form; written as U+3013");
        } else if (!exact) {
            notes.push_back("character bytes " + hexBytes(p + i, length) +
                            " come back as another code of the same character");
        }
        i += static_cast<size_t>(length);
    }
    return out;
}
