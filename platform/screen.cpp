// The screen of the virtual PC-98: the machine record, the display start, the
// graphics system's start and end, the glyph table and the composed picture.
#include <bit>
#include <cstring>
#include <string>

#include "platform/glyphs.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "sjis/sjis.h"

namespace pc98 {

Machine vm;

void text_reset();
void input_reset();
void dos_reset();
void draw_pointer(uint32_t* out);

namespace {
int lastResult = grOk;
bool graphInit = false;
std::string displayWhy;
void (*firstScreen)() = nullptr;
}  // namespace

void on_first_screen(void (*show)()) { firstScreen = show; }

bool ensure_screen() {
    if (vm.screenInUse) return true;
    if (vm.displayFailed) return false;
    std::string why;
    if (host().openDisplay && !host().openDisplay(&why)) {
        vm.displayFailed = true;
        displayWhy = why;
        return false;
    }
    vm.screenInUse = true;
    touched();
    if (firstScreen) {
        void (*show)() = firstScreen;
        firstScreen = nullptr;
        show();
    }
    return true;
}

void machine_reset() {
    std::memset(&vm.gfx, 0, sizeof vm.gfx);
    std::memset(&vm.rgb, 0, sizeof vm.rgb);
    vm.graphicsOn = true;
    vm.cursorOn = false;
    vm.fnRowHidden = false;
    text_reset();
    input_reset();
    dos_reset();
    bgi_reset();
    graphInit = false;
    lastResult = grOk;
    touched();
}

// ------------------------------------------------------------ graphics system

void initgraph(int* driver, int* mode, const char* path) {
    (void)path;
    if (!ensure_screen()) {
        lastResult = grNoDisplay;
        if (driver) *driver = lastResult;
        return;
    }
    if (driver && *driver != DETECT && *driver != PC98) {
        lastResult = grNotDetected;
        *driver = lastResult;
        return;
    }
    if (driver) *driver = PC98;
    if (mode) *mode = PC98C16;
    bgi_reset();
    std::memset(&vm.gfx, 0, sizeof vm.gfx);
    graphInit = true;
    lastResult = grOk;
    touched();
}

int graphresult() {
    int r = lastResult;
    lastResult = grOk;
    return r;
}

const char* grapherrormsg(int code) {
    static std::string msg;
    switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "(BGI) graphics not installed";
    case grNotDetected: return "Graphics hardware not detected";
    case grNoDisplay:
        msg = "No display for the window (" + (displayWhy.empty() ? std::string("unknown reason") : displayWhy) +
              "); use --headless to run without one";
        return msg.c_str();
    default: return "Unknown graphics error";
    }
}

void closegraph() {
    if (!graphInit) return;
    graphInit = false;
    bgi_reset();
    std::memset(&vm.gfx, 0, sizeof vm.gfx);
    touched();
}

int getmaxx() { return GFX_W - 1; }
int getmaxy() { return GFX_H - 1; }

// --------------------------------------------------------------------- BIOS

void bios_cursor(bool on) {
    vm.cursorOn = on;
    touched();
}

void bios_graphics_400_lines() { touched(); }

void bios_graphics_display(bool on) {
    vm.graphicsOn = on;
    touched();
}

// ------------------------------------------------------------------- glyphs

int glyph_bits(unsigned code, uint8_t out[32]) {
    const font::Table& glyphs = font::table();
    if (code < 0x100) {
        if (code == 0x20 || code == 0 || !glyphs.singleHas[code]) {
            std::memset(out, 0, 16);
            if (code > 0x20 && code != 0x7F && code != 0xA0) {
                // placeholder: a hollow box
                out[2] = 0x7E;
                for (int r = 3; r < 13; ++r) out[r] = 0x42;
                out[13] = 0x7E;
            }
        } else {
            std::memcpy(out, &glyphs.single[code * 16], 16);
        }
        return 8;
    }
    unsigned lead = code >> 8, trail = code & 0xFF;
    unsigned idx = 0;
    if (isLead((uint8_t)lead) && isTrail((uint8_t)trail))
        idx = glyphs.doubleIndex[leadIndex((uint8_t)lead) * 189 + (trail - 0x40)];
    if (idx && idx < glyphs.doubleCount) {
        std::memcpy(out, &glyphs.doubleGlyphs[idx * 32], 32);
    } else if (code == 0x8140) {
        std::memset(out, 0, 32);  // the full-width space
    } else {
        std::memset(out, 0, 32);
        out[2 * 1] = 0x7F, out[2 * 1 + 1] = 0xFE;
        for (int r = 2; r < 14; ++r) out[2 * r] = 0x40, out[2 * r + 1] = 0x02;
        out[2 * 14] = 0x7F, out[2 * 14 + 1] = 0xFE;
    }
    return 16;
}

// ------------------------------------------------------------------ picture

uint32_t text_rgb(int colour) {
    colour &= 7;
    uint32_t r = (colour & 4) ? 0xFF : 0, g = (colour & 2) ? 0xFF : 0, b = (colour & 1) ? 0xFF : 0;
    return r << 16 | g << 8 | b;
}

// The ink of a text cell: for each of its 16 pixel rows the pixels drawn in
// its colour (bit 7 the left one), and the colour.
struct CellInk {
    uint8_t rows[16];
    uint32_t colour;
};

// For each ink byte, its eight pixels as masks, two a word (the left pixel in
// the low half, as in memory): all ones where drawn.
struct InkMasks {
    uint64_t m[256][4];
    constexpr InkMasks() : m{} {
        for (int v = 0; v < 256; ++v)
            for (int x = 0; x < 4; ++x)
                m[v][x] = ((v >> (7 - 2 * x)) & 1 ? 0xFFFFFFFFull : 0) | ((v >> (6 - 2 * x)) & 1 ? 0xFFFFFFFF00000000ull : 0);
    }
};
constexpr InkMasks kInkMasks;

static void cellInk(CellInk& ink, const uint8_t* bits, int bytesPerRow, int byteOffset, uint16_t attr) {
    ink.colour = text_rgb(attr & ATTR_COLOUR_MASK);
    const uint8_t flip = (attr & ATTR_REVERSE) ? 0xFF : 0;  // reversed: the pixels not set
    const uint8_t line = (attr & ATTR_VLINE) ? 0x80 : 0;    // the vertical line on the left
    for (int r = 0; r < 16; ++r) ink.rows[r] = uint8_t((bits[r * bytesPerRow + byteOffset] | line) ^ flip);
    if (attr & ATTR_UNDERLINE) ink.rows[15] = uint8_t(0xFF ^ flip);
}

namespace {
bool composedBlink = false;  // the last picture had blinking cells
uint64_t composedPhase = 0;  // and this blink phase
}  // namespace

bool blink_due(uint64_t nowMs) { return composedBlink && nowMs / BLINK_MS != composedPhase; }

void compose(uint32_t* out) {
    const uint64_t now = host().nowMs ? host().nowMs() : 0;
    composedPhase = now / BLINK_MS;
    composedBlink = false;
    const bool blinkHidden = composedPhase & 1;
    uint32_t pal[16];
    for (int i = 0; i < 16; ++i)
        pal[i] = (uint32_t)(vm.rgb[i][0] * 17) << 16 | (uint32_t)(vm.rgb[i][1] * 17) << 8 | vm.rgb[i][2] * 17;
    // The graphics plane shows through where no text is drawn; switched off,
    // it shows black.
    // Two pixels a lookup: the colours of the slot pairs, left pixel low (the
    // picture's words are little-endian on every host).
    static_assert(std::endian::native == std::endian::little);
    uint64_t pairs[256];
    for (int i = 0; i < 256; ++i)
        pairs[i] = vm.graphicsOn ? pal[i & 15] | uint64_t(pal[i >> 4]) << 32 : 0;
    // One pass over the picture, a text row at a time: the ink of its 80 cells
    // first, then each pixel once, from the ink or from the graphics plane.
    static CellInk ink[TEXT_COLS];
    uint8_t bits[32];
    for (int row = 0; row < TEXT_ROWS; ++row) {
        std::memset(ink, 0, sizeof ink);
        for (int col = 0; col < TEXT_COLS; ++col) {
            const TextCell& c = vm.text[row][col];
            const bool rev = c.attr & ATTR_REVERSE;
            if (c.attr & ATTR_BLINK) {
                composedBlink = true;
                if (blinkHidden) continue;  // the cell shows the graphics beneath
            }
            if (c.part == 0) {
                if ((c.ch == ' ' || c.ch == 0) && !rev && !(c.attr & (ATTR_UNDERLINE | ATTR_VLINE))) continue;
                glyph_bits(c.ch, bits);
                cellInk(ink[col], bits, 1, 0, c.attr);
            } else if (c.part == 1 && col + 1 < TEXT_COLS && vm.text[row][col + 1].part == 2) {
                glyph_bits((unsigned)c.ch << 8 | vm.text[row][col + 1].ch, bits);
                cellInk(ink[col], bits, 2, 0, c.attr);
                cellInk(ink[col + 1], bits, 2, 1, vm.text[row][col + 1].attr);
                ++col;
            } else {
                std::memset(bits, 0, 16);  // a half without its partner shows as a blank
                cellInk(ink[col], bits, 1, 0, c.attr);
            }
        }
        for (int r = 0; r < 16; ++r) {
            const int y = row * 16 + r;
            const uint8_t* g = vm.gfx[y];
            uint32_t* p = out + size_t(y) * GFX_W;
            for (int col = 0; col < TEXT_COLS; ++col, g += 8, p += 8) {
                const uint8_t v = ink[col].rows[r];
                const uint64_t fg = ink[col].colour * 0x100000001ull;
                const uint64_t* m = kInkMasks.m[v];
                // The cell's eight slots at once; byte 2x of h holds the pair
                // index of pixels 2x and 2x + 1.
                uint64_t slots;
                std::memcpy(&slots, g, 8);
                slots &= 0x0F0F0F0F0F0F0F0Full;
                const uint64_t h = slots | slots >> 4;
                for (int x = 0; x < 4; ++x) {
                    const uint64_t two = pairs[(h >> (16 * x)) & 0xFF];
                    const uint64_t px = two ^ ((two ^ fg) & m[x]);
                    std::memcpy(p + 2 * x, &px, 8);
                }
            }
        }
    }
    if (vm.cursorOn) {
        int col = vm.cursorCol > TEXT_COLS - 1 ? TEXT_COLS - 1 : vm.cursorCol;
        for (int r = 14; r < 16; ++r)
            for (int c = 0; c < 8; ++c) out[(vm.cursorRow * 16 + r) * GFX_W + col * 8 + c] = 0xFFFFFF;
    }
    draw_pointer(out);
}

}  // namespace pc98
