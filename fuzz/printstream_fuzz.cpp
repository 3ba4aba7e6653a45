// Fuzz target: a raw printer stream as prn2pdf reads it, in both command sets and
// in the one guessed from its first bytes. Every stream is read to its end into
// at least one page, every character lands on the sheet inside the top and bottom
// margins, and no byte prints more than one character. Shift-JIS text comes out
// as valid UTF-8.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "printer/stream.h"
#include "sjis/convert.h"

namespace {

[[noreturn]] void fault(const char* what, const PrintedChar* c = nullptr) {
    if (c) std::fprintf(stderr, "printstream: %s: U+%04X at x %g y %g width %g\n", what, unsigned(c->code), c->x, c->y, c->width);
    else std::fprintf(stderr, "printstream: %s\n", what);
    __builtin_trap();
}

void checkDocument(const PrintedDocument& d, size_t size) {
    if (d.pages.empty()) fault("no page");
    if (d.pages.size() > size + 1) fault("more pages than bytes");
    size_t chars = 0;
    for (const PrintedPage& p : d.pages) {
        chars += p.chars.size();
        for (const PrintedChar& c : p.chars) {
            if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.width)) fault("position not finite", &c);
            if (c.code == 0) fault("character without a code", &c);
            if (c.width <= 0) fault("character without a width", &c);
            // A kanji's cell may be wider than the line when FS S spaces it out;
            // it still begins on the sheet.
            if (c.x < 0 || c.x >= PAGE_WIDTH || (!c.wide && c.x + c.width > PAGE_WIDTH + 0.01))
                fault("character off the sheet's width", &c);
            if (c.y < TOP_MARGIN - 0.01 || c.y + LINE_PITCH > PAGE_HEIGHT - BOTTOM_MARGIN + 0.01)
                fault("character outside the top and bottom margins", &c);
        }
    }
    if (chars > size) fault("more characters than bytes");
    if (d.skippedCodes < 0 || static_cast<size_t>(d.skippedCodes) > size) fault("skipped codes miscounted");
    if (d.unknownCharacters < 0 || static_cast<size_t>(d.unknownCharacters) > chars) fault("unknown characters miscounted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (PrinterCommands m : {PrinterCommands::EscP, PrinterCommands::Nm}) checkDocument(readPrinterStream(data, size, m), size);
    const PrinterCommands guessed = guessPrinterCommands(data, size);
    if (size >= 2 && data[0] == 0x1B && data[1] == '@' && guessed != PrinterCommands::EscP) fault("ESC @ not taken as ESC/P");
    if (size >= 3 && data[0] == 0x1B && data[1] == 'c' && data[2] == '1' && guessed != PrinterCommands::Nm)
        fault("ESC c 1 not taken as NM");
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!isValidUtf8(utf8OfSjis(text))) fault("Shift-JIS text as invalid UTF-8");
    return 0;
}
