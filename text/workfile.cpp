#include "text/workfile.h"

#include <algorithm>

#include "platform/files.h"

namespace {

// The batch of records not yet written.
struct PendingWrites {
    int fd = -1;
    int64_t start = 0;
    size_t used = 0;
    unsigned char bytes[32 * 1024];
};
PendingWrites pending;

}  // namespace

void closeWorkFile(int& fd) {
    if (fd < 0) return;
    if (pending.fd == fd) {
        pending.fd = -1;
        pending.used = 0;
    }
    closeFile(fd);
}

bool workFlush() {
    if (pending.fd < 0 || pending.used == 0) return true;
    const bool ok = writeAt(pending.fd, pending.bytes, pending.used, pending.start);
    pending.used = 0;
    return ok;
}

bool workWrite(int fd, int64_t offset, const void* data, size_t n) {
    if (offset < 0) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (pending.fd == fd && pending.used > 0 && offset == pending.start + int64_t(pending.used) &&
        pending.used + n <= sizeof pending.bytes) {
        std::copy(bytes, bytes + n, pending.bytes + pending.used);
        pending.used += n;
        return true;
    }
    if (!workFlush()) return false;
    if (n > sizeof pending.bytes) return writeAt(fd, bytes, n, offset);
    pending.fd = fd;
    pending.start = offset;
    std::copy(bytes, bytes + n, pending.bytes);
    pending.used = n;
    return true;
}

bool workRead(int fd, int64_t offset, void* data, size_t n) {
    if (offset < 0) return false;
    if (pending.fd == fd && !workFlush()) return false;
    return readAt(fd, data, n, offset) == n;
}
