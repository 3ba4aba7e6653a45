// The window stack: pop-up windows that save what they cover on both planes
// (text cells and graphics pixels) and put it back exactly when they close.
//
// Level 0 is the base screen; up to nine windows lie above it. Any window can be
// closed or moved: the windows above it are lifted off (their own contents
// saved, what lies under them put back), the change is made, and they are laid
// back in their order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/pc98.h"
#include "ui/input.h"

enum class WindowKind : int16_t {
    Plain = 0,     // fill with a 1-pixel outline; the text area is the whole rectangle
    Framed = 1,    // fill with a 3-pixel frame; text area one cell inside
    Shadowed = 2,  // fill with an 8-pixel drop shadow at the right and bottom
    Panel = 3,     // a frame-coloured panel with an inset fill; for menus
};

constexpr int MAX_WINDOWS = 9;  // above the base screen
constexpr int MAX_STRIPS = 8;
constexpr int WINDOW_HANDLES = 10;  // 1 (the base screen) .. 10

struct CellRect {
    int left, top, right, bottom;  // text cells, inclusive, 1-based
};
struct PixelRect {
    int x0, y0, x1, y1;  // screen pixels, inclusive
};

struct WindowLevel {
    int16_t handle = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    WindowKind kind = WindowKind::Plain;
    // The cells under the window (its rectangle widened by one column on each
    // side, clipped to the screen); its own cells while it is lifted.
    pc98::TextCell* text = nullptr;
    // Images of 50-row strips of the pixel rectangle: the pixels under the
    // window, its own pixels while it is lifted.
    uint8_t* strips[MAX_STRIPS] = {};
    int16_t lastStrip = -1;
};

struct WindowStack {
    WindowLevel level[MAX_WINDOWS + 1];
    int16_t top = 0;                          // 0: only the base screen
    bool handleInUse[WINDOW_HANDLES + 1] = {};  // by handle number
};
extern WindowStack windowStack;

// No window open; both planes cleared; level 0 gets handle 1. The cursor's
// origin and the bar's click test become the window stack's (as on the first
// openWindow).
int initWindows();
// Closes the windows from the top down, then clears both planes.
int closeAllWindows();
// A handle 2 .. 10; -1 when nine windows are open.
int openWindow(int left, int top, int right, int bottom, WindowKind kind, int frameColour, int fillColour);
// 0; -1 for the base screen's handle 1; -2 for a handle that is not open.
int closeWindow(int handle);
// Moves the window (raised first) so that it starts at the new cell.
int moveWindow(int handle, int newLeft, int newTop);
int raiseWindow(int handle);
// The learner drags the window's outline with the left button held; it lands on
// the cell under the pointer at release. -1 for a handle that is not open.
int dragWindow(int handle, InputState& state);

// Queries.
int topLevel();
int topHandle();
int findLevel(int handle);                  // -1 when the handle is not open
CellRect levelRect(int level);
CellRect windowRect(int handle);            // all zero when not open
CellRect textArea(WindowKind kind, const CellRect& r);
PixelRect pixelRect(WindowKind kind, const CellRect& r);
PixelRect innerViewport(WindowKind kind, const CellRect& r);
// First column and row of the top window's text area: the text cursor's origin.
void textAreaOrigin(int* column, int* row);
// 1 when no open window (borders included) contains the cell: the bar's test
// of a click.
int isUncovered(int column, int row);
// Escape when the pointer is outside the top window and Escape is enabled,
// otherwise lastKey.
KeyCode escapeIfOutside(InputState& state);
int stripCount(int level);

// The memory the saved areas may take in all (default: no limit but the
// allocator's). Beyond it the program ends as on an exhausted heap.
void setWindowMemoryLimit(size_t bytes);
size_t windowMemoryInUse();
