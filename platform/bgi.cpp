// BGI graphics on the virtual PC-98's 640 x 400 graphics plane: drawing state,
// lines, fills, shapes, text, images, viewports and the palette.
//
// Every drawing call takes viewport-relative coordinates; pixels are clipped to
// the viewport when its clip flag is set and always to the screen. A drawing
// colour is mapped to a hardware slot through the palette (identity); vm.gfx holds
// slots, so a change of vm.rgb recolours everything already drawn.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/machine.h"
#include "sjis/sjis.h"

namespace pc98 {
namespace {

struct BgiState {
    int colour;
    int bkColour;
    int lineStyle;
    uint16_t linePattern;
    int thickness;
    int fillPattern;
    int fillColour;
    int writeMode;
    int cpX, cpY;  // current position, viewport-relative
    int font, direction, textSize;
    int hJustify, vJustify;
    viewporttype view;
};

BgiState bgi;

// The line styles: bit 15 is the first pixel of a line.
constexpr uint16_t kLinePatterns[4] = {
    0xFFFF,  // SOLID_LINE
    0xCCCC,  // DOTTED_LINE
    0xF1F8,  // CENTER_LINE
    0xF8F8,  // DASHED_LINE
};

// Borland's fill patterns, one byte per row; bit 7 is the leftmost pixel. The
// pattern is aligned to absolute screen pixels (x & 7, y & 7); 0 bits are painted
// in the background colour.
constexpr uint8_t kFillPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // EMPTY_FILL
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // SOLID_FILL
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // LINE_FILL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // LTSLASH_FILL
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // SLASH_FILL
    {0x07, 0x83, 0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E},  // BKSLASH_FILL
    {0x5A, 0x2D, 0x96, 0x4B, 0xA5, 0xD2, 0x69, 0xB4},  // LTBKSLASH_FILL
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // HATCH_FILL
    {0x18, 0x24, 0x42, 0x81, 0x81, 0x42, 0x24, 0x18},  // XHATCH_FILL
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // INTERLEAVE_FILL
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // WIDE_DOT_FILL
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // CLOSE_DOT_FILL
};

// Default colours of the 16 slots, 4 bits a channel.
constexpr uint8_t kDefaultRgb[16][3] = {
    {0, 0, 0},   {0, 0, 12},  {0, 12, 0},  {0, 12, 12}, {12, 0, 0},  {12, 0, 12},
    {11, 6, 2},  {11, 11, 11}, {4, 4, 4},  {8, 8, 15},  {8, 15, 8},  {8, 15, 15},
    {15, 8, 8},  {15, 8, 15},  {15, 15, 8}, {15, 15, 15},
};

// The hardware slot that shows drawing colour c.
inline uint8_t slotOf(int c) { return static_cast<uint8_t>(c & 15); }

// The rectangle (absolute, inclusive) that drawing may touch.
struct Clip {
    int x0, y0, x1, y1;
};

Clip clipRect() {
    if (bgi.view.clip) {
        return {std::max(bgi.view.left, 0), std::max(bgi.view.top, 0),
                std::min(bgi.view.right, GFX_W - 1), std::min(bgi.view.bottom, GFX_H - 1)};
    }
    return {0, 0, GFX_W - 1, GFX_H - 1};
}

inline bool inside(const Clip& c, int x, int y) {
    return x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
}

// ------------------------------------------------------------------ lines

struct Pen {
    Clip clip;
    uint8_t slot;
    bool xorMode;
};

inline void penPlot(const Pen& p, int x, int y) {
    if (!inside(p.clip, x, y)) return;
    if (p.xorMode)
        vm.gfx[y][x] ^= p.slot;
    else
        vm.gfx[y][x] = p.slot;
}

// One Bresenham line in absolute coordinates, both ends included. Step i along
// the major axis is drawn when bit (15 - i % 16) of the pattern is set. Only the
// part of the line inside the clip rectangle is walked, so far-away end points
// cost nothing.
void bresenham(const Pen& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint16_t pattern) {
    const int64_t dx = x1 >= x0 ? x1 - x0 : x0 - x1;
    const int64_t dy = y1 >= y0 ? y1 - y0 : y0 - y1;
    // A solid row or column (frames, boxes): its clipped run at once.
    if (pattern == 0xFFFF && (dx == 0 || dy == 0)) {
        const int64_t xa = std::max<int64_t>(std::min(x0, x1), p.clip.x0);
        const int64_t xb = std::min<int64_t>(std::max(x0, x1), p.clip.x1);
        const int64_t ya = std::max<int64_t>(std::min(y0, y1), p.clip.y0);
        const int64_t yb = std::min<int64_t>(std::max(y0, y1), p.clip.y1);
        for (int64_t y = ya; y <= yb; ++y) {
            uint8_t* row = vm.gfx[y];
            if (p.xorMode) {
                for (int64_t x = xa; x <= xb; ++x) row[x] ^= p.slot;
            } else if (xa <= xb) {
                std::memset(row + xa, p.slot, size_t(xb - xa + 1));
            }
        }
        return;
    }
    const int sx = x1 >= x0 ? 1 : -1;
    const int sy = y1 >= y0 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy;
    const int64_t minor = xMajor ? dy : dx;
    // The range of steps whose major coordinate lies inside the clip rectangle.
    const int64_t m0 = xMajor ? x0 : y0;
    const int sm = xMajor ? sx : sy;
    const int64_t lo = xMajor ? p.clip.x0 : p.clip.y0;
    const int64_t hi = xMajor ? p.clip.x1 : p.clip.y1;
    int64_t iFirst, iLast;
    if (sm > 0) {
        iFirst = lo - m0;
        iLast = hi - m0;
    } else {
        iFirst = m0 - hi;
        iLast = m0 - lo;
    }
    iFirst = std::max<int64_t>(iFirst, 0);
    iLast = std::min<int64_t>(iLast, major);
    if (iFirst > iLast) return;
    // Minor offset at step i: floor((2 i minor + major) / (2 major)).
    const int64_t twoMajor = 2 * std::max<int64_t>(major, 1);
    const __int128 num = __int128(2) * iFirst * minor + major;
    int64_t off = int64_t(num / twoMajor);
    int64_t rem = int64_t(num % twoMajor);
    const int sMinor = xMajor ? sy : sx;
    const int64_t n0 = xMajor ? y0 : x0;
    for (int64_t i = iFirst; i <= iLast; ++i) {
        if (pattern & (0x8000u >> (i & 15))) {
            const int64_t a = m0 + sm * i;
            const int64_t b = n0 + sMinor * off;
            if (xMajor)
                penPlot(p, static_cast<int>(a), static_cast<int>(std::clamp<int64_t>(b, -1, GFX_H)));
            else
                penPlot(p, static_cast<int>(std::clamp<int64_t>(b, -1, GFX_W)), static_cast<int>(a));
        }
        rem += 2 * minor;
        if (rem >= twoMajor) {
            rem -= twoMajor;
            ++off;
        }
    }
}

Pen linePen() { return {clipRect(), slotOf(bgi.colour), bgi.writeMode == XOR_PUT}; }

// A line in viewport coordinates with the current style, thickness and write
// mode. A thick line is three parallel lines, one pixel apart: stacked vertically
// when the line is mostly horizontal, side by side when it is mostly vertical.
void styledLine(const Pen& p, int x0, int y0, int x1, int y1) {
    const int64_t ax0 = int64_t(x0) + bgi.view.left, ay0 = int64_t(y0) + bgi.view.top;
    const int64_t ax1 = int64_t(x1) + bgi.view.left, ay1 = int64_t(y1) + bgi.view.top;
    const uint16_t pattern = bgi.linePattern;
    if (bgi.thickness != THICK_WIDTH) {
        bresenham(p, ax0, ay0, ax1, ay1, pattern);
        return;
    }
    const bool xMajor = std::llabs(ax1 - ax0) >= std::llabs(ay1 - ay0);
    for (int d = -1; d <= 1; ++d) {
        if (xMajor)
            bresenham(p, ax0, ay0 + d, ax1, ay1 + d, pattern);
        else
            bresenham(p, ax0 + d, ay0, ax1 + d, ay1, pattern);
    }
}

// ------------------------------------------------------------------ fills

// Paints absolute pixels x0..x1 of row y (already clipped) with the fill
// pattern: 1 bits in the fill colour, 0 bits in the background colour.
void fillSpan(int y, int x0, int x1) {
    if (x0 > x1) return;
    uint8_t* row = vm.gfx[y];
    const uint8_t bits = kFillPatterns[bgi.fillPattern][y & 7];
    const uint8_t fg = slotOf(bgi.fillColour), bg = slotOf(bgi.bkColour);
    if (bits == 0xFF || bits == 0x00) {
        std::memset(row + x0, bits ? fg : bg, size_t(x1 - x0 + 1));
        return;
    }
    for (int x = x0; x <= x1; ++x) row[x] = (bits & (0x80 >> (x & 7))) ? fg : bg;
}

// fillSpan with clipping; x0..x1 absolute.
void fillSpanClipped(const Clip& c, int y, int64_t x0, int64_t x1) {
    if (y < c.y0 || y > c.y1) return;
    x0 = std::max<int64_t>(x0, c.x0);
    x1 = std::min<int64_t>(x1, c.x1);
    if (x0 <= x1) fillSpan(y, int(x0), int(x1));
}

struct Edge {
    int yFirst, yEnd;      // the rows yFirst <= y < yEnd that the edge crosses (clipped)
    int64_t xa, ya, dx, dy;  // upper end and direction, dy > 0
    // The crossing with row y, exact when it is a whole number.
    double at(int64_t y) const { return double(xa) + double(__int128(y - ya) * dx) / double(dy); }
};

// Even-odd scanline fill of a polygon in absolute coordinates (closed from the
// last point to the first). On each row the crossings of the edges with the row
// are sorted and the pixels between pairs filled: those whose centres lie inside
// or on the edges. The outline drawn afterwards covers the pixels the edges cross.
void scanFill(const Clip& c, int n, const int64_t* xs, const int64_t* ys) {
    static std::vector<Edge> edges;
    static std::vector<double> cross;
    edges.clear();
    int64_t yMin = INT64_MAX, yMax = INT64_MIN;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        int64_t xa = xs[i], ya = ys[i], xb = xs[j], yb = ys[j];
        if (ya == yb) continue;
        if (ya > yb) {
            std::swap(xa, xb);
            std::swap(ya, yb);
        }
        // Rows outside the clip rectangle are never filled.
        if (yb <= c.y0 || ya > c.y1) continue;
        const int64_t top = std::max<int64_t>(ya, c.y0);
        edges.push_back({int(top), int(std::min<int64_t>(yb, c.y1 + 1)), xa, ya, xb - xa, yb - ya});
        yMin = std::min(yMin, top);
        yMax = std::max<int64_t>(yMax, std::min<int64_t>(yb, c.y1 + 1));
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yFirst < b.yFirst; });
    size_t next = 0;
    static std::vector<const Edge*> active;
    active.clear();
    for (int64_t y = yMin; y < yMax; ++y) {
        while (next < edges.size() && edges[next].yFirst <= y) active.push_back(&edges[next++]);
        cross.clear();
        size_t keep = 0;
        for (const Edge* e : active) {
            if (e->yEnd <= y) continue;
            active[keep++] = e;
            cross.push_back(e->at(y));
        }
        active.resize(keep);
        std::sort(cross.begin(), cross.end());
        for (size_t k = 0; k + 1 < cross.size(); k += 2) {
            // Clamped before the conversion: far-away edges stay harmless.
            const double l = std::clamp(std::ceil(cross[k]), -1.0, double(GFX_W));
            const double r = std::clamp(std::floor(cross[k + 1]), -1.0, double(GFX_W));
            fillSpanClipped(c, int(y), int64_t(l), int64_t(r));
        }
    }
}

// ---------------------------------------------------------------- ellipses

// The outline of an ellipse around (0, 0) in the first quadrant: for every row
// and every column the nearest pixel of the exact curve, so that the outline has
// no gaps whatever the two radii are. Sorted, without repeats.
struct QPoint {
    int x, y;
    bool operator<(const QPoint& o) const { return y != o.y ? y < o.y : x < o.x; }
    bool operator==(const QPoint& o) const { return x == o.x && y == o.y; }
};

void quadrantOutline(int rx, int ry, std::vector<QPoint>& out) {
    out.clear();
    for (int y = 0; y <= ry; ++y) {
        const double t = double(y) / ry;
        out.push_back({int(std::lround(rx * std::sqrt(std::max(0.0, 1 - t * t)))), y});
    }
    for (int x = 0; x <= rx; ++x) {
        const double t = double(x) / rx;
        out.push_back({x, int(std::lround(ry * std::sqrt(std::max(0.0, 1 - t * t))))});
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Angles in degrees, counter-clockwise from 3 o'clock; an arc runs from start to
// end counter-clockwise.
struct ArcRange {
    bool full;
    double start, end;  // 0 <= start < 360, start <= end < start + 360
    bool contains(double a) const {
        if (full) return true;
        return (a >= start && a <= end) || (a + 360 >= start && a + 360 <= end);
    }
};

ArcRange arcRange(int start, int end) {
    if (end - start >= 360 || start - end >= 360 || (start % 360 == 0 && end % 360 == 0 && start != end))
        return {true, 0, 360};
    int s = ((start % 360) + 360) % 360;
    int e = ((end % 360) + 360) % 360;
    if (e < s) e += 360;
    return {false, double(s), double(e)};
}

// The parametric angle of the offset (dx, dy) on an ellipse of radii rx, ry
// (screen y grows downwards), 0 <= angle < 360.
double angleOf(int dx, int dy, int rx, int ry) {
    double a = std::atan2(-double(dy) / std::max(ry, 1), double(dx) / std::max(rx, 1)) * (180.0 / std::numbers::pi);
    if (a < 0) a += 360;
    if (a >= 360) a -= 360;
    return a;
}

// Plots the arc of the ellipse at absolute centre (cx, cy) that lies in range.
// Each pixel is plotted once, the four mirror images of the axis points included.
void plotEllipseArc(const Pen& p, int64_t cx, int64_t cy, int rx, int ry, const ArcRange& r) {
    if (rx < 0 || ry < 0) return;
    auto plot = [&](int dx, int dy) {
        if (!r.contains(angleOf(dx, dy, rx, ry))) return;
        const int64_t x = cx + dx, y = cy + dy;
        if (x >= p.clip.x0 && x <= p.clip.x1 && y >= p.clip.y0 && y <= p.clip.y1) penPlot(p, int(x), int(y));
    };
    if (rx == 0 || ry == 0) {
        // A flat ellipse is the line through its centre.
        for (int d = -rx; d <= rx; ++d)
            for (int e = -ry; e <= ry; ++e) plot(d, e);
        return;
    }
    static std::vector<QPoint> q;
    quadrantOutline(rx, ry, q);
    for (const QPoint& pt : q) {
        plot(pt.x, -pt.y);
        if (pt.x != 0) plot(-pt.x, -pt.y);
        if (pt.y != 0) {
            plot(pt.x, pt.y);
            if (pt.x != 0) plot(-pt.x, pt.y);
        }
    }
}

Pen arcPen() { return {clipRect(), slotOf(bgi.colour), false}; }

// Arcs ignore the line style but use its thickness: a thick arc is three arcs
// with radii one pixel apart.
void drawArc(int x, int y, int start, int end, int rx, int ry) {
    const Pen p = arcPen();
    const int64_t cx = int64_t(x) + bgi.view.left, cy = int64_t(y) + bgi.view.top;
    const ArcRange r = arcRange(start, end);
    if (bgi.thickness == THICK_WIDTH) {
        for (int d = -1; d <= 1; ++d)
            if (rx + d >= 0 && ry + d >= 0) plotEllipseArc(p, cx, cy, rx + d, ry + d, r);
    } else {
        plotEllipseArc(p, cx, cy, rx, ry, r);
    }
}

// Fills the inside of the ellipse (the rows between its outline pixels) where the
// angle is in range, with the fill pattern.
void fillEllipseArea(int64_t cx, int64_t cy, int rx, int ry, const ArcRange& r) {
    if (rx <= 0 || ry <= 0) return;
    const Clip c = clipRect();
    static std::vector<QPoint> q;
    quadrantOutline(rx, ry, q);
    // Widest outline pixel of each row |dy|.
    static std::vector<int> half;
    half.assign(size_t(ry) + 1, 0);
    for (const QPoint& pt : q) half[size_t(pt.y)] = std::max(half[size_t(pt.y)], pt.x);
    for (int dy = -ry; dy <= ry; ++dy) {
        const int64_t y = cy + dy;
        if (y < c.y0 || y > c.y1) continue;
        const int h = half[size_t(std::abs(dy))];
        if (r.full) {
            fillSpanClipped(c, int(y), cx - h, cx + h);
            continue;
        }
        for (int dx = -h; dx <= h; ++dx) {
            const int64_t x = cx + dx;
            if (x < c.x0 || x > c.x1) continue;
            if ((dx == 0 && dy == 0) || r.contains(angleOf(dx, dy, rx, ry))) fillSpan(int(y), int(x), int(x));
        }
    }
}

// ------------------------------------------------------------------- text

// Walks a Shift-JIS string: calls f(code, advance) for each character, where a
// lead byte followed by a trail byte makes one double-byte code, 16 wide.
template <class F>
void eachChar(const char* s, F f) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        if (isLead(*p) && p[1]) {
            f((unsigned(p[0]) << 8) | p[1], 16);
            p += 2;
        } else {
            f(unsigned(p[0]), 8);
            p += 1;
        }
    }
}

}  // namespace

// ------------------------------------------------------------------ state

void bgi_reset() {
    bgi.colour = 15;
    bgi.bkColour = 0;
    bgi.lineStyle = SOLID_LINE;
    bgi.linePattern = kLinePatterns[SOLID_LINE];
    bgi.thickness = NORM_WIDTH;
    bgi.fillPattern = SOLID_FILL;
    bgi.fillColour = 15;
    bgi.writeMode = COPY_PUT;
    bgi.cpX = bgi.cpY = 0;
    bgi.font = DEFAULT_FONT;
    bgi.direction = HORIZ_DIR;
    bgi.textSize = 1;
    bgi.hJustify = LEFT_TEXT;
    bgi.vJustify = TOP_TEXT;
    bgi.view = {0, 0, GFX_W - 1, GFX_H - 1, 1};
    std::memset(vm.gfx, 0, sizeof vm.gfx);
    std::memcpy(vm.rgb, kDefaultRgb, sizeof vm.rgb);
    touched();
}

void setcolor(int colour) { bgi.colour = colour & 15; }
int getcolor() { return bgi.colour; }
void setbkcolor(int colour) { bgi.bkColour = colour & 15; }

void setlinestyle(int style, unsigned pattern, int thickness) {
    if (style < SOLID_LINE || style > USERBIT_LINE) return;
    if (thickness != NORM_WIDTH && thickness != THICK_WIDTH) return;
    bgi.lineStyle = style;
    bgi.linePattern = style == USERBIT_LINE ? uint16_t(pattern) : kLinePatterns[style];
    bgi.thickness = thickness;
}

void setfillstyle(int pattern, int colour) {
    if (pattern < EMPTY_FILL || pattern > CLOSE_DOT_FILL) return;
    bgi.fillPattern = pattern;
    bgi.fillColour = colour & 15;
}

void setwritemode(int mode) {
    if (mode == COPY_PUT || mode == XOR_PUT) bgi.writeMode = mode;
}

// ------------------------------------------------------------------ lines

void moveto(int x, int y) {
    bgi.cpX = x;
    bgi.cpY = y;
}

void lineto(int x, int y) {
    styledLine(linePen(), bgi.cpX, bgi.cpY, x, y);
    bgi.cpX = x;
    bgi.cpY = y;
    touched();
}

void line(int x1, int y1, int x2, int y2) {
    styledLine(linePen(), x1, y1, x2, y2);
    touched();
}

void rectangle(int left, int top, int right, int bottom) {
    const Pen p = linePen();
    styledLine(p, left, top, right, top);
    styledLine(p, right, top, right, bottom);
    styledLine(p, right, bottom, left, bottom);
    styledLine(p, left, bottom, left, top);
    touched();
}

void drawpoly(int n, const int* points) {
    if (n <= 0 || !points) return;
    const Pen p = linePen();
    if (n == 1) styledLine(p, points[0], points[1], points[0], points[1]);
    for (int i = 0; i + 1 < n; ++i)
        styledLine(p, points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3]);
    touched();
}

// ------------------------------------------------------------------ fills

void bar(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const Clip c = clipRect();
    const int64_t l = int64_t(left) + bgi.view.left, r = int64_t(right) + bgi.view.left;
    const int64_t t = std::max<int64_t>(int64_t(top) + bgi.view.top, c.y0);
    const int64_t b = std::min<int64_t>(int64_t(bottom) + bgi.view.top, c.y1);
    for (int64_t y = t; y <= b; ++y) fillSpanClipped(c, int(y), l, r);
    touched();
}

void fillpoly(int n, const int* points) {
    if (n <= 0 || !points) return;
    static std::vector<int64_t> xs, ys;
    xs.resize(size_t(n));
    ys.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        xs[size_t(i)] = int64_t(points[2 * i]) + bgi.view.left;
        ys[size_t(i)] = int64_t(points[2 * i + 1]) + bgi.view.top;
    }
    scanFill(clipRect(), n, xs.data(), ys.data());
    // The outline, closed, in the current colour and line style.
    const Pen p = linePen();
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        styledLine(p, points[2 * i], points[2 * i + 1], points[2 * j], points[2 * j + 1]);
    }
    touched();
}

void floodfill(int x, int y, int border) {
    const Clip c = clipRect();
    const int64_t sx = int64_t(x) + bgi.view.left, sy = int64_t(y) + bgi.view.top;
    if (sx < c.x0 || sx > c.x1 || sy < c.y0 || sy > c.y1) return;
    const uint8_t stop = slotOf(border);
    if (vm.gfx[sy][sx] == stop) return;
    // Pixels already filled are marked, so that a fill colour equal to the border
    // or a pattern never confuses the search. The stack holds at most one entry
    // per pixel of the screen.
    static std::vector<uint8_t> seen;
    seen.assign(size_t(GFX_W) * GFX_H, 0);
    auto open = [&](int px, int py) { return !seen[size_t(py) * GFX_W + px] && vm.gfx[py][px] != stop; };
    struct Seed {
        int16_t x, y;
    };
    static std::vector<Seed> stack;
    stack.clear();
    stack.push_back({int16_t(sx), int16_t(sy)});
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        if (!open(s.x, s.y)) continue;
        int l = s.x, r = s.x;
        while (l > c.x0 && open(l - 1, s.y)) --l;
        while (r < c.x1 && open(r + 1, s.y)) ++r;
        std::memset(&seen[size_t(s.y) * GFX_W + l], 1, size_t(r - l + 1));
        fillSpan(s.y, l, r);
        for (int ny : {s.y - 1, s.y + 1}) {
            if (ny < c.y0 || ny > c.y1) continue;
            bool inRun = false;
            for (int px = l; px <= r; ++px) {
                const bool o = open(px, ny);
                if (o && !inRun) stack.push_back({int16_t(px), int16_t(ny)});
                inRun = o;
            }
        }
    }
    touched();
}

// ---------------------------------------------------------------- ellipses

void circle(int x, int y, int r) {
    drawArc(x, y, 0, 360, r, r);
    touched();
}

void arc(int x, int y, int start, int end, int r) {
    drawArc(x, y, start, end, r, r);
    touched();
}

void ellipse(int x, int y, int start, int end, int rx, int ry) {
    drawArc(x, y, start, end, rx, ry);
    touched();
}

void fillellipse(int x, int y, int rx, int ry) {
    fillEllipseArea(int64_t(x) + bgi.view.left, int64_t(y) + bgi.view.top, rx, ry, {true, 0, 360});
    drawArc(x, y, 0, 360, rx, ry);
    touched();
}

void sector(int x, int y, int start, int end, int rx, int ry) {
    const ArcRange r = arcRange(start, end);
    fillEllipseArea(int64_t(x) + bgi.view.left, int64_t(y) + bgi.view.top, rx, ry, r);
    drawArc(x, y, start, end, rx, ry);
    if (!r.full) {
        // The two radii, solid, in the current colour and thickness.
        const uint16_t savedPattern = bgi.linePattern;
        bgi.linePattern = 0xFFFF;
        const Pen p = arcPen();
        for (double a : {r.start, r.end}) {
            const double rad = a * (std::numbers::pi / 180.0);
            const int ex = x + int(std::lround(rx * std::cos(rad)));
            const int ey = y - int(std::lround(ry * std::sin(rad)));
            styledLine(p, x, y, ex, ey);
        }
        bgi.linePattern = savedPattern;
    }
    touched();
}

// ------------------------------------------------------------------ pixels

unsigned getpixel(int x, int y) {
    const int64_t ax = int64_t(x) + bgi.view.left, ay = int64_t(y) + bgi.view.top;
    if (ax < 0 || ax >= GFX_W || ay < 0 || ay >= GFX_H) return 0;
    return vm.gfx[ay][ax];
}

void putpixel(int x, int y, int colour) {
    const Clip c = clipRect();
    const int64_t ax = int64_t(x) + bgi.view.left, ay = int64_t(y) + bgi.view.top;
    if (ax < c.x0 || ax > c.x1 || ay < c.y0 || ay > c.y1) return;
    vm.gfx[ay][ax] = slotOf(colour);
    touched();
}

// ------------------------------------------------------------------- text

void settextstyle(int font, int direction, int size) {
    bgi.font = font;
    bgi.direction = direction == VERT_DIR ? VERT_DIR : HORIZ_DIR;
    bgi.textSize = std::clamp(size, 1, 10);
}

void settextjustify(int horiz, int vert) {
    if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) return;
    bgi.hJustify = horiz;
    bgi.vJustify = vert;
}

int textwidth(const char* sjis) {
    if (!sjis) return 0;
    int w = 0;
    eachChar(sjis, [&](unsigned, int advance) { w += advance; });
    return w * bgi.textSize;
}

int textheight(const char* sjis) { return 16 * bgi.textSize; }

// Glyph pixels are drawn in the current colour, each as a size x size block; the
// pixels between them are left as they are. The current position does not move.
void outtextxy(int x, int y, const char* sjis) {
    if (!sjis || !*sjis) return;
    const int n = bgi.textSize;
    const int w = textwidth(sjis), h = textheight(sjis);
    const bool vertical = bgi.direction == VERT_DIR;
    // Extent of the text block on the screen: horizontal text is w wide, vertical
    // text (read from bottom to top, glyphs turned to the left) is h wide.
    const int bw = vertical ? h : w, bh = vertical ? w : h;
    int64_t left = int64_t(x) + bgi.view.left, top = int64_t(y) + bgi.view.top;
    if (bgi.hJustify == CENTER_TEXT) left -= bw / 2;
    else if (bgi.hJustify == RIGHT_TEXT) left -= bw;
    if (bgi.vJustify == 1) top -= bh / 2;
    else if (bgi.vJustify == BOTTOM_TEXT) top -= bh;
    const Clip c = clipRect();
    const uint8_t slot = slotOf(bgi.colour);
    auto block = [&](int64_t bx, int64_t by) {
        const int64_t x0 = std::max<int64_t>(bx, c.x0), x1 = std::min<int64_t>(bx + n - 1, c.x1);
        const int64_t y0 = std::max<int64_t>(by, c.y0), y1 = std::min<int64_t>(by + n - 1, c.y1);
        for (int64_t yy = y0; yy <= y1; ++yy)
            for (int64_t xx = x0; xx <= x1; ++xx) vm.gfx[yy][xx] = slot;
    };
    int64_t pen = 0;  // offset of the character along the text, unmagnified
    eachChar(sjis, [&](unsigned code, int advance) {
        uint8_t bits[32];
        glyph_bits(code, bits);
        const int bytesPerRow = code < 0x100 ? 1 : 2;
        for (int gy = 0; gy < 16; ++gy) {
            for (int gx = 0; gx < advance; ++gx) {
                const uint8_t byte = bits[gy * bytesPerRow + gx / 8];
                if (!(byte & (0x80 >> (gx & 7)))) continue;
                const int64_t u = pen + gx;  // along the text
                if (vertical)
                    block(left + int64_t(gy) * n, top + bh - (u + 1) * n);
                else
                    block(left + u * n, top + int64_t(gy) * n);
            }
        }
        pen += advance;
    });
    touched();
}

// ----------------------------------------------------------------- images

// An image: the width - 1 and height - 1 as two 16-bit words, then one byte (the
// hardware slot) a pixel, row by row.
unsigned imagesize(int left, int top, int right, int bottom) {
    const unsigned w = unsigned(std::abs(right - left)) + 1, h = unsigned(std::abs(bottom - top)) + 1;
    return 4 + w * h;
}

void getimage(int left, int top, int right, int bottom, void* buf) {
    if (!buf) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int w = right - left + 1, h = bottom - top + 1;
    auto* out = static_cast<uint8_t*>(buf);
    const uint16_t hdr[2] = {uint16_t(w - 1), uint16_t(h - 1)};
    std::memcpy(out, hdr, 4);
    out += 4;
    // Row by row: the part on the screen is copied, the rest reads as 0.
    const int64_t x0 = int64_t(left) + bgi.view.left;
    const int64_t from = std::max<int64_t>(0, -x0), to = std::min<int64_t>(w, GFX_W - x0);
    for (int r = 0; r < h; ++r, out += w) {
        const int64_t ay = int64_t(top) + r + bgi.view.top;
        if (ay < 0 || ay >= GFX_H || from >= to) {
            std::memset(out, 0, size_t(w));
            continue;
        }
        std::memset(out, 0, size_t(from));
        std::memcpy(out + from, &vm.gfx[ay][x0 + from], size_t(to - from));
        std::memset(out + to, 0, size_t(w - to));
    }
}

namespace {

// A row of an image onto the screen, n pixels from src to dst: each byte is cut
// to its slot (the low four bits) and combined by Op. Eight pixels a step.
template <int Op>
uint8_t combine(uint8_t d, uint8_t v) {
    if constexpr (Op == XOR_PUT) return d ^ v;
    else if constexpr (Op == OR_PUT) return d | v;
    else if constexpr (Op == AND_PUT) return d & v;
    else if constexpr (Op == NOT_PUT) return uint8_t(~v & 15);
    else return v;
}

template <int Op>
void putRow(uint8_t* dst, const uint8_t* src, int64_t n) {
    constexpr uint64_t kSlots = 0x0F0F0F0F0F0F0F0Full;
    int64_t q = 0;
    for (; q + 8 <= n; q += 8) {
        uint64_t d, v;
        std::memcpy(&d, dst + q, 8);
        std::memcpy(&v, src + q, 8);
        v &= kSlots;
        if constexpr (Op == XOR_PUT) d ^= v;
        else if constexpr (Op == OR_PUT) d |= v;
        else if constexpr (Op == AND_PUT) d &= v;
        else if constexpr (Op == NOT_PUT) d = ~v & kSlots;
        else d = v;
        std::memcpy(dst + q, &d, 8);
    }
    for (; q < n; ++q) dst[q] = combine<Op>(dst[q], src[q] & 15);
}

template <int Op>
void putRows(const Clip& c, int64_t x0, int64_t from, int64_t to, int top, int h, int w, const uint8_t* in) {
    for (int r = 0; r < h; ++r) {
        const int64_t ay = int64_t(top) + r + bgi.view.top;
        if (ay < c.y0 || ay > c.y1) continue;
        putRow<Op>(&vm.gfx[ay][x0 + from], in + size_t(r) * w + from, to - from);
    }
}

}  // namespace

void putimage(int left, int top, const void* buf, int op) {
    if (!buf) return;
    const auto* in = static_cast<const uint8_t*>(buf);
    uint16_t hdr[2];
    std::memcpy(hdr, in, 4);
    in += 4;
    const int w = hdr[0] + 1, h = hdr[1] + 1;
    const Clip c = clipRect();
    // The columns of the image that lie inside the clip, the same on every row.
    const int64_t x0 = int64_t(left) + bgi.view.left;
    const int64_t from = std::max<int64_t>(0, c.x0 - x0), to = std::min<int64_t>(w, c.x1 - x0 + 1);
    if (from < to) {
        switch (op) {
            case XOR_PUT: putRows<XOR_PUT>(c, x0, from, to, top, h, w, in); break;
            case OR_PUT: putRows<OR_PUT>(c, x0, from, to, top, h, w, in); break;
            case AND_PUT: putRows<AND_PUT>(c, x0, from, to, top, h, w, in); break;
            case NOT_PUT: putRows<NOT_PUT>(c, x0, from, to, top, h, w, in); break;
            default: putRows<COPY_PUT>(c, x0, from, to, top, h, w, in); break;
        }
    }
    touched();
}

// -------------------------------------------------------------- viewports

void setviewport(int left, int top, int right, int bottom, int clip) {
    // An impossible viewport is refused, as by BGI; the old one stays.
    if (left < 0 || top < 0 || right >= GFX_W || bottom >= GFX_H || left > right || top > bottom) return;
    bgi.view = {left, top, right, bottom, clip};
    bgi.cpX = bgi.cpY = 0;
}

void getviewsettings(viewporttype* vp) {
    if (vp) *vp = bgi.view;
}

void clearviewport() {
    const uint8_t bg = slotOf(bgi.bkColour);
    for (int y = bgi.view.top; y <= bgi.view.bottom; ++y)
        std::memset(&vm.gfx[y][bgi.view.left], bg, size_t(bgi.view.right - bgi.view.left + 1));
    bgi.cpX = bgi.cpY = 0;
    touched();
}

void cleardevice() {
    std::memset(vm.gfx, slotOf(bgi.bkColour), sizeof vm.gfx);
    bgi.cpX = bgi.cpY = 0;
    touched();
}

// ---------------------------------------------------------------- palette

void getpalette(palettetype* p) {
    if (!p) return;
    p->size = MAXCOLORS + 1;
    for (int i = 0; i <= MAXCOLORS; ++i) p->colors[i] = static_cast<signed char>(i);
}

void setrgbpalette(int slot, int red, int green, int blue) {
    if (slot < 0 || slot > 15) return;
    vm.rgb[slot][0] = uint8_t(red & 15);
    vm.rgb[slot][1] = uint8_t(green & 15);
    vm.rgb[slot][2] = uint8_t(blue & 15);
    touched();
}

}  // namespace pc98
