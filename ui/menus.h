// Pop-up menus: up to 16 items in a Panel window, chosen with the cursor keys
// and RETURN, a hot key, or the mouse.
#pragma once
#include <cstdint>

struct InputState;

constexpr int MAX_MENU_ITEMS = 16;
constexpr int MENU_WIDTH = 28;

// The one menu descriptor, filled by the caller before each popupMenu.
struct MenuSpec {
    int16_t itemCount = 0;  // 1 .. 16
    int16_t frameColour = 0, fillColour = 0;
    int16_t itemAttr = 0;   // hot-key mark, and the whole selected item (reversed)
    int16_t labelAttr = 0;  // texts of the items not selected
    int16_t titleAttr = 0;
    const char* title = nullptr;  // or none
    char hotKey[MAX_MENU_ITEMS] = {};  // 0: the item is absent
    const char* itemText[MAX_MENU_ITEMS] = {};  // Shift-JIS
    int16_t left = 0, top = 0;  // where the menu was last asked for or dragged to
};
extern MenuSpec menuSpec;

// The chosen item 1 .. n, or -1 (cancelled, no present item, or no room).
int popupMenu(int left, int top, InputState& state);
int drawMenuItems(int selected);
// Under the pointer: an item 1 .. n, 0 for the top border row, -1 outside the
// menu, -2 inside but on no item.
int menuHitTest();
// The previous / next present item, wrapping.
int prevMenuItem(int item);
int nextMenuItem(int item);
