// The window host (SDL): a window with the screen, today's keyboard and mouse.
#pragma once

namespace pc98 {

// Before sdl_install: the program's name (standard error's messages) and the
// window's title (UTF-8).
void sdl_set_title(const char* name, const char* title);
void sdl_install();

}  // namespace pc98
