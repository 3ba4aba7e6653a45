// Shared pieces of the fuzz targets: inputs as store files held in memory, and
// failures that throw so that one run ends and the next goes on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/failure.h"
#include "content/fileaccess.h"

struct FuzzFailure {
    std::string text;
};

[[noreturn]] inline void throwFuzzFailure(const char* text) { throw FuzzFailure{text}; }

inline void installThrowingReporter() { setFailureReporter(throwFuzzFailure); }

// A store file in memory under a name of its own: the readers open path() as they
// would open a file, and reads and writes go to `bytes`. Made once per process and
// refilled for each input, so that an input costs no system call.
struct MemoryFile {
    std::string name;
    std::vector<uint8_t> bytes;
    explicit MemoryFile(std::string n) : name("memory:" + std::move(n)) { mapMemoryFile(name, &bytes); }
    ~MemoryFile() { mapMemoryFile(name, nullptr); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    MemoryFile& fill(const uint8_t* data, size_t size) {
        bytes.assign(data, data + size);
        return *this;
    }
    const std::string& path() const { return name; }
};
