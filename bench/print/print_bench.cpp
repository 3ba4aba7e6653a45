// Turning a printed job of ten pages into a PDF: the stream read into pages, and
// the pages drawn with cairo and IPA Gothic. The job is made by the command-set
// writers, sixty lines of kanji a page with emphasis and underline in them.
//
// After the benchmarks, two figures against their floors, measured in the same
// run and printed as ratio lines:
//   pdf_10_pages          the job's pages made into a PDF (renderPdf: text,
//                         bold, rules), against cairo alone drawing the same
//                         pages' text (each line's characters as one glyph run of
//                         the regular face, at their places); both start from
//                         the pages read, whose reading BM_TenPageJobRead times;
//   prn2pdf_peak_memory   prn2pdf's peak resident memory on the job saved to a
//                         file, against prn2pdf_floor's (the same reader and
//                         plain cairo).
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/options.h"
#include "platform/pc98.h"
#include "text/print.h"
#include "printer/printer.h"
#include "printer/stream.h"
#include "printer/pdf.h"

namespace {

constexpr int PAGES = 10;
constexpr int LINES = 60;

std::string captured;
void capture(const PrinterJob& job, const std::string&, PrinterDelivery* d) {
    captured = job.bytes;
    d->outcome = PRN_SAVED;
}

// A line of 36 kanji (日本国憲法第九条…), words 5 ... 8 bold, 20 ... 23 underlined.
LayoutLine benchLine(int k) {
    static const char* const text = "\x93\xfa\x96\x7b\x8d\x91\x8c\x9b\x96\x40\x91\xe6\x8b\xe3\x8f\xf0";  // 日本国憲法第九条
    LayoutLine l;
    std::string s;
    while (s.size() < 72) s += text;
    s.resize(72);
    std::memcpy(l.text, s.data(), s.size());
    l.text[s.size()] = 0;
    l.length = int16_t(s.size());
    std::memset(l.runColumn, NO_COLUMN, sizeof l.runColumn);
    const int cols[] = {0, 10, 18, 40, 48};
    const DisplayAttr attrs[] = {0, DisplayAttr(0x2200 | (k & 1)), 0, 0x0400, 0};
    for (int i = 0; i < 5; ++i) {
        l.runColumn[i] = uint8_t(cols[i]);
        l.runAttr[i] = attrs[i];
    }
    l.runCount = 5;
    return l;
}

const std::string& tenPageJob(bool escp) {
    static std::string jobs[2];
    std::string& job = jobs[escp ? 0 : 1];
    if (!job.empty()) return job;
    setPrinterTarget(PrinterTarget{});
    setKeepingTarget(PrinterTarget{capture, ""});
    beginPrintJob("bench", escp ? PrinterCommands::EscP : PrinterCommands::Nm);
    for (int page = 0; page < PAGES; ++page) {
        if (escp) {
            printBytes("\x1b@\x1bM", 4);
            escpPutString("           \x81\x79\x83\x78\x83\x93\x83\x60\x81\x7a\r\n\r\n\r\n");  // 【ベンチ】
        } else {
            printBytes("\x1b" "c1\x1bL003\x1b/083", 13);
            nmPutString("\x81\x79\x83\x78\x83\x93\x83\x60\x81\x7a\r\n\r\n\r\n");
        }
        for (int k = 0; k < LINES; ++k) {
            const LayoutLine l = benchLine(k);
            if (escp) {
                escpPutString("           ");
                escpPutLine(l);
                escpPutString("\r\n");
            } else {
                nmPutLine(l);
                nmPutString("\r\n");
            }
        }
        printBytes("\x0c", 1);
    }
    endPrintJob(nullptr);
    job = captured;
    return job;
}

void BM_TenPageJobToPdf(benchmark::State& state) {
    const bool escp = state.range(0) == 1;
    const std::string& job = tenPageJob(escp);
    const PrinterCommands commands = escp ? PrinterCommands::EscP : PrinterCommands::Nm;
    std::string pdf, why;
    size_t pages = 0;
    for (auto _ : state) {
        const PrintedDocument doc = readPrinterStream(job, commands);
        pages = doc.pages.size();
        if (!renderPdf(doc, "bench", &pdf, &why)) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = double(pages);
    state.counters["job_bytes"] = double(job.size());
    state.counters["pdf_bytes"] = double(pdf.size());
}
BENCHMARK(BM_TenPageJobToPdf)->Arg(1)->Arg(2)->ArgName("printerMode")->Unit(benchmark::kMillisecond);

void BM_TenPageJobRead(benchmark::State& state) {
    const std::string& job = tenPageJob(true);
    for (auto _ : state) benchmark::DoNotOptimize(readPrinterStream(job, PrinterCommands::EscP).pages.size());
}
BENCHMARK(BM_TenPageJobRead)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ the floors

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void appendUtf8Of(std::string& s, char32_t u) {
    if (u < 0x80) {
        s += char(u);
    } else if (u < 0x800) {
        s += char(0xC0 | (u >> 6));
        s += char(0x80 | (u & 0x3F));
    } else {
        s += char(0xE0 | (u >> 12));
        s += char(0x80 | ((u >> 6) & 0x3F));
        s += char(0x80 | (u & 0x3F));
    }
}

// Cairo alone: the pages' characters, a line's run at a time, in the regular face.
struct CairoFloor {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* font = nullptr;
    bool ok = false;
    CairoFloor() {
        ok = FT_Init_FreeType(&library) == 0 && FT_New_Face(library, IPA_GOTHIC_TTF, 0, &face) == 0;
        if (ok) font = cairo_ft_font_face_create_for_ft_face(face, 0);
    }
    void draw(const PrintedDocument& doc, std::string* pdf) const {
        pdf->clear();
        cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendTo, pdf, PAGE_WIDTH, PAGE_HEIGHT);
        cairo_t* cr = cairo_create(surface);
        cairo_set_font_face(cr, font);
        for (const PrintedPage& page : doc.pages) {
            size_t i = 0;
            while (i < page.chars.size()) {
                const PrintedChar& first = page.chars[i];
                std::string utf8;
                std::vector<const PrintedChar*> run;
                for (; i < page.chars.size() && page.chars[i].y == first.y && page.chars[i].width == first.width; ++i)
                    if (page.chars[i].code != U' ') {
                        appendUtf8Of(utf8, page.chars[i].code);
                        run.push_back(&page.chars[i]);
                    }
                if (run.empty()) continue;
                cairo_set_font_size(cr, first.wide ? first.width : 2 * first.width);
                cairo_glyph_t* glyphs = nullptr;
                int count = 0;
                if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 0, 0, utf8.data(), int(utf8.size()),
                                                     &glyphs, &count, nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
                    continue;
                for (int k = 0; k < count && k < int(run.size()); ++k) {
                    glyphs[k].x = run[size_t(k)]->x;
                    glyphs[k].y = run[size_t(k)]->y + 10;
                }
                cairo_show_glyphs(cr, glyphs, count);
                cairo_glyph_free(glyphs);
            }
            cairo_show_page(cr);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void ratioLine(const char* name, double value, double floor, const char* unit) {
    std::printf("ratio %s %.2f value=%.1f%s floor=%.1f%s\n", name, value / floor, value, unit, floor, unit);
    std::fflush(stdout);
}

// The job's PDF and its floor in turns, so that both meet the same machine.
void pdfRatio() {
    const std::string& job = tenPageJob(true);
    static CairoFloor floor;
    if (!floor.ok) {
        std::printf("print_bench: the font %s cannot be read\n", IPA_GOTHIC_TTF);
        std::exit(1);
    }
    const PrintedDocument read = readPrinterStream(job, PrinterCommands::EscP);
    std::string pdf, why;
    std::vector<double> made, floors;
    using Clock = std::chrono::steady_clock;
    for (int round = 0; round < 31; ++round) {
        const Clock::time_point t0 = Clock::now();
        if (!renderPdf(read, "bench", &pdf, &why)) {
            std::printf("print_bench: %s\n", why.c_str());
            std::exit(1);
        }
        const Clock::time_point t1 = Clock::now();
        floor.draw(read, &pdf);
        const Clock::time_point t2 = Clock::now();
        if (round == 0) continue;  // the fonts' first use
        made.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        floors.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    ratioLine("pdf_10_pages", median(made), median(floors), "ms");
}

// The peak resident memory of a program run to its end, in MiB; -1 when it failed.
double peakMiB(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(usage.ru_maxrss) / 1024;
}

void memoryRatio() {
    char folder[] = "/tmp/print-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::printf("print_bench: no folder for prn2pdf's files\n");
        std::exit(1);
    }
    const std::string in = std::string(folder) + "/job.prn", out = std::string(folder) + "/job.pdf";
    std::ofstream(in, std::ios::binary) << tenPageJob(true);
    std::vector<double> tool, floors;
    for (int round = 0; round < 5; ++round) {
        tool.push_back(peakMiB({PRN2PDF, in, out}));
        floors.push_back(peakMiB({PRN2PDF_FLOOR, in, out}));
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(folder);
    const double t = median(tool), f = median(floors);
    if (t <= 0 || f <= 0) {
        std::printf("print_bench: prn2pdf or its floor failed\n");
        std::exit(1);
    }
    ratioLine("prn2pdf_peak_memory", t, f, "MiB");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    pdfRatio();
    memoryRatio();
    return 0;
}
