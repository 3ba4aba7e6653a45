// Message boxes and the fatal-error report.
#include "ui/boxes.h"

#include <cstring>

#include "platform/pc98.h"
#include "sjis/sjis.h"
#include "ui/cursor.h"
#include "ui/hooks.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/windows.h"

using namespace pc98;

BoxColours boxColours = {0, 2, 3, 15, 14};
BoxOffset boxOffset = {0, 0};
MessagePosition messagePosition = {23, 1};

namespace {

const char* const YES = "\x82\xcd\x81\x40\x82\xa2";  // は　い
const char* const NO = "\x82\xa2\x82\xa2\x82\xa6";   // いいえ
// 何かキーを押して下さい
const char* const PRESS_ANY_KEY = "\x89\xbd\x82\xa9\x83\x4c\x81\x5b\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2";
constexpr int BUTTON_COLUMNS = 6;
constexpr int FATAL_TEXT_MAX = 79;

// The text attribute in force, to be set again when a box ends.
uint16_t currentAttr() {
    text_info ti;
    gettextinfo(&ti);
    return ti.attribute;
}

int clampWidth(int width, int lo) { return width < lo ? lo : width > TEXT_COLS ? TEXT_COLS : width; }

void writeLines(const char* message, const BoxLayout& b, const BoxColours& colours) {
    textattr(colours.text);
    const char* p = message;
    for (int i = 0; i < b.lineCount; ++i) {
        gotoxy(3, i + 1);
        cprintf("%.*s", int(b.lineLength[i]), p);
        p += b.lineLength[i];
    }
}

// A click on the box's top border row drags the box; the distance it moved
// shifts every later box too.
bool dragIfOnBorder(int handle, BoxLayout& b, InputState& state) {
    if (mouseState.row != b.top || mouseState.column < b.left || mouseState.column > b.right) return false;
    dragWindow(handle, state);
    const CellRect r = windowRect(handle);
    boxOffset.column = int16_t(boxOffset.column + (r.left - b.left));
    boxOffset.row = int16_t(boxOffset.row + (r.top - b.top));
    b.left = int16_t(r.left);
    b.top = int16_t(r.top);
    b.right = int16_t(r.right);
    b.bottom = int16_t(r.bottom);
    return true;
}

void drawButtons(int row, int yesCol, int noCol, bool yesSelected) {
    gotoxy(yesCol, row);
    textattr(boxColours.button | (yesSelected ? ATTR_REVERSE : 0));
    cputs(YES);
    gotoxy(noCol, row);
    textattr(boxColours.button | (yesSelected ? 0 : ATTR_REVERSE));
    cputs(NO);
}

}  // namespace

int initBoxes() {
    messagePosition = {23, 1};
    boxColours = {0, 2, 3, 15, 14};
    return 0;
}

int layoutBox(int width, const char* message, BoxLayout* b) {
    *b = BoxLayout{};
    b->left = int16_t((TEXT_COLS - width) / 2 + 1);
    b->right = int16_t(b->left + width - 1);
    const int lineWidth = width - 6;
    int used = 0;
    const int total = int(std::strlen(message));
    while (used < total && b->lineCount < MAX_BOX_LINES) {
        const int n = fitBytes(2, message + used, lineWidth);
        if (n <= 0) break;  // not even one character fits
        b->lineLength[b->lineCount++] = int16_t(n);
        used += n;
    }
    b->top = int16_t((TEXT_ROWS - b->lineCount - 4) / 2 + 1);
    b->bottom = int16_t(b->top + b->lineCount + 3);
    int left = b->left + boxOffset.column, right = b->right + boxOffset.column;
    int top = b->top + boxOffset.row, bottom = b->bottom + boxOffset.row;
    if (right > TEXT_COLS) {
        right = TEXT_COLS;
        left = TEXT_COLS - (width - 1);
    }
    if (left < 1) {
        left = 1;
        right = width;
    }
    const int height = bottom - top + 1;
    if (bottom > TEXT_ROWS) {
        bottom = TEXT_ROWS;
        top = TEXT_ROWS - (height - 1);
    }
    if (top < 1) {
        top = 1;
        bottom = height;
    }
    b->left = int16_t(left);
    b->right = int16_t(right);
    b->top = int16_t(top);
    b->bottom = int16_t(bottom);
    return 0;
}

int yesNoBox(int width, const char* message, InputState& state) {
    const uint16_t callerAttr = currentAttr();
    const int cursorWasShown = textCursor.visible;
    hideTextCursor();
    width = clampWidth(width, 22);
    BoxLayout b;
    layoutBox(width, message, &b);
    const int row = b.lineCount + 2;
    const int yesCol = (width - 14) / 3 + 1;
    const int noCol = (width - 2) - yesCol - 5;
    const int handle = openWindow(b.left, b.top, b.right, b.bottom, WindowKind::Framed, boxColours.frame, boxColours.fill);
    if (handle < 0) {
        // No room on the window stack: the question cannot be put; the answer is no.
        if (cursorWasShown) showTextCursor();
        return -1;
    }
    writeLines(message, b, boxColours);
    bool yes = true;
    drawButtons(row, yesCol, noCol, yes);
    char buf[4];
    for (bool done = false; !done;) {
        setCursor(1, 1);
        const KeyCode k = getKey(buf, state);
        if (k == KeyCode::None) continue;
        switch (k) {
        case KeyCode::CursorLeft: yes = true; break;
        case KeyCode::CursorRight: yes = false; break;
        case KeyCode::Return: done = true; break;
        case KeyCode::Escape:
        case KeyCode::RightClick:
            yes = false;
            done = true;
            break;
        case KeyCode::LeftClick: {
            const int c = mouseState.column;
            if (mouseState.row == b.top + row) {
                if (c >= b.left + yesCol && c <= b.left + yesCol + BUTTON_COLUMNS - 1) {
                    yes = true;
                    done = true;
                } else if (c >= b.left + noCol && c <= b.left + noCol + BUTTON_COLUMNS - 1) {
                    yes = false;
                    done = true;
                }
            } else {
                dragIfOnBorder(handle, b, state);
            }
            break;
        }
        default: break;
        }
        drawButtons(row, yesCol, noCol, yes);
        returnCursor();
    }
    closeWindow(handle);
    textattr(callerAttr);
    if (cursorWasShown) showTextCursor();
    return yes ? 0 : -1;
}

int anyKeyBox(int width, const char* message, InputState& state) {
    return anyKeyBox(width, message, boxColours, state);
}

int anyKeyBox(int width, const char* message, const BoxColours& colours, InputState& state) {
    const uint16_t callerAttr = currentAttr();
    const int cursorWasShown = textCursor.visible;
    hideTextCursor();
    width = clampWidth(width, 28);
    BoxLayout b;
    layoutBox(width, message, &b);
    const int handle = openWindow(b.left, b.top, b.right, b.bottom, WindowKind::Framed, colours.frame, colours.fill);
    if (handle < 0) {
        if (cursorWasShown) showTextCursor();
        return 0;
    }
    writeLines(message, b, colours);
    gotoxy(3, b.lineCount + 2);
    textattr(colours.prompt);
    cputs(PRESS_ANY_KEY);
    char buf[4];
    for (;;) {
        setCursor(1, 1);
        const KeyCode k = getKey(buf, state);
        if (k == KeyCode::LeftClick) dragIfOnBorder(handle, b, state);
        // A button held since before the box opened (a report during held-button
        // scrolling) must not end it unread: only a new press or a key does.
        if (k != KeyCode::None && k != KeyCode::LeftHeld && k != KeyCode::RightHeld) break;
    }
    closeWindow(handle);
    textattr(callerAttr);
    if (cursorWasShown) showTextCursor();
    return 0;
}

BoxColours errorColours() {
    BoxColours c = boxColours;
    c.frame = 4;
    c.fill = 0;
    c.text = 4;
    c.prompt = 15;
    return c;
}

int errorBox(const char* message, InputState& state) {
    anyKeyBox(30, message, errorColours(), state);
    return 0;
}

void fatalError(const char* text) {
    char line[FATAL_TEXT_MAX + 1];
    std::strcpy(line, "Error: ");
    const int prefix = int(std::strlen(line));
    // Cut at a character boundary, so that no lone lead byte is left at the end.
    const char* t = text ? text : "";
    const int n = fitBytes(0, t, FATAL_TEXT_MAX - prefix);
    std::memcpy(line + prefix, t, size_t(n));
    line[prefix + n] = 0;
    // The report is reached from any depth, so it reads keys through a state of
    // its own: any key or click ends it, whatever the screen below enabled.
    InputState reportInput;
    errorBox(line, reportInput);
    // The window closes with the program: the report stays readable on the terminal.
    term_eprintf("%s\n", line);
    endProgram(1);
}

int locateMessageLine(int colour, int beep) {
    if (messagePosition.row < 1 || messagePosition.row > TEXT_ROWS || messagePosition.column > 79) return -1;
    if (messagePosition.column < 1) messagePosition.column = 1;
    if (beep == 1) con_puts("\a");
    locate(messagePosition.column, messagePosition.row);
    setTextColour(colour, 0);
    return 0;
}
