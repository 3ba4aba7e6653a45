#include "text/workfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// The batch of records not yet written.
struct PendingWrites {
    int fd = -1;
    int64_t start = 0;
    size_t used = 0;
    unsigned char bytes[32 * 1024];
};
PendingWrites pending;

std::string temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

bool writeAll(int fd, int64_t offset, const unsigned char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = pwrite(fd, data, n, off_t(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= size_t(w);
        offset += w;
    }
    return true;
}

}  // namespace

int createUnlinkedWorkFile(const char* directory) {
    std::string dir = std::string(directory) + "/kenpo-work-XXXXXX";
    if (!mkdtemp(dir.data())) return -1;
    const std::string path = dir + "/w";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) unlink(path.c_str());
    rmdir(dir.c_str());
    return fd;
}

int createWorkFile() {
    const std::string dir = temporaryDirectory();
#ifdef O_TMPFILE
    const int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // EISDIR or EOPNOTSUPP: the file system cannot make unnamed files.
    if (errno != EISDIR && errno != EOPNOTSUPP) return -1;
#endif
    return createUnlinkedWorkFile(dir.c_str());
}

void closeWorkFile(int& fd) {
    if (fd < 0) return;
    if (pending.fd == fd) {
        pending.fd = -1;
        pending.used = 0;
    }
    close(fd);
    fd = -1;
}

bool workFlush() {
    if (pending.fd < 0 || pending.used == 0) return true;
    const bool ok = writeAll(pending.fd, pending.start, pending.bytes, pending.used);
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
    if (n > sizeof pending.bytes) return writeAll(fd, offset, bytes, n);
    pending.fd = fd;
    pending.start = offset;
    std::copy(bytes, bytes + n, pending.bytes);
    pending.used = n;
    return true;
}

bool workRead(int fd, int64_t offset, void* data, size_t n) {
    if (offset < 0) return false;
    if (pending.fd == fd && !workFlush()) return false;
    auto* out = static_cast<unsigned char*>(data);
    while (n > 0) {
        const ssize_t r = pread(fd, out, n, off_t(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        out += r;
        n -= size_t(r);
        offset += r;
    }
    return true;
}
