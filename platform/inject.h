// Input into the virtual PC-98, as the hosts (and the tests) deliver it.
#pragma once
#include <string>

#include "platform/keys.h"

namespace pc98 {

void press_key(Key k);
void type_sjis(const std::string& bytes);  // text input, already Shift-JIS
void mouse_move(int x, int y);             // pixel position, clamped to the screen
void mouse_button(int button, bool down);  // 0 left, 1 right
bool mouse_button_seen(int button);        // the program has seen the current state
int mouse_button_down(int button);
bool input_pending();                      // keys not yet read, or a press not yet seen
void clear_input();

}  // namespace pc98
