// Work files: anonymous random-access files of fixed-size line records.
//
// A work file comes from the platform's file service (createWorkFile): opened
// with O_TMPFILE in the temporary directory ($TMPDIR, else /tmp), so it has no
// name at all; where the file system cannot do that, a file
// is made in a fresh private directory and both are removed at once. Either way
// the file disappears with its last descriptor, whatever ends the program, and
// nothing is ever created in the current directory.
//
// Records written one after another (as a layout writes them) are gathered in one
// buffer and written in batches; any read or a write elsewhere sends them first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/files.h"

void closeWorkFile(int& fd);

// Writes n bytes at offset; false on failure (the gathered bytes are written
// later: a failure may belong to an earlier record of the same batch).
bool workWrite(int fd, int64_t offset, const void* data, size_t n);
// Room for the n bytes (at most 4 KB) of a record at offset, in the batch of
// records written one after another, for the caller to fill there and then
// instead of handing them over to be copied; nullptr on a failure, as workWrite
// gives false.
unsigned char* workRecordSpace(int fd, int64_t offset, size_t n);
// Reads n bytes at offset; false unless all n were read.
bool workRead(int fd, int64_t offset, void* data, size_t n);
// Writes the gathered records; false on failure.
bool workFlush();
