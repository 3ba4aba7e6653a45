// The text-window input loop: scrolling by keys and by the mouse in the
// window's scroll regions; every other code is the screen's.
#pragma once
#include <cstdint>

#include "text/textwindow.h"
#include "ui/input.h"

// Polls with the left button held in a scroll region between two movements.
extern int32_t scrollDelay;
// Polls counted since the last held-button movement.
extern int32_t repeatCounter;

// Draws the window (unless the last accepted code was None) and polls until a
// code that the screen has enabled arrives; lastKey of the input state holds it.
// The scroll keys and clicks in the scroll regions move the text and never end
// the loop.
int runTextWindow(TextWindow& window, InputState& state);

// n > 0 lines toward the end, n < 0 toward the start: 1 when the view moved.
// A move is cut to what the text has left; the page cache (text/pagecache.h)
// brings in the lines that come into view.
int scrollTextWindow(int n, TextWindow& window);
int scrollForward(int n, TextWindow& window);
int scrollBack(int n, TextWindow& window);
// A left click, double click or held button inside a scroll region becomes the
// scroll code of that region (a held button every scrollDelay + 1 polls, None in
// between); every other code comes back unchanged.
KeyCode mapScrollClick(KeyCode code, TextWindow& window);
