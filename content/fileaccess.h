// Low-level file access shared by the text database, the key index and the
// content files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How a store file is opened. The courseware and the inspecting tools read only;
// only the tools that write a course ask for write access.
enum class FileAccess { ReadOnly, ReadWrite };

// Opens an existing regular file (never creates or truncates it); -1 on failure.
// A directory, a pipe or a device is refused: the store seeks in its files.
int openStoreFile(const char* path, FileAccess access);

// Reads n bytes at offset; returns the number of bytes read (less than n at the end
// of the file or on an error). Repeats partial reads.
size_t readAt(int fd, void* buffer, size_t n, int64_t offset);

// Writes n bytes at offset; true when all were written.
bool writeAt(int fd, const void* buffer, size_t n, int64_t offset);

// Size of the open file, -1 on error.
int64_t fileSizeOf(int fd);

void closeStoreFile(int& fd);

// Files held in memory. While a path is mapped, openStoreFile of exactly that path
// opens the buffer instead of a file: reads, writes and the size go to it, a write
// past its end makes it longer, and a file opened read-only refuses writes. The
// fuzz targets feed the readers this way, with no file per input. The buffer must
// outlive the mapping; mapping nullptr removes one.
void mapMemoryFile(const std::string& path, std::vector<uint8_t>* bytes);

// Little-endian fields.
inline int16_t getLe16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline int32_t getLe32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
inline void putLe16(uint8_t* p, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}
inline void putLe32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}
