// Starting the machine and the toolkit for tests, benchmarks and test programs:
// the same steps, in the courseware's order, everywhere.
#pragma once
#include <string>

#include "platform/host.h"
#include "platform/machine.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/hooks.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/windows.h"

// Thrown when the script is over and the program polls again: ends a loop under
// test where it stands, with everything still on the screen.
struct ScriptOver {};
inline void throwAtEnd() { throw ScriptOver{}; }

// Runs f until the script is over; true when it ended that way.
template <typename F>
bool untilScriptEnds(F f) {
    try {
        f();
    } catch (ScriptOver&) {
        return true;
    }
    return false;
}

// The headless machine at power-on with this script, its graphics started.
inline bool powerOnHeadless(const std::string& script, std::string* err) {
    if (!pc98::headless_parse(script, "test", err)) return false;
    pc98::headless_install();
    pc98::machine_reset();
    int driver = pc98::DETECT, mode = 0;
    pc98::initgraph(&driver, &mode, "");
    return true;
}

// The toolkit on a started screen: break handler, special keys, system hooks,
// the window stack, the mouse, a fresh input state, the boxes and the bar.
inline void startToolkit(InputState& input) {
    installBreakHandler();
    saveFunctionKeys();
    redefineSpecialKeys();
    installSystemHooks();
    initWindows();
    initMouse();
    input = InputState{};
    initInput(input, nullptr);
    initBoxes();
    installButtonBar();
}
