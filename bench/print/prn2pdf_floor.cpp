// The floor of prn2pdf: the same stream reader, then plain cairo drawing each
// page's characters in IPA Gothic into a PDF file, written the obvious way
// (regular face only, no bold, no rules). Its peak memory is what prn2pdf's is
// measured against.
// Usage: prn2pdf_floor IN OUT.pdf
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "printer/stream.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string stream = ss.str();
    const PrintedDocument doc = readPrinterStream(
        stream, guessPrinterCommands(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, IPA_GOTHIC_TTF, 0, &face) != 0) return 1;
    cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], PAGE_WIDTH, PAGE_HEIGHT);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, font);
    for (const PrintedPage& page : doc.pages) {
        for (const PrintedChar& c : page.chars) {
            if (c.code == U' ') continue;
            std::string utf8;
            const char32_t u = c.code;
            if (u < 0x80) {
                utf8 += char(u);
            } else if (u < 0x800) {
                utf8 += char(0xC0 | (u >> 6));
                utf8 += char(0x80 | (u & 0x3F));
            } else {
                utf8 += char(0xE0 | (u >> 12));
                utf8 += char(0x80 | ((u >> 6) & 0x3F));
                utf8 += char(0x80 | (u & 0x3F));
            }
            cairo_set_font_size(cr, c.wide ? c.width : 2 * c.width);
            cairo_move_to(cr, c.x, c.y + 10);
            cairo_show_text(cr, utf8.c_str());
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
