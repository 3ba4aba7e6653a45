// Printer pages: a printer stream in one of the two command sets this system
// sends (ESC/P or NM) read the way the printer reads it, into pages of placed
// characters. Nothing here draws: the PDF writer (printer/pdf.h) and the
// browser's page (printer/page.cpp) draw these pages; prn2pdf reads saved
// streams with it.
//
// The sheet is A4. Positions are in points (1/72 inch) from the sheet's top left
// corner; a line is placed by the top of its character cells.
//   - Single-byte characters go at the pitch in effect: 1/10 inch (pica), 1/12 inch
//     (elite, ESC M in ESC/P; the NM printers' own pitch), 1/15 inch.
//   - ESC/P kanji are 24 dots of 1/180 inch plus the spacing of FS S on either
//     side (3 + 24 + 3 dots = 1/6 inch, two elite columns); NM kanji take two
//     columns.
//   - Column 0 is the sheet's left edge: ESC/P's eleven spaces put the text 66 pt
//     in, the NM margin 3 at 18 pt.
//   - The first line's top is TOP_MARGIN below the sheet's top; a line feed moves
//     one line pitch (1/6 inch unless a command sets another); a line that would
//     pass the bottom margin (it takes its pitch, and at least the 1/6 inch of
//     its characters) starts a new sheet, as a form feed does.
//   - A character that would cross the right margin goes to the start of the next
//     line first. The line is 8 inches long: a margin command that would put a
//     margin past its end, or leave no column between the margins, is ignored.
// A code the reader does not know is skipped together with the operands its
// command reference gives it; it never prints as text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class PrinterCommands : uint8_t { EscP, Nm };

constexpr double PAGE_WIDTH = 595.28;   // A4, 210 mm
constexpr double PAGE_HEIGHT = 841.89;  // 297 mm
constexpr double TOP_MARGIN = 36;       // half an inch
constexpr double BOTTOM_MARGIN = 36;
constexpr double LINE_PITCH = 12;       // 1/6 inch
constexpr double ELITE_PITCH = 6;       // 1/12 inch
constexpr double PICA_PITCH = 7.2;      // 1/10 inch
constexpr double KANJI_HEIGHT = 9.6;    // 24 dots of 1/180 inch

struct PrintedChar {
    float x = 0, y = 0;   // the cell's left edge and top
    float width = 0;      // the cell's width: where the next character would go
    char32_t code = 0;    // Unicode
    bool wide = false;    // a double-byte character
    bool bold = false;
    bool underline = false;
};

struct PrintedPage {
    std::vector<PrintedChar> chars;  // in the order printed; spaces included
};

// The most sheets a stream is read into: a job of this system is one sheet, a
// saved stream of many jobs a few hundred at most. And the most bytes prn2pdf
// reads of one (a job is a few kilobytes, ten heavy pages 300 KB).
constexpr size_t MAX_PRINTED_PAGES = 500;
constexpr size_t MAX_STREAM_BYTES = size_t(4) << 20;

struct PrintedDocument {
    std::vector<PrintedPage> pages;  // at least one, at most MAX_PRINTED_PAGES
    bool pagesCut = false;           // the stream goes on past MAX_PRINTED_PAGES sheets
    int32_t skippedCodes = 0;        // escape sequences the reader does not know
    int32_t unknownCharacters = 0;   // characters with no Unicode equivalent (shown as □)
};

// Reads a whole stream. The pages are the sheets the printer would eject: a form
// feed ends one (an empty sheet too); what follows the last form feed is a sheet
// only when something was printed on it. Reading stops after MAX_PRINTED_PAGES
// sheets (pagesCut).
PrintedDocument readPrinterStream(const uint8_t* bytes, size_t n, PrinterCommands commands);
inline PrintedDocument readPrinterStream(const std::string& s, PrinterCommands commands) {
    return readPrinterStream(reinterpret_cast<const uint8_t*>(s.data()), s.size(), commands);
}
// The command set of a stream saved without its job (prn2pdf; a job carries its
// own), from its first bytes: ESC @ begins ESC/P, ESC c 1 NM; otherwise ESC/P
// when a kanji command (FS) comes before any Shift-JIS character, else NM.
PrinterCommands guessPrinterCommands(const uint8_t* bytes, size_t n);

// ------------------------------------------------------------ character codes
// Shift-JIS to JIS X 0208 (the standard conversion), and the JIS code of a
// character of the NEC box-drawing row (Shift-JIS 86xxh) that the standard set
// has: 0 for one it has not.
uint16_t jisOfSjis(uint8_t s1, uint8_t s2);
uint16_t jisOfNecBoxPiece(uint16_t sjis);
uint16_t sjisOfJis(uint16_t jis);
// Unicode of a Shift-JIS character as the PC-98 prints it: a byte (< 100h) or lead
// << 8 | trail; 0 when it has none (a control byte has none). CP932's, but that
// the NEC box-drawing row prints as the standard characters for it.
char32_t unicodeOfSjis(unsigned code);
// Shift-JIS text as UTF-8 by unicodeOfSjis (control bytes as they are); a
// character with no equivalent becomes "□".
std::string utf8OfSjis(const std::string& sjis);
