// Test helpers: temporary directories, files, a throwing failure reporter, and
// builders that lay out course files byte by byte, without the course writer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return path + "/" + name; }
};

Bytes readBytes(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);
void writeText(const std::string& path, const std::string& text);
Bytes bytesOf(const std::string& s);

// While alive, content failures throw StoreFailure instead of ending the test.
struct StoreFailure {
    std::string text;
};
struct ThrowOnFailure {
    ThrowOnFailure();
    ~ThrowOnFailure();
};
// The failure text that running f ends with, or "" when it returns.
template <class F>
std::string failureOf(F&& f) {
    ThrowOnFailure guard;
    try {
        f();
    } catch (const StoreFailure& e) {
        return e.text;
    }
    return "";
}

void le16(Bytes& b, size_t at, int16_t v);
void le32(Bytes& b, size_t at, int32_t v);

// ---- text database, straight from the layout
struct RawBlock {
    bool header = false;
    int32_t next = -1;
    int16_t value = 0;     // header blocks only
    Bytes text;            // stream bytes before scrambling; padded with `pad`
    uint8_t pad = 0x01;
};
Bytes rawDatabase(int16_t click, int16_t scroll, int16_t squash, int16_t printer, uint8_t scramble,
                  const std::vector<RawBlock>& blocks);

// Splits stream bytes over a chain of blocks at the given block numbers, with the
// filler the layout rule asks for (the test's own writer).
std::vector<std::pair<int32_t, RawBlock>> chainBlocks(const Bytes& stream, int16_t value,
                                                      const std::vector<int32_t>& numbers);

// ---- key index, straight from the layout (4-byte big-endian keys)
struct RawNode {
    int32_t position = 0;
    std::vector<int32_t> keys;
    std::vector<int32_t> values;
    std::vector<int32_t> children;  // empty for a leaf (all -1)
    int16_t countOverride = -1000;  // to write a count that does not match keys
};
Bytes rawIndex(int32_t root, int32_t freeHead, const std::vector<RawNode>& nodes);

// A perfect B-tree of the given depth (root with rootKeys keys, every other node
// with nodeKeys keys) over consecutive keys first, first + step, ..., value of key k
// = valueOf(k); nodes at shuffled positions with gaps between them.
struct PerfectTree {
    Bytes image;
    std::vector<int32_t> keys;
};
PerfectTree perfectIndex(int depth, int rootKeys, int nodeKeys, int32_t first, int32_t step, int32_t (*valueOf)(int32_t),
                         uint32_t seed);

// Runs a command line through the shell; captures standard output and error.
struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};
RunResult run(const std::string& commandLine);
std::string coursetool();
std::string quote(const std::string& s);
