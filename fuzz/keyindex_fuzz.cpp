// Fuzz target: the key index reader (open, search, next-key search, walk, depth)
// and the invariant scan of `check` on the same bytes.
#include <vector>

#include "tools/check.h"
#include "fuzz/fuzz_common.h"
#include "content/keyindex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    installThrowingReporter();
    static MemoryFile file("k38text.idx");
    file.fill(data, size);
    keyIndex.access = FileAccess::ReadOnly;
    keyIndex.createMissing = false;
    setIndexKeyLength(0, 4);
    setIndexPath(file.path().c_str());
    try {
        indexOp('O', nullptr, 0, 0);
        // Keys from the end of the input, and a few fixed ones.
        std::vector<int32_t> keys = {0, 1, 100, 20100, -1, 0x7FFFFFFF};
        for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
            const uint8_t* p = data + size - 4 - i;
            keys.push_back(unpackKey32(p));
        }
        for (int32_t k : keys) {
            uint8_t key[4];
            packKey32(k, key);
            try {
                indexOp('S', key, 0, 0);
                indexOp('N', key, 0, 0);
            } catch (const FuzzFailure&) {
            }
        }
        try {
            indexWalk(0, [](const uint8_t*, int32_t) {});
        } catch (const FuzzFailure&) {
        }
        indexDepth(0);
    } catch (const FuzzFailure&) {
    }
    try {
        indexOp('C', nullptr, 0, 0);
    } catch (const FuzzFailure&) {
    }
    IndexScan scan;
    std::vector<std::string> problems;
    scanIndexImage(file.bytes, 4, scan, problems);
    return 0;
}
