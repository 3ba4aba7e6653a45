// Shapes given in the 640 x 400 design space, drawn into a target box.
#include <cstdlib>
#include <vector>

#include "graphics/graphics.h"
#include "platform/pc98.h"

using namespace pc98;

namespace {

// The mapping of one target box; the factors are doubles, the results cut
// toward zero.
struct BoxScale {
    int x1, y1;
    double sx, sy;
    int x(int px) const { return int(x1 + px * sx); }
    int y(int py) const { return int(y1 + py * sy); }
    int rx(int r) const { return int(r * sx); }
    int ry(int r) const { return int(r * sy); }
};

BoxScale boxScale(int x1, int y1, int x2, int y2) {
    return {x1, y1, double(x2 - x1 + 1) / double(getmaxx() + 1),
            double(y2 - y1 + 1) / double(getmaxy() + 1)};
}

void printOutOfMemory(const char* message) { con_printf("%s", message); }

OutOfMemoryRoutine outOfMemory = printOutOfMemory;

}  // namespace

void setOutOfMemoryRoutine(OutOfMemoryRoutine routine) {
    outOfMemory = routine ? routine : printOutOfMemory;
}

int scaledFillPoly(int x1, int y1, int x2, int y2, int n, PolyPoint* points) {
    if (n <= 0) return 0;
    const BoxScale s = boxScale(x1, y1, x2, y2);
    static std::vector<int> xy;
    xy.resize(size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        points[i].x = int16_t(s.x(points[i].x));
        points[i].y = int16_t(s.y(points[i].y));
        xy[size_t(2 * i)] = points[i].x;
        xy[size_t(2 * i + 1)] = points[i].y;
    }
    fillpoly(n, xy.data());
    return 0;
}

int scaledDrawPoly(int x1, int y1, int x2, int y2, int n, const PolyPoint* points) {
    if (n <= 0) return 0;
    auto* xy = static_cast<int*>(std::malloc(size_t(n) * 2 * sizeof(int)));
    if (!xy) {
        outOfMemory("memory ran out");
        return 0;
    }
    const BoxScale s = boxScale(x1, y1, x2, y2);
    for (int i = 0; i < n; ++i) {
        xy[2 * i] = s.x(points[i].x);
        xy[2 * i + 1] = s.y(points[i].y);
    }
    drawpoly(n, xy);
    std::free(xy);
    return 0;
}

int scaledBar(int x1, int y1, int x2, int y2, int left, int top, int right, int bottom) {
    const BoxScale s = boxScale(x1, y1, x2, y2);
    bar(s.x(left), s.y(top), s.x(right), s.y(bottom));
    return 0;
}

int scaledLine(int x1, int y1, int x2, int y2, int xa, int ya, int xb, int yb) {
    const BoxScale s = boxScale(x1, y1, x2, y2);
    line(s.x(xa), s.y(ya), s.x(xb), s.y(yb));
    return 0;
}

int scaledRectangle(int x1, int y1, int x2, int y2, int left, int top, int right, int bottom) {
    const BoxScale s = boxScale(x1, y1, x2, y2);
    rectangle(s.x(left), s.y(top), s.x(right), s.y(bottom));
    return 0;
}

int scaledSector(int x1, int y1, int x2, int y2, int cx, int cy, int start, int end, int r) {
    const BoxScale s = boxScale(x1, y1, x2, y2);
    sector(s.x(cx), s.y(cy), start, end, s.rx(r), s.ry(r));
    return 0;
}

int scaledEllipse(int x1, int y1, int x2, int y2, int cx, int cy, int start, int end, int r) {
    const BoxScale s = boxScale(x1, y1, x2, y2);
    ellipse(s.x(cx), s.y(cy), start, end, s.rx(r), s.ry(r));
    return 0;
}

int scaledFillEllipse(int x1, int y1, int x2, int y2, int cx, int cy, int rx, int ry) {
    const BoxScale s = boxScale(x1, y1, x2, y2);
    fillellipse(s.x(cx), s.y(cy), s.rx(rx), s.ry(ry));
    return 0;
}

int scaledFloodFill(int x1, int y1, int x2, int y2, int sx, int sy, int border) {
    const BoxScale s = boxScale(x1, y1, x2, y2);
    floodfill(s.x(sx), s.y(sy), border);
    return 0;
}
