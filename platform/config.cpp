// The configuration file's reader: the path, the lines, each setting's value.
#include "platform/config.h"
#include "platform/i18n.h"
#include "platform/names.h"

#include <SDL_keyboard.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/options.h"

namespace pc98 {

namespace {

const char* const settingNames[] = {"scale",        "fullscreen",     "aspect",  "help-keys",
                                    "roll-up-keys", "roll-down-keys", "printer", "pdf-folder",
                                    "state"};

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string unknownSetting(const std::string& name) {
    std::string msg = kenpo::format(kenpo::tr("unknown setting '%s'"), name.c_str());
    const char* nearest = nullptr;
    size_t best = 3;  // at most two edits away
    for (const char* s : settingNames) {
        const size_t d = name_distance(name, s);
        if (d < best) best = d, nearest = s;
    }
    if (nearest) msg += kenpo::format(kenpo::tr(" (did you mean %s?)"), nearest);
    msg += kenpo::tr("; the settings are");
    for (const char* s : settingNames) msg += std::string(" ") + s;
    return msg;
}

bool isNumber(const std::string& s, long lo, long hi, long* v) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    *v = std::strtol(s.c_str(), nullptr, 10);
    return *v >= lo && *v <= hi;
}

// A folder or file: absolute, or under the home folder with "~/".
bool userPath(const std::string& value, std::string* path, std::string* why) {
    if (value[0] == '/') {
        *path = value;
        return true;
    }
    if (value == "~" || value.compare(0, 2, "~/") == 0) {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            *why = kenpo::format(kenpo::tr("'%s' starts with ~, and HOME is not set"), value.c_str());
            return false;
        }
        *path = std::string(home) + value.substr(1);
        return true;
    }
    *why = kenpo::format(kenpo::tr("'%s' is neither an absolute path nor one starting with ~/"), value.c_str());
    return false;
}

}  // namespace

bool config_key(const std::string& name, int* keycode) {
    const SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
    if (k == SDLK_UNKNOWN || k == SDLK_F12) return false;  // F12 writes snapshots
    if (k == SDLK_DELETE) {
        *keycode = k;
        return true;
    }
    // Keys with a character (letters, digits, Return, Space, ...) have codes
    // without the scancode bit; so have none of the keys below, which type or
    // change what others type.
    if (!(k & SDLK_SCANCODE_MASK)) return false;
    // These codes are their scancodes with the bit set (no keyboard map needed).
    const SDL_Scancode sc = SDL_Scancode(k & ~SDLK_SCANCODE_MASK);
    const bool keypad = (sc >= SDL_SCANCODE_KP_DIVIDE && sc <= SDL_SCANCODE_KP_PERIOD) ||
                        sc == SDL_SCANCODE_KP_EQUALS ||
                        (sc >= SDL_SCANCODE_KP_COMMA && sc <= SDL_SCANCODE_KP_EQUALSAS400) ||
                        (sc >= SDL_SCANCODE_KP_00 && sc <= SDL_SCANCODE_KP_HEXADECIMAL);
    const bool modifier = (sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI) || sc == SDL_SCANCODE_MODE ||
                          sc == SDL_SCANCODE_CAPSLOCK || sc == SDL_SCANCODE_NUMLOCKCLEAR;
    if (keypad || modifier) return false;
    *keycode = k;
    return true;
}

int remap_key(const std::vector<int>& help, const std::vector<int>& rollUp, const std::vector<int>& rollDown,
              int keycode, Key* key) {
    struct Choice {
        const std::vector<int>& chosen;
        std::vector<int> byDefault;
        Key key;
    };
    const Choice choices[] = {{help, {SDLK_END, SDLK_F11}, Key::Help},
                              {rollUp, {SDLK_PAGEDOWN}, Key::RollUp},
                              {rollDown, {SDLK_PAGEUP}, Key::RollDown}};
    auto has = [](const std::vector<int>& v, int k) { return std::find(v.begin(), v.end(), k) != v.end(); };
    // A key chosen wins over a default of another key.
    for (const Choice& c : choices)
        if (has(c.chosen, keycode)) {
            *key = c.key;
            return 1;
        }
    for (const Choice& c : choices)
        if (has(c.byDefault, keycode)) {
            if (!c.chosen.empty()) return 0;
            *key = c.key;
            return 1;
        }
    return -1;
}

std::string config_path() {
    const char* named = std::getenv("KENPO_CONFIG_FILE");
    if (named && *named) return named;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/kenpo/kenpo.conf";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/kenpo/kenpo.conf";
    return "";
}

ConfigFile parse_config(const std::string& text, const std::string& name, std::vector<std::string>* problems) {
    ConfigFile cfg;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // The line each setting was last given on, to name a setting given twice.
    int givenAt[sizeof settingNames / sizeof *settingNames] = {};
    while (std::getline(in, raw)) {
        ++lineNo;
        // A byte-order mark before the first line, as some editors write UTF-8.
        if (lineNo == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
        // A '#' after a blank starts a comment, as in scripts; one right after
        // another character (a printer command's "|lp -d q#1") is the value's.
        for (size_t i = 1; i < raw.size(); ++i)
            if (raw[i] == '#' && (raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
                raw.erase(i);
                break;
            }
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        auto problem = [&](const std::string& msg) {
            problems->push_back(name + ":" + std::to_string(lineNo) + ": " + msg);
        };
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problem(kenpo::format(kenpo::tr("'%s' is not a setting: write NAME = VALUE"), line.c_str()));
            continue;
        }
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        int index = -1;
        for (int i = 0; i < int(sizeof settingNames / sizeof *settingNames); ++i)
            if (key == settingNames[i]) index = i;
        if (index < 0) {
            problem(key.empty() ? std::string(kenpo::tr("a value without a setting's name before '='")) : unknownSetting(key));
            continue;
        }
        auto bad = [&](const std::string& why) {
            problem(kenpo::format(kenpo::tr("bad value for %s: %s; the default is used"), key.c_str(), why.c_str()));
        };
        if (givenAt[index])
            problem(kenpo::format(kenpo::tr("%s is given again (first on line %d); this line counts"), key.c_str(), givenAt[index]));
        givenAt[index] = lineNo;
        if (value.empty()) {
            // What an earlier line set does not count either.
            if (key == "scale") cfg.scale.reset();
            else if (key == "fullscreen") cfg.fullscreen.reset();
            else if (key == "aspect") cfg.aspect.reset();
            else if (key == "help-keys") cfg.helpKeys.reset();
            else if (key == "roll-up-keys") cfg.rollUpKeys.reset();
            else if (key == "roll-down-keys") cfg.rollDownKeys.reset();
            else if (key == "printer") cfg.printer.reset();
            else if (key == "state") cfg.state.reset();
            else cfg.pdfFolder.reset();
            bad(kenpo::tr("it is empty"));
            continue;
        }

        long n = 0;
        if (key == "scale") {
            if (lower(value) == "fit") cfg.scale = SCALE_FIT;
            else if (isNumber(value, 1, 16, &n)) cfg.scale = int(n);
            else { cfg.scale.reset(); bad(kenpo::format(kenpo::tr("'%s' is not a whole number 1 ... 16"), value.c_str())); }
        } else if (key == "fullscreen") {
            const std::string v = lower(value);
            if (v == "yes" || v == "true" || v == "on") cfg.fullscreen = true;
            else if (v == "no" || v == "false" || v == "off") cfg.fullscreen = false;
            else { cfg.fullscreen.reset(); bad(kenpo::format(kenpo::tr("'%s' is not yes or no"), value.c_str())); }
        } else if (key == "state") {
            const std::string v = lower(value);
            if (v == "on" || v == "yes" || v == "true") cfg.state = true;
            else if (v == "off" || v == "no" || v == "false") cfg.state = false;
            else { cfg.state.reset(); bad(kenpo::format(kenpo::tr("'%s' is not on or off"), value.c_str())); }
        } else if (key == "aspect") {
            const std::string v = lower(value);
            if (v == "square") cfg.aspect = Aspect::Square;
            else if (v == "4:3") cfg.aspect = Aspect::Stretched;
            else { cfg.aspect.reset(); bad(kenpo::format(kenpo::tr("'%s' is not square or 4:3"), value.c_str())); }
        } else if (key == "help-keys" || key == "roll-up-keys" || key == "roll-down-keys") {
            auto& slot = key == "help-keys" ? cfg.helpKeys : key == "roll-up-keys" ? cfg.rollUpKeys : cfg.rollDownKeys;
            slot.reset();
            std::vector<std::string> keys;
            std::string word, why;
            // Names are separated by blanks or commas.
            std::string spaced = value;
            for (char& c : spaced)
                if (c == ',') c = ' ';
            std::istringstream list(spaced);
            while (list >> word) {
                int code = 0;
                if (!config_key(word, &code)) {
                    why = kenpo::format(kenpo::tr("'%s' is not a key that can be given (function keys but F12, Home, End, "
                                                  "PageUp, PageDown, Insert, Delete, the arrows, Pause, PrintScreen, "
                                                  "ScrollLock, Menu, ...)"),
                                        word.c_str());
                    break;
                }
                // A key given for another of the three keys in this file.
                for (auto* other : {&cfg.helpKeys, &cfg.rollUpKeys, &cfg.rollDownKeys}) {
                    if (other == &slot || !*other) continue;
                    for (const std::string& o : **other) {
                        int oc = 0;
                        if (config_key(o, &oc) && oc == code)
                            why = kenpo::format(kenpo::tr("'%s' is already one of the %s"), word.c_str(),
                                                other == &cfg.helpKeys     ? "help-keys"
                                                : other == &cfg.rollUpKeys ? "roll-up-keys"
                                                                           : "roll-down-keys");
                    }
                }
                if (!why.empty()) break;
                keys.push_back(word);
            }
            if (why.empty() && keys.empty()) why = kenpo::tr("no key is named");
            if (why.empty()) slot = keys;
            else bad(why);
        } else if (key == "printer") {
            // A command as it is; a file, like the PDF folder, by an absolute path,
            // since the programs run in a folder of their own.
            std::string path, why;
            if (value[0] == '|') {
                if (trim(value.substr(1)).empty()) { cfg.printer.reset(); bad(kenpo::tr("'|' names no command")); }
                else cfg.printer = value;
            } else if (userPath(value, &path, &why)) cfg.printer = path;
            else { cfg.printer.reset(); bad(why); }
        } else {  // pdf-folder
            std::string path, why;
            if (userPath(value, &path, &why)) cfg.pdfFolder = path;
            else { cfg.pdfFolder.reset(); bad(why); }
        }
    }
    return cfg;
}

ConfigFile read_config(const std::string& path, std::vector<std::string>* problems) {
    if (path.empty()) return {};
    auto unreadable = [&](const std::string& why) {
        problems->push_back(kenpo::format(kenpo::tr("%s: cannot be read: %s; the defaults are used"), path.c_str(), why.c_str()));
        return ConfigFile{};
    };
    // O_NONBLOCK: a FIFO of that name must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ConfigFile{} : unreadable(std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return unreadable(kenpo::tr("not a regular file"));
    }
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return unreadable(std::strerror(err));
        }
        if (n == 0) break;
        text.append(buf, size_t(n));
    }
    ::close(fd);
    return parse_config(text, path, problems);
}

std::vector<std::string> load_config(const char* program, const std::vector<std::string>& given) {
    std::vector<std::string> problems;
    const ConfigFile cfg = read_config(config_path(), &problems);
    for (const std::string& p : problems) std::fprintf(stderr, "%s: %s\n", program, p.c_str());
    auto free = [&](const char* option) { return std::find(given.begin(), given.end(), option) == given.end(); };
    if (cfg.scale && free("--scale")) options.scale = *cfg.scale;
    if (cfg.fullscreen && free("--fullscreen")) options.fullscreen = *cfg.fullscreen;
    if (cfg.aspect && free("--aspect")) options.stretched = *cfg.aspect == Aspect::Stretched;
    if (cfg.printer && free("--printer")) options.printer = *cfg.printer;
    if (cfg.pdfFolder) options.pdfFolder = *cfg.pdfFolder;
    // --state-dir names a folder for this run: it wins over state = off.
    if (cfg.state && !*cfg.state && free("--state-dir")) options.noState = true;
    auto codes = [](const std::optional<std::vector<std::string>>& names) {
        std::vector<int> v;
        int code = 0;
        if (names)
            for (const std::string& n : *names)
                if (config_key(n, &code)) v.push_back(code);
        return v;
    };
    options.helpKeys = codes(cfg.helpKeys);
    options.rollUpKeys = codes(cfg.rollUpKeys);
    options.rollDownKeys = codes(cfg.rollDownKeys);
    return problems;
}

}  // namespace pc98
