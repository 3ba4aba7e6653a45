// Fuzz target: the text database reader (header, block chains, stream items) and
// what the tools make of a text (source markup, `check`).
#include <algorithm>
#include <iterator>
#include <vector>

#include "tools/check.h"
#include "tools/dump.h"
#include "fuzz/fuzz_common.h"
#include "content/textdb.h"

namespace {

// A valid index that sends keys 1 ... 6 to blocks 0 ... 4 and to one picked by the
// input, for `check`.
std::vector<uint8_t> indexFor(int32_t extraBlock) {
    std::vector<uint8_t> b(8 + 246, 0);
    auto le32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    le32(0, 8);
    le32(4, -1);
    b[8] = 6;
    for (int i = 0; i < 6; ++i) {
        le32(8 + 2 + 4 * static_cast<size_t>(i), i < 5 ? i : extraBlock);
        b[8 + 166 + 4 * static_cast<size_t>(i) + 3] = static_cast<uint8_t>(i + 1);
    }
    for (int i = 0; i < 21; ++i) le32(8 + 82 + 4 * static_cast<size_t>(i), -1);
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    installThrowingReporter();
    static MemoryFile db("k38text.dat");
    static MemoryFile index("k38text.idx");
    db.fill(data, size);
    try {
        tcd_open(db.path().c_str());
        tc_read();
        const int32_t picked = size >= 4 ? static_cast<int32_t>(data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24)) : 0;
        const int32_t starts[] = {0, 1, 2, 3, textDatabase.blockCount - 1, picked};
        for (size_t i = 0; i < std::size(starts); ++i) {
            const int32_t first = starts[i];
            // A start named twice (a small database's last block, a picked one) is read once.
            if (std::find(starts, starts + i, first) != starts + i) continue;
            try {
                const TextRead t = readTextBytes(first);
                std::vector<std::string> notes;
                renderText(first, t, notes);
            } catch (const FuzzFailure&) {
            }
        }
    } catch (const FuzzFailure&) {
    }
    tcd_close();

    index.bytes = indexFor(size >= 8 ? static_cast<int32_t>(data[4] | (data[5] << 8)) : 0);
    checkCourse(db.path(), index.path(), "", "");
    return 0;
}
