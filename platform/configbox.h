// The configuration file's problems in a box on the screen, for a learner who
// started the course from the desktop menu and has no terminal to read them on.
#pragma once
#include <string>
#include <vector>

namespace pc98 {

// Shows the problems (UTF-8 lines) in a box on the text plane and waits for a
// key; then the text plane is as it was. The box says it is the configuration
// file's and that the defaults stand for the settings named.
void show_config_box(const std::vector<std::string>& problems);

}  // namespace pc98
