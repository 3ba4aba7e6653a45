// The window stack over the text plane and the graphics plane.
#include "ui/windows.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/graphics.h"
#include "platform/pc98.h"
#include "ui/cursor.h"
#include "ui/hooks.h"
#include "ui/input.h"
#include "ui/mouse.h"

using namespace pc98;

WindowStack windowStack;

namespace {

constexpr int SCREEN_W = 640, SCREEN_H = 400;

// ------------------------------------------------------------------ memory

size_t memoryLimit = SIZE_MAX;
size_t memoryInUse = 0;

// Every block carries its size in front, so that freeing it gives back what
// it took.
struct BlockHeader {
    size_t size;
    size_t pad;
};

[[noreturn]] void outOfMemory() {
    closegraph();
    term_printf("Error: not enough heap space in save_screen().\n");
    endProgram(1);
}

// Blocks given back are kept for the next window of the same size (a window
// opened again takes the same strips), so that the save buffers are not
// allocated, faulted in and given to the system again each time. The limit
// counts the blocks in use only.
constexpr int kKeptBlocks = 32;
BlockHeader* keptBlocks[kKeptBlocks] = {};

void* takeBlock(size_t size) {
    if (size > memoryLimit - memoryInUse) outOfMemory();
    BlockHeader* h = nullptr;
    for (BlockHeader*& k : keptBlocks)
        if (k && k->size == size) {
            h = k;
            k = nullptr;
            break;
        }
    if (!h) h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!h) outOfMemory();
    h->size = size;
    memoryInUse += size;
    return h + 1;
}

template <typename T>
void giveBlock(T*& block) {
    if (!block) return;
    BlockHeader* h = reinterpret_cast<BlockHeader*>(block) - 1;
    memoryInUse -= h->size;
    block = nullptr;
    for (BlockHeader*& k : keptBlocks)
        if (!k) {
            k = h;
            return;
        }
    // Full: the oldest kept block makes room.
    std::free(keptBlocks[0]);
    std::memmove(keptBlocks, keptBlocks + 1, sizeof keptBlocks - sizeof keptBlocks[0]);
    keptBlocks[kKeptBlocks - 1] = h;
}

// --------------------------------------------------------------- geometry

CellRect rectOf(const WindowLevel& w) { return {w.left, w.top, w.right, w.bottom}; }

// The cells saved under a window: its rectangle widened by a column on each
// side (so that a double-byte character cut by its edge comes back whole).
CellRect captureArea(const WindowLevel& w) {
    return {w.left > 1 ? w.left - 1 : 1, w.top, w.right < TEXT_COLS ? w.right + 1 : TEXT_COLS, w.bottom};
}

size_t cellBytes(const CellRect& r) {
    return size_t(r.right - r.left + 1) * size_t(r.bottom - r.top + 1) * sizeof(TextCell);
}

int stripStep() { return (getmaxy() + 1) / 8; }

// Strip i of the window's pixel rectangle; false past the last one.
bool stripRect(const WindowLevel& w, int i, PixelRect* s) {
    const PixelRect p = pixelRect(w.kind, rectOf(w));
    const int step = stripStep();
    const int y0 = p.y0 + i * step;
    if (i >= MAX_STRIPS || y0 > p.y1) return false;
    *s = {p.x0, y0, p.x1, y0 + step - 1 < p.y1 ? y0 + step - 1 : p.y1};
    return true;
}

void fullViewport() { setviewport(0, 0, getmaxx(), getmaxy(), 1); }

void setTextWindowOf(const WindowLevel& w) {
    const CellRect t = textArea(w.kind, rectOf(w));
    window(t.left, t.top, t.right, t.bottom);
}

void setViewportOf(const WindowLevel& w) {
    const PixelRect v = innerViewport(w.kind, rectOf(w));
    setviewport(v.x0, v.y0, v.x1, v.y1, 1);
}

// ------------------------------------------------------- saving and restoring

TextCell* captureCells(const CellRect& r) {
    auto* block = static_cast<TextCell*>(takeBlock(cellBytes(r)));
    gettext(r.left, r.top, r.right, r.bottom, block);
    return block;
}

void captureStrips(WindowLevel& w, uint8_t* out[MAX_STRIPS]) {
    PixelRect s;
    int i = 0;
    for (; stripRect(w, i, &s); ++i) {
        out[i] = static_cast<uint8_t*>(takeBlock(imagesize(s.x0, s.y0, s.x1, s.y1)));
        getimage(s.x0, s.y0, s.x1, s.y1, out[i]);
    }
    w.lastStrip = int16_t(i - 1);
}

void putStrips(WindowLevel& w) {
    PixelRect s;
    for (int i = 0; i <= w.lastStrip && stripRect(w, i, &s); ++i) {
        putimage(s.x0, s.y0, w.strips[i], COPY_PUT);
        giveBlock(w.strips[i]);
    }
}

// The window's own cells into its block; what lay under it back on the screen.
void liftText(WindowLevel& w) {
    TextCell* own = captureCells(rectOf(w));
    const CellRect a = captureArea(w);
    puttext(a.left, a.top, a.right, a.bottom, w.text);
    giveBlock(w.text);
    w.text = own;
}

void liftGraphics(WindowLevel& w) {
    uint8_t* own[MAX_STRIPS] = {};
    captureStrips(w, own);
    putStrips(w);
    std::memcpy(w.strips, own, sizeof own);
}

// What now lies under the window into its block; its own cells back on top.
void layBackText(WindowLevel& w) {
    TextCell* under = captureCells(captureArea(w));
    puttext(w.left, w.top, w.right, w.bottom, w.text);
    giveBlock(w.text);
    w.text = under;
}

void layBackGraphics(WindowLevel& w) {
    uint8_t* under[MAX_STRIPS] = {};
    captureStrips(w, under);
    putStrips(w);
    std::memcpy(w.strips, under, sizeof under);
}

void freeLevel(WindowLevel& w) {
    giveBlock(w.text);
    for (auto& s : w.strips) giveBlock(s);
    w = WindowLevel{};
}

void paint(const WindowLevel& w, int frameColour, int fillColour) {
    const PixelRect p = pixelRect(w.kind, rectOf(w));
    const int W = p.x1 - p.x0, H = p.y1 - p.y0;
    setviewport(p.x0, p.y0, p.x1, p.y1, 1);
    setlinestyle(SOLID_LINE, 0xFFFF, NORM_WIDTH);
    switch (w.kind) {
    case WindowKind::Plain:
        setfillstyle(SOLID_FILL, fillColour);
        bar(0, 0, W, H);
        setcolor(frameColour);
        rectangle(0, 0, W, H);
        break;
    case WindowKind::Framed:
        setfillstyle(SOLID_FILL, fillColour);
        bar(0, 0, W, H);
        setcolor(frameColour);
        setlinestyle(SOLID_LINE, 0xFFFF, THICK_WIDTH);
        rectangle(3, 7, W - 3, H - 7);
        setlinestyle(SOLID_LINE, 0xFFFF, NORM_WIDTH);
        break;
    case WindowKind::Shadowed:
        setfillstyle(SOLID_FILL, fillColour);
        bar(0, 0, W - 8, H - 8);
        setfillstyle(SOLID_FILL, frameColour);
        bar(W - 7, 8, W, H);
        bar(8, H - 7, W - 8, H);
        break;
    case WindowKind::Panel:
        setfillstyle(SOLID_FILL, 0);
        bar(0, 0, W, H);
        setfillstyle(SOLID_FILL, frameColour);
        bar(1, 1, W - 1, H - 1);
        setfillstyle(SOLID_FILL, fillColour);
        bar(14, 14, W - 12, H - 12);
        break;
    }
    setViewportOf(w);
}

int lowestFreeHandle() {
    for (int h = 1; h <= WINDOW_HANDLES; ++h)
        if (!windowStack.handleInUse[h]) return h;
    return -1;
}

// Takes level L out of the stack; the ones above move down.
WindowLevel removeLevel(int L) {
    WindowStack& st = windowStack;
    WindowLevel out = st.level[L];
    for (int i = L; i < st.top; ++i) st.level[i] = st.level[i + 1];
    st.level[st.top] = WindowLevel{};
    --st.top;
    return out;
}

void resetToTop() {
    const WindowLevel& t = windowStack.level[windowStack.top];
    setViewportOf(t);
    setTextWindowOf(t);
}

// The layers below ask the window stack where the text cursor's positions
// start and which cells of the bar lie uncovered.
void installQueries() {
    setCursorOrigin(textAreaOrigin);
    setUncoveredTest(isUncovered);
}

// Level 0 as initWindows sets it up, without clearing anything: for a box
// shown before the window system was started (an early fatal error).
void ensureBaseScreen() {
    installQueries();
    if (windowStack.handleInUse[1]) return;
    WindowLevel& base = windowStack.level[0];
    base = WindowLevel{};
    base.handle = 1;
    base.right = TEXT_COLS;
    base.bottom = TEXT_ROWS;
    base.left = base.top = 1;
    windowStack.handleInUse[1] = true;
}

// Clears the current text window to plain spaces, which let the graphics show
// through whatever attribute the caller left set (a reverse one would make a
// solid slab); the caller's attribute stays set.
void clearPlain() {
    text_info ti;
    gettextinfo(&ti);
    textattr(ti.attribute & ATTR_COLOUR_MASK);
    clrscr();
    textattr(ti.attribute);
}

}  // namespace

// ------------------------------------------------------------------ queries

int topLevel() { return windowStack.top; }
int topHandle() { return windowStack.level[windowStack.top].handle; }

int findLevel(int handle) {
    for (int l = 0; l <= windowStack.top; ++l)
        if (windowStack.level[l].handle == handle && handle != 0) return l;
    return -1;
}

CellRect levelRect(int level) {
    if (level < 0 || level > windowStack.top) return {0, 0, 0, 0};
    return rectOf(windowStack.level[level]);
}

CellRect windowRect(int handle) { return levelRect(findLevel(handle)); }

CellRect textArea(WindowKind kind, const CellRect& r) {
    switch (kind) {
    case WindowKind::Framed: return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    case WindowKind::Shadowed: return {r.left, r.top, r.right - 1, r.bottom - 1};
    case WindowKind::Panel: return {r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
    case WindowKind::Plain: break;
    }
    return r;
}

PixelRect pixelRect(WindowKind kind, const CellRect& r) {
    PixelRect p{(r.left - 1) * 8, (r.top - 1) * 16, r.right * 8 - 1, r.bottom * 16 - 1};
    if (kind == WindowKind::Shadowed) p.y1 = r.bottom * 16 - 9;
    if (kind == WindowKind::Panel) p = {(r.left - 1) * 8 + 1, (r.top - 1) * 16 + 1, r.right * 8 - 3, r.bottom * 16 - 3};
    return p;
}

PixelRect innerViewport(WindowKind kind, const CellRect& r) {
    const PixelRect p = pixelRect(kind, r);
    switch (kind) {
    case WindowKind::Framed: return {p.x0 + 8, p.y0 + 16, p.x1 - 8, p.y1 - 16};
    case WindowKind::Shadowed: return {p.x0, p.y0, p.x1 - 8, p.y1 - 8};
    case WindowKind::Panel: return {p.x0 + 15, p.y0 + 15, p.x1 - 14, p.y1 - 14};
    case WindowKind::Plain: break;
    }
    return p;
}

void textAreaOrigin(int* column, int* row) {
    const WindowLevel& t = windowStack.level[windowStack.top];
    const CellRect a = textArea(t.kind, rectOf(t));
    *column = a.left;
    *row = a.top;
}

int isUncovered(int column, int row) {
    for (int l = 1; l <= topLevel(); ++l) {
        const CellRect r = levelRect(l);
        if (column >= r.left && column <= r.right && row >= r.top && row <= r.bottom) return 0;
    }
    return 1;
}

KeyCode escapeIfOutside(InputState& state) {
    // Without the mouse there is no pointer to be outside.
    if (!mouseOn()) return state.lastKey;
    const CellRect r = levelRect(topLevel());
    const int c = mouseState.column, w = mouseState.row;
    const bool inside = c >= r.left && c <= r.right && w >= r.top && w <= r.bottom;
    if (!inside && acceptKey(KeyCode::Escape, state)) return KeyCode::Escape;
    return state.lastKey;
}

int stripCount(int level) {
    if (level < 1 || level > windowStack.top) return 0;
    return windowStack.level[level].lastStrip + 1;
}

void setWindowMemoryLimit(size_t bytes) { memoryLimit = bytes; }
size_t windowMemoryInUse() { return memoryInUse; }

// ---------------------------------------------------------------- operations

int initWindows() {
    installQueries();
    for (auto& w : windowStack.level) freeLevel(w);
    for (auto& h : windowStack.handleInUse) h = false;
    windowStack.top = 0;
    WindowLevel& base = windowStack.level[0];
    base.handle = int16_t(lowestFreeHandle());
    windowStack.handleInUse[base.handle] = true;
    base.left = 1;
    base.top = 1;
    base.right = TEXT_COLS;
    base.bottom = TEXT_ROWS;
    base.kind = WindowKind::Plain;
    window(1, 1, TEXT_COLS, TEXT_ROWS);
    fullViewport();
    hideMouse();
    setbkcolor(0);
    clearviewport();
    clearPlain();
    showMouse();
    return 0;
}

int closeAllWindows() {
    while (windowStack.top > 0) closeWindow(topHandle());
    hideMouse();
    clearPlain();
    setbkcolor(0);
    clearviewport();
    showMouse();
    return 0;
}

int openWindow(int left, int top, int right, int bottom, WindowKind kind, int frameColour, int fillColour) {
    WindowStack& st = windowStack;
    if (st.top >= MAX_WINDOWS) return -1;
    ensureBaseScreen();
    setTextColour(30, 0);
    // Text: what the window covers, then its cleared rectangle.
    WindowLevel& w = st.level[st.top + 1];
    w = WindowLevel{};
    w.handle = int16_t(lowestFreeHandle());
    w.left = int16_t(left);
    w.top = int16_t(top);
    w.right = int16_t(right);
    w.bottom = int16_t(bottom);
    w.kind = kind;
    st.handleInUse[w.handle] = true;
    ++st.top;
    w.text = captureCells(captureArea(w));
    window(left, top, right, bottom);
    clearPlain();
    setTextWindowOf(w);
    // Graphics: the strips under the pixel rectangle, then the window's look.
    hideMouse();
    setTextColour(35, 0);
    fullViewport();
    captureStrips(w, w.strips);
    paint(w, frameColour, fillColour);
    showMouse();
    return w.handle;
}

int closeWindow(int handle) {
    if (handle == 1) return -1;
    const int L = findLevel(handle);
    if (L < 1) return -2;  // nothing touched: the viewport stays the caller's
    hideMouse();
    fullViewport();
    WindowStack& st = windowStack;
    for (int l = st.top; l > L; --l) liftText(st.level[l]);
    {
        WindowLevel& w = st.level[L];
        const CellRect a = captureArea(w);
        puttext(a.left, a.top, a.right, a.bottom, w.text);
        giveBlock(w.text);
    }
    for (int l = st.top; l > L; --l) liftGraphics(st.level[l]);
    putStrips(st.level[L]);
    st.handleInUse[handle] = false;
    WindowLevel gone = removeLevel(L);
    freeLevel(gone);
    for (int l = L; l <= st.top; ++l) layBackGraphics(st.level[l]);
    setViewportOf(st.level[st.top]);
    for (int l = L; l <= st.top; ++l) layBackText(st.level[l]);
    setTextWindowOf(st.level[st.top]);
    showMouse();
    return 0;
}

int raiseWindow(int handle) {
    if (handle == 1) return -1;
    const int L = findLevel(handle);
    if (L < 1) return -2;
    WindowStack& st = windowStack;
    if (L == st.top) return 0;
    hideMouse();
    fullViewport();
    for (int l = st.top; l >= L; --l) liftText(st.level[l]);
    for (int l = st.top; l >= L; --l) liftGraphics(st.level[l]);
    WindowLevel raised = removeLevel(L);
    ++st.top;
    st.level[st.top] = raised;
    for (int l = L; l <= st.top; ++l) layBackGraphics(st.level[l]);
    for (int l = L; l <= st.top; ++l) layBackText(st.level[l]);
    resetToTop();
    showMouse();
    return 0;
}

int moveWindow(int handle, int newLeft, int newTop) {
    if (handle == 1) return -1;
    const int L = findLevel(handle);
    if (L < 1) return -2;
    WindowStack& st = windowStack;
    if (L != st.top) {
        const int r = raiseWindow(handle);
        if (r != 0) return r;
    }
    WindowLevel& w = st.level[st.top];
    hideMouse();
    fullViewport();
    liftText(w);
    liftGraphics(w);
    const int dx = newLeft - w.left, dy = newTop - w.top;
    w.left = int16_t(w.left + dx);
    w.right = int16_t(w.right + dx);
    w.top = int16_t(w.top + dy);
    w.bottom = int16_t(w.bottom + dy);
    // The shadow's two empty corners must show the background of the new place,
    // not the one the window was opened over.
    uint8_t* corner[2] = {};
    const PixelRect p = pixelRect(w.kind, rectOf(w));
    const bool shadowed = w.kind == WindowKind::Shadowed;
    if (shadowed) {
        corner[0] = static_cast<uint8_t*>(takeBlock(imagesize(p.x1 - 7, p.y0, p.x1, p.y0 + 7)));
        getimage(p.x1 - 7, p.y0, p.x1, p.y0 + 7, corner[0]);
        corner[1] = static_cast<uint8_t*>(takeBlock(imagesize(p.x0, p.y1 - 7, p.x0 + 7, p.y1)));
        getimage(p.x0, p.y1 - 7, p.x0 + 7, p.y1, corner[1]);
    }
    layBackGraphics(w);
    setViewportOf(w);
    if (shadowed) {
        fullViewport();
        putimage(p.x1 - 7, p.y0, corner[0], COPY_PUT);
        putimage(p.x0, p.y1 - 7, corner[1], COPY_PUT);
        giveBlock(corner[0]);
        giveBlock(corner[1]);
        setViewportOf(w);
    }
    layBackText(w);
    setTextWindowOf(w);
    showMouse();
    return 0;
}

int dragWindow(int handle, InputState& state) {
    viewporttype saved;
    getviewsettings(&saved);
    fullViewport();
    const int L = findLevel(handle);
    if (L < 0) {
        setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
        return -1;
    }
    const WindowLevel& w = windowStack.level[L];
    const PixelRect p = pixelRect(w.kind, rectOf(w));
    const int pw = p.x1 - p.x0, ph = p.y1 - p.y0;
    const int grabX = mouseState.x - p.x0, grabY = mouseState.y - p.y0;
    const int width = w.right - w.left, height = w.bottom - w.top;
    const int offCol = mouseState.column - w.left, offRow = mouseState.row - w.top;
    int x = p.x0, y = p.y0;
    auto outline = [&]() {
        hideMouse();
        invertFrame(x, y, x + pw, y + ph);
        showMouse();
    };
    outline();
    char buf[4];
    while (getKey(buf, state) == KeyCode::LeftHeld) {
        const int nx = mouseState.x - grabX, ny = mouseState.y - grabY;
        if (nx == x && ny == y) continue;
        outline();
        x = nx;
        y = ny;
        outline();
    }
    outline();
    int newLeft = mouseState.column - offCol, newTop = mouseState.row - offRow;
    if (newLeft < 1) newLeft = 1;
    else if (newLeft + width > TEXT_COLS) newLeft = TEXT_COLS - width;
    if (newTop < 1) newTop = 1;
    else if (newTop + height > TEXT_ROWS) newTop = TEXT_ROWS - height;
    setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
    if (newLeft != w.left || newTop != w.top) moveWindow(handle, newLeft, newTop);
    return 0;
}
