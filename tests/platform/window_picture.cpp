// Reads a window's pixels from the X server and holds them against a snapshot
// of the machine's screen (the PNG that F12 writes, 640 x 400):
//   window_picture WINDOW SNAPSHOT.png SCALE
// The window must show the snapshot SCALE times its size, pixel for pixel,
// centred ((width - 640 SCALE) / 2, (height - 400 SCALE) / 2), and black all
// round it. Prints "ok WIDTHxHEIGHT" and ends with 0 when it does; otherwise
// says where it does not (the first pixel that differs, how many do, the
// picture's place in the window judged from its pixels) and ends with 1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int W = 640, H = 400;

bool readSnapshot(const char* path, std::vector<uint32_t>* px) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in memory on a little-endian machine
    if (image.width != W || image.height != H) {
        png_image_free(&image);
        return false;
    }
    px->assign(size_t(W) * H, 0);
    if (!png_image_finish_read(&image, nullptr, px->data(), W * 4, nullptr)) return false;
    for (uint32_t& p : *px) p &= 0xFFFFFF;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: window_picture WINDOW SNAPSHOT.png SCALE\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int scale = std::atoi(argv[3]);
    std::vector<uint32_t> snap;
    if (!readSnapshot(argv[2], &snap)) {
        std::printf("cannot read the snapshot %s as a 640 x 400 PNG\n", argv[2]);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::printf("no X display\n");
        return 2;
    }
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, window, &a)) {
        std::printf("no window %s\n", argv[1]);
        return 2;
    }
    XImage* img = XGetImage(d, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) {
        std::printf("cannot read the pixels of window %s\n", argv[1]);
        return 2;
    }
    const int ox = (a.width - W * scale) / 2, oy = (a.height - H * scale) / 2;
    long wrong = 0;
    int fx = -1, fy = -1;
    uint32_t got = 0, want = 0;
    int minX = a.width, minY = a.height, maxX = -1, maxY = -1;  // the non-black pixels
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint32_t p = uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF;
            if (p) {
                if (x < minX) minX = x;
                if (y < minY) minY = y;
                if (x > maxX) maxX = x;
                if (y > maxY) maxY = y;
            }
            const int sx = x - ox, sy = y - oy;
            const bool inside = sx >= 0 && sy >= 0 && sx < W * scale && sy < H * scale;
            const uint32_t e = inside ? snap[size_t(sy / scale) * W + size_t(sx / scale)] : 0;
            if (p != e && wrong++ == 0) {
                fx = x;
                fy = y;
                got = p;
                want = e;
            }
        }
    XDestroyImage(img);
    XCloseDisplay(d);
    if (wrong == 0) {
        std::printf("ok %dx%d\n", a.width, a.height);
        return 0;
    }
    std::printf("window %dx%d: %ld pixels differ from the snapshot at scale %d, centred at (%d, %d); the first at "
                "(%d, %d): %06X, not %06X; the picture's pixels lie within (%d, %d) .. (%d, %d)\n",
                a.width, a.height, wrong, scale, ox, oy, fx, fy, got, want, minX, minY, maxX, maxY);
    return 1;
}
