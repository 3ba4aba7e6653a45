// Fuzz target: the input is a sequence of inserts and deletes on an index that
// starts as one of five trees (made once per process). After each
// request a search for the key must agree with a model; every 32 requests and at
// the end the file must keep the invariants and hold exactly the model's keys and
// values.
#include <cstdio>
#include <vector>

#include "tools/check.h"
#include "fuzz/fuzz_common.h"
#include "content/keyindex.h"

namespace {

constexpr int kKeySpace = 600;
constexpr size_t kMaxRequests = 200;

// The model: the value of each key of the key space, -1 for none.
struct Model {
    int32_t value[kKeySpace];
    size_t count = 0;
};

void openIndexAt(const std::string& path) {
    keyIndex.access = FileAccess::ReadWrite;
    keyIndex.createMissing = false;
    setIndexKeyLength(0, 4);
    setIndexPath(path.c_str());
    indexOp('O', nullptr, 0, 0);
}

int32_t request(char op, int32_t k, int32_t value) {
    uint8_t key[4];
    packKey32(k, key);
    return indexOp(op, key, value, 0);
}

// The trees an input starts from, made once per process by the index module
// itself: empty; the even keys in increasing order (every split leaves ten keys
// behind, so three levels of nodes at their minimum); 230 keys in increasing
// order (two levels, the root nearly full); 450 keys in a scattered order (fuller
// nodes); and 500 inserts followed by 300 deletes (nodes on the free list).
struct Start {
    std::vector<uint8_t> image;
    Model model;
};

Start makeStart(int kind) {
    Start s;
    s.image.assign(8, 0xFF);
    for (int32_t& v : s.model.value) v = -1;
    mapMemoryFile("memory:start.idx", &s.image);
    openIndexAt("memory:start.idx");
    const auto insert = [&](int32_t k) {
        request('I', k, 100000 + k);
        if (s.model.value[k] < 0) ++s.model.count;
        s.model.value[k] = 100000 + k;
    };
    if (kind == 1)
        for (int32_t k = 0; k < kKeySpace; k += 2) insert(k);
    if (kind == 2)
        for (int32_t k = 0; k < 230; ++k) insert(k);
    if (kind == 3)
        for (int32_t i = 0; i < 450; ++i) insert(i * 347 % kKeySpace);
    if (kind == 4) {
        for (int32_t i = 0; i < 500; ++i) insert(i * 7 % kKeySpace);
        for (int32_t i = 0; i < 300; ++i) {
            const int32_t k = i * 13 % kKeySpace;
            request('D', k, 0);
            if (s.model.value[k] >= 0) --s.model.count;
            s.model.value[k] = -1;
        }
    }
    const int depth = indexDepth(0);
    if ((kind == 1 && depth != 3) || (kind == 2 && depth != 2)) __builtin_trap();
    indexOp('C', nullptr, 0, 0);
    mapMemoryFile("memory:start.idx", nullptr);
    return s;
}

void checkWhole(const std::vector<uint8_t>& image, const Model& model, size_t requests) {
    IndexScan scan;
    std::vector<std::string> problems;
    scanIndexImage(image, 4, scan, problems);
    if (!problems.empty() || scan.items.size() != model.count) {
        std::fprintf(stderr, "invariant broken after request %zu: %s\n", requests,
                     problems.empty() ? "key count" : problems[0].c_str());
        __builtin_trap();
    }
    size_t j = 0;
    for (int32_t k = 0; k < kKeySpace; ++k) {
        if (model.value[k] < 0) continue;
        const auto& [key, value] = scan.items[j++];
        if (unpackKey32(reinterpret_cast<const uint8_t*>(key.data())) != k || value != model.value[k]) {
            std::fprintf(stderr, "key %d differs from the model after request %zu\n", k, requests);
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    installThrowingReporter();
    static const Start starts[] = {makeStart(0), makeStart(1), makeStart(2), makeStart(3), makeStart(4)};
    static MemoryFile file("k38text.idx");
    if (size == 0) return 0;
    const Start& start = starts[data[0] % 5];
    file.bytes = start.image;
    Model model = start.model;
    openIndexAt(file.path());
    // Two bytes a request: the top bit chooses delete, the rest is the key.
    size_t requests = 0;
    for (size_t i = 1; i + 2 <= size && requests < kMaxRequests; i += 2) {
        const bool del = data[i] & 0x80;
        const int32_t k = ((data[i] & 0x7F) << 8 | data[i + 1]) % kKeySpace;
        if (del) {
            request('D', k, 0);
            if (model.value[k] >= 0) --model.count;
            model.value[k] = -1;
        } else {
            request('I', k, static_cast<int32_t>(i));
            if (model.value[k] < 0) {
                model.value[k] = static_cast<int32_t>(i);
                ++model.count;
            }
        }
        if (request('S', k, 0) != model.value[k]) {
            std::fprintf(stderr, "search for key %d differs from the model after request %zu\n", k, requests);
            __builtin_trap();
        }
        if (++requests % 32 == 0) checkWhole(file.bytes, model, requests);
    }
    checkWhole(file.bytes, model, requests);
    indexOp('C', nullptr, 0, 0);
    return 0;
}
