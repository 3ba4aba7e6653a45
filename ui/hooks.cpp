// Special keys, the system hooks, and the way out with the machine restored.
#include "ui/hooks.h"

#include <cstring>

#include "platform/pc98.h"
#include "ui/cursor.h"

using namespace pc98;

const SpecialKeyDefinition specialKeyTable[SPECIAL_KEY_ROWS] = {
    {21, 21, {0x1D, 0x2D}, false},  // ROLL UP
    {22, 22, {0x1D, 0x2E}, false},  // ROLL DOWN
    {23, 23, {0x1D, 0x2F}, false},  // INS
    {24, 24, {0x1D, 0x7F}, false},  // DEL
    {25, 25, {0x1E, 0x00}, false},  // up
    {26, 26, {0x1D, 0x30}, false},  // left
    {27, 27, {0x1C, 0x00}, false},  // right
    {28, 28, {0x1F, 0x00}, false},  // down
    {29, 29, {0x1D, 0x2B}, false},  // HOME/CLR
    {30, 30, {0x01, 0x00}, false},  // HELP
    {31, 31, {0x1D, 0x2A}, false},  // SHIFT+HOME/CLR
    {1, 10, {0x1D, 0x20}, true},    // f·1 .. f·10: 1D 20 .. 1D 29
    {11, 20, {0x1D, 0x2C}, false},  // SHIFT+f·1 .. f·10
    {32, 35, {0x1D, 0x2C}, false},  // vf·1 .. vf·4 (vf·5, key 36, keeps its own)
    {37, 56, {0x1D, 0x2C}, false},  // SHIFT+vf·n, CTRL+f·n, CTRL+vf·n
};

namespace {

constexpr int STOP_VECTOR = 0x06;
constexpr int IDLE_VECTOR = 0x0A;

uint8_t functionKeyArea[FUNCTION_KEY_AREA];
bool functionKeysSaved = false;

Vector savedStop = nullptr;
bool stopGuardInstalled = false;
bool breakHandlerInstalled = false;
bool criticalHandlerInstalled = false;

// The routine that setIdleHook replaced, and the vector as the program found it.
IdleHook idleSlot = nullptr;
IdleHook originalIdle = nullptr;
bool idleTouched = false;

PointerRoutine removePointer = nullptr;

ExitRoutine exitRoutines[EXIT_ROUTINES];
int exitRoutineCount = 0;
bool ending = false;

void ignoreStop() {}

}  // namespace

int redefineSpecialKeys() {
    fnkey_mode(0);
    for (const SpecialKeyDefinition& d : specialKeyTable) {
        for (int key = d.first; key <= d.last; ++key) {
            uint8_t buf[16] = {};
            buf[0] = d.sequence[0];
            buf[1] = d.sequence[1];
            if (d.counting) buf[1] = uint8_t(d.sequence[1] + (key - d.first));
            fnkey_write(key, buf);
        }
    }
    return 0;
}

int saveFunctionKeys() {
    fnkey_read(0, functionKeyArea);
    functionKeysSaved = true;
    return 0;
}

int restoreFunctionKeys() {
    if (functionKeysSaved) fnkey_write(0, functionKeyArea);
    return 0;
}

int installBreakHandler() {
    setcbrk(1);
    ctrlbrk(breakHandler);
    breakHandlerInstalled = true;
    return 0;
}

void installSystemHooks() {
    savedStop = getvect(STOP_VECTOR);
    setvect(STOP_VECTOR, ignoreStop);
    stopGuardInstalled = true;
    harderr(criticalErrorHandler);
    criticalHandlerInstalled = true;
}

void removeStopGuard() {
    if (!stopGuardInstalled) return;
    setvect(STOP_VECTOR, savedStop);
    stopGuardInstalled = false;
}

int criticalErrorHandler(int, int, int, int) {
    // The DOS 3 answer: the call fails and returns an error to its caller, which
    // reports it its own way. Nothing is shown and no DOS service is called here.
    return HARDERR_FAIL;
}

int setIdleHook(IdleHook routine) {
    if (!idleTouched) {
        originalIdle = getvect(IDLE_VECTOR);
        idleTouched = true;
    }
    idleSlot = getvect(IDLE_VECTOR);
    setvect(IDLE_VECTOR, routine);
    return 0;
}

int restoreIdleHook() {
    setvect(IDLE_VECTOR, idleSlot);
    return 0;
}

void runIdleHook() { callvect(IDLE_VECTOR); }

void restoreOriginalIdleHook() {
    if (idleTouched) setvect(IDLE_VECTOR, originalIdle);
}

void setPointerRemover(PointerRoutine routine) { removePointer = routine; }

int addExitRoutine(ExitRoutine routine) {
    if (!routine) return -1;
    for (int i = 0; i < exitRoutineCount; ++i)
        if (exitRoutines[i] == routine) return 0;
    if (exitRoutineCount >= EXIT_ROUTINES) return -1;
    exitRoutines[exitRoutineCount++] = routine;
    return 0;
}

int removeExitRoutine(ExitRoutine routine) {
    for (int i = 0; i < exitRoutineCount; ++i) {
        if (exitRoutines[i] != routine) continue;
        for (int j = i + 1; j < exitRoutineCount; ++j) exitRoutines[j - 1] = exitRoutines[j];
        --exitRoutineCount;
        return 0;
    }
    return -1;
}

void runExitRoutines() {
    // Each runs once, even when one of them ends up here again.
    while (exitRoutineCount > 0) {
        ExitRoutine r = exitRoutines[--exitRoutineCount];
        r();
    }
}

void endProgram(int status) {
    if (ending) pc98::exit(status);  // a failure on the way out: leave at once
    ending = true;
    restoreMachine();
    pc98::exit(status);
}

void restoreMachine() {
    runExitRoutines();
    if (removePointer) removePointer();
    closegraph();
    restoreOriginalIdleHook();
    removeStopGuard();
    if (breakHandlerInstalled) {
        ctrlbrk(nullptr);
        breakHandlerInstalled = false;
    }
    if (criticalHandlerInstalled) {
        harderr(nullptr);
        criticalHandlerInstalled = false;
    }
    restoreFunctionKeys();
    textattr(15);
    window(1, 1, TEXT_COLS, TEXT_ROWS);
    setTextColour(37, 0);
    con_puts("\033[>5l");
}
