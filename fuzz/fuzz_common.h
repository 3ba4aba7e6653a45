// Shared pieces of the fuzz targets: an input as a file, and failures that throw
// so that one run ends and the next goes on.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "failure.h"

struct FuzzFailure {
    std::string text;
};

[[noreturn]] inline void throwFuzzFailure(const char* text) { throw FuzzFailure{text}; }

inline void installThrowingReporter() { setFailureReporter(throwFuzzFailure); }

// A file in memory holding the bytes; path() names it for the readers.
struct MemoryFile {
    int fd = -1;
    MemoryFile(const uint8_t* data, size_t size) {
        fd = memfd_create("fuzz", MFD_CLOEXEC);
        if (fd < 0) __builtin_trap();
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0) __builtin_trap();
            done += static_cast<size_t>(n);
        }
    }
    ~MemoryFile() {
        if (fd >= 0) ::close(fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd); }
};
