// The file service: every file the programs open, and where the browser's memory
// file system plugs in.
//
// Handles are descriptors. The store opens its files for reading or for update
// (never creating them), the key index creates the one it lacks, the text windows
// take private unnamed work files, the printer creates its PDFs and appends to
// its print file, the DOS text reader (text_open) reads through a stream. Buffers mapped in memory stand in for files of their exact path
// (the fuzz targets and the layout check feed the readers this way).
//
// In the browser (KENPO_WEB, Emscripten) the same calls go to the memory file
// system that Emscripten's libc keeps: the course files are preloaded into it
// when the page loads (kenpo_preload in platform/CMakeLists.txt: the opening's
// CONSTTN.DAT at the root, the courseware's four files under
// KENPO_WEB_COURSE_FOLDER, /course); work files live there too and are gone
// with the page. Where a file system cannot make unnamed files, a work file
// is made the other way (a file in a private folder, both removed at once).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// How an existing file is opened. The courseware and the inspecting tools read
// only; only the tools that write a course ask for write access.
enum class FileAccess { ReadOnly, ReadWrite };

// Opens an existing regular file (never creates or truncates it); -1 on failure.
// A folder, a pipe or a device is refused with EINVAL (opening a pipe does not
// wait for its writer).
int openExistingFile(const char* path, FileAccess access);
// The same as a read stream ("rb"); nullptr on failure.
FILE* openReadStream(const char* path);
// A new file for update, made only if none is there (EEXIST otherwise).
int createNewFile(const char* path);
// A new file for writing only, made only if none is there.
int createNewOutput(const char* path);
// A stream appending to a file, made when missing.
FILE* openAppendStream(const char* path);
// A descriptor appending to a file (O_APPEND), made when missing: each write of
// it lands whole at the end, even with other writers at once; readAt reads what
// the file holds. -1 on failure.
int openAppendFile(const char* path);

// The printer's file for appending, made when missing, non-blocking: a FIFO that
// no one reads is refused with ENXIO rather than waited on, and a write that the
// file cannot take at once fails with EAGAIN. -1 on failure.
int openPrinterOutput(const char* path);

// A file written whole or not at all: the bytes go into a new temporary file
// beside path (".NAME.XXXXXX"), which then takes path's place in one step
// (replace) or only when no file holds the name (!replace: EEXIST otherwise).
// On any failure path keeps what it held, the temporary file is removed and
// errno says why.
bool writeWholeFile(const char* path, const void* data, size_t n, bool replace);

// A new empty private work file for update, or -1: unnamed (O_TMPFILE) in the
// temporary folder ($TMPDIR, else /tmp), else made in a fresh private folder and
// unlinked with it at once. It disappears with its last descriptor.
int createWorkFile();
// The second way alone, under directory.
int createUnlinkedWorkFile(const char* directory);

// Reads n bytes at offset; returns the number read (less than n at the end of
// the file or on an error). Repeats partial reads.
size_t readAt(int fd, void* buffer, size_t n, int64_t offset);
// Writes n bytes at offset; true when all were written.
bool writeAt(int fd, const void* buffer, size_t n, int64_t offset);
// Writes all n bytes at the file's position; true when all were written.
bool writeAll(int fd, const void* buffer, size_t n);
// Size of the open file, -1 on error.
int64_t fileSizeOf(int fd);
// Closes fd and sets it to -1; false when closing reported a failure.
bool closeFile(int& fd);
// Removes a file by name; false (errno set) when it could not.
bool removeFile(const char* path);
// Puts the finished file temp in the place of path in one step; on failure path
// keeps what it held and temp is removed.
bool replaceFile(const char* temp, const char* path);

// Files held in memory. While a path is mapped, openExistingFile of exactly that
// path opens the buffer instead of a file: reads, writes and the size go to it,
// a write past its end makes it longer, and one opened read-only refuses writes.
// The buffer must outlive the mapping; mapping nullptr removes one.
void mapMemoryFile(const std::string& path, std::vector<uint8_t>* bytes);
