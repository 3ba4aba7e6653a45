// Snapshots of the screen (libpng, in the library snapshot; the browser has none).
#pragma once
#include <cstdint>
#include <string>

namespace pc98 {

// NAME.png (640 x 400, what the screen shows) and NAME.txt (the text plane as
// UTF-8) in dir. false and a reason on failure.
bool write_snapshot(const std::string& dir, const std::string& name, std::string* why);
bool write_png(const std::string& path, const uint32_t* pixels, int w, int h);

}  // namespace pc98
