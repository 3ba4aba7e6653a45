// A small program for the tests of the work files: starts as the courseware
// does, creates the five text windows in the current directory's place, loads a
// text into "txtut" and scrolls it as the script says until RETURN.
//
//   text_workfile_demo [host options] DB IDX [normal|fatal]
//
// "fatal" ends in a failed read of a line record after the first RETURN.
#include <cstdio>
#include <cstring>

#include "content/keyindex.h"
#include "content/textdb.h"
#include "platform/options.h"
#include "platform/pc98.h"
#include "platform/run.h"
#include "tests/support/toolkit_start.h"
#include "text/layout.h"
#include "text/scroll.h"
#include "text/textwindow.h"
#include "ui/hooks.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/windows.h"

namespace {

const char* const names[5] = {"txq", "txchc", "txtut", "txans", "txhlp"};
TextWindow windows[5];
InputState input;

void closeAll() {
    for (int i = 0; i < 5; ++i) closeTextWindow(names[i], windows[i]);
}

int demoMain(int argc, char** argv) {
    if (argc < 3) {
        pc98::term_printf("text_workfile_demo DB IDX [normal|fatal]\n");
        return 2;
    }
    const bool fatal = argc > 3 && std::strcmp(argv[3], "fatal") == 0;
    int driver = pc98::DETECT, mode = 0;
    pc98::initgraph(&driver, &mode, "");
    startToolkit(input);
    tcd_open(argv[1]);
    tc_read();
    setIndexPath(argv[2]);
    indexOp('O', nullptr, 0, 0);
    const int cache[5] = {15, 30, 44, 50, 50};
    for (int i = 0; i < 5; ++i) {
        windows[i].cacheLines = int16_t(cache[i]);
        windows[i].left = 5, windows[i].top = 3, windows[i].right = 78, windows[i].bottom = 23;
        openTextWindow(names[i], windows[i]);
    }
    pc98::set_close_routine(closeAll);
    TextWindow& tut = windows[2];
    loadText(100, tut);
    std::fprintf(stderr, "ready\n");
    setKeyEnable(0, AllKeys, input);
    setKeyEnable(1, KeyCode::Return, input);
    runTextWindow(tut, input);
    LayoutLine line;
    if (fatal) readtwork(tut.lastLine + 1000, tut, line);
    closeAll();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return pc98::run(argc, argv, {"text_workfile_demo", "DB IDX [normal|fatal]", "scrolls a text window"},
                     demoMain);
}
