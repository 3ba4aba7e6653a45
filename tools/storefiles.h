// The tools' view of the content store's failures. The store's readers end a
// failure in contentFatal with a fixed text that names the failed call and the
// routine ("fread in readnode"); the courseware shows that text as it is. The
// tools install a reporter that throws instead, and say which file failed and
// why, with the store's text after it.
#pragma once
#include <cstdint>
#include <string>

#include "content/failure.h"

struct StoreFailure {
    std::string text;  // the store's failure text
    int error = 0;     // errno when the failure was reported
};

// While alive, content failures throw StoreFailure.
struct ThrowingReporter {
    FailureReporter saved;
    ThrowingReporter();
    ~ThrowingReporter();
    ThrowingReporter(const ThrowingReporter&) = delete;
    ThrowingReporter& operator=(const ThrowingReporter&) = delete;
};

// Why the file at path cannot be opened for reading as a store file: the
// system's reason ("No such file or directory", "Is a directory", ...) or "not a
// regular file"; "" when it can.
std::string openProblem(const std::string& path);

// The files a failure may belong to; empty ones are not in use.
struct StoreFiles {
    std::string db, idx, mai, apd;
};

// "PATH: REASON (TEXT)": the file that the failure belongs to, what went wrong in
// words, and the store's own text. While writing, the reason is the system's.
std::string describeStoreFailure(const StoreFailure& failure, const StoreFiles& files, bool writing = false);

// Why the block chain that starts at block `first` of the open text database
// cannot be read ("block 7 lies outside the file", "the chain comes back to
// block 3"), or "" when it can.
std::string chainProblem(int32_t first);
