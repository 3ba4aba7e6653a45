// The program's hold on the machine: the special-key definitions, the CTRL+C,
// STOP, idle and critical-error routines, and the way out that gives it all back.
#pragma once
#include <cstdint>

// Special-key service key numbers and the code sequence each is given.
struct SpecialKeyDefinition {
    uint8_t first, last;   // service key numbers, inclusive
    uint8_t sequence[2];   // one or two bytes; a second byte of 0 is none
    bool counting;         // the last byte grows by one from key to key
};
constexpr int SPECIAL_KEY_ROWS = 15;
// In the order in which redefineSpecialKeys writes them.
extern const SpecialKeyDefinition specialKeyTable[SPECIAL_KEY_ROWS];
constexpr int FUNCTION_KEY_AREA = 386;  // keys 1 .. 31 as the service returns them

int redefineSpecialKeys();
int saveFunctionKeys();
int restoreFunctionKeys();

// Break checking on, breakHandler as the CTRL+C routine.
int installBreakHandler();
// STOP ignored, criticalErrorHandler installed.
void installSystemHooks();
void removeStopGuard();
// Fails every disk and device error quietly: the DOS call returns an error.
int criticalErrorHandler(int errval, int ax, int bp, int si);

// Routines run once when the program ends through fatalError or the memory
// failure of the window layer (a module's work files, for example), last added
// first. At most EXIT_ROUTINES; addExitRoutine gives -1 when the list is full.
using ExitRoutine = void (*)();
constexpr int EXIT_ROUTINES = 8;
int addExitRoutine(ExitRoutine routine);
int removeExitRoutine(ExitRoutine routine);
void runExitRoutines();

// Routine run on every poll of the keyboard (clock displays and the like),
// through the idle vector.
using IdleHook = void (*)();
// setIdleHook remembers the installed routine in one slot and installs the new
// one; restoreIdleHook installs the remembered one.
int setIdleHook(IdleHook routine);
int restoreIdleHook();
// Runs the idle hook once, as getKey does.
void runIdleHook();
// The idle vector as the program found it, put back when the program ends.
void restoreOriginalIdleHook();

// The routine that takes the mouse pointer off the screen when the machine is
// restored; initMouse installs it. Without one there is no pointer to take off.
using PointerRoutine = int (*)();
void setPointerRemover(PointerRoutine routine);

// Undoes what the toolkit changed on the machine: the exit routines run, the
// pointer goes, the graphics plane is closed, the idle, STOP, CTRL+C and
// critical-error hooks are removed, the function keys are restored and the DOS
// cursor is shown again.
void restoreMachine();
// restoreMachine, then the program ends with the status.
[[noreturn]] void endProgram(int status);
