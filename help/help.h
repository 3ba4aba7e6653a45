// Help: a framed window over the calling screen that shows the screen's own
// help text (screen help) or one of five texts on operating the program
// (operation help), chosen from the help menu, which also leads to the version
// screen. The learner moves the window by its top border and resizes it by its
// bottom-right corner; place and size hold until the program ends.
//
// The help texts are laid out and scrolled by the text window txhlp. The
// courseware creates it at start-up: its settings (cacheLines 50, defaultAttr
// 15, defaultIndent 0) and columns 1 ... 80 for openTextWindow, so that every
// slot can hold a line of any later width; then narrows it with
// placeHelpTextWindow (or sets (4, 3) - (w - 1, h - 3) itself) and calls
// setHelpTextGeometry.
#pragma once
#include <cstdint>

#include "help/cellbox.h"
#include "help/settings.h"
#include "help/version.h"
#include "text/textwindow.h"

struct InputState;

// 13, 3, 55 wide, 19 high at program start.
extern CellBox helpRect;
// Top-left cell where the help menu opens; it follows the menu when the learner
// drags it. 13, 3 at program start.
struct CellPosition {
    int16_t column, row;
};
extern CellPosition helpMenuPosition;

// The help text window, owned here, opened by the courseware's start-up.
extern TextWindow txhlp;

// Resizing limits, in cells.
constexpr int HELP_MIN_WIDTH = 20, HELP_MAX_WIDTH = 84;
constexpr int HELP_MIN_HEIGHT = 6, HELP_MAX_HEIGHT = 24;

struct HelpTopic {
    const char* title;  // Shift-JIS
    int32_t key;        // text key of the help text
};
constexpr int SCREEN_HELP_TOPICS = 16;
constexpr int OPERATION_HELP_TOPICS = 5;
constexpr int HELP_MENU_ITEMS = 7;
// Screen help index 0 ... 15 (14 is the settings dialog's).
extern const HelpTopic screenHelpTopics[SCREEN_HELP_TOPICS];
// Help menu items 0 ... 4.
extern const HelpTopic operationHelpTopics[OPERATION_HELP_TOPICS];
// The seven items of the help menu, hot keys 1 ... 7: the five operation
// topics, "画面ヘルプ", "バージョン情報".
extern const char* const helpMenuItems[HELP_MENU_ITEMS];
constexpr int MENU_SCREEN_HELP = 5, MENU_VERSION = 6;

// Help for the screen with this help index, until the learner leaves it (ESC,
// a click outside the window, a double click on its top-left corner). HELP, f·1
// and a right click open the help menu when the calling screen enabled them.
// The caller's key-enable table is given back. 0; -1 for an index outside
// 0 ... 15 (nothing is shown).
int showHelp(int topic, InputState& state);
// Clears the help window's text area and writes the title row ("【操作ヘルプ】"
// when operation is 1, "【画面ヘルプ】" when 0, and the title) and the key hints.
int drawHelpTitle(const char* title, int operation);
// The help menu with these seven item texts: the item chosen, 0 ... 6, or -1.
int showHelpMenu(const char* const items[HELP_MENU_ITEMS], InputState& state);
// Follows the pointer with an outline of the top window while the left button
// is held; the new width and height (in limits) go into helpRect.
int resizeHelpWindow(InputState& state);
// The text rectangle of txhlp for the current helpRect: (4, 3) - (w - 1, h - 3)
// of the help window's text area; the visible rows are those of the last load
// or resize.
int placeHelpTextWindow();
// The two mouse scroll bands of txhlp from helpRect: the bottom rows scroll
// forward, the top rows back, the two kept apart; no page bands.
int setHelpTextGeometry();
