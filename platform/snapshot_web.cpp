// The browser build's snapshots: none, the canvas is the picture.
#include "platform/snapshot.h"

namespace pc98 {

bool write_png(const std::string&, const uint32_t*, int, int) { return false; }
bool write_snapshot(const std::string&, const std::string&, std::string* why) {
    if (why) *why = "no snapshots in the browser";
    return false;
}

}  // namespace pc98
