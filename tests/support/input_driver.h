// Random input played into the headless courseware from its poll routine, for
// the monkey (tests/courseware/monkey.cpp) and the screens fuzz target: the
// keys a learner may press, what a click, a double click or a drag leaves to do
// over the following polls, input no screen reads dropped as the script host
// drops it, and the way out through the quit question.
#pragma once
#include <iterator>
#include <string>
#include <utility>

#include "platform/inject.h"
#include "platform/pc98.h"
#include "ui/windows.h"

namespace inputdriver {

inline const pc98::Key KEYS[] = {
    pc98::Key::Return,   pc98::Key::Esc,    pc98::Key::Space,  pc98::Key::Tab,     pc98::Key::BS,
    pc98::Key::Up,       pc98::Key::Down,   pc98::Key::Left,   pc98::Key::Right,   pc98::Key::RollUp,
    pc98::Key::RollDown, pc98::Key::Ins,    pc98::Key::Del,    pc98::Key::Home,    pc98::Key::ShiftHome,
    pc98::Key::Help,     pc98::Key::Stop,   pc98::Key::CtrlC,  pc98::Key::F1,      pc98::Key::F2,
    pc98::Key::F3,       pc98::Key::F4,     pc98::Key::F5,     pc98::Key::F6,      pc98::Key::F7,
    pc98::Key::F8,       pc98::Key::F9,     pc98::Key::F10,    pc98::Key::ShiftF1, pc98::Key::ShiftF5,
    pc98::Key::ShiftF10, pc98::Key::CtrlF1, pc98::Key::CtrlF7, pc98::Key::CtrlF10,
};
constexpr int KEY_COUNT = int(std::size(KEYS));

// What the input is doing over several polls.
struct Gesture {
    int releaseButton = -1;    // a click: let go once the program has seen the press
    bool doubleClick = false;  // the second press follows that release
    int dragSteps = 0;         // a drag: moves left before the release
    int dragButton = 0;
    int heldPolls = 0;    // polls the click's press has waited to be seen
    int unseenPolls = 0;  // polls input has waited to be read
    int quitStep = 0;
};

// A click of button: pressed now, let go once seen; double, pressed again then.
inline void click(Gesture& g, int button, bool doubleClick = false) {
    g.releaseButton = button;
    g.doubleClick = doubleClick;
    pc98::mouse_button(button, true);
}

// A drag of button over steps moves, pressed now.
inline void drag(Gesture& g, int button, int steps) {
    g.dragButton = button;
    g.dragSteps = steps;
    pc98::mouse_button(button, true);
}

// At every poll. true when input is waiting (nothing more is to be given then):
// input the program does not look at (the mouse declined, keys no screen reads)
// is dropped after 1000 polls, so that it never holds the run.
inline bool inputWaiting(Gesture& g, bool empty) {
    if (empty) {
        g.unseenPolls = 0;
        return false;
    }
    if (++g.unseenPolls > 1000) {
        pc98::clear_input();
        g.unseenPolls = 0;
    }
    return true;
}

// At an empty poll: the next step of a click or a drag under way, the drag's
// moves to where dragTo() says; false when none is under way.
template <class DragTo>
bool continueGesture(Gesture& g, DragTo dragTo) {
    if (g.releaseButton >= 0) {
        if (pc98::mouse_button_seen(g.releaseButton) || ++g.heldPolls > 200) {
            g.heldPolls = 0;
            pc98::mouse_button(g.releaseButton, false);
            if (g.doubleClick) {
                g.doubleClick = false;
                pc98::mouse_button(g.releaseButton, true);
                return true;
            }
            g.releaseButton = -1;
        }
        return true;
    }
    if (g.dragSteps > 0) {
        const std::pair<int, int> to = dragTo();
        pc98::mouse_move(to.first, to.second);
        if (--g.dragSteps == 0) pc98::mouse_button(g.dragButton, false);
        return true;
    }
    return false;
}

// Whether a window on the screen shows the text, Shift-JIS (boxes are windows).
inline bool screenShows(const std::string& sjis) {
    if (topLevel() == 0) return false;
    static pc98::TextCell cells[pc98::TEXT_COLS * pc98::TEXT_ROWS];
    pc98::gettext(1, 1, pc98::TEXT_COLS, pc98::TEXT_ROWS, cells);
    for (int r = 0; r < pc98::TEXT_ROWS; ++r) {
        std::string row;
        for (int c = 0; c < pc98::TEXT_COLS; ++c) row += char(cells[r * pc98::TEXT_COLS + c].ch);
        if (row.find(sjis) != std::string::npos) return true;
    }
    return false;
}

inline const std::string& quitQuestion() {
    static const std::string text = pc98::utf8_to_sjis("プログラムを終了し");
    return text;
}

// One key on the way out: on the quit question the choice of 終了 and its
// confirmation, elsewhere what closes windows and opens the quit question.
inline void quitStep(Gesture& g) {
    if (screenShows(quitQuestion())) {
        pc98::press_key(g.quitStep++ % 2 == 0 ? pc98::Key::Left : pc98::Key::Return);
        return;
    }
    static const pc98::Key cycle[] = {pc98::Key::Esc, pc98::Key::Esc, pc98::Key::Esc,
                                      pc98::Key::F3,  pc98::Key::F7,  pc98::Key::Return};
    pc98::press_key(cycle[g.quitStep++ % std::size(cycle)]);
}

}  // namespace inputdriver
