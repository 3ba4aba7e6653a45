// Edge frames, the bevel panel and outlines drawn by complementing pixels.
#include "graphics/graphics.h"
#include "platform/pc98.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace pc98;

int drawEdgeFrame(int x1, int y1, int x2, int y2, int light, int dark) {
    setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
    setcolor(light);
    line(x1, y1, x2, y1);
    line(x1, y1, x1, y2);
    // Dark last: the corners (x1, y2) and (x2, y1) show dark.
    setcolor(dark);
    line(x1, y2, x2, y2);
    line(x2, y1, x2, y2);
    return 0;
}

int pressEdgeFrame(int x1, int y1, int x2, int y2, int light, int dark) {
    drawEdgeFrame(x1, y1, x2, y2, dark, light);
    delay(400);
    drawEdgeFrame(x1, y1, x2, y2, light, dark);
    delay(100);
    return 0;
}

int drawGrooveFrame(int x1, int y1, int x2, int y2, int light, int dark) {
    drawEdgeFrame(x1, y1, x2, y2, light, dark);
    drawEdgeFrame(x1 + 1, y1 + 1, x2 - 1, y2 - 1, dark, light);
    return 0;
}

namespace {
void solidPolygon(int colour, int n, const int* points) {
    setfillstyle(SOLID_FILL, colour);
    setcolor(colour);
    fillpoly(n, points);
}
}  // namespace

int drawBevelPanel(int x1, int y1, int x2, int y2, int depth, int light, int face, int shadow) {
    const int l = x1 + depth, t = y1 + depth, r = x2 - depth, b = y2 - depth;
    setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
    const int lightEdge[] = {x1, y1, x1, y2, l, b, l, t, r, t, x2, y1};
    solidPolygon(light, 6, lightEdge);
    const int faceArea[] = {l + 1, t + 1, l + 1, b - 1, r - 1, b - 1, r - 1, t + 1};
    solidPolygon(face, 4, faceArea);
    const int shadowEdge[] = {l, b, x1, y2, x2, y2, x2, y1, r, t, r, b};
    solidPolygon(shadow, 6, shadowEdge);
    return 0;
}

int invertFrame(int x1, int y1, int x2, int y2) {
    invertRow(x1, y1, x2);
    invertRow(x1, y2, x2);
    invertColumn(x1, y1 + 1, y2 - 1);
    invertColumn(x2, y1 + 1, y2 - 1);
    return 0;
}

// Complementing a pixel (15 - its slot) is an exclusive or with 15: a row or a
// column of 15s put with XOR_PUT, clipped as putpixel clips.
namespace {
constexpr int GFX_W = 640, GFX_H = 400;  // the graphics plane
const uint8_t* fifteens(int width, int height) {
    // Wide enough for a row from -1 - GFX_W to 2 GFX_W, or such a column.
    static uint8_t image[4 + 3 * GFX_W + 2];
    static_assert(3 * GFX_W + 2 >= 3 * GFX_H + 2);
    static bool filled = false;
    if (!filled) {
        std::memset(image + 4, 15, sizeof image - 4);
        filled = true;
    }
    const uint16_t hdr[2] = {uint16_t(width - 1), uint16_t(height - 1)};
    std::memcpy(image, hdr, 4);
    return image;
}
}  // namespace

int invertRow(int x1, int y, int x2) {
    if (x2 < x1) return 0;
    // Longer than the screen: only the part that can be on it matters.
    const int64_t ax1 = std::max<int64_t>(x1, -1 - GFX_W), ax2 = std::min<int64_t>(x2, 2 * GFX_W);
    putimage(int(ax1), y, fifteens(int(ax2 - ax1 + 1), 1), XOR_PUT);
    return 0;
}

int invertColumn(int x, int y1, int y2) {
    if (y2 < y1) return 0;
    const int64_t ay1 = std::max<int64_t>(y1, -1 - GFX_H), ay2 = std::min<int64_t>(y2, 2 * GFX_H);
    putimage(x, int(ay1), fifteens(1, int(ay2 - ay1 + 1)), XOR_PUT);
    return 0;
}
