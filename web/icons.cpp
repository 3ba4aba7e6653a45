// web-icons: the page's icons, from the landscape logo that the graphics library
// draws (as the desktop's icons): the sizes a browser asks of an installed page
// and a favicon.
//
//   web-icons OUTDIR   writes kenpo-192.png, kenpo-512.png, kenpo-maskable-512.png
//                      and favicon.ico (one 32 x 32 PNG inside) into OUTDIR
//
// The graphics plane is 400 pixels high: the 512-pixel icons are drawn at 256
// and every pixel doubled. The maskable icon keeps the logo inside the circle
// that a launcher's mask leaves whole (80 % of the side across), on the sky's
// colour to the edges.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/pc98.h"
#include "platform/snapshot.h"

namespace {

uint32_t rgbOf(int slot) {
    const PaletteEntry& e = paletteTable.entry[slot & 15];
    // 4 bits a channel: 15 is full intensity, 255.
    return uint32_t(e.red * 17) << 16 | uint32_t(e.green * 17) << 8 | uint32_t(e.blue * 17);
}

// The logo in a box of side `logo` centred in a square of side `size`, each pixel
// `times` times; around the logo the colour of its top left corner.
std::vector<uint32_t> drawIcon(int size, int logo, int times) {
    pc98::cleardevice();
    const int at = (size - logo) / 2;
    drawLogoInBox(at, at, at + logo - 1, at + logo - 1, 11, 15, 6, 5, 0);
    const uint32_t around = rgbOf(pc98::getpixel(at, at));
    const int out = size * times;
    std::vector<uint32_t> pixels(size_t(out) * out);
    for (int y = 0; y < out; ++y)
        for (int x = 0; x < out; ++x) {
            const int sx = x / times, sy = y / times;
            const bool inside = sx >= at && sx < at + logo && sy >= at && sy < at + logo;
            pixels[size_t(y) * out + x] = inside ? rgbOf(pc98::getpixel(sx, sy)) : around;
        }
    return pixels;
}

bool writeIcon(const std::string& path, int size, int logo, int times) {
    const std::vector<uint32_t> pixels = drawIcon(size, logo, times);
    return pc98::write_png(path, pixels.data(), size * times, size * times);
}

void le16(std::string& s, unsigned v) {
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}
void le32(std::string& s, unsigned v) {
    le16(s, v & 0xFFFF);
    le16(s, v >> 16);
}

// An ICO file holding one PNG of side 32.
bool writeFavicon(const std::string& dir) {
    const std::string png = dir + "/favicon-32.png.tmp";
    if (!writeIcon(png, 32, 32, 1)) return false;
    std::ifstream in(png, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::remove(png.c_str());
    if (data.empty()) return false;
    std::string ico;
    le16(ico, 0), le16(ico, 1), le16(ico, 1);              // reserved, an icon, one image
    ico += char(32), ico += char(32), ico += '\0', ico += '\0';  // 32 x 32, no palette
    le16(ico, 1), le16(ico, 32);                            // planes, bits a pixel
    le32(ico, unsigned(data.size())), le32(ico, 6 + 16);    // its bytes, where they start
    std::ofstream out(dir + "/favicon.ico", std::ios::binary);
    out << ico << data;
    return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: web-icons OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    pc98::headless_install();
    pc98::machine_reset();
    initGraphics();
    initPalette();
    // The opening's and the ending's colours of the lower slopes.
    setPaletteEntry(5, 0, 2, 2);
    setPaletteEntry(6, 7, 3, 1);
    const bool ok = writeIcon(dir + "/kenpo-192.png", 192, 192, 1) && writeIcon(dir + "/kenpo-512.png", 256, 256, 2) &&
                    writeIcon(dir + "/kenpo-maskable-512.png", 256, 144, 2) && writeFavicon(dir);
    if (!ok) {
        std::fprintf(stderr, "web-icons: cannot write the icons into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
