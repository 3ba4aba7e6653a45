// Fuzz target: the courseware's layout of a text from a damaged text database,
// and the drawing of its first rows. Byte 0 of the input gives the text area's
// width (1 ... 79 columns between left and right), byte 1 its rows, byte 2 the
// default indent and byte 3 the default attribute; the rest is the database,
// whose blocks 0 and 1 hold the texts under keys 100 and 101 (byte 0's top bit
// picks one). A failure of the store ends the input. Every line written must fit
// the line buffer, hold whole characters, and keep its attribute runs and
// reference regions in order and inside the line; drawn, they stay inside the
// window. The lines are then printed in
// the command set of the database's header, as a job of one page: read back as
// the printer reads it, a text of up to 60 lines is one page, with no code the
// printer does not know.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "content/keyindex.h"
#include "content/textdb.h"
#include "fuzz/fuzz_common.h"
#include "text/layout.h"
#include "text/print.h"
#include "printer/printer.h"
#include "printer/stream.h"
#include "text/textwindow.h"
#include "platform/machine.h"
#include "sjis/sjis.h"
#include "tests/support/toolkit_start.h"

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "layout: %s\n", what.c_str());
    __builtin_trap();
}

// An index that sends key 100 to block 0 and key 101 to block 1.
std::vector<uint8_t> twoKeys() {
    std::vector<uint8_t> b(8 + indexNodeSize(4), 0);
    putLe32(&b[0], 8);
    putLe32(&b[4], -1);
    putLe16(&b[8], 2);
    putLe32(&b[8 + 2], 0);
    putLe32(&b[8 + 6], 1);
    for (int i = 0; i <= kMaxNodeKeys; ++i) putLe32(&b[8 + 82 + 4 * static_cast<size_t>(i)], -1);
    packKey32(100, &b[8 + 166]);
    packKey32(101, &b[8 + 170]);
    return b;
}

InputState input;

std::string job;
void captureJob(const PrinterJob& j, const std::string&, PrinterDelivery* d) {
    job = j.bytes;
    d->outcome = PRN_SAVED;
    d->target = "memory";
}

void checkPrinted(const TextWindow& w) {
    const bool escp = textDatabase.header.settings.printerMode == 1;
    const PrinterCommands commands = escp ? PrinterCommands::EscP : PrinterCommands::Nm;
    job.clear();
    beginPrintJob("layout", commands);
    // The printer set up as the jobs' header sets it: ESC/P elite, NM margins 3 and 83.
    (escp ? escpPutString : nmPutString)(escp ? "\x1b@\x1bM" : "\x1b" "c1\x1bL003\x1b/083");
    if (printText(const_cast<TextWindow&>(w), commands, input)) fault("printing stopped with no key pressed");
    (escp ? escpPutString : nmPutString)("\x0c");
    PrinterReport report;
    if (endPrintJob(&report) != PRN_SAVED) fault("the job was not handed over");
    const PrintedDocument d = readPrinterStream(job, commands);
    if (w.lastLine < 60 && d.pages.size() != 1) {
        std::string where;
        for (const PrintedPage& p : d.pages)
            where += " [" + std::to_string(p.chars.size()) + " characters, the last at y " +
                     (p.chars.empty() ? std::string("-") : std::to_string(p.chars.back().y)) + "]";
        fault(std::to_string(w.lastLine + 1) + " lines printed on " + std::to_string(d.pages.size()) + " pages:" + where);
    }
    if (d.skippedCodes) fault(std::to_string(d.skippedCodes) + " codes the printer does not know");
}

void checkLine(const LayoutLine& l, int capacity, int32_t n) {
    std::string at = "line " + std::to_string(n) + " (";
    for (int i = 0; i < l.length && i < MAX_LINE_BYTES + 1; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<uint8_t>(l.text[i]));
        at += (i ? " " : "") + std::string(hex);
    }
    at += "): ";
    if (l.length < 0 || l.length > capacity) fault(at + "length " + std::to_string(l.length));
    for (int i = 0; i < l.length; ++i) {
        if (l.text[i] == 0) fault(at + "a zero byte in the text");
        if (isLead(static_cast<uint8_t>(l.text[i])) && ++i >= l.length) fault(at + "half a character at the end");
    }
    if (l.runCount < 0 || l.runCount > LINE_RUNS) fault(at + std::to_string(l.runCount) + " runs");
    for (int k = 0; k < l.runCount; ++k) {
        if (l.runColumn[k] > capacity) fault(at + "a run beyond the line");
        if (k > 0 && l.runColumn[k] <= l.runColumn[k - 1]) fault(at + "runs out of order");
    }
    if (l.refCount < 0 || l.refCount > LINE_REFS) fault(at + std::to_string(l.refCount) + " references");
    for (int k = 0; k < l.refCount; ++k) {
        if (l.refStart[k] > capacity) fault(at + "a reference beyond the line");
        if (l.refEnd[k] != NO_COLUMN && (l.refEnd[k] < l.refStart[k] || l.refEnd[k] > capacity))
            fault(at + "a reference that ends before it starts or beyond the line");
        if (k > 0 && (l.refEnd[k - 1] == NO_COLUMN || l.refStart[k] <= l.refEnd[k - 1]))
            fault(at + "references that overlap");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile db("k38text.dat");
    static MemoryFile idx("k38text.idx");
    static TextWindow* windows[MAX_LINE_BYTES] = {};
    static const bool started = [] {
        std::string err;
        pc98::headless_on_end(throwAtEnd);
        if (!powerOnHeadless("wait 2000000000", &err)) fault(err);
        startToolkit(input);
        idx.bytes = twoKeys();
        keyIndex.access = FileAccess::ReadOnly;
        keyIndex.createMissing = false;
        setIndexKeyLength(0, 4);
        setIndexPath(idx.path().c_str());
        indexOp('O', nullptr, 0, 0);
        setKeepingTarget(PrinterTarget{captureJob, ""});
        return true;
    }();
    (void)started;
    if (size < 4) return 0;
    installThrowingReporter();

    const int width = 1 + data[0] % 79;
    if (!windows[width]) {
        auto* w = new TextWindow;
        w->left = 1;
        w->right = int16_t(1 + width);
        w->top = 1;
        w->bottom = 1;
        w->cacheLines = 30;
        openTextWindow("", *w);
        windows[width] = w;
    }
    TextWindow& w = *windows[width];
    w.bottom = int16_t(1 + data[1] % 25);
    w.defaultIndent = int16_t(data[2] % 90);
    w.defaultAttr = int16_t(data[3]);
    db.fill(data + 4, size - 4);
    try {
        tcd_open(db.path().c_str());
        tc_read();
        if (loadText(data[0] & 0x80 ? 101 : 100, w) != 0) fault("a key of the index not found");
    } catch (const FuzzFailure&) {
        tcd_close();
        return 0;
    }
    const int capacity = width + 1;
    for (int32_t n = 0; n <= w.lastLine; ++n) {
        LayoutLine line;
        readtwork(n, w, line);
        checkLine(line, capacity, n);
    }
    // Drawn on a blank screen, the rows stay inside the window's rows and columns
    // (a closing mark may hang two columns past its right edge).
    pc98::clrscr();
    drawTextRows(1, w.bottom - w.top + 1, w);
    for (int row = 1; row <= pc98::TEXT_ROWS; ++row)
        for (int col = 1; col <= pc98::TEXT_COLS; ++col) {
            const pc98::TextCell& c = pc98::vm.text[row - 1][col - 1];
            if ((row > w.bottom || col > w.right + 2) && !(c.part == 0 && (c.ch == ' ' || c.ch == 0)))
                fault("the text shows at column " + std::to_string(col) + ", row " + std::to_string(row) +
                      " outside its window");
        }
    checkPrinted(w);
    tcd_close();
    return 0;
}
