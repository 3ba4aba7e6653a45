// The shared graphics library of the three programs: the palette, graphics
// start-up, edge frames and panels, inverted outlines, shapes scaled from the
// 640 x 400 design space into a target box, and the landscape logo.
//
// Positions are pixels of the graphics plane relative to the current viewport;
// colours are drawing colours 0..15. Every operation returns 0.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------- palette

// One drawing colour's intensities, 0 (dark) .. 15 (full).
struct PaletteEntry {
    int16_t red, green, blue;
};
// The values last sent to the hardware palette, indexed by drawing colour.
struct PaletteTable {
    PaletteEntry entry[16];
};
extern PaletteTable paletteTable;
extern const PaletteTable defaultPalette;

int initPalette();   // the default palette, then applyPalette
int applyPalette();  // sends every entry of paletteTable to the hardware
int setPaletteEntry(int colour, int red, int green, int blue);  // shows at once

// ------------------------------------------------------------- start-up

// Starts the graphics plane with automatic detection. On failure prints the
// reason on standard error, then "Press any key to halt:" and waits for a key
// when one can be pressed (a terminal), and ends with status 1.
int initGraphics();

// ------------------------------------------------------ frames and panel

int drawEdgeFrame(int x1, int y1, int x2, int y2, int light, int dark);
int pressEdgeFrame(int x1, int y1, int x2, int y2, int light, int dark);  // 500 ms
int drawGrooveFrame(int x1, int y1, int x2, int y2, int light, int dark);
int drawBevelPanel(int x1, int y1, int x2, int y2, int depth, int light, int face, int shadow);
// Complements (15 - colour) every pixel of an outline once: drawing the same
// frame twice restores the screen.
int invertFrame(int x1, int y1, int x2, int y2);
int invertRow(int x1, int y, int x2);
int invertColumn(int x, int y1, int y2);

// ----------------------------------------------------- scaled primitives

// A point of a polygon: design coordinates, or screen coordinates once scaled.
struct PolyPoint {
    int16_t x, y;
};

// Each takes the target box (x1, y1, x2, y2), inclusive screen pixels, then its
// arguments in design coordinates (0..639 x 0..399), and draws with the current
// colour, line and fill settings. A design point (px, py) lands on
// (trunc(x1 + px * sx), trunc(y1 + py * sy)), sx = box width / 640,
// sy = box height / 400.

// Replaces every point of the array by its screen point, then fills the polygon.
int scaledFillPoly(int x1, int y1, int x2, int y2, int n, PolyPoint* points);
// Outlines a scaled copy; the caller's array is left as it was.
int scaledDrawPoly(int x1, int y1, int x2, int y2, int n, const PolyPoint* points);
int scaledBar(int x1, int y1, int x2, int y2, int left, int top, int right, int bottom);
int scaledLine(int x1, int y1, int x2, int y2, int xa, int ya, int xb, int yb);
int scaledRectangle(int x1, int y1, int x2, int y2, int left, int top, int right, int bottom);
int scaledSector(int x1, int y1, int x2, int y2, int cx, int cy, int start, int end, int r);
int scaledEllipse(int x1, int y1, int x2, int y2, int cx, int cy, int start, int end, int r);
int scaledFillEllipse(int x1, int y1, int x2, int y2, int cx, int cy, int rx, int ry);
int scaledFloodFill(int x1, int y1, int x2, int y2, int sx, int sy, int border);

// What scaledDrawPoly does when no buffer can be had; it gets the message
// "memory ran out". The default prints it on the console and draws nothing; a
// program that must end there installs its own routine.
using OutOfMemoryRoutine = void (*)(const char* message);
void setOutOfMemoryRoutine(OutOfMemoryRoutine routine);

// ------------------------------------------------------------------ logo

// The five polygons of the landscape in design coordinates, top to bottom.
struct LogoPolygon {
    int count;
    const PolyPoint* points;
};
constexpr int LOGO_POLYGONS = 5;
constexpr int LOGO_MAX_POINTS = 118;
extern const LogoPolygon logoPolygons[LOGO_POLYGONS];

// Polygon k in the k-th colour, scaled into the box.
int drawLogoInBox(int x1, int y1, int x2, int y2, int colour1, int colour2, int colour3,
                  int colour4, int colour5);
// The box (x1, y1) .. (x2, y1 + (x2 - x1) * 5 / 8): the 8 : 5 shape of the screen.
int drawLogo(int x1, int y1, int x2, int colour1, int colour2, int colour3, int colour4,
             int colour5);
