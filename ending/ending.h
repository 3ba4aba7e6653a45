// The closing scene: the landscape logo zooms from a random box to the full
// screen, the closing words appear, and one key ends the program.
#pragma once

// The start box, drawn at start-up.
struct EndingBox {
    short x1, y1, x2;
    short skyFlag;
};
extern EndingBox endingBox;
extern int endingFrames;  // frames of the zoom drawn by the last runEnding

// Milliseconds each frame of the zoom stays on the screen.
constexpr unsigned ENDING_FRAME_MS = 33;

void startEnding();
int runEnding();
// Left, top and right of zoom frame i (1, 2, ...) from the start box.
void endingFrame(const EndingBox& box, int i, int* left, int* top, int* right);
