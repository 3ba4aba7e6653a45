// Snapshots of the screen: the picture as PNG, the text plane as UTF-8 text.
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "machine.h"

namespace pc98 {

bool write_png(const std::string& path, const uint32_t* pixels, int w, int h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(w * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixels[y * w + x];
            row[3 * x] = (png_byte)(p >> 16);
            row[3 * x + 1] = (png_byte)(p >> 8);
            row[3 * x + 2] = (png_byte)p;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

namespace {

// Creates dir and every folder above it that is missing; existing ones are fine.
void makeFolders(const std::string& dir) {
    for (size_t p = dir.find('/', 1); p != std::string::npos; p = dir.find('/', p + 1))
        ::mkdir(dir.substr(0, p).c_str(), 0777);
    ::mkdir(dir.c_str(), 0777);
}

}  // namespace

bool write_snapshot(const std::string& dir, const std::string& name, std::string* why) {
    if (!dir.empty()) makeFolders(dir);
    std::string base = (dir.empty() ? std::string(".") : dir) + "/" + name;
    std::vector<uint32_t> pixels(GFX_W * GFX_H);
    compose(pixels.data());
    if (!write_png(base + ".png", pixels.data(), GFX_W, GFX_H)) {
        if (why) *why = "cannot write " + base + ".png";
        return false;
    }
    FILE* f = std::fopen((base + ".txt").c_str(), "wb");
    std::string text = text_dump();
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        if (f) std::fclose(f);
        if (why) *why = "cannot write " + base + ".txt";
        return false;
    }
    std::fclose(f);
    return true;
}

}  // namespace pc98
