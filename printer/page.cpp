// The keeping target of the browser build (printer/keep.h): a job's stream read
// into pages of placed characters, which the page draws as a printable document
// (one A4 sheet a page, in the browser's own Japanese font) and hands to the
// browser's print dialog, so that the learner gets paper or a PDF from there.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "printer/stream.h"
#include "printer/keep.h"
#include "printer/printer.h"

// The page's side (window.kenpoHost of web/page.js): the title, and six numbers a
// character: page, x, y, width (points), Unicode, flags (1 wide, 2 bold,
// 4 underline).
EM_JS(int, web_print, (const char* title, const float* chars, int count, int pages), {
    if (!window.kenpoHost) return 0;
    return kenpoHost.print(UTF8ToString(title), HEAPF32.subarray(chars >> 2, (chars >> 2) + count * 6), pages) ? 1 : 0;
});

namespace {

bool showPages(const PrintedDocument& doc, const std::string& title, std::string* why) {
    std::vector<float> chars;
    for (size_t p = 0; p < doc.pages.size(); ++p)
        for (const PrintedChar& c : doc.pages[p].chars)
            chars.insert(chars.end(), {float(p), c.x, c.y, c.width, float(c.code),
                                       float((c.wide ? 1 : 0) | (c.bold ? 2 : 0) | (c.underline ? 4 : 0))});
    if (!web_print(title.c_str(), chars.data(), int(chars.size() / 6), int(doc.pages.size()))) {
        *why = "the page cannot show what is printed";
        return false;
    }
    return true;
}

// The job shown as a printable page, the print dialog opened on it; the target
// said is the job's name.
void toPage(const PrinterJob& job, const std::string&, PrinterDelivery* d) {
    const std::string name = utf8OfSjis(job.name);
    const PrintedDocument doc = readPrinterStream(job.bytes, job.commands);
    d->target = name;
    if (showPages(doc, name, &d->reason)) {
        std::fprintf(stderr, "printer: the job %s is shown for the print dialog\n", name.c_str());
        d->outcome = PRN_SHOWN;
    } else {
        d->outcome = PRN_FAILED;
        d->fault = PRN_CANNOT_SAVE;
    }
}

}  // namespace

void installKeepingTarget(const std::string&) { setKeepingTarget(PrinterTarget{toPage, ""}); }
