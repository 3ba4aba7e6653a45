// The landscape logo: five polygons in design coordinates that tile the
// 640 x 400 design space from top to bottom, and the routines that draw them.
// Neighbours repeat their common boundary points, so a shared boundary shows the
// colour of the later polygon.
#include "graphics/graphics.h"
#include "platform/pc98.h"

namespace {

// Everything above the ridge line, closed (41 points).
constexpr PolyPoint kPolygon1[] = {
    {0, 0}, {0, 231}, {16, 227}, {32, 222}, {48, 216}, {64, 212}, {80, 208}, {96, 200},
    {112, 192}, {128, 184}, {144, 172}, {160, 158}, {168, 151}, {176, 143}, {192, 130},
    {208, 118}, {224, 102}, {240, 88}, {248, 82}, {256, 79}, {264, 78}, {272, 77},
    {288, 76}, {296, 72}, {304, 74}, {312, 75}, {320, 82}, {328, 88}, {336, 94},
    {344, 100}, {352, 104}, {360, 108}, {416, 144}, {432, 150}, {480, 176}, {496, 187},
    {512, 192}, {552, 214}, {639, 246}, {639, 0}, {0, 0},
};
static_assert(sizeof kPolygon1 / sizeof kPolygon1[0] == 41);

// The cap under the summit, closed (79 points).
constexpr PolyPoint kPolygon2[] = {
    {168, 151}, {176, 143}, {192, 130}, {208, 118}, {224, 102}, {240, 88}, {248, 82},
    {256, 79}, {264, 78}, {272, 77}, {288, 76}, {296, 72}, {304, 74}, {312, 75},
    {320, 82}, {328, 88}, {336, 94}, {344, 100}, {352, 104}, {360, 108}, {416, 144},
    {432, 150}, {410, 150}, {400, 148}, {383, 146}, {376, 142}, {373, 136}, {355, 136},
    {377, 154}, {378, 158}, {381, 158}, {380, 162}, {376, 162}, {374, 164}, {360, 161},
    {355, 156}, {350, 158}, {348, 153}, {343, 151}, {340, 152}, {330, 144}, {323, 144},
    {323, 158}, {314, 144}, {323, 158}, {314, 144}, {308, 142}, {297, 142}, {292, 147},
    {290, 158}, {287, 160}, {280, 160}, {276, 158}, {272, 159}, {264, 158}, {262, 151},
    {266, 142}, {254, 132}, {251, 135}, {254, 144}, {247, 146}, {239, 143}, {240, 138},
    {232, 146}, {232, 148}, {223, 156}, {228, 146}, {228, 140}, {221, 152}, {214, 154},
    {218, 150}, {216, 140}, {208, 142}, {200, 154}, {190, 158}, {196, 146}, {180, 156},
    {182, 151}, {168, 151},
};
static_assert(sizeof kPolygon2 / sizeof kPolygon2[0] == 79);

// The slope under the ridge and cap; the fill closes it (118 points).
constexpr PolyPoint kPolygon3[] = {
    {639, 295}, {639, 246}, {552, 214}, {512, 192}, {496, 187}, {480, 176}, {432, 150},
    {410, 151}, {400, 148}, {383, 146}, {376, 142}, {373, 136}, {355, 136}, {377, 154},
    {378, 158}, {381, 158}, {380, 162}, {376, 162}, {374, 164}, {360, 161}, {355, 156},
    {350, 158}, {348, 153}, {343, 151}, {340, 152}, {330, 144}, {323, 144}, {323, 158},
    {314, 144}, {323, 158}, {314, 144}, {308, 142}, {297, 142}, {292, 147}, {290, 158},
    {287, 160}, {280, 160}, {276, 158}, {272, 159}, {264, 158}, {262, 151}, {266, 142},
    {254, 132}, {251, 135}, {254, 144}, {247, 146}, {239, 143}, {240, 138}, {232, 146},
    {232, 148}, {223, 156}, {228, 146}, {228, 140}, {221, 152}, {214, 154}, {218, 150},
    {216, 140}, {208, 142}, {200, 154}, {190, 158}, {196, 146}, {180, 156}, {182, 151},
    {168, 151}, {160, 158}, {144, 172}, {128, 184}, {112, 192}, {96, 200}, {80, 208},
    {64, 212}, {48, 216}, {32, 222}, {16, 227}, {0, 231}, {0, 292}, {8, 300}, {14, 302},
    {40, 294}, {48, 292}, {64, 298}, {82, 292}, {88, 293}, {96, 290}, {112, 288},
    {128, 290}, {120, 291}, {104, 298}, {120, 299}, {126, 299}, {144, 304}, {160, 311},
    {168, 310}, {200, 312}, {192, 302}, {208, 303}, {228, 303}, {220, 312}, {232, 317},
    {264, 318}, {350, 306}, {344, 302}, {328, 298}, {319, 299}, {319, 298}, {334, 293},
    {342, 295}, {363, 290}, {372, 293}, {410, 287}, {448, 288}, {456, 291}, {464, 291},
    {480, 290}, {488, 292}, {610, 300}, {632, 296}, {639, 296},
};
static_assert(sizeof kPolygon3 / sizeof kPolygon3[0] == 118);

// The band under the wavy line, closed (56 points).
constexpr PolyPoint kPolygon4[] = {
    {0, 292}, {8, 300}, {14, 302}, {40, 294}, {48, 292}, {64, 298}, {82, 292}, {88, 293},
    {96, 290}, {112, 288}, {128, 290}, {120, 291}, {104, 298}, {120, 299}, {126, 299},
    {144, 304}, {160, 311}, {168, 310}, {200, 312}, {192, 302}, {208, 303}, {228, 303},
    {220, 312}, {232, 317}, {264, 318}, {350, 306}, {344, 302}, {328, 298}, {319, 299},
    {319, 298}, {334, 293}, {342, 295}, {363, 290}, {372, 293}, {410, 287}, {448, 288},
    {456, 291}, {464, 291}, {480, 290}, {488, 292}, {610, 300}, {632, 296}, {639, 296},
    {639, 366}, {544, 368}, {432, 384}, {400, 382}, {336, 384}, {312, 387}, {272, 388},
    {208, 388}, {160, 391}, {80, 384}, {64, 384}, {0, 374}, {0, 292},
};
static_assert(sizeof kPolygon4 / sizeof kPolygon4[0] == 56);

// The bottom band, closed (15 points).
constexpr PolyPoint kPolygon5[] = {
    {639, 366}, {544, 368}, {432, 384}, {400, 382}, {336, 384}, {312, 387}, {272, 388},
    {208, 388}, {160, 391}, {80, 384}, {64, 384}, {0, 374}, {0, 399}, {639, 399},
    {639, 366},
};
static_assert(sizeof kPolygon5 / sizeof kPolygon5[0] == 15);

}  // namespace

const LogoPolygon logoPolygons[LOGO_POLYGONS] = {
    {41, kPolygon1},
    {79, kPolygon2},
    {118, kPolygon3},
    {56, kPolygon4},
    {15, kPolygon5},
};

int drawLogoInBox(int x1, int y1, int x2, int y2, int colour1, int colour2, int colour3,
                  int colour4, int colour5) {
    const int colours[LOGO_POLYGONS] = {colour1, colour2, colour3, colour4, colour5};
    pc98::setlinestyle(pc98::SOLID_LINE, 1, pc98::NORM_WIDTH);
    for (int k = 0; k < LOGO_POLYGONS; ++k) {
        // scaledFillPoly scales its array in place: it gets a fresh copy.
        PolyPoint scratch[LOGO_MAX_POINTS];
        const LogoPolygon& p = logoPolygons[k];
        for (int i = 0; i < p.count; ++i) scratch[i] = p.points[i];
        pc98::setcolor(colours[k]);
        pc98::setfillstyle(pc98::SOLID_FILL, colours[k]);
        scaledFillPoly(x1, y1, x2, y2, p.count, scratch);
    }
    return 0;
}

int drawLogo(int x1, int y1, int x2, int colour1, int colour2, int colour3, int colour4,
             int colour5) {
    // The height in 16-bit arithmetic, as the box's shape was always computed.
    const int16_t width = int16_t(x2 - x1);
    const int16_t height = int16_t(int16_t(width * 5) / 8);
    return drawLogoInBox(x1, y1, x2, int16_t(y1 + height), colour1, colour2, colour3, colour4,
                         colour5);
}
