// The PDF writer: printed pages drawn with cairo in IPA Gothic.
#include "printer/pdf.h"
#include "printer/printer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "sjis/convert.h"

#ifndef IPA_GOTHIC_TTF
#define IPA_GOTHIC_TTF "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
#endif

namespace {

// ------------------------------------------------------------------ the font

constexpr double FONT_HEIGHT = 12.5;  // vertical em: a little more than the cell is wide, which keeps
                                       // words two blanks apart on one line for text extraction
constexpr double UNDERLINE_BELOW = 1.6; // points below the baseline
constexpr double UNDERLINE_WIDTH = 0.6;

// The two faces of IPA Gothic, read by FreeType from the font file itself (it
// maps the file: the 6 MB are never copied). Bold is the same outlines made
// heavier by cairo (synthetic bold), on a face of its own: cairo keeps one font
// face for each FreeType face and load flags, and the synthesis is the face's.
struct Fonts {
    bool ok = false;
    std::string why;
    FT_Library library = nullptr;
    FT_Face regularFace = nullptr, boldFace = nullptr;
    cairo_font_face_t* regular = nullptr;
    cairo_font_face_t* bold = nullptr;

    Fonts() {
        const char* const candidates[] = {IPA_GOTHIC_TTF, "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                          "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"};
        if (FT_Init_FreeType(&library) != 0) {
            why = "FreeType cannot start";
            return;
        }
        const char* found = nullptr;
        for (const char* path : candidates) {
            if (::access(path, R_OK) != 0) continue;
            found = path;
            if (FT_New_Face(library, path, 0, &regularFace) == 0 && FT_New_Face(library, path, 0, &boldFace) == 0)
                break;
            why = std::string("FreeType cannot read the font IPA Gothic (") + path + ")";
            return;
        }
        if (!found) {
            why = std::string("the font IPA Gothic is missing (") + IPA_GOTHIC_TTF + "; Debian package fonts-ipafont-gothic)";
            return;
        }
        regular = cairo_ft_font_face_create_for_ft_face(regularFace, 0);
        bold = cairo_ft_font_face_create_for_ft_face(boldFace, 0);
        cairo_ft_font_face_set_synthesize(bold, CAIRO_FT_SYNTHESIZE_BOLD);
        ok = cairo_font_face_status(regular) == CAIRO_STATUS_SUCCESS &&
             cairo_font_face_status(bold) == CAIRO_STATUS_SUCCESS;
        if (!ok) why = "cairo cannot use the font IPA Gothic";
    }
};
Fonts& fonts() {
    static Fonts f;
    return f;
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// ------------------------------------------------------------------ drawing

// Characters of one line with the same face and cell size, drawn with one call:
// one glyph a character, each where the printer put it, and the character's
// UTF-8 as its cluster, so that the text can be found and copied.
struct Run {
    std::string utf8;
    std::vector<const PrintedChar*> chars;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::map<std::pair<bool, double>, cairo_scaled_font_t*> scaled;  // of the document
    cairo_scaled_font_t* current = nullptr;                          // the one set
    std::map<std::pair<cairo_scaled_font_t*, unsigned long>, char32_t> mapped;  // glyphs told their text
    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() {
        for (auto& [key, font] : scaled) cairo_scaled_font_destroy(font);
    }
    void clear() {
        utf8.clear();
        chars.clear();
    }
};

// The glyph of a character in IPA Gothic (both faces are the same font), looked
// up once.
size_t utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

unsigned long glyphOf(cairo_scaled_font_t* sf, char32_t code) {
    static std::unordered_map<char32_t, unsigned long> known;
    const auto it = known.find(code);
    if (it != known.end()) return it->second;
    FT_Face face = cairo_ft_scaled_font_lock_face(sf);
    const unsigned long glyph = face ? FT_Get_Char_Index(face, FT_ULong(code)) : 0;
    cairo_ft_scaled_font_unlock_face(sf);
    known.emplace(code, glyph);
    return glyph;
}

void drawRun(cairo_t* cr, Run& run, double ascent) {
    if (run.chars.empty()) return;
    const PrintedChar& first = *run.chars[0];
    const double em = first.wide ? first.width : 2 * first.width;
    // The face at this em, made once a document and set again as it is.
    const auto key = std::make_pair(first.bold, em);
    auto known = run.scaled.find(key);
    if (known == run.scaled.end()) {
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, em, FONT_HEIGHT);
        cairo_set_font_face(cr, first.bold ? fonts().bold : fonts().regular);
        cairo_set_font_matrix(cr, &m);
        known = run.scaled.emplace(key, cairo_scaled_font_reference(cairo_get_scaled_font(cr))).first;
        run.current = known->second;
    } else if (run.current != known->second) {
        cairo_set_scaled_font(cr, known->second);
        run.current = known->second;
    }
    cairo_scaled_font_t* sf = known->second;
    const double baseline = first.y + ascent;
    run.glyphs.clear();
    run.clusters.clear();
    size_t at = 0;
    // The PDF maps a glyph of a face to its text once: a run whose glyphs all
    // stand for the characters they stood for before needs no text of its own.
    bool told = true;
    for (const PrintedChar* c : run.chars) {
        const unsigned long glyph = glyphOf(sf, c->code);
        run.glyphs.push_back(cairo_glyph_t{glyph, c->x, baseline});
        const size_t end = at + utf8Length(c->code);
        run.clusters.push_back(cairo_text_cluster_t{int(end - at), 1});
        at = end;
        const auto mapped = run.mapped.emplace(std::make_pair(sf, glyph), c->code);
        if (mapped.second || mapped.first->second != c->code) told = false;
    }
    if (told) {
        cairo_show_glyphs(cr, run.glyphs.data(), int(run.glyphs.size()));
        return;
    }
    cairo_show_text_glyphs(cr, run.utf8.data(), int(run.utf8.size()), run.glyphs.data(), int(run.glyphs.size()),
                           run.clusters.data(), int(run.clusters.size()), cairo_text_cluster_flags_t(0));
}

void drawPage(cairo_t* cr, const PrintedPage& page, double ascent, Run& run) {
    run.current = nullptr;  // a new page: the state is set afresh
    auto flush = [&]() {
        drawRun(cr, run, ascent);
        run.clear();
    };
    for (const PrintedChar& c : page.chars) {
        if (c.code == U' ') {
            flush();
            continue;
        }
        if (!run.chars.empty()) {
            const PrintedChar& last = *run.chars.back();
            if (last.y != c.y || last.bold != c.bold || last.wide != c.wide || last.width != c.width || c.x < last.x)
                flush();
        }
        run.chars.push_back(&c);
        appendUtf8(run.utf8, c.code);
    }
    flush();
    // Underlines: one rule for each stretch of underlined cells on a line, all
    // stroked at once.
    cairo_set_line_width(cr, UNDERLINE_WIDTH);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const PrintedChar* start = nullptr;
    double end = 0;
    auto rule = [&]() {
        if (!start) return;
        const double y = start->y + ascent + UNDERLINE_BELOW;
        cairo_move_to(cr, start->x, y);
        cairo_line_to(cr, end, y);
        start = nullptr;
    };
    for (const PrintedChar& c : page.chars) {
        if (!c.underline) {
            rule();
            continue;
        }
        if (start && (c.y != start->y || c.x < end - 0.01 || c.x > end + 0.01)) rule();
        if (!start) start = &c;
        end = c.x + c.width;
    }
    rule();
    cairo_stroke(cr);  // the page's rules, one path
}

// Cairo sets the bold face, made from the regular one's outlines, in a font of
// its own whose ascent and descent are those of the heavier glyphs it holds.
// Text extraction places words by them: the bold face's descriptor is given the
// regular face's, so that a bold word is found where the same regular word
// would be. Each number is written in the place of the old one, padded to its
// length, so that no offset in the file moves.
void giveBoldTheRegularMetrics(std::string& pdf, long ascent, long descent) {
    auto replaceNumber = [&](size_t from, size_t to, const char* key, long value) {
        const size_t at = pdf.find(key, from);
        if (at == std::string::npos || at >= to) return;
        const size_t start = at + std::strlen(key);
        size_t end = start;
        while (end < to && (pdf[end] == '-' || (pdf[end] >= '0' && pdf[end] <= '9'))) ++end;
        std::string number = std::to_string(value);
        if (end == start || number.size() > end - start) return;
        number.insert(0, end - start - number.size(), ' ');
        pdf.replace(start, end - start, number);
    };
    for (size_t at = 0; (at = pdf.find("+CairoFont-", at)) != std::string::npos; ++at) {
        const size_t open = pdf.rfind("/FontDescriptor", at);
        const size_t close = pdf.find(">>", at);
        // Only the descriptor that names the font: its dictionary, within one object.
        if (open == std::string::npos || close == std::string::npos || pdf.compare(open, 16, "/FontDescriptor\n") != 0 ||
            pdf.find("endobj", open) < close)
            continue;
        replaceNumber(open, close, "/Ascent ", ascent);
        replaceNumber(open, close, "/Descent ", descent);
    }
}

}  // namespace

bool renderPdf(const PrintedDocument& doc, const std::string& title, std::string* pdf, std::string* why) {
    if (doc.pagesCut) {
        *why = "the stream goes on past " + std::to_string(MAX_PRINTED_PAGES) + " pages, more than one PDF takes";
        return false;
    }
    Fonts& f = fonts();
    if (!f.ok) {
        *why = f.why;
        return false;
    }
    pdf->clear();
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendToString, pdf, PAGE_WIDTH, PAGE_HEIGHT);
    if (!title.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "kenpo98");
    cairo_t* cr = cairo_create(surface);
    const double ascent = double(f.regularFace->ascender) / f.regularFace->units_per_EM * FONT_HEIGHT;
    Run run;
    for (const PrintedPage& page : doc.pages) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        drawPage(cr, page, ascent, run);
        cairo_show_page(cr);
    }
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *why = std::string("cairo: ") + cairo_status_to_string(status);
        return false;
    }
    const double units = f.regularFace->units_per_EM;
    giveBoldTheRegularMetrics(*pdf, long(f.regularFace->ascender * 1000 / units),
                              long(f.regularFace->descender * 1000 / units));
    return true;
}

bool renderStreamPdf(const std::string& stream, PrinterCommands commands, const std::string& title, std::string* pdf,
                     std::string* why) {
    return renderPdf(readPrinterStream(stream, commands), title, pdf, why);
}
