// kenpo-icon: draws the landscape logo into square PNG icons, one a size, with
// the graphics library on the virtual machine's graphics plane, in the colours of
// the landscape in the opening and the ending, squeezed into a square as the
// version screen squeezes it.
//
//   kenpo-icon OUTDIR SIZE...   writes OUTDIR/kenpo-SIZE.png for each SIZE
//   kenpo-icon --source FILE SIZE   writes the icon as a C++ table for the
//                                   windows (kenpo_window_icon, 0xAARRGGBB)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/pc98.h"
#include "platform/snapshot.h"

namespace {

constexpr int MAX_SIZE = 400;  // the graphics plane's height

std::vector<uint32_t> logoPixels(int size) {
    pc98::cleardevice();
    drawLogoInBox(0, 0, size - 1, size - 1, 11, 15, 6, 5, 0);
    std::vector<uint32_t> pixels(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const PaletteEntry& e = paletteTable.entry[pc98::getpixel(x, y) & 15];
            // 4 bits a channel: 15 is full intensity, 255.
            pixels[size_t(y) * size + x] = uint32_t(e.red * 17) << 16 | uint32_t(e.green * 17) << 8 | uint32_t(e.blue * 17);
        }
    return pixels;
}

bool writeIcon(const std::string& path, int size) {
    return pc98::write_png(path, logoPixels(size).data(), size, size);
}

bool writeSource(const std::string& path, int size) {
    const std::vector<uint32_t> pixels = logoPixels(size);
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "// Written by kenpo-icon: the logo, %d x %d, opaque 0xAARRGGBB.\n#include <cstdint>\n\n", size, size);
    std::fprintf(f, "extern const int kenpo_window_icon_size = %d;\nextern const uint32_t kenpo_window_icon[] = {", size);
    for (size_t i = 0; i < pixels.size(); ++i)
        std::fprintf(f, "%s0x%08X,", i % 8 ? " " : "\n    ", 0xFF000000u | pixels[i]);
    std::fprintf(f, "\n};\n");
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "Usage: kenpo-icon OUTDIR SIZE...\n");
        return 2;
    }
    pc98::headless_install();
    pc98::machine_reset();
    initGraphics();
    initPalette();
    // The opening's and the ending's colours of the lower slopes.
    setPaletteEntry(5, 0, 2, 2);
    setPaletteEntry(6, 7, 3, 1);
    if (std::string(argv[1]) == "--source") {
        char* end = nullptr;
        const long size = argc == 4 ? std::strtol(argv[3], &end, 10) : 0;
        if (argc != 4 || *end != '\0' || size < 1 || size > MAX_SIZE) {
            std::fprintf(stderr, "Usage: kenpo-icon --source FILE SIZE (1 ... %d)\n", MAX_SIZE);
            return 2;
        }
        if (!writeSource(argv[2], int(size))) {
            std::fprintf(stderr, "kenpo-icon: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*argv[i] == '\0' || *end != '\0' || size < 1 || size > MAX_SIZE) {
            std::fprintf(stderr, "kenpo-icon: size '%s' is not a number 1 ... %d\n", argv[i], MAX_SIZE);
            return 2;
        }
        const std::string path = std::string(argv[1]) + "/kenpo-" + argv[i] + ".png";
        if (!writeIcon(path, int(size))) {
            std::fprintf(stderr, "kenpo-icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
