// Starting the machine and the toolkit for tests, benchmarks and test programs:
// the same steps, in the courseware's order, everywhere.
#pragma once
#include <string>

#include "host.h"
#include "machine.h"
#include "ui/cursor.h"
#include "ui/hooks.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/windows.h"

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
// the window stack, the mouse and a fresh input state.
inline void startToolkit(InputState& input) {
    installBreakHandler();
    saveFunctionKeys();
    redefineSpecialKeys();
    installSystemHooks();
    initWindows();
    initMouse();
    input = InputState{};
    initInput(input, nullptr);
}
