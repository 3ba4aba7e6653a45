// The PDF writer and the saving of printer jobs as PDF files.
#include "printer/pdf.h"
#include "printer/printer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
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

// ------------------------------------------------------------------ saving

// $HOME, else the home folder the password database gives the user: never ""
// or a relative path, which would put the PDFs at the root or into the private
// folder the programs run in.
std::string homeFolder() {
    const char* h = std::getenv("HOME");
    if (h && h[0] == '/') return h;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "";
}

// An XDG variable's folder: only an absolute path counts (the XDG rules say a
// relative one is to be ignored).
std::string xdgFolder(const char* variable) {
    const char* v = std::getenv(variable);
    return v && v[0] == '/' ? v : "";
}

// XDG_DOCUMENTS_DIR="$HOME/..." or an absolute path, from user-dirs.dirs.
std::string userDirsDocuments() {
    const std::string config = xdgFolder("XDG_CONFIG_HOME");
    const std::string home = homeFolder();
    std::string file = !config.empty() ? config : home.empty() ? "" : home + "/.config";
    if (file.empty()) return "";
    std::ifstream in(file + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        const size_t at = line.find(key);
        if (at == std::string::npos || line.find_first_not_of(" \t") != at) continue;
        const size_t close = line.find('"', at + key.size());
        if (close == std::string::npos) continue;
        std::string v = line.substr(at + key.size(), close - at - key.size());
        if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
        while (v.size() > 1 && v.back() == '/') v.pop_back();
        if (v.empty() || v[0] != '/' || v == home) return "";  // unset: the home folder itself
        return v;
    }
    return "";
}

bool makeFolders(const std::string& folder, std::string* failed, int* err) {
    std::string path;
    size_t i = 0;
    while (i <= folder.size()) {
        size_t slash = folder.find('/', i);
        if (slash == std::string::npos) slash = folder.size();
        path = folder.substr(0, slash);
        i = slash + 1;
        if (path.empty()) continue;
        if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            *failed = path;
            *err = errno;
            return false;
        }
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *failed = folder;
        *err = ::stat(folder.c_str(), &st) != 0 ? errno : ENOTDIR;
        return false;
    }
    return true;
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

std::string printFolder(const std::string& configured) {
    std::string docs = configured;
    if (!docs.empty()) {
        while (docs.size() > 1 && docs.back() == '/') docs.pop_back();
        return docs;
    }
    docs = xdgFolder("XDG_DOCUMENTS_DIR");
    if (docs.empty()) docs = userDirsDocuments();
    if (docs.empty()) {
        const std::string home = homeFolder();
        // No home at all: the folder the learner started from, where they look.
        if (home.empty()) {
            const char* start = std::getenv("KENPO_START_DIR");
            char here[4096];
            docs = start && start[0] == '/' ? start : ::getcwd(here, sizeof here) ? here : ".";
        } else {
            docs = home + "/Documents";
        }
    }
    while (docs.size() > 1 && docs.back() == '/') docs.pop_back();
    return docs + "/\xE6\x86\xB2\xE6\xB3\x95";  // 憲法
}

bool savePdfJob(const std::string& folder, const std::string& nameUtf8, const std::string& stream,
                PrinterCommands commands, std::string* path, std::string* why) {
    std::string name = nameUtf8.empty() ? "print" : nameUtf8;
    for (char& c : name)
        if (c == '/') c = '-';
    // Made once before any folder or file is, so that a job that cannot become
    // a PDF leaves nothing behind; made again when the file's name, which is its
    // title, turns out to be another.
    std::string pdf;
    if (!renderStreamPdf(stream, commands, name, &pdf, why)) {
        *path = folder + "/" + name + ".pdf";
        return false;
    }
    std::string failed;
    int err = 0;
    if (!makeFolders(folder, &failed, &err)) {
        *path = failed;
        *why = std::strerror(err);
        return false;
    }
    // Each file is written whole beside its name and put in place only where no
    // file holds the name: a full disk leaves no part of a PDF behind, and no
    // file is ever written over.
    std::string rendered = name;
    for (int k = 1;; ++k) {
        const std::string title = name + (k == 1 ? "" : "-" + std::to_string(k));
        *path = folder + "/" + title + ".pdf";
        struct stat st {};
        if (::lstat(path->c_str(), &st) == 0 && k < 100000) continue;
        if (title != rendered) {
            if (!renderStreamPdf(stream, commands, title, &pdf, why)) return false;
            rendered = title;
        }
        if (writeWholeFile(path->c_str(), pdf.data(), pdf.size(), false)) return true;
        if (errno == EEXIST && k < 100000) continue;
        *why = std::strerror(errno);
        return false;
    }
}

namespace {

void toPdfFile(const PrinterJob& job, const std::string& folder, PrinterDelivery* d) {
    std::string path, why;
    const bool ok = savePdfJob(printFolder(folder), utf8OfSjis(job.name), job.bytes, job.commands, &path, &why);
    if (ok) std::fprintf(stderr, "printer: the job is saved as %s\n", path.c_str());
    d->outcome = ok ? PRN_SAVED : PRN_FAILED;
    d->fault = ok ? PRN_NO_FAULT : PRN_CANNOT_SAVE;
    d->target = path;
    d->reason = why;
}

}  // namespace

void installKeepingTarget(const std::string& pdfFolder) { setKeepingTarget(PrinterTarget{toPdfFile, pdfFolder}); }
