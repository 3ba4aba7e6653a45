// The browser host (Emscripten builds only): the page's canvas is the screen.
#pragma once

namespace pc98 {

void web_install();

}  // namespace pc98
