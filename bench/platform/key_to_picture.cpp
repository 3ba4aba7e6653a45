// From a key to the picture: sends keys to the focused window as a keyboard
// does (XTest, as xdotool does) and watches the window's pixels (MIT-SHM
// reads of the whole window) until they change.
//   key_to_picture WINDOW ROUNDS STEP...
// Each STEP is a key name (XStringToKeysym: Down, Return, 3, ...); one written
// =KEY is measured: the milliseconds from the key's press to the first read of
// the window that differs from the picture before it, printed one a line. After
// every step the picture is let settle (no change for 300 ms). The steps are
// played ROUNDS times. Ends with 1 when a key changes nothing within 5 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Grab {
    Display* d;
    Window w;
    XImage* img = nullptr;
    XShmSegmentInfo shm{};
    size_t bytes = 0;
    bool open(Display* display, Window window) {
        d = display;
        w = window;
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a)) return false;
        img = XShmCreateImage(d, a.visual, unsigned(a.depth), ZPixmap, nullptr, &shm, unsigned(a.width),
                              unsigned(a.height));
        if (!img) return false;
        bytes = size_t(img->bytes_per_line) * size_t(img->height);
        shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shm.shmid < 0) return false;
        shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        if (!XShmAttach(d, &shm)) return false;
        XSync(d, False);
        shmctl(shm.shmid, IPC_RMID, nullptr);
        return true;
    }
    // The window's pixels now.
    std::vector<char> read() {
        XShmGetImage(d, w, img, 0, 0, AllPlanes);
        return std::vector<char>(img->data, img->data + bytes);
    }
    bool same(const std::vector<char>& before) {
        XShmGetImage(d, w, img, 0, 0, AllPlanes);
        return std::memcmp(img->data, before.data(), bytes) == 0;
    }
};

void press(Display* d, KeyCode code) {
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
}

// Waits until the picture has not changed for quietMs (at most 10 s).
void settle(Grab& g, double quietMs) {
    std::vector<char> last = g.read();
    double since = nowMs();
    const double end = since + 10000;
    while (nowMs() < end) {
        std::vector<char> now = g.read();
        if (now != last) {
            last.swap(now);
            since = nowMs();
        } else if (nowMs() - since >= quietMs) {
            return;
        }
        struct timespec pause{0, 5000000};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: key_to_picture WINDOW ROUNDS STEP...\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "key_to_picture: no X display\n");
        return 2;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor) || !XShmQueryExtension(d)) {
        std::fprintf(stderr, "key_to_picture: the X server has no XTEST or no MIT-SHM\n");
        return 2;
    }
    Grab g;
    if (!g.open(d, Window(std::strtoul(argv[1], nullptr, 0)))) {
        std::fprintf(stderr, "key_to_picture: cannot read window %s\n", argv[1]);
        return 2;
    }
    const int rounds = std::atoi(argv[2]);
    for (int r = 0; r < rounds; ++r)
        for (int i = 3; i < argc; ++i) {
            const bool measured = argv[i][0] == '=';
            const char* name = argv[i] + (measured ? 1 : 0);
            const KeySym sym = XStringToKeysym(name);
            const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
            if (!code) {
                std::fprintf(stderr, "key_to_picture: no key %s\n", name);
                return 2;
            }
            settle(g, 300);
            const std::vector<char> before = g.read();
            const double t0 = nowMs();
            press(d, code);
            if (measured) {
                while (g.same(before))
                    if (nowMs() - t0 > 5000) {
                        std::fprintf(stderr, "key_to_picture: %s changed nothing in 5 s\n", name);
                        return 1;
                    }
                std::printf("%.2f\n", nowMs() - t0);
                std::fflush(stdout);
            }
        }
    return 0;
}
