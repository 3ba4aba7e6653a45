// The button bar along the bottom of the screen: button n stands for f·n.
#pragma once

#include "ui/windows.h"

// The face of button n on the bar row: 8 text columns wide, from 6 pixels above
// the row to its bottom.
PixelRect buttonFace(int n);
// Draws button n (1 .. 10) with its key label and the caller's single-byte
// label; -1 for n outside 1 .. 10; nothing when the bar row is off the screen.
int drawButton(int n, const char* label);
// The press animation (sunk 400 ms, raised, 100 ms pause); nothing while an
// open window overlaps the face.
int pressButton(int n);
// From now on acceptKey plays the press of button n when it accepts f·n.
int installButtonBar();
