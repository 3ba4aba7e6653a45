#include "tools/storefiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "content/contentfile.h"
#include "content/textdb.h"

namespace {

[[noreturn]] void throwFailure(const char* text) { throw StoreFailure{text, errno}; }

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

ThrowingReporter::ThrowingReporter() : saved(failureReporter()) { setFailureReporter(throwFailure); }

ThrowingReporter::~ThrowingReporter() { setFailureReporter(saved == defaultFailureReporter ? nullptr : saved); }

std::string openProblem(const std::string& path) {
    int store = openExistingFile(path.c_str(), FileAccess::ReadOnly);
    if (store >= 0) {
        closeFile(store);
        return "";
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "";
}

std::string describeStoreFailure(const StoreFailure& f, const StoreFiles& files, bool whileWriting) {
    const std::string& t = f.text;
    const bool writing =
        whileWriting || has(t, "fwrite") || has(t, "writenode") || has(t, "wrstart") || has(t, "getnode");
    const std::string written = f.error ? std::strerror(f.error) : "cannot be written";
    std::string path;
    std::string reason;
    if (t == "fopen of k38cntnt.mai" || t == "fopen of k38cntnt.apd" || has(t, "cntntctl") || has(t, "cntntdat")) {
        const bool mock = t == "fopen of k38cntnt.apd" ||
                          (t != "fopen of k38cntnt.mai" && contentStore.current == MockContentFile);
        path = mock ? files.apd : files.mai;
        if (writing) reason = written;
        else if (has(t, "fopen")) reason = openProblem(path);
        else if (has(t, "cntntctl")) reason = "shorter than its 2-byte count";
        else reason = "its count promises more records than the file holds";
    } else if (has(t, "tcd_open") || has(t, "tc_read") || has(t, "tdh_read") || has(t, "tdd_read")) {
        path = files.db;
        if (has(t, "tcd_open")) reason = openProblem(path);
        else if (has(t, "tc_read")) reason = "shorter than its 17-byte header";
        else if (has(t, "tdh_read")) reason = "a text's first block lies outside the file";
        else reason = "a text's block chain runs outside the file or in a circle";
    } else {
        path = files.idx;
        if (writing) reason = written;
        else if (has(t, "fopen")) reason = openProblem(path);
        else if (has(t, "rdstart")) reason = "the start record or the root node cannot be read: not a sound key index";
        else reason = "a node lies outside the file or holds a count outside 0 ... 20, or the links run in a circle";
    }
    if (reason.empty()) reason = f.error ? std::strerror(f.error) : "cannot be read";
    return (path.empty() ? std::string("course file") : path) + ": " + reason + " (" + t + ")";
}

std::string chainProblem(int32_t first) {
    std::unordered_set<int32_t> seen;
    int32_t n = first;
    for (;;) {
        const int32_t offset = blockOffset(n);
        if (offset < 0 || offset + static_cast<int64_t>(kTextBlockSize) > textDatabase.fileSize)
            return "block " + std::to_string(n) + " lies outside the file";
        if (!seen.insert(n).second) return "the chain comes back to block " + std::to_string(n);
        uint8_t raw[4];
        if (readAt(textDatabase.file, raw, 4, offset) != 4) return "block " + std::to_string(n) + " cannot be read";
        n = getLe32(raw);
        if (n == kNoBlock) return "";
    }
}
