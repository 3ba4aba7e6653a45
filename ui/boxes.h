// Message boxes: the yes/no question, the any-key notice, the error box and the
// fatal-error report that ends the program; the message line for short notices.
#pragma once
#include <cstdint>

struct InputState;

struct BoxColours {
    int16_t fill;    // graphics fill colour of the box
    int16_t frame;   // graphics frame colour
    int16_t text;    // text attribute of the message lines
    int16_t prompt;  // text attribute of the any-key prompt
    int16_t button;  // text attribute of the buttons (selected: plus reverse)
};
extern BoxColours boxColours;

// Grows by the distance the learner drags a box; every later box is placed at
// its centred position plus this offset.
struct BoxOffset {
    int16_t column, row;
};
extern BoxOffset boxOffset;

struct MessagePosition {
    int16_t row, column;
};
extern MessagePosition messagePosition;

// Start-up reset of the boxes: the colours above and the message line at
// row 23, column 1.
int initBoxes();

constexpr int MAX_BOX_LINES = 10;

struct BoxLayout {
    int16_t lineLength[MAX_BOX_LINES];  // bytes of each line, one after the other
    int16_t lineCount;
    int16_t left, top, right, bottom;
};

// Breaks the message into lines of width - 6 columns (closing punctuation may
// hang) and places the box, centred plus boxOffset, on the screen.
int layoutBox(int width, const char* message, BoxLayout* layout);

// 0 for "は　い", -1 for "いいえ". Width 22 .. 80.
int yesNoBox(int width, const char* message, InputState& state);
// Waits for any key or click. Width 28 .. 80. In boxColours, or in these colours.
int anyKeyBox(int width, const char* message, InputState& state);
int anyKeyBox(int width, const char* message, const BoxColours& colours, InputState& state);
// The error colours: boxColours with frame 4 on fill 0, text 4, prompt 15.
BoxColours errorColours();
// An any-key box of width 30 in the error colours.
int errorBox(const char* message, InputState& state);
// "Error: " and the text (79 bytes in all at most) in an error box; after a key
// the program ends with status 1.
[[noreturn]] void fatalError(const char* text);

// Cursor to the message position in the console colour (30 .. 37), with a bell
// when beep is 1; -1 when the position is off the screen.
int locateMessageLine(int colour, int beep);
