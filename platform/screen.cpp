// The screen of the virtual PC-98: the machine record, the display start, the
// graphics system's start and end, the glyph table and the composed picture.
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
}  // namespace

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

static void drawCellGlyph(uint32_t* out, int col, int row, const uint8_t* bits, int bytesPerRow, int byteOffset,
                          uint16_t attr) {
    uint32_t fg = text_rgb(attr & ATTR_COLOUR_MASK);
    bool rev = attr & ATTR_REVERSE;
    int x0 = col * 8, y0 = row * 16;
    for (int r = 0; r < 16; ++r) {
        uint8_t v = bits[r * bytesPerRow + byteOffset];
        if (r == 15 && (attr & ATTR_UNDERLINE)) v = 0xFF;
        if (attr & ATTR_VLINE) v |= 0x80;
        uint32_t* p = out + (y0 + r) * GFX_W + x0;
        for (int c = 0; c < 8; ++c) {
            bool on = (v >> (7 - c)) & 1;
            if (on != rev) p[c] = fg;
        }
    }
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
    if (vm.graphicsOn) {
        const uint8_t* g = &vm.gfx[0][0];
        for (int i = 0; i < GFX_W * GFX_H; ++i) out[i] = pal[g[i] & 15];
    } else {
        std::memset(out, 0, sizeof(uint32_t) * GFX_W * GFX_H);
    }
    uint8_t bits[32];
    for (int row = 0; row < TEXT_ROWS; ++row) {
        for (int col = 0; col < TEXT_COLS; ++col) {
            const TextCell& c = vm.text[row][col];
            bool rev = c.attr & ATTR_REVERSE;
            if (c.attr & ATTR_BLINK) {
                composedBlink = true;
                if (blinkHidden) continue;  // the cell shows the graphics beneath
            }
            if (c.part == 0) {
                if ((c.ch == ' ' || c.ch == 0) && !rev && !(c.attr & (ATTR_UNDERLINE | ATTR_VLINE))) continue;
                glyph_bits(c.ch, bits);
                drawCellGlyph(out, col, row, bits, 1, 0, c.attr);
            } else if (c.part == 1 && col + 1 < TEXT_COLS && vm.text[row][col + 1].part == 2) {
                glyph_bits((unsigned)c.ch << 8 | vm.text[row][col + 1].ch, bits);
                drawCellGlyph(out, col, row, bits, 2, 0, c.attr);
                drawCellGlyph(out, col + 1, row, bits, 2, 1, vm.text[row][col + 1].attr);
                ++col;
            } else {
                std::memset(bits, 0, 16);  // a half without its partner shows as a blank
                drawCellGlyph(out, col, row, bits, 1, 0, c.attr);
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
