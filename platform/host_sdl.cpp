// The window host: an SDL2 window that shows the machine's screen, sharp at any
// size, and turns the learner's keyboard and mouse into PC-98 input.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/host.h"
#include "platform/host_sdl.h"
#include "platform/inject.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/snapshot.h"
#include "platform/waits.h"

// The windows' icon (window_icon.cpp, made by kenpo-icon at build time).
extern const int kenpo_window_icon_size;
extern const uint32_t kenpo_window_icon[];

namespace pc98 {

namespace {

struct Sdl {
    SDL_Window* window = nullptr;
    std::vector<uint32_t> frame;  // the picture, when the window surface cannot hold it (see drawPicture)
    bool ownFullscreen = false;   // full screen made by moving and sizing the window (no window manager)
    SDL_Rect windowed{};          // the window's place before that
    uint32_t shownChanges = 0;
    uint64_t lastPresent = 0;
    uint64_t nextPoll = 0;
    uint64_t lastPump = 0;
    // A key, a click or typed text came, and the picture that answers it is
    // still to be shown (since answerSince, SDL's clock).
    bool answerDue = false;
    uint64_t answerSince = 0;
    WaitChain waits;  // times the program's waits (waits.h)
    uint64_t start = 0;
    SDL_AudioDeviceID audio = 0;
    bool audioTried = false;
    std::string name;   // the program's, for its messages
    std::string title;  // the window's
} sdl;

uint64_t nowMs() { return SDL_GetTicks64() - sdl.start; }
long nowSeconds() { return (long)std::time(nullptr); }

// The height of the picture shown: 400 rows, or 480 at 4:3.
int shownHeight() { return options.stretched ? STRETCHED_H : GFX_H; }

// Where the picture lies in a window of w x h: the largest whole multiple of it
// that the window holds (at most the fixed --scale N, except in full screen),
// centred; at least once its size, when the window is smaller.
struct Layout {
    int scale;
    SDL_Rect shown;
};
Layout layoutFor(int w, int h) {
    const int ph = shownHeight();
    int s = std::max(1, std::min(w / GFX_W, h / ph));
    const bool full = sdl.ownFullscreen || (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN);
    if (options.scale != SCALE_FIT && !full) s = std::min(s, options.scale);  // fixed, when the window holds it
    return Layout{s, SDL_Rect{(w - GFX_W * s) / 2, (h - ph * s) / 2, GFX_W * s, ph * s}};
}

// The picture composed at px (640 x 400, rows of 640 pixels) spread over rows of
// pitch pixels: scale times every pixel, at (x, y); at 4:3 every fifth row
// twice. The rows are written from the last up, and each row below its source
// lies at or after it, so no source row is overwritten before it is read.
void spreadPicture(uint32_t* px, int pitch, int x, int y, int scale) {
    const int rows = shownHeight() * scale;
    uint32_t line[GFX_W];
    int read = -1;
    for (int r = rows - 1; r >= 0; --r) {
        const int src = options.stretched ? stretched_source_row(r / scale) : r / scale;
        if (src != read) {
            std::memcpy(line, px + size_t(src) * GFX_W, sizeof line);
            read = src;
        }
        uint32_t* d = px + size_t(y + r) * pitch + x;
        if (scale == 1) {
            std::memcpy(d, line, sizeof line);
            continue;
        }
        for (int c = 0; c < GFX_W; ++c)
            for (int k = 0; k < scale; ++k) *d++ = line[c];
    }
}

// The machine's picture into the window surface, scaled and centred on black.
// Composed into the surface itself and spread there: no copy of the picture
// is kept beside the window's. A surface of another pixel format, or one
// smaller than the picture, gets it through a copy of its own.
void drawPicture(SDL_Surface* win) {
    const Layout l = layoutFor(win->w, win->h);
    const int ph = shownHeight();
    const Uint32 black = SDL_MapRGB(win->format, 0, 0, 0);
    const bool direct = (win->format->format == SDL_PIXELFORMAT_RGB888 || win->format->format == SDL_PIXELFORMAT_ARGB8888) &&
                        win->pitch % 4 == 0 && win->w >= GFX_W * l.scale && win->h >= ph * l.scale;
    if (SDL_MUSTLOCK(win)) SDL_LockSurface(win);
    if (direct) {
        uint32_t* px = static_cast<uint32_t*>(win->pixels);
        compose(px);
        spreadPicture(px, win->pitch / 4, l.shown.x, l.shown.y, l.scale);
        const SDL_Rect bands[4] = {
            {0, 0, win->w, l.shown.y},
            {0, l.shown.y + l.shown.h, win->w, win->h - l.shown.y - l.shown.h},
            {0, l.shown.y, l.shown.x, l.shown.h},
            {l.shown.x + l.shown.w, l.shown.y, win->w - l.shown.x - l.shown.w, l.shown.h},
        };
        if (SDL_MUSTLOCK(win)) SDL_UnlockSurface(win);
        for (const SDL_Rect& b : bands)
            if (b.w > 0 && b.h > 0) SDL_FillRect(win, &b, black);
        return;
    }
    if (SDL_MUSTLOCK(win)) SDL_UnlockSurface(win);
    sdl.frame.resize(size_t(GFX_W) * ph);
    compose(sdl.frame.data());
    spreadPicture(sdl.frame.data(), GFX_W, 0, 0, 1);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(sdl.frame.data(), GFX_W, ph, 32, GFX_W * 4,
                                                              SDL_PIXELFORMAT_RGB888);
    SDL_FillRect(win, nullptr, black);
    if (!picture) return;
    SDL_Rect to = l.shown;
    if (l.scale == 1) SDL_BlitSurface(picture, nullptr, win, &to);
    else SDL_BlitScaled(picture, nullptr, win, &to);
    SDL_FreeSurface(picture);
}

// Drawing goes to the window surface: no GPU driver is needed, and none is loaded.
void present(bool force) {
    if (!sdl.window) return;
    uint64_t now = SDL_GetTicks64();
    if (sdl.shownChanges == vm.changes && !force && !blink_due(nowMs())) return;
    if (!force && now - sdl.lastPresent < 16) return;  // at most the display's rate
    SDL_Surface* win = SDL_GetWindowSurface(sdl.window);
    if (!win) return;
    drawPicture(win);
    SDL_UpdateWindowSurface(sdl.window);
    sdl.shownChanges = vm.changes;
    sdl.lastPresent = now;
}

// Window coordinates to screen pixels, through the picture's place at the
// window's size now.
void toScreen(int wx, int wy, int* x, int* y) {
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl.window, &w, &h);
    const Layout l = layoutFor(w, h);
    const int sx = wx - l.shown.x, sy = wy - l.shown.y;
    // Floor division: a point left of or above the picture is off it.
    *x = sx < 0 ? -1 : sx / l.scale;
    *y = sy < 0 ? -1 : sy / l.scale;
    if (options.stretched && *y >= 0) *y = stretched_source_row(std::min(*y, STRETCHED_H - 1));
}

// Errors of X requests, which arrive after the request: none ends the program.
int passXError(Display*, XErrorEvent*) { return 0; }

// Whether a window manager looks after the X screen's windows (it names its own
// window on the root). Without one, full screen asked of it by SDL never comes:
// nobody answers the request, while SDL takes the window to be the screen's size.
bool windowManaged() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl.window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* d = info.info.x11.display;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &n,
                                          &after, &data) == Success &&
                       type == XA_WINDOW && n == 1;
    if (data) XFree(data);
    return named;
}

// The window's title. SDL writes it on X11 through the C library's locale, which
// holds no Japanese in the C locale: the title would be lost (_NET_WM_NAME) or
// garbled (WM_NAME). The properties are written as UTF-8 here instead.
void setTitle(const std::string& title) {
    SDL_SetWindowTitle(sdl.window, title.c_str());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* d = info.info.x11.display;
    const Window w = info.info.x11.window;
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME", "WM_NAME", "WM_ICON_NAME"})
        XChangeProperty(d, w, XInternAtom(d, name, False), utf8, 8, PropModeReplace, bytes, int(title.size()));
    XFlush(d);
}

bool fullscreenNow() { return sdl.ownFullscreen || (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN); }

// Alt+Enter and --fullscreen: the window covers its display, and back. With no
// window manager the window is moved and sized to the display's bounds itself.
void setFullscreen(bool on) {
    if (fullscreenNow() == on) return;
    if (windowManaged() && !sdl.ownFullscreen) {
        SDL_SetWindowFullscreen(sdl.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    if (on) {
        SDL_Rect bounds{};
        const int display = std::max(0, SDL_GetWindowDisplayIndex(sdl.window));
        if (SDL_GetDisplayBounds(display, &bounds) != 0) return;
        SDL_GetWindowPosition(sdl.window, &sdl.windowed.x, &sdl.windowed.y);
        SDL_GetWindowSize(sdl.window, &sdl.windowed.w, &sdl.windowed.h);
        sdl.ownFullscreen = true;
        SDL_SetWindowPosition(sdl.window, bounds.x, bounds.y);
        SDL_SetWindowSize(sdl.window, bounds.w, bounds.h);
    } else {
        sdl.ownFullscreen = false;
        SDL_SetWindowSize(sdl.window, sdl.windowed.w, sdl.windowed.h);
        SDL_SetWindowPosition(sdl.window, sdl.windowed.x, sdl.windowed.y);
    }
}

void snapshot() {
    for (int n = 1; n < 10000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "snap-%04d", n);
        std::string path = options.snapDir + "/" + name + ".png";
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) continue;
        std::string why;
        if (!write_snapshot(options.snapDir, name, &why))
            std::fprintf(stderr, "%s: no snapshot: %s\n", sdl.name.c_str(), why.c_str());
        else
            std::fprintf(stderr, "%s: snapshot %s\n", sdl.name.c_str(), path.c_str());
        return;
    }
    std::fprintf(stderr, "%s: no snapshot: snap-0001 ... snap-9999 exist in %s\n", sdl.name.c_str(),
                 options.snapDir.c_str());
}

bool specialKey(const SDL_Keysym& ks) {
    bool shift = ks.mod & KMOD_SHIFT, ctrl = ks.mod & KMOD_CTRL, alt = ks.mod & KMOD_ALT;
    SDL_Keycode k = ks.sym;
    if (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER)) {
        setFullscreen(!fullscreenNow());
        present(true);
        return true;
    }
    // The HELP and ROLL keys of the configuration file before the usual map.
    Key chosen;
    switch (remap_key(options.helpKeys, options.rollUpKeys, options.rollDownKeys, k, &chosen)) {
    case 1: press_key(chosen); return true;
    case 0: return true;  // a default that a choice gave away stands for nothing
    default: break;
    }
    if (k >= SDLK_F1 && k <= SDLK_F10) {
        int i = k - SDLK_F1;
        press_key((Key)((int)(ctrl ? Key::CtrlF1 : shift ? Key::ShiftF1 : Key::F1) + i));
        return true;
    }
    switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: press_key(Key::Return); return true;
    case SDLK_ESCAPE: press_key(Key::Esc); return true;
    case SDLK_BACKSPACE: press_key(Key::BS); return true;
    case SDLK_TAB: press_key(Key::Tab); return true;
    case SDLK_UP: press_key(Key::Up); return true;
    case SDLK_DOWN: press_key(Key::Down); return true;
    case SDLK_LEFT: press_key(Key::Left); return true;
    case SDLK_RIGHT: press_key(Key::Right); return true;
    case SDLK_PAGEDOWN: press_key(Key::RollUp); return true;
    case SDLK_PAGEUP: press_key(Key::RollDown); return true;
    case SDLK_INSERT: press_key(Key::Ins); return true;
    case SDLK_DELETE: press_key(Key::Del); return true;
    case SDLK_HOME: press_key(shift ? Key::ShiftHome : Key::Home); return true;
    case SDLK_END: case SDLK_F11: press_key(Key::Help); return true;
    case SDLK_PAUSE: press_key(Key::Stop); return true;
    case SDLK_F12: snapshot(); return true;
    case SDLK_c: if (ctrl) { press_key(Key::CtrlC); return true; } return false;
    default: return false;
    }
}

void handle(const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN || e.type == SDL_TEXTINPUT || e.type == SDL_MOUSEBUTTONDOWN ||
            e.type == SDL_MOUSEBUTTONUP) {
            if (!sdl.answerDue) sdl.answerSince = SDL_GetTicks64();
            sdl.answerDue = true;
        }
        switch (e.type) {
        case SDL_QUIT: request_close(0);
        case SDL_KEYDOWN: specialKey(e.key.keysym); break;
        case SDL_TEXTINPUT: {
            bool ok = true;
            std::string sj = utf8_to_sjis(e.text.text, &ok);
            type_sjis(sj);
            break;
        }
        case SDL_MOUSEMOTION: {
            int x, y;
            toScreen(e.motion.x, e.motion.y, &x, &y);
            mouse_move(x, y);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
                int x, y;
                toScreen(e.button.x, e.button.y, &x, &y);
                mouse_move(x, y);
                mouse_button(e.button.button == SDL_BUTTON_LEFT ? 0 : 1, e.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                present(true);
            break;
        default: break;
        }
}

void pump() {
    if (signalled) request_close(0);
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

// The close button pressed while the program is busy elsewhere (a printer that
// takes its time): seen without taking any other event from the queue.
bool quitPending() {
    if (!sdl.window) return false;
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

void poll(bool empty) {
    // Events are fetched every other millisecond at most: a fetch asks the window
    // system, which costs more than a poll of the machine.
    uint64_t t = nowMs();
    if (!empty || t >= sdl.lastPump + 2) {
        sdl.lastPump = t;
        pump();
        // The answer to a key or a click is shown as soon as the program has
        // taken the input and polls again with nothing left to read, not held
        // back by the display's rate: a picture shown as the key arrived would
        // only be the key's own, and hold the answer back for a refresh. Input
        // that the program leaves unread waits for a refresh at most.
        if (sdl.answerDue) {
            const bool answered = empty && !input_pending();
            if (answered || SDL_GetTicks64() - sdl.answerSince >= 16) {
                sdl.answerDue = false;
                present(answered);
            }
        } else {
            present(false);
        }
    }
    if (!empty) return;
    // One poll a millisecond on average, with a sleep only every few polls: a
    // timer wake-up every millisecond would cost more than the polling itself.
    uint64_t now = nowMs();
    if (sdl.nextPoll + 20 < now) sdl.nextPoll = now;
    sdl.nextPoll += options.pollMs;
    // The sleep ends when an event comes: a key is taken at once, not after it.
    SDL_Event e;
    if (sdl.nextPoll > now + 8 && SDL_WaitEventTimeout(&e, int(sdl.nextPoll - now))) handle(e);
}

void pause(unsigned ms) {
    // The deadline is taken first: the redraw and the events are part of the wait.
    const uint64_t end = sdl.waits.begin(nowMs(), ms);
    pump();
    present(true);
    sdl.answerDue = false;
    for (;;) {
        const uint64_t now = nowMs();
        if (now >= end) break;
        const uint64_t step = end - now;
        SDL_Delay((Uint32)(step > 10 ? 10 : step));
        pump();
        present(false);
    }
    sdl.nextPoll = nowMs();
    sdl.waits.end(sdl.nextPoll);
}

// The scale the window opens at: with fit, the largest whole multiple that the
// display's usable area (the screen less panels and docks) holds, less the
// window manager's frame as far as it is known; a fixed scale too large for it
// becomes the largest that fits, said on standard error.
int openingScale(int asked, int frameW, int frameH) {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return asked == SCALE_FIT ? 1 : asked;
        area.w = mode.w;
        area.h = mode.h;
    }
    const int h = shownHeight();
    const int fits = std::max(1, std::min((area.w - frameW) / GFX_W, (area.h - frameH) / h));
    if (asked == SCALE_FIT) return fits;
    if (fits >= asked) return asked;
    std::fprintf(stderr, "%s: a window of --scale %d (%d x %d) is larger than the screen (%d x %d): scale %d\n",
                 sdl.name.c_str(), asked, GFX_W * asked, h * asked, area.w, area.h, fits);
    return fits;
}

// SDL takes the windows' class (WM_CLASS on X11, the app id on Wayland) from
// these variables, when its video starts: the three programs are one
// application, kenpo, to the desktop. What the variables held before comes
// back afterwards, for the commands the programs run.
struct WindowClass {
    static constexpr const char* names[2] = {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"};
    std::string saved[2];
    bool had[2] = {false, false};
    WindowClass() {
        for (int i = 0; i < 2; ++i) {
            const char* v = std::getenv(names[i]);
            had[i] = v != nullptr;
            if (v) saved[i] = v;
            setenv(names[i], "kenpo", 1);
        }
    }
    ~WindowClass() {
        for (int i = 0; i < 2; ++i)
            if (had[i]) setenv(names[i], saved[i].c_str(), 1);
            else unsetenv(names[i]);
    }
};

void setIcon() {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(kenpo_window_icon), kenpo_window_icon_size,
                                                           kenpo_window_icon_size, 32, kenpo_window_icon_size * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(sdl.window, icon);
    SDL_FreeSurface(icon);
}

bool openDisplay(std::string* why) {
    // Without a desktop session SDL would fall back to drivers that show nothing
    // to anyone; say so instead.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // The window surface of the video driver itself (shared memory on X11), not a
    // GPU renderer behind it: the picture is small and changes seldom.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    WindowClass windowClass;
    // Xlib's own handler ends the program on any error of a request, with status
    // 1. A request about a window that is already gone (SDL wakes its event wait
    // by sending an event to the window, also as the window closes) is no reason
    // to end the learner's program: such errors are let pass. Set before SDL's
    // start, which keeps the handler it finds and puts it back as it ends, while
    // the display's last requests are still answered.
    XSetErrorHandler(passXError);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        *why = SDL_GetError();
        return false;
    }
    // With DISPLAY naming no server SDL falls back to a driver that draws into
    // memory: the program would run unseen, waiting for keys no one can press.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
        !(asked && std::strstr(asked, driver))) {
        const char* display = std::getenv("DISPLAY");
        *why = std::string("no window system answers") + (display ? std::string(" at DISPLAY=") + display : "") +
               ", and SDL's '" + driver + "' driver shows nothing";
        SDL_Quit();
        return false;
    }
    const int h = shownHeight();
    const int scale = openingScale(options.scale, 0, 0);
    // Hidden until its title and icon are there: the desktop sees it whole.
    sdl.window = SDL_CreateWindow(sdl.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, GFX_W * scale,
                                  h * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!sdl.window) {
        *why = SDL_GetError();
        SDL_Quit();
        return false;
    }
    setTitle(sdl.title);
    setIcon();
    SDL_SetWindowMinimumSize(sdl.window, GFX_W, h);
    SDL_ShowWindow(sdl.window);
    // A window manager that has framed the window by now tells the frame's size:
    // a window whose frame would leave the usable area is made one step smaller.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (options.scale == SCALE_FIT && SDL_GetWindowBordersSize(sdl.window, &top, &left, &bottom, &right) == 0 &&
        top + left + bottom + right > 0) {
        const int framed = openingScale(SCALE_FIT, left + right, top + bottom);
        if (framed < scale) SDL_SetWindowSize(sdl.window, GFX_W * framed, h * framed);
    }
    if (options.fullscreen) setFullscreen(true);
    SDL_ShowCursor(SDL_DISABLE);  // the machine draws its own pointer
    SDL_StartTextInput();
    sdl.nextPoll = nowMs();
    present(true);
    return true;
}

// A program that ends with a failure after writing words its learner has not
// answered with a key (the opening's "Error: file open error") would take them
// away with its window at once. The window stays with its last picture and says
// so in its title, until a key, a click, the close button, a signal or
// HOLD_MS; F12 still writes a snapshot, and keys that only modify do not count.
constexpr uint64_t HOLD_MS = 30000;

bool modifierOnly(SDL_Keycode k) {
    return (k >= SDLK_LCTRL && k <= SDLK_RGUI) || k == SDLK_CAPSLOCK || k == SDLK_NUMLOCKCLEAR || k == SDLK_MODE ||
           k == SDLK_SCROLLLOCK;
}

void holdLastPicture(int status) {
    present(true);
    // Keys and clicks from before the end answer nothing that is shown now; the
    // title changes after they are gone, so that whatever follows it counts.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    char title[256];
    std::snprintf(title, sizeof title, "%s: ended with status %d - press a key to close", sdl.title.c_str(), status);
    setTitle(title);
    const uint64_t until = SDL_GetTicks64() + HOLD_MS;
    while (!signalled) {
        const uint64_t now = SDL_GetTicks64();
        if (now >= until) return;
        SDL_Event e;
        const uint64_t left = until - now;
        if (!SDL_WaitEventTimeout(&e, int(left < 250 ? left : 250))) {
            present(false);  // blinking text goes on
            continue;
        }
        switch (e.type) {
        case SDL_QUIT: return;
        case SDL_MOUSEBUTTONDOWN: return;
        case SDL_KEYDOWN:
            if (e.key.repeat || modifierOnly(e.key.keysym.sym)) break;
            if (e.key.keysym.sym == SDLK_F12) {
                snapshot();
                break;
            }
            return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                present(true);
            break;
        default: break;
        }
    }
}

void closeDisplay() {
    if (!sdl.window) return;
    if (exit_status() != 0 && text_unanswered() && !signalled) holdLastPicture(exit_status());
    if (sdl.audio) SDL_CloseAudioDevice(sdl.audio);
    SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
    SDL_Quit();
}

// ALSA's library writes its failures on standard error itself (no sound card:
// "ALSA lib confmisc.c:... cannot find card '0'" and more) as SDL tries it. The
// library is SDL's, loaded already or at SDL's audio start; its messages go to
// a handler that says nothing. A machine without sound has a silent bell.
extern "C" {
typedef void (*AlsaErrorHandler)(const char* file, int line, const char* function, int err, const char* fmt, ...);
static void alsaQuiet(const char*, int, const char*, int, const char*, ...) {}
}
void quietAlsa() {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(alsaQuiet);
    // The library stays loaded: the handler is kept in it.
}

// The bell: a short square-wave beep. Audio starts when the bell first rings,
// and a machine where it cannot start is not asked again.
void bell() {
    if (!sdl.audio) {
        if (sdl.audioTried) return;
        sdl.audioTried = true;
        quietAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec want{}, have{};
        want.freq = 22050;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        sdl.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!sdl.audio) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        SDL_PauseAudioDevice(sdl.audio, 0);
    }
    if (SDL_GetQueuedAudioSize(sdl.audio) > 0) return;
    std::vector<int16_t> wave(22050 / 8);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = ((i / 11) & 1) ? 6000 : -6000;  // 1 kHz
    SDL_QueueAudio(sdl.audio, wave.data(), (Uint32)(wave.size() * sizeof(int16_t)));
}

}  // namespace

void sdl_install() {
    sdl.start = SDL_GetTicks64();
    set_host(Host{openDisplay, closeDisplay, poll, pause, nowMs, nowSeconds, bell, quitPending});
}

void sdl_set_title(const char* name, const char* title) {
    sdl.name = name;
    sdl.title = title;
}

}  // namespace pc98
