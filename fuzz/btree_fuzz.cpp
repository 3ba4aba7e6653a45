// Fuzz target: the input is a sequence of inserts and deletes on a fresh index;
// after each request the file must keep the invariants and agree with a map.
#include <cstdio>
#include <map>
#include <vector>

#include "check.h"
#include "fuzz_common.h"
#include "keyindex.h"

namespace {
std::vector<uint8_t> readAll(int fd) {
    std::vector<uint8_t> b;
    uint8_t buf[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = ::pread(fd, buf, sizeof buf, at)) > 0) {
        b.insert(b.end(), buf, buf + n);
        at += n;
    }
    return b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    installThrowingReporter();
    static const uint8_t empty[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    MemoryFile file(empty, sizeof empty);
    keyIndex.access = FileAccess::ReadWrite;
    keyIndex.createMissing = false;
    setIndexKeyLength(0, 4);
    setIndexPath(file.path().c_str());
    indexOp('O', nullptr, 0, 0);
    std::map<uint32_t, int32_t> model;
    // Two bytes a request: the top bit chooses delete, the rest is the key (a
    // small key space, so that deletes hit and nodes fill and empty).
    for (size_t i = 0; i + 2 <= size && i < 1200; i += 2) {
        const bool del = data[i] & 0x80;
        const auto k = static_cast<int32_t>(((data[i] & 0x7F) << 8 | data[i + 1]) % 600);
        uint8_t key[4];
        packKey32(k, key);
        if (del) {
            indexOp('D', key, 0, 0);
            model.erase(static_cast<uint32_t>(k));
        } else {
            indexOp('I', key, static_cast<int32_t>(i), 0);
            model.emplace(static_cast<uint32_t>(k), static_cast<int32_t>(i));
        }
        IndexScan scan;
        std::vector<std::string> problems;
        scanIndexImage(readAll(file.fd), 4, scan, problems);
        if (!problems.empty() || scan.items.size() != model.size()) {
            std::fprintf(stderr, "invariant broken after request %zu: %s\n", i / 2, problems.empty() ? "key count" : problems[0].c_str());
            __builtin_trap();
        }
        size_t j = 0;
        for (const auto& [mk, mv] : model) {
            if (unpackKey32(reinterpret_cast<const uint8_t*>(scan.items[j].first.data())) != static_cast<int32_t>(mk) ||
                scan.items[j].second != mv)
                __builtin_trap();
            ++j;
        }
    }
    indexOp('C', nullptr, 0, 0);
    return 0;
}
