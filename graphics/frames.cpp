// Edge frames, the bevel panel and outlines drawn by complementing pixels.
#include "graphics/graphics.h"
#include "platform/pc98.h"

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

int invertRow(int x1, int y, int x2) {
    for (int x = x1; x <= x2; ++x) putpixel(x, y, 15 - int(getpixel(x, y)));
    return 0;
}

int invertColumn(int x, int y1, int y2) {
    for (int y = y1; y <= y2; ++y) putpixel(x, y, 15 - int(getpixel(x, y)));
    return 0;
}
