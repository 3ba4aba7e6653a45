// Inside the virtual PC-98: the state of the screen planes and the services the
// parts of the platform share. Program code does not include this header.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pc98.h"
#include "sjis/convert.h"

namespace pc98 {

constexpr int GFX_W = 640;
constexpr int GFX_H = 400;

struct Machine {
    TextCell text[TEXT_ROWS][TEXT_COLS];
    uint8_t gfx[GFX_H][GFX_W];  // hardware palette slot of every pixel, 0..15
    uint8_t rgb[16][3];         // slot -> red, green, blue, 0..15 each
    bool graphicsOn;            // the graphics display is shown
    bool cursorOn;              // BIOS text cursor
    int cursorCol, cursorRow;   // screen cell of the cursor, 0-based
    bool fnRowHidden;           // "\033[>1h"
    bool screenInUse;           // a screen plane has been touched: the display is open
    bool displayFailed;         // the host could not open its display
    uint32_t changes;           // bumped on every change that shows
    uint32_t textWritten;       // characters written on the text plane, counted
    uint32_t textAnswered;      // textWritten when the program last read a key
};
extern Machine vm;

inline void touched() { ++vm.changes; }

// The program has written text since it last read a key: words on the screen
// that the learner has not answered, and may not have read.
inline bool text_unanswered() { return vm.textWritten != vm.textAnswered; }

// The status the program ends with, once exit has begun (for the host closing
// its display); 0 before.
int exit_status();

// Opens the host's display the first time a plane is touched. false when the host
// has none (then drawing still works on the planes, and nothing is shown).
bool ensure_screen();
// What ensure_screen runs once, when the display has just opened and before the
// program's first drawing goes on (the configuration file's problems in a box).
void on_first_screen(void (*show)());
// Forgets the bytes typed and not yet read (the rest of a key that sends several),
// without asking the host for more.
void drop_typed_keys();

// Glyphs: 16 rows. A single-byte code (< 0x100) gives 8 pixels a row, one byte a
// row; a double-byte code (lead << 8 | trail) 16 pixels, two bytes a row; bit 7 of
// each byte is the leftmost pixel. The result is the width in pixels. A code with
// no glyph gives a visible placeholder box.
int glyph_bits(unsigned code, uint8_t out[32]);

// The picture that the screen shows: both planes and the mouse pointer, as
// 0x00RRGGBB pixels, 640 x 400, at the machine's time (blinking cells).
void compose(uint32_t* out);
// Blinking text: shown for BLINK_MS, hidden for BLINK_MS, on the machine's clock.
constexpr unsigned BLINK_MS = 500;
// true when the picture last composed had blinking cells and they have changed
// phase since: the host should compose it again.
bool blink_due(uint64_t nowMs);
// The text plane as 25 lines of UTF-8, trailing blanks removed.
std::string text_dump();
// One row of the text plane from column col (1-based) to its end, as Shift-JIS:
// controls and a half of a two-cell character without its other half as blanks.
std::string text_row_sjis(int row, int col);
// The same row as UTF-8.
std::string text_row_utf8(int row, int col);

// Colours of the eight digital text colours (PC-98: bit 0 blue, 1 red, 2 green in
// hardware; in attribute order black, blue, green, cyan, red, magenta, yellow, white).
uint32_t text_rgb(int colour);

// Graphics reset (initgraph / closegraph).
void bgi_reset();

// The critical-error routine's answer to a device error (HARDERR_FAIL when none is
// installed).
int critical_error(int errval);

// Shift-JIS <-> UTF-8 for snapshots, scripts and text input: a character with no
// form in the other code becomes "□" (to UTF-8) or "?" (to Shift-JIS, clearing *ok).
inline std::string sjis_to_utf8(const std::string& s) { return sjisToUtf8(s, "\xE2\x96\xA1"); }
inline std::string utf8_to_sjis(const std::string& s, bool* ok = nullptr) { return utf8ToSjis(s, "?", ok); }

}  // namespace pc98
