// The palette and the start of the graphics plane.
#include "graphics/graphics.h"
#include "platform/pc98.h"

PaletteTable paletteTable;

const PaletteTable defaultPalette = {{
    {0, 0, 0},    {0, 0, 12},   {0, 12, 0},   {0, 12, 12},  {12, 0, 0},   {12, 0, 12},
    {11, 6, 2},   {11, 11, 11}, {4, 4, 4},    {8, 8, 15},   {8, 15, 8},   {8, 15, 15},
    {15, 8, 8},   {15, 8, 15},  {15, 15, 8},  {15, 15, 15},
}};

int initPalette() {
    paletteTable = defaultPalette;
    return applyPalette();
}

int applyPalette() {
    pc98::palettetype current;
    pc98::getpalette(&current);
    for (int i = 0; i < 16; ++i) {
        const PaletteEntry& e = paletteTable.entry[i];
        pc98::setrgbpalette(current.colors[i], e.red, e.green, e.blue);
    }
    return 0;
}

int setPaletteEntry(int colour, int red, int green, int blue) {
    paletteTable.entry[colour & 15] = {int16_t(red), int16_t(green), int16_t(blue)};
    pc98::palettetype current;
    pc98::getpalette(&current);
    pc98::setrgbpalette(current.colors[colour & 15], red, green, blue);
    return 0;
}

int initGraphics() {
    int driver = pc98::DETECT, mode = 0;
    pc98::initgraph(&driver, &mode, "");
    const int result = pc98::graphresult();
    if (result != pc98::grOk) {
        pc98::term_eprintf("Graphics error: %s\n", pc98::grapherrormsg(result));
        // The halt waits for a key only where one can be pressed.
        if (pc98::term_key_waits()) {
            pc98::term_eprintf("Press any key to halt:");
            pc98::getch();
        }
        pc98::exit(1);
    }
    return 0;
}
