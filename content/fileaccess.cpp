#include "content/fileaccess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Handles of memory files lie far above any descriptor: base + 2 slot + (1 when
// opened for writing).
constexpr int kMemoryHandleBase = 0x40000000;
// Longest a memory file may grow by writes.
constexpr int64_t kMemoryFileLimit = int64_t{1} << 30;

struct MemoryFileSlot {
    std::string path;
    std::vector<uint8_t>* bytes = nullptr;
};
std::vector<MemoryFileSlot> memoryFiles;

std::vector<uint8_t>* memoryFileOf(int fd) {
    if (fd < kMemoryHandleBase) return nullptr;
    const auto slot = static_cast<size_t>(fd - kMemoryHandleBase) / 2;
    return slot < memoryFiles.size() ? memoryFiles[slot].bytes : nullptr;
}

bool isMemoryHandle(int fd) { return fd >= kMemoryHandleBase; }

int openMemoryFile(const char* path, FileAccess access) {
    for (size_t i = 0; i < memoryFiles.size(); ++i) {
        if (memoryFiles[i].bytes && memoryFiles[i].path == path)
            return kMemoryHandleBase + static_cast<int>(2 * i) + (access == FileAccess::ReadWrite ? 1 : 0);
    }
    return -1;
}

}  // namespace

void mapMemoryFile(const std::string& path, std::vector<uint8_t>* bytes) {
    for (MemoryFileSlot& slot : memoryFiles) {
        if (slot.path == path) {
            slot.bytes = bytes;
            return;
        }
    }
    if (!bytes) return;
    for (MemoryFileSlot& slot : memoryFiles) {
        if (!slot.bytes) {
            slot = MemoryFileSlot{path, bytes};
            return;
        }
    }
    memoryFiles.push_back(MemoryFileSlot{path, bytes});
}

int openStoreFile(const char* path, FileAccess access) {
    if (!memoryFiles.empty()) {
        const int handle = openMemoryFile(path, access);
        if (handle >= 0) return handle;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    const int flags = (access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    int fd;
    do {
        fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

size_t readAt(int fd, void* buffer, size_t n, int64_t offset) {
    if (fd < 0 || offset < 0) return 0;
    if (isMemoryHandle(fd)) {
        const std::vector<uint8_t>* bytes = memoryFileOf(fd);
        if (!bytes || offset >= static_cast<int64_t>(bytes->size())) return 0;
        const size_t from = static_cast<size_t>(offset);
        const size_t done = std::min(n, bytes->size() - from);
        std::memcpy(buffer, bytes->data() + from, done);
        return done;
    }
    auto* p = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    return done;
}

bool writeAt(int fd, const void* buffer, size_t n, int64_t offset) {
    if (fd < 0 || offset < 0) return false;
    if (isMemoryHandle(fd)) {
        std::vector<uint8_t>* bytes = memoryFileOf(fd);
        if (!bytes || (fd & 1) == 0) {
            errno = EBADF;
            return false;
        }
        if (offset > kMemoryFileLimit - static_cast<int64_t>(n)) {
            errno = EFBIG;
            return false;
        }
        const size_t from = static_cast<size_t>(offset);
        if (bytes->size() < from + n) bytes->resize(from + n, 0);
        if (n > 0) std::memcpy(bytes->data() + from, buffer, n);
        return true;
    }
    const auto* p = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

int64_t fileSizeOf(int fd) {
    if (isMemoryHandle(fd)) {
        const std::vector<uint8_t>* bytes = memoryFileOf(fd);
        return bytes ? static_cast<int64_t>(bytes->size()) : -1;
    }
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

void closeStoreFile(int& fd) {
    if (fd >= 0 && !isMemoryHandle(fd)) ::close(fd);
    fd = -1;
}
