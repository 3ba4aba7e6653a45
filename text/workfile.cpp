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

// Records read ahead: scrolling reads one line's record at a time, forward or
// back, so one read brings the records around it. Any write to the file, and
// its closing, forget them.
struct ReadAhead {
    int fd = -1;
    int64_t start = 0;
    size_t length = 0;
    unsigned char bytes[16 * 1024];
};
ReadAhead ahead;

void forgetReadAhead(int fd) {
    if (ahead.fd == fd) ahead.fd = -1, ahead.length = 0;
}

}  // namespace

void closeWorkFile(int& fd) {
    if (fd < 0) return;
    forgetReadAhead(fd);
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
    forgetReadAhead(fd);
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

unsigned char* workRecordSpace(int fd, int64_t offset, size_t n) {
    if (offset < 0 || n > 4096) return nullptr;
    forgetReadAhead(fd);
    if (pending.fd != fd || pending.used == 0 || offset != pending.start + int64_t(pending.used) ||
        pending.used + n > sizeof pending.bytes) {
        if (!workFlush()) return nullptr;
        pending.fd = fd;
        pending.start = offset;
    }
    unsigned char* space = pending.bytes + pending.used;
    pending.used += n;
    return space;
}

bool workRead(int fd, int64_t offset, void* data, size_t n) {
    if (offset < 0) return false;
    if (pending.fd == fd && !workFlush()) return false;
    if (n > sizeof ahead.bytes / 2) return readAt(fd, data, n, offset) == n;
    if (ahead.fd != fd || offset < ahead.start || offset + int64_t(n) > ahead.start + int64_t(ahead.length)) {
        // A quarter of the window before the record, the rest after it.
        const int64_t start = std::max<int64_t>(0, offset - int64_t(sizeof ahead.bytes / 4));
        ahead.fd = fd;
        ahead.start = start;
        ahead.length = readAt(fd, ahead.bytes, sizeof ahead.bytes, start);
        if (offset + int64_t(n) > start + int64_t(ahead.length)) return false;
    }
    std::copy(ahead.bytes + (offset - ahead.start), ahead.bytes + (offset - ahead.start) + n,
              static_cast<unsigned char*>(data));
    return true;
}
