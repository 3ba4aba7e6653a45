// Snapshots of the screen: the picture as PNG, the text plane as UTF-8 text.
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/snapshot.h"

namespace pc98 {

namespace {

// libpng's own messages stay unprinted: the caller reports the system's reason.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

}  // namespace

namespace {

void appendPng(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void flushPng(png_structp) {}

// The picture as PNG bytes; false when libpng fails.
bool encodePng(const uint32_t* pixels, int w, int h, std::string* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendPng, flushPng);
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
    return true;
}

}  // namespace

// Made whole in memory, then put in place in one step: a full disk leaves the
// file that was there as it was.
bool write_png(const std::string& path, const uint32_t* pixels, int w, int h) {
    std::string bytes;
    if (!encodePng(pixels, w, h, &bytes)) {
        errno = 0;
        return false;
    }
    return writeWholeFile(path.c_str(), bytes.data(), bytes.size(), true);
}

namespace {

// Creates dir and every folder above it that is missing; existing ones are fine.
// false and the system's reason when dir is not a folder afterwards.
bool makeFolders(const std::string& dir, std::string* why) {
    for (size_t p = dir.find('/', 1); p != std::string::npos; p = dir.find('/', p + 1))
        ::mkdir(dir.substr(0, p).c_str(), 0777);
    errno = 0;
    const bool made = ::mkdir(dir.c_str(), 0777) == 0;
    const int err = errno;
    struct stat st;
    if (made || (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return true;
    *why = "cannot create the folder " + dir + ": " + std::strerror(err == EEXIST ? ENOTDIR : err);
    return false;
}

std::string reason() { return errno ? std::strerror(errno) : "write error"; }

}  // namespace

bool write_snapshot(const std::string& dir, const std::string& name, std::string* why) {
    std::string whyNot;
    if (!dir.empty() && !makeFolders(dir, &whyNot)) {
        if (why) *why = whyNot;
        return false;
    }
    std::string base = (dir.empty() ? std::string(".") : dir) + "/" + name;
    std::vector<uint32_t> pixels(GFX_W * GFX_H);
    compose(pixels.data());
    errno = 0;
    if (!write_png(base + ".png", pixels.data(), GFX_W, GFX_H)) {
        if (why) *why = "cannot write " + base + ".png: " + reason();
        return false;
    }
    errno = 0;
    const std::string text = text_dump();
    const bool ok = writeWholeFile((base + ".txt").c_str(), text.data(), text.size(), true);
    if (!ok) {
        if (why) *why = "cannot write " + base + ".txt: " + reason();
        return false;
    }
    return true;
}

}  // namespace pc98
