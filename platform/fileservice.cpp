// The file service: opening, creating, replacing and the work files; the
// buffers that stand in for files in memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace {

// Handles of memory files lie far above any descriptor: base + 2 slot + (1 when
// opened for writing).
constexpr int kMemoryHandleBase = 0x40000000;
// Longest a memory file may grow by writes.
constexpr int64_t kMemoryFileLimit = int64_t{1} << 30;

// An index into this table is part of every handle given out, so a slot is emptied by setting
// bytes to null and is never erased or moved. The buffer belongs to whoever mapped it; nothing
// here frees it.
struct MemoryFileSlot {
    std::string path;
    std::vector<uint8_t>* bytes = nullptr;
};
std::vector<MemoryFileSlot> memoryFiles;

// Halving drops the write bit: base + 6 and base + 7 both give slot 3. Null means an ordinary
// descriptor, an index past the table or a slot whose file is unmapped.
std::vector<uint8_t>* memoryFileOf(int fd) {
    if (fd < kMemoryHandleBase) return nullptr;
    const auto slot = static_cast<size_t>(fd - kMemoryHandleBase) / 2;
    return slot < memoryFiles.size() ? memoryFiles[slot].bytes : nullptr;
}

bool isMemoryHandle(int fd) { return fd >= kMemoryHandleBase; }

// Paths are compared as plain text, so another spelling of the same path does not match. Slot 2
// opened for ReadWrite gives base + 5.
int openMemoryFile(const char* path, FileAccess access) {
    for (size_t i = 0; i < memoryFiles.size(); ++i) {
        if (memoryFiles[i].bytes && memoryFiles[i].path == path)
            return kMemoryHandleBase + static_cast<int>(2 * i) + (access == FileAccess::ReadWrite ? 1 : 0);
    }
    return -1;
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// An existing regular file; anything else is closed again with errno set to
// notRegular. O_NONBLOCK: opening a FIFO must not wait for a writer.
int openRegular(const char* path, int flags, int notRegular) {
    const int fd = openRetrying(path, flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno itself.
        errno = notRegular;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

}  // namespace

// Null bytes unmap the path. Mapping a known path again swaps the buffer in its slot, so handles
// already open on it reach the new one.
void mapMemoryFile(const std::string& path, std::vector<uint8_t>* bytes) {
    for (MemoryFileSlot& slot : memoryFiles) {
        if (slot.path == path) {
            slot.bytes = bytes;
            return;
        }
    }
    if (!bytes) return;
    // A slot freed earlier is taken before the table grows.
    for (MemoryFileSlot& slot : memoryFiles) {
        if (!slot.bytes) {
            slot = MemoryFileSlot{path, bytes};
            return;
        }
    }
    memoryFiles.push_back(MemoryFileSlot{path, bytes});
}

// A mapped memory file hides a disk file of the same path.
int openExistingFile(const char* path, FileAccess access) {
    if (!memoryFiles.empty()) {
        const int handle = openMemoryFile(path, access);
        if (handle >= 0) return handle;
    }
    return openRegular(path, access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY, EINVAL);
}

// Memory files are not looked up here: a stream needs a real descriptor.
FILE* openReadStream(const char* path) {
    const int fd = openRegular(path, O_RDONLY, ENOENT);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    // fdopen takes over the descriptor only when it succeeds.
    if (!f) ::close(fd);
    return f;
}

int createNewFile(const char* path) { return openRetrying(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

int createNewOutput(const char* path) { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

FILE* openAppendStream(const char* path) { return std::fopen(path, "ab"); }

int openAppendFile(const char* path) {
    // O_NONBLOCK: a FIFO of that name must not wait for a reader; only a regular
    // file is kept.
    const int fd = openRetrying(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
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

// O_NONBLOCK stays set here, unlike in the other openers: a FIFO without a reader fails at once,
// and a later write may fail with EAGAIN instead of waiting.
int openPrinterOutput(const char* path) {
    return openRetrying(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
}

namespace {

// Writes into an existing file that is no regular file (a device, a FIFO), where
// a file put in its place would take away what the name stands for.
bool writeInPlace(const char* path, const void* data, size_t n) {
    int fd = openRetrying(path, O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bool ok = writeAll(fd, data, n);
    // A failed write keeps its own errno across the close; a close that fails after a good write
    // reports its own.
    const int err = errno;
    if (!closeFile(fd) && ok) return false;
    errno = err;
    return ok;
}

}  // namespace

// The data goes to a temporary file beside the target, is synced, and only then gets the name, so
// a failure before that leaves an existing file as it was. Without replace, a name already taken
// makes the call fail.
bool writeWholeFile(const char* path, const void* data, size_t n, bool replace) {
    std::string target = path;
    if (replace) {
        struct stat st;
        // stat follows links, so a link to a device is also written in place. A directory goes on
        // and fails at the rename.
        if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return writeInPlace(path, data, n);
        // A link to a file: the file is replaced, and the link stays.
        if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
            char* real = ::realpath(path, nullptr);
            if (real) {
                target = real;
                std::free(real);
            }
        }
    }
    // From here path points into target, which must not change any more.
    path = target.c_str();
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    // "dir/a.txt" gives "dir/.a.txt.XXXXXX". It has to be the same folder, because rename and link
    // do not work across file systems.
    std::string temp = folder + "." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The mode of the file it replaces, else that of an ordinary new file.
    struct stat old;
    if (replace && ::stat(path, &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        // The mask can only be read by setting it, so it is put back at once. mkostemp makes the
        // file 0600; with a mask of 022 it becomes 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    // Synced before the rename, so that the name does not come to stand for data not yet on the
    // disk.
    bool ok = writeAll(fd, data, n) && ::fsync(fd) == 0;
    int err = errno;
    if (!closeFile(fd) && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        if (replace) {
            ok = ::rename(temp.c_str(), path) == 0;
        } else {
            // link fails with EEXIST where a file holds the name: never written over.
            ok = ::link(temp.c_str(), path) == 0;
            if (!ok && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
                // A file system without hard links: the name is claimed first.
                int claim = openRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (claim >= 0) {
                    closeFile(claim);
                    ok = ::rename(temp.c_str(), path) == 0;
                    if (!ok) {
                        const int e = errno;
                        ::unlink(path);
                        errno = e;
                    }
                }
            }
            // After link the file has two names, and the temporary one goes.
            if (ok) ::unlink(temp.c_str());
        }
        if (!ok) err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = err;
    }
    return ok;
}

// The file loses its name while still open, so its space is released when the last descriptor
// closes, even if the program crashes. mkdtemp fills in the X's in place, so the path is built
// after it.
int createUnlinkedWorkFile(const char* directory) {
    std::string dir = std::string(directory) + "/kenpo-work-XXXXXX";
    if (!mkdtemp(dir.data())) return -1;
    const std::string path = dir + "/w";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::unlink(path.c_str());
    ::rmdir(dir.c_str());
    return fd;
}

int createWorkFile() {
    const std::string dir = temporaryDirectory();
#ifdef O_TMPFILE
    // With O_TMPFILE, O_EXCL means that the file can never be linked to a name later.
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // EISDIR or EOPNOTSUPP: the file system cannot make unnamed files.
    if (errno != EISDIR && errno != EOPNOTSUPP) return -1;
#endif
    return createUnlinkedWorkFile(dir.c_str());
}

// Returns the bytes read. Fewer than n means the end of the file or an error, which the count
// alone does not tell apart.
size_t readAt(int fd, void* buffer, size_t n, int64_t offset) {
    if (fd < 0 || offset < 0) return 0;
    if (isMemoryHandle(fd)) {
        const std::vector<uint8_t>* bytes = memoryFileOf(fd);
        if (!bytes || offset >= static_cast<int64_t>(bytes->size())) return 0;
        const size_t from = static_cast<size_t>(offset);
        // With 10 bytes, offset 8 and n = 4, this copies 2.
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
        // Subtracting on the limit's side keeps a huge offset from overflowing a sum.
        if (offset > kMemoryFileLimit - static_cast<int64_t>(n)) {
            errno = EFBIG;
            return false;
        }
        const size_t from = static_cast<size_t>(offset);
        // A gap reads as zeros: 4 bytes at offset 10 of a 6-byte file make it 14 long, with 6 to 9
        // zero. Growing may move the storage, so pointers into the buffer do not outlast a write.
        if (bytes->size() < from + n) bytes->resize(from + n, 0);
        if (n > 0) std::memcpy(bytes->data() + from, buffer, n);
        return true;
    }
    const auto* p = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (r < 0 && errno == EINTR) continue;
        // A result of 0 counts as failure, or the loop might never end.
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

// Writes at the descriptor's current position, going on after short writes. It does not know
// memory handles; those need writeAt.
bool writeAll(int fd, const void* buffer, size_t n) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(w);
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

// Sets the caller's variable to -1 even on failure, so a second call does nothing and returns
// true. A memory handle has nothing to close, and its file stays mapped.
bool closeFile(int& fd) {
    bool ok = true;
    if (fd >= 0 && !isMemoryHandle(fd)) ok = ::close(fd) == 0;
    fd = -1;
    return ok;
}

bool removeFile(const char* path) { return ::unlink(path) == 0; }

// On failure the temporary file is deleted too, so the caller cannot try again with it; errno is
// the rename's.
bool replaceFile(const char* temp, const char* path) {
    if (::rename(temp, path) == 0) return true;
    const int e = errno;
    ::unlink(temp);
    errno = e;
    return false;
}
