// The window host (SDL): a window with the screen, today's keyboard and mouse.
#pragma once

namespace pc98 {

void sdl_set_title(const char* title);  // before sdl_install
void sdl_install();

}  // namespace pc98
