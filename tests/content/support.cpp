#include "tests/content/support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>

#include "content/failure.h"
#include "tests/support/files.h"
#include "sjis/sjis.h"

TempDir::TempDir() {
    char tmpl[] = "/tmp/content-test-XXXXXX";
    const char* p = mkdtemp(tmpl);
    if (!p) std::abort();
    path = p;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

Bytes readBytes(const std::string& path) {
    const std::string t = readFile(path);
    return Bytes(t.begin(), t.end());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const std::string& path, const std::string& text) { writeFile(path, bytesOf(text)); }

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

namespace {
[[noreturn]] void throwFailure(const char* text) { throw StoreFailure{text}; }
}  // namespace

ThrowOnFailure::ThrowOnFailure() { setFailureReporter(throwFailure); }
ThrowOnFailure::~ThrowOnFailure() { setFailureReporter(nullptr); }

void le16(Bytes& b, size_t at, int16_t v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

void le32(Bytes& b, size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

Bytes rawDatabase(int16_t click, int16_t scroll, int16_t squash, int16_t printer, uint8_t scramble,
                  const std::vector<RawBlock>& blocks) {
    Bytes db(17 + 108 * blocks.size(), 0);
    for (int i = 0; i < 8; ++i) db[static_cast<size_t>(i)] = static_cast<uint8_t>(0xA0 + i);  // uninterpreted
    le16(db, 8, click);
    le16(db, 10, scroll);
    le16(db, 12, squash);
    le16(db, 14, printer);
    db[16] = scramble;
    for (size_t n = 0; n < blocks.size(); ++n) {
        const RawBlock& b = blocks[n];
        const size_t at = 17 + 108 * n;
        le32(db, at, b.next);
        for (size_t k = 4; k < (b.header ? 12u : 8u); ++k) db[at + k] = 0xEE;  // uninterpreted
        if (b.header) le16(db, at + 12, b.value);
        const size_t textAt = at + (b.header ? 14 : 8);
        const size_t room = b.header ? 94 : 100;
        for (size_t k = 0; k < room; ++k) {
            const uint8_t plain = k < b.text.size() ? b.text[k] : b.pad;
            db[textAt + k] = static_cast<uint8_t>(plain + scramble);
        }
    }
    return db;
}

std::vector<std::pair<int32_t, RawBlock>> chainBlocks(const Bytes& stream, int16_t value,
                                                      const std::vector<int32_t>& numbers) {
    std::vector<std::pair<int32_t, RawBlock>> out;
    size_t i = 0;
    for (size_t n = 0; n < numbers.size(); ++n) {
        RawBlock b;
        b.header = n == 0;
        b.value = value;
        const size_t room = b.header ? 94 : 100;
        while (i < stream.size()) {
            const uint8_t c = stream[i];
            size_t len = 1;
            if (c == 3) {
                const uint8_t op = stream[i + 1];
                len = op == 6 ? 6 : (op == 4 || op == 8 || op == 11) ? 4 : (op == 1 || op == 2 || op == 3 || op == 9) ? 3 : 2;
            } else if (isLead(c)) {
                len = 2;
            }
            if (b.text.size() + len > room) break;
            b.text.insert(b.text.end(), stream.begin() + static_cast<long>(i), stream.begin() + static_cast<long>(i + len));
            i += len;
        }
        b.next = n + 1 < numbers.size() ? numbers[n + 1] : -1;
        if (n + 1 == numbers.size() && b.text.size() < room) b.text.push_back(0x02);
        out.emplace_back(numbers[n], b);
    }
    if (i < stream.size()) ADD_FAILURE() << "chainBlocks: " << numbers.size() << " blocks are too few";
    return out;
}

namespace {
void putKey(Bytes& b, size_t at, int32_t key) {
    const auto u = static_cast<uint32_t>(key);
    b[at] = static_cast<uint8_t>(u >> 24);
    b[at + 1] = static_cast<uint8_t>(u >> 16);
    b[at + 2] = static_cast<uint8_t>(u >> 8);
    b[at + 3] = static_cast<uint8_t>(u);
}
}  // namespace

Bytes rawIndex(int32_t root, int32_t freeHead, const std::vector<RawNode>& nodes) {
    size_t size = 8;
    for (const RawNode& n : nodes) size = std::max(size, static_cast<size_t>(n.position) + 246);
    Bytes b(size, 0x5A);  // bytes outside the nodes are never read
    le32(b, 0, root);
    le32(b, 4, freeHead);
    for (const RawNode& n : nodes) {
        const auto at = static_cast<size_t>(n.position);
        std::fill(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + 246), 0x33);
        le16(b, at, n.countOverride != -1000 ? n.countOverride : static_cast<int16_t>(n.keys.size()));
        for (size_t i = 0; i < n.keys.size(); ++i) {
            le32(b, at + 2 + 4 * i, i < n.values.size() ? n.values[i] : 0);
            putKey(b, at + 166 + 4 * i, n.keys[i]);
        }
        for (size_t i = 0; i < 21; ++i) le32(b, at + 82 + 4 * i, i < n.children.size() ? n.children[i] : -1);
    }
    return b;
}

PerfectTree perfectIndex(int depth, int rootKeys, int nodeKeys, int32_t first, int32_t step, int32_t (*valueOf)(int32_t),
                         uint32_t seed) {
    // Build the shape, then hand out keys in order by an in-order walk.
    struct Shape {
        int keys;
        std::vector<int> children;
    };
    std::vector<Shape> shapes;
    std::function<int(int, bool)> make = [&](int level, bool isRoot) {
        const int id = static_cast<int>(shapes.size());
        shapes.push_back({isRoot ? rootKeys : nodeKeys, {}});
        if (level < depth) {
            for (int c = 0; c <= shapes[static_cast<size_t>(id)].keys; ++c) {
                const int child = make(level + 1, false);
                shapes[static_cast<size_t>(id)].children.push_back(child);
            }
        }
        return id;
    };
    make(1, true);
    std::mt19937 rng(seed);
    std::vector<int> order(shapes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<int32_t> position(shapes.size());
    int32_t at = 8 + static_cast<int32_t>(rng() % 5);
    for (int id : order) {
        position[static_cast<size_t>(id)] = at;
        at += 246 + static_cast<int32_t>(rng() % 7);
    }
    PerfectTree t;
    std::vector<RawNode> nodes(shapes.size());
    int32_t next = first;
    std::function<void(int)> fill = [&](int id) {
        const Shape& s = shapes[static_cast<size_t>(id)];
        RawNode& n = nodes[static_cast<size_t>(id)];
        n.position = position[static_cast<size_t>(id)];
        for (int k = 0; k < s.keys; ++k) {
            if (!s.children.empty()) {
                fill(s.children[static_cast<size_t>(k)]);
                n.children.push_back(position[static_cast<size_t>(s.children[static_cast<size_t>(k)])]);
            }
            n.keys.push_back(next);
            n.values.push_back(valueOf(next));
            t.keys.push_back(next);
            next += step;
        }
        if (!s.children.empty()) {
            fill(s.children.back());
            n.children.push_back(position[static_cast<size_t>(s.children.back())]);
        }
    };
    fill(0);
    t.image = rawIndex(position[0], -1, nodes);
    return t;
}

RunResult run(const std::string& commandLine) {
    TempDir d;
    const std::string out = d.file("out");
    const std::string err = d.file("err");
    // Under the sanitizers a finding must not pass for the ordinary failure status 1.
    const std::string env = "ASAN_OPTIONS=exitcode=99 UBSAN_OPTIONS=halt_on_error=1:exitcode=99 ";
    const int raw = std::system((env + commandLine + " >" + out + " 2>" + err).c_str());
    RunResult r;
    if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    else if (raw != -1 && WIFSIGNALED(raw)) r.status = 128 + WTERMSIG(raw);
    const Bytes o = readBytes(out);
    const Bytes e = readBytes(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}

std::string coursetool() { return COURSETOOL_PATH; }

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}
