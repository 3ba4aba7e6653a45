// Turning a printed job of ten pages into a PDF: the stream read into pages, and
// the pages drawn with cairo and IPA Gothic. The job is made by the command-set
// writers, sixty lines of kanji a page with emphasis and underline in them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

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

}  // namespace

BENCHMARK_MAIN();
