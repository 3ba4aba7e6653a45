// The headless host: a script of input steps, a virtual clock and snapshots.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/host.h"
#include "platform/inject.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/snapshot.h"

namespace pc98 {

namespace {

enum class Op { Key, Type, Move, MovePx, Click, Tap, DblClick, Press, Release, Wait, Snap, Expect };

struct Step {
    Op op;
    int line;
    Key key = Key::Return;
    int a = 0, b = 0, count = 1;  // numbers of the step; a = button for mouse steps
    std::string text;
};

struct Script {
    std::string name;
    std::vector<Step> steps;
    size_t next = 0;
    int repeatLeft = 0;      // presses still to make for the current key step
    uint64_t clock = 0;      // virtual milliseconds since the start
    uint64_t lastPoll = 0;   // the clock at the previous poll
    uint64_t waitUntil = 0;
    // A click in progress: press, then release once the program has seen it.
    int clickButton = -1;
    int clicksLeft = 0;
    bool clickDown = false;
    int unseenPolls = 0;
    unsigned bells = 0;
    bool over = false;       // the script has run out; the program ends at its next poll
    bool failed = false;     // a step failed and ended the run: it is no step left unrun
    void (*onEnd)() = nullptr;
    // A run without a script: the program plays by itself until it ends, or is
    // ended when the clock reaches freeRunMs.
    uint64_t freeRunMs = 0;
    std::string program;
} sc;

// The end of a run without a script that the program did not reach by itself.
void endFreeRun() {
    if (sc.onEnd) sc.onEnd();
    std::fprintf(stderr, "%s: headless without a script, and still running after %llu s of its clock: ended with status 3\n",
                 sc.program.c_str(), (unsigned long long)(sc.freeRunMs / 1000));
    request_close(3);
}

bool parseInt(const std::string& s, int* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    long x = std::strtol(s.c_str(), &end, 10);
    if (*end) return false;
    *v = (int)x;
    return true;
}

// One character of UTF-8 text, such as '3' or 'あ': a step that means to type it.
bool oneCharacter(const std::string& s) {
    if (s.empty()) return false;
    return size_t(utf8Length(uint8_t(s[0]))) == s.size();
}

bool parseLine(const std::string& raw, int lineNo, Step* st, std::string* err) {
    std::istringstream in(raw);
    std::string word;
    in >> word;
    std::vector<std::string> args;
    std::string a;
    auto rest = [&]() {
        size_t p = raw.find(word) + word.size();
        while (p < raw.size() && (raw[p] == ' ' || raw[p] == '\t')) ++p;
        return raw.substr(p);
    };
    while (in >> a) args.push_back(a);
    st->line = lineNo;
    auto need = [&](size_t lo, size_t hi) {
        if (args.size() < lo || args.size() > hi) {
            *err = "'" + word + "' takes " + (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi)) +
                   " argument" + (hi == 1 ? "" : "s");
            return false;
        }
        return true;
    };
    auto button = [&](int* b) {
        if (args.empty() || args[0] == "left") { *b = 0; return true; }
        if (args[0] == "right") { *b = 1; return true; }
        *err = "unknown button '" + args[0] + "'";
        return false;
    };
    if (word == "key") {
        st->op = Op::Key;
        if (!need(1, 2)) return false;
        if (!key_from_name(args[0], &st->key)) {
            *err = oneCharacter(args[0]) ? "'" + args[0] + "' is no key name: to type it, use 'type " + args[0] + "'"
                                         : unknown_key_message(args[0]);
            return false;
        }
        if (args.size() == 2 && (!parseInt(args[1], &st->count) || st->count < 1)) {
            *err = "bad count '" + args[1] + "' (a whole number from 1)";
            return false;
        }
    } else if (word == "type") {
        st->op = Op::Type;
        bool ok = true;
        st->text = utf8_to_sjis(rest(), &ok);
        if (!ok) { *err = "text with no Shift-JIS form"; return false; }
    } else if (word == "move" || word == "movepx") {
        st->op = word == "move" ? Op::Move : Op::MovePx;
        if (!need(2, 2)) return false;
        if (!parseInt(args[0], &st->a) || !parseInt(args[1], &st->b)) { *err = "bad position"; return false; }
        if (st->op == Op::Move && (st->a < 1 || st->a > TEXT_COLS || st->b < 1 || st->b > TEXT_ROWS)) {
            *err = "cell outside the screen (columns 1 to 80, rows 1 to 25)";
            return false;
        }
        if (st->op == Op::MovePx && (st->a < 0 || st->a >= GFX_W || st->b < 0 || st->b >= GFX_H)) {
            *err = "pixel outside the screen (x 0 to 639, y 0 to 399)";
            return false;
        }
    } else if (word == "click" || word == "press" || word == "release") {
        st->op = word == "click" ? Op::Click : word == "press" ? Op::Press : Op::Release;
        if (!need(0, 1) || !button(&st->a)) return false;
    } else if (word == "tap" || word == "dblclick") {
        st->op = word == "tap" ? Op::Tap : Op::DblClick;
        if (!need(0, 0)) return false;
    } else if (word == "wait") {
        st->op = Op::Wait;
        if (!need(1, 1)) return false;
        if (!parseInt(args[0], &st->a) || st->a < 0) { *err = "bad time '" + args[0] + "'"; return false; }
    } else if (word == "snap") {
        st->op = Op::Snap;
        if (!need(1, 1)) return false;
        if (args[0].find('/') != std::string::npos || args[0] == "." || args[0] == "..") { *err = "a snapshot name is a plain file name"; return false; }
        st->text = args[0];
    } else if (word == "expect") {
        st->op = Op::Expect;
        if (args.size() < 3) { *err = "'expect' takes COL ROW TEXT"; return false; }
        if (!parseInt(args[0], &st->a) || !parseInt(args[1], &st->b) || st->a < 1 || st->a > TEXT_COLS || st->b < 1 ||
            st->b > TEXT_ROWS) { *err = "bad cell (columns 1 to 80, rows 1 to 25)"; return false; }
        size_t p = raw.find(args[1], raw.find(args[0]) + args[0].size()) + args[1].size();
        while (p < raw.size() && (raw[p] == ' ' || raw[p] == '\t')) ++p;
        st->text = raw.substr(p);
        bool ok = true;
        utf8_to_sjis(st->text, &ok);
        if (!ok) { *err = "text with no Shift-JIS form"; return false; }
    } else {
        *err = "unknown step '" + word + "'";
        return false;
    }
    return true;
}

void expectFailed(const Step& st) {
    std::string base = "fail-" + std::to_string(st.line);
    std::string why;
    const bool snapped = write_snapshot(options.snapDir, base, &why);
    // The actual row from the wanted column to the end of the row, so that a text
    // that has moved along it shows where it went.
    std::string got = text_row_utf8(st.b, st.a);
    while (!got.empty() && got.back() == ' ') got.pop_back();
    std::fprintf(stderr, "%s:%d: expect failed at column %d, row %d\n  wanted: %s\n  actual: %s\n", sc.name.c_str(),
                 st.line, st.a, st.b, st.text.c_str(), got.c_str());
    if (!snapped) std::fprintf(stderr, "  (no picture of it: %s)\n", why.c_str());
    sc.failed = true;
    exit(4);
}

void runExpect(const Step& st) {
    const std::string want = utf8_to_sjis(st.text);
    if (text_row_sjis(st.b, st.a).compare(0, want.size(), want) != 0) expectFailed(st);
}

// Runs steps until one gives the program input to act on. false: the script is over.
bool runSteps() {
    while (sc.next < sc.steps.size()) {
        const Step& st = sc.steps[sc.next];
        switch (st.op) {
        case Op::Key:
            if (sc.repeatLeft == 0) sc.repeatLeft = st.count;
            press_key(st.key);
            if (--sc.repeatLeft == 0) ++sc.next;
            return true;
        case Op::Type: type_sjis(st.text); ++sc.next; return true;
        case Op::Move: mouse_move((st.a - 1) * 8 + 4, (st.b - 1) * 16 + 8); ++sc.next; return true;
        case Op::MovePx: mouse_move(st.a, st.b); ++sc.next; return true;
        case Op::Click:
        case Op::DblClick:
            sc.clickButton = st.op == Op::Click ? st.a : 0;
            sc.clicksLeft = st.op == Op::Click ? 1 : 2;
            mouse_button(sc.clickButton, true);
            sc.clickDown = true;
            ++sc.next;
            return true;
        case Op::Tap:
            // Both edges at once: the driver keeps the release until the program
            // has seen the press.
            mouse_button(0, true);
            mouse_button(0, false);
            ++sc.next;
            return true;
        case Op::Press: mouse_button(st.a, true); ++sc.next; return true;
        case Op::Release: mouse_button(st.a, false); ++sc.next; return true;
        case Op::Wait: sc.waitUntil = sc.clock + st.a; ++sc.next; return true;
        case Op::Snap: {
            std::string why;
            if (!write_snapshot(options.snapDir, st.text, &why)) {
                std::fprintf(stderr, "%s:%d: %s\n", sc.name.c_str(), st.line, why.c_str());
                sc.failed = true;
                exit(2);
            }
            ++sc.next;
            break;
        }
        case Op::Expect: runExpect(st); ++sc.next; break;
        }
    }
    return false;
}

void poll(bool empty) {
    if (signalled) request_close(0);
    // A poll that finds nothing waits until one poll period has passed since the
    // previous poll: after a delay of the program it need not wait at all.
    const uint64_t previous = sc.lastPoll;
    sc.lastPoll = sc.clock;
    if (!empty) {
        // A press the program does not look at must not hold the script forever.
        if (++sc.unseenPolls > 1000) {
            clear_input();
            sc.unseenPolls = 0;
        }
        return;
    }
    sc.unseenPolls = 0;
    if (sc.clock < previous + options.pollMs) sc.clock = previous + options.pollMs;
    sc.lastPoll = sc.clock;
    if (sc.clickButton >= 0) {
        // The program has seen the press: release it; a double click presses again
        // one poll later.
        if (sc.clickDown) {
            mouse_button(sc.clickButton, false);
            sc.clickDown = false;
            if (--sc.clicksLeft == 0) sc.clickButton = -1;
        } else {
            mouse_button(sc.clickButton, true);
            sc.clickDown = true;
        }
        return;
    }
    if (sc.clock < sc.waitUntil) return;
    if (sc.freeRunMs) {
        if (sc.clock >= sc.freeRunMs) endFreeRun();
        return;
    }
    if (runSteps()) return;
    // The script has run out. A program that has just read the last key may look
    // once more before it ends of its own accord: it is ended at its next poll.
    if (!sc.over) {
        sc.over = true;
        return;
    }
    if (sc.onEnd) sc.onEnd();
    if (sc.steps.empty())
        std::fprintf(stderr, "%s: no steps to run, and the program still runs: ended with status 3\n", sc.name.c_str());
    else
        std::fprintf(stderr, "%s:%d: the script is over and the program still runs: ended with status 3\n",
                     sc.name.c_str(), sc.steps.back().line);
    request_close(3);
}

void pause(unsigned ms) {
    if (signalled) request_close(0);
    sc.clock += ms;
    if (sc.freeRunMs && sc.clock >= sc.freeRunMs) endFreeRun();
}

uint64_t nowMs() { return sc.clock; }
long nowSeconds() { return options.startTime + (long)(sc.clock / 1000); }
bool openDisplay(std::string*) { return true; }
void closeDisplay() {}
void bell() { ++sc.bells; }

}  // namespace

bool headless_parse(const std::string& text, const std::string& name, std::string* err) {
    Script fresh;
    fresh.name = name;
    fresh.onEnd = sc.onEnd;
    // A byte-order mark, as some editors write at the start of a UTF-8 file.
    std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line[p] == '#') continue;
        line = line.substr(p);
        // On every step but those whose text is the rest of the line, a '#' after a
        // blank starts a comment.
        const std::string word = line.substr(0, line.find_first_of(" \t"));
        if (word != "type" && word != "expect")
            for (size_t h = line.find('#'); h != std::string::npos; h = line.find('#', h + 1))
                if (line[h - 1] == ' ' || line[h - 1] == '\t') {
                    line.erase(h);
                    break;
                }
        Step st;
        std::string why;
        if (!parseLine(line, lineNo, &st, &why)) {
            *err = name + ":" + std::to_string(lineNo) + ": " + why;
            return false;
        }
        fresh.steps.push_back(st);
    }
    sc = fresh;
    return true;
}

void headless_install() {
    set_host(Host{openDisplay, closeDisplay, poll, pause, nowMs, nowSeconds, bell, nullptr});
}

unsigned headless_bell_count() { return sc.bells; }

int headless_unrun_step() {
    if (sc.failed) return 0;
    for (size_t i = sc.next; i < sc.steps.size(); ++i)
        if (sc.steps[i].op != Op::Wait) return sc.steps[i].line;
    return 0;
}

const std::string& headless_script_name() { return sc.name; }
void headless_on_end(void (*routine)()) { sc.onEnd = routine; }

void headless_run_free(uint64_t limitMs, const std::string& program) {
    sc.freeRunMs = limitMs;
    sc.program = program;
}

}  // namespace pc98
