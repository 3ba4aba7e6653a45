// The window host: an SDL2 window that shows the machine's screen, sharp at any
// size, and turns the learner's keyboard and mouse into PC-98 input.
#include <SDL.h>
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

namespace pc98 {

namespace {

struct Sdl {
    SDL_Window* window = nullptr;
    SDL_Surface* picture = nullptr;  // 640 x 400 (4:3: 640 x 480), what the machine shows
    std::vector<uint32_t> frame;     // 4:3: the 640 x 400 picture before its rows are doubled
    SDL_Rect shown{0, 0, GFX_W, GFX_H};  // where the picture lies in the window
    int scale = 1;
    uint32_t shownChanges = 0;
    uint64_t lastPresent = 0;
    uint64_t nextPoll = 0;
    uint64_t lastPump = 0;
    WaitChain waits;  // times the program's waits (waits.h)
    uint64_t start = 0;
    SDL_AudioDeviceID audio = 0;
    std::string title;
} sdl;

uint64_t nowMs() { return SDL_GetTicks64() - sdl.start; }
long nowSeconds() { return (long)std::time(nullptr); }

// The height of the picture shown: 400 rows, or 480 at 4:3.
int shownHeight() { return options.stretched ? STRETCHED_H : GFX_H; }

// The machine's picture into sdl.picture; at 4:3 every fifth row twice.
void composePicture() {
    if (!options.stretched) {
        compose(static_cast<uint32_t*>(sdl.picture->pixels));
        return;
    }
    sdl.frame.resize(size_t(GFX_W) * GFX_H);
    compose(sdl.frame.data());
    for (int r = 0; r < STRETCHED_H; ++r)
        std::memcpy(static_cast<uint8_t*>(sdl.picture->pixels) + size_t(r) * sdl.picture->pitch,
                    &sdl.frame[size_t(stretched_source_row(r)) * GFX_W], GFX_W * sizeof(uint32_t));
}

// The picture is scaled by a whole factor with nearest-neighbour pixels and
// centred in the window, so it stays sharp at any window size. Drawing goes to the
// window surface: no GPU driver is needed, and none is loaded.
void present(bool force) {
    if (!sdl.window) return;
    uint64_t now = SDL_GetTicks64();
    if (sdl.shownChanges == vm.changes && !force && !blink_due(nowMs())) return;
    if (!force && now - sdl.lastPresent < 16) return;  // at most the display's rate
    SDL_Surface* win = SDL_GetWindowSurface(sdl.window);
    if (!win) return;
    composePicture();
    const int h = shownHeight();
    int s = std::min(win->w / GFX_W, win->h / h);
    sdl.scale = s < 1 ? 1 : s;
    sdl.shown = SDL_Rect{(win->w - GFX_W * sdl.scale) / 2, (win->h - h * sdl.scale) / 2, GFX_W * sdl.scale,
                         h * sdl.scale};
    SDL_FillRect(win, nullptr, SDL_MapRGB(win->format, 0, 0, 0));
    SDL_BlitScaled(sdl.picture, nullptr, win, &sdl.shown);
    SDL_UpdateWindowSurface(sdl.window);
    sdl.shownChanges = vm.changes;
    sdl.lastPresent = now;
}

// Window coordinates to screen pixels.
void toScreen(int wx, int wy, int* x, int* y) {
    *x = (wx - sdl.shown.x) / sdl.scale;
    *y = (wy - sdl.shown.y) / sdl.scale;
    if (options.stretched) *y = stretched_source_row(*y);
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
            std::fprintf(stderr, "%s: no snapshot: %s\n", sdl.title.c_str(), why.c_str());
        else
            std::fprintf(stderr, "%s: snapshot %s\n", sdl.title.c_str(), path.c_str());
        return;
    }
    std::fprintf(stderr, "%s: no snapshot: snap-0001 ... snap-9999 exist in %s\n", sdl.title.c_str(),
                 options.snapDir.c_str());
}

bool specialKey(const SDL_Keysym& ks) {
    bool shift = ks.mod & KMOD_SHIFT, ctrl = ks.mod & KMOD_CTRL, alt = ks.mod & KMOD_ALT;
    SDL_Keycode k = ks.sym;
    if (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER)) {
        bool full = SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(sdl.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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

void pump() {
    if (signalled) request_close(0);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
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
        present(false);
    }
    if (!empty) return;
    // One poll a millisecond on average, with a sleep only every few polls: a
    // timer wake-up every millisecond would cost more than the polling itself.
    uint64_t now = nowMs();
    if (sdl.nextPoll + 20 < now) sdl.nextPoll = now;
    sdl.nextPoll += options.pollMs;
    if (sdl.nextPoll > now + 8) SDL_Delay((Uint32)(sdl.nextPoll - now));
}

void pause(unsigned ms) {
    // The deadline is taken first: the redraw and the events are part of the wait.
    const uint64_t end = sdl.waits.begin(nowMs(), ms);
    pump();
    present(true);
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

// The largest scale up to the one asked for whose window fits the desktop's usable
// area (the screen less panels and docks); a smaller one is said on standard error.
int fittingScale(int asked) {
    if (options.fullscreen) return asked;
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return asked;
        area.w = mode.w;
        area.h = mode.h;
    }
    const int h = shownHeight();
    const int fits = std::max(1, std::min(area.w / GFX_W, area.h / h));
    if (fits >= asked) return asked;
    std::fprintf(stderr, "%s: a window of --scale %d (%d x %d) is larger than the screen (%d x %d): scale %d\n",
                 sdl.title.c_str(), asked, GFX_W * asked, h * asked, area.w, area.h, fits);
    return fits;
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
    int scale = fittingScale(options.scale);
    Uint32 flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    sdl.window = SDL_CreateWindow(sdl.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, GFX_W * scale,
                                  shownHeight() * scale, flags);
    if (!sdl.window) {
        *why = SDL_GetError();
        SDL_Quit();
        return false;
    }
    sdl.picture = SDL_CreateRGBSurfaceWithFormat(0, GFX_W, shownHeight(), 32, SDL_PIXELFORMAT_RGB888);
    if (!sdl.picture) {
        *why = SDL_GetError();
        SDL_DestroyWindow(sdl.window);
        sdl.window = nullptr;
        SDL_Quit();
        return false;
    }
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
    SDL_SetWindowTitle(sdl.window, title);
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
    SDL_FreeSurface(sdl.picture);
    sdl.picture = nullptr;
    SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
    SDL_Quit();
}

// The bell: a short square-wave beep.
void bell() {
    if (!sdl.audio) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec want{}, have{};
        want.freq = 22050;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        sdl.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!sdl.audio) return;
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

void sdl_set_title(const char* title) { sdl.title = title; }

}  // namespace pc98
