// The key index: random sequences against std::map with the invariants checked
// after every step, the edge cases of the format, and damaged files.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tools/check.h"
#include "content/keyindex.h"
#include "tests/content/support.h"

namespace {

struct Key4 {
    uint8_t b[4];
    explicit Key4(int32_t k) { packKey32(k, b); }
};

int32_t S(int32_t k, int n = 0) { return indexOp('S', Key4(k).b, 0, n); }
int32_t N(int32_t k, int n = 0) { return indexOp('N', Key4(k).b, 0, n); }
void I(int32_t k, int32_t v, int n = 0) { indexOp('I', Key4(k).b, v, n); }
void D(int32_t k, int n = 0) { indexOp('D', Key4(k).b, 0, n); }

class KeyIndexTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("k38text.idx");

    void SetUp() override {
        keyIndex.access = FileAccess::ReadWrite;
        keyIndex.createMissing = true;
        setIndexKeyLength(0, 4);
    }
    void TearDown() override {
        for (int n = 0; n < kIndexSlots; ++n) indexOp('C', nullptr, 0, n);
        keyIndex.access = FileAccess::ReadOnly;
        keyIndex.createMissing = true;
    }
    void open(const std::string& p, int n = 0) {
        setIndexPath(p.c_str());
        indexOp('O', nullptr, 0, n);
    }
    // The file's invariants and its keys in order.
    IndexScan scan(const std::string& p) {
        IndexScan s;
        std::vector<std::string> problems;
        scanIndexImage(readBytes(p), 4, s, problems);
        for (const std::string& m : problems) ADD_FAILURE() << m;
        return s;
    }
};

struct RootShape {
    int rootCount;
    std::vector<int32_t> rootKeys;
    std::vector<int> childCounts;
};

RootShape rootShape(const std::string& path) {
    const Bytes f = readBytes(path);
    RootShape r;
    const int32_t root = getLe32(f.data());
    IndexNode n;
    decodeIndexNode(f.data() + root, 4, n);
    r.rootCount = n.count;
    for (int i = 0; i < n.count; ++i) r.rootKeys.push_back(unpackKey32(n.key[i]));
    for (int i = 0; i <= n.count && n.child[i] != -1; ++i) {
        IndexNode c;
        decodeIndexNode(f.data() + n.child[i], 4, c);
        r.childCounts.push_back(c.count);
    }
    return r;
}

TEST_F(KeyIndexTest, RandomInsertsAndDeletesAgreeWithAMap) {
    struct Run {
        uint32_t seed;
        uint32_t keyRange;
        std::vector<int> phases;  // steps that mostly insert (> 0) or mostly delete (< 0)
        int minDepth;             // levels the tree reaches on the way
        bool ascending = false;   // growth by ascending inserts alone: half-full nodes, a deeper tree
    };
    // Phases that grow, shrink to nothing and grow again, so that splits,
    // borrowing, merging, root changes and the free list all take turns.
    const Run runs[] = {
        {1, 1500, {900, -1100, 700, -300, 600, -2000, 400}, 3},
        {2, 1500, {900, -1100, 700, -300, 600, -2000, 400}, 3},
        {3, 300, {400, -200, 300, -500, 200}, 2},
        {4, 40000, {3500, -4500, 1000}, 4, true},
    };
    for (const Run& run : runs) {
        const uint32_t seed = run.seed;
        const std::string p = dir.file("random" + std::to_string(seed) + ".idx");
        open(p);
        // The model: (key as unsigned, which is the byte order of packed keys, value), sorted.
        using Item = std::pair<uint32_t, int32_t>;
        std::vector<Item> model;
        std::vector<Item> got;
        const auto at = [&](int32_t k) {
            return std::lower_bound(model.begin(), model.end(), static_cast<uint32_t>(k),
                                    [](const Item& a, uint32_t b) { return a.first < b; });
        };
        std::mt19937 rng(seed);
        int steps = 0;
        int deepest = 0;
        for (int phase : run.phases) {
            const bool growing = phase > 0;
            for (int s = 0; s < std::abs(phase); ++s, ++steps) {
                const bool insert = growing ? (run.ascending || rng() % 4 != 0) : rng() % 4 == 0;
                int32_t k = static_cast<int32_t>(run.ascending && insert ? (steps * 7 + rng() % 9) % run.keyRange
                                                                         : rng() % run.keyRange);
                if (rng() % 16 == 0) k = -static_cast<int32_t>(rng() % 50) - 1;  // negative keys sort last
                if (insert) {
                    const auto v = static_cast<int32_t>(rng() % 100000);
                    I(k, v);
                    const auto it = at(k);
                    if (it == model.end() || it->first != static_cast<uint32_t>(k)) model.insert(it, {k, v});  // a present key keeps its value
                } else {
                    if (!model.empty() && rng() % 3) k = static_cast<int32_t>(model[rng() % model.size()].first);
                    D(k);
                    const auto it = at(k);
                    if (it != model.end() && it->first == static_cast<uint32_t>(k)) model.erase(it);
                }
                const IndexScan sc = scan(p);
                deepest = std::max(deepest, sc.depth);
                got.clear();
                for (const auto& [key, value] : sc.items)
                    got.emplace_back(static_cast<uint32_t>(unpackKey32(reinterpret_cast<const uint8_t*>(key.data()))), value);
                ASSERT_TRUE(got == model) << "seed " << seed << " step " << steps << ": " << got.size() << " keys in the file, "
                                          << model.size() << " in the model";
                for (int probe = 0; probe < 4; ++probe) {
                    const auto q = static_cast<int32_t>(rng() % (run.keyRange + 100)) - 50;
                    const auto it = at(q);
                    const bool present = it != model.end() && it->first == static_cast<uint32_t>(q);
                    ASSERT_EQ(S(q), present ? it->second : -1) << "S " << q << " step " << steps;
                    // N: the smallest key not less, else the greatest key; -1 when empty.
                    const int32_t next = model.empty() ? -1 : it != model.end() ? it->second : model.back().second;
                    ASSERT_EQ(N(q), next) << "N " << q << " step " << steps;
                }
                if (::testing::Test::HasFailure()) return;
            }
        }
        EXPECT_GE(deepest, run.minDepth) << "seed " << seed;
        indexOp('C', nullptr, 0, 0);
    }
}

TEST_F(KeyIndexTest, TwentyOneKeysGiveARootWithKey11AndTwoLeavesOf10) {
    open(path);
    for (int32_t k = 1; k <= 21; ++k) I(k, 100 + k);
    const RootShape r = rootShape(path);
    EXPECT_EQ(r.rootCount, 1);
    EXPECT_EQ(r.rootKeys, std::vector<int32_t>{11});
    EXPECT_EQ(r.childCounts, (std::vector<int>{10, 10}));
    for (int32_t k = 1; k <= 21; ++k) EXPECT_EQ(S(k), 100 + k);
}

TEST_F(KeyIndexTest, DeletedInnerKeyIsReplacedByItsPredecessor) {
    open(path);
    for (int32_t k = 10; k <= 210; k += 10) I(k, k);  // root 110, leaves 10 ... 100 and 120 ... 210
    I(15, 15);                                        // the left leaf has a key to spare
    ASSERT_EQ(rootShape(path).rootKeys, std::vector<int32_t>{110});
    D(110);
    const RootShape r = rootShape(path);
    EXPECT_EQ(r.rootKeys, std::vector<int32_t>{100});
    EXPECT_EQ(r.childCounts, (std::vector<int>{10, 10}));
    EXPECT_EQ(S(110), -1);
    EXPECT_EQ(S(100), 100);
    scan(path);
}

TEST_F(KeyIndexTest, MergeBelowTheRootMakesTheMergedNodeTheRoot) {
    open(path);
    for (int32_t k = 1; k <= 21; ++k) I(k, k);
    D(1);  // left leaf 9 keys, right leaf 10: merged into the left; right leaf and old root freed
    const IndexScan s = scan(path);
    EXPECT_EQ(s.depth, 1);
    EXPECT_EQ(s.nodes, 1);
    EXPECT_EQ(s.freeNodes, 2);
    EXPECT_EQ(rootShape(path).rootCount, 20);
    // The freed nodes are used again before the file grows: the full root splits.
    const auto size = readBytes(path).size();
    I(100, 1);
    EXPECT_EQ(readBytes(path).size(), size);
    EXPECT_EQ(scan(path).freeNodes, 0);
}

TEST_F(KeyIndexTest, NextKeySearch) {
    open(path);
    EXPECT_EQ(N(5), -1) << "empty index";
    for (int32_t k = 100; k <= 5000; k += 100) I(k, k / 100);
    EXPECT_EQ(N(5001), 50) << "past the greatest key: the greatest";
    EXPECT_EQ(N(150), 2) << "between two keys: the greater";
    EXPECT_EQ(N(200), 2) << "a present key";
    EXPECT_EQ(N(0), 1);
    EXPECT_EQ(S(150), -1);
}

TEST_F(KeyIndexTest, EmptyIndexSearchReadsNoNode) {
    open(path);
    const uint64_t before = keyIndex.nodeReads;
    EXPECT_EQ(S(1), -1);
    EXPECT_EQ(N(1), -1);
    EXPECT_EQ(keyIndex.nodeReads, before);
}

TEST_F(KeyIndexTest, SearchReadsOneNodeALevelBelowTheRoot) {
    open(path);
    for (int32_t k = 0; k < 3000; ++k) I(k * 7, k);
    const int depth = indexDepth(0);
    ASSERT_GE(depth, 3);
    const uint64_t before = keyIndex.nodeReads;
    EXPECT_EQ(S(7 * 1234), 1234);
    EXPECT_EQ(keyIndex.nodeReads - before, static_cast<uint64_t>(depth - 1));
}

TEST_F(KeyIndexTest, InsertingAPresentKeyLeavesTheFileUnchanged) {
    open(path);
    for (int32_t k = 1; k <= 60; ++k) I(k, k);
    const Bytes before = readBytes(path);
    I(30, 999);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(S(30), 30);
}

TEST_F(KeyIndexTest, DeletingTheOnlyKeyEmptiesTheStartRecord) {
    open(path);
    I(7, 70);
    D(7);
    const Bytes f = readBytes(path);
    ASSERT_GE(f.size(), 8u);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), Bytes(8, 0xFF));
    EXPECT_EQ(S(7), -1);
    D(7);  // absent: nothing changes
    EXPECT_EQ(readBytes(path), f);
}

TEST_F(KeyIndexTest, NegativeKeysSortAfterAllOthers) {
    open(path);
    I(-1, 1);
    I(5, 2);
    I(2147483647, 3);
    I(0, 4);
    std::vector<int32_t> order;
    indexWalk(0, [&](const uint8_t* k, int32_t) { order.push_back(unpackKey32(k)); });
    EXPECT_EQ(order, (std::vector<int32_t>{0, 5, 2147483647, -1}));
    uint8_t minusOne[4];
    packKey32(-1, minusOne);
    EXPECT_EQ(Bytes(minusOne, minusOne + 4), Bytes(4, 0xFF));
    EXPECT_EQ(N(2147483647), 3);
    EXPECT_EQ(N(6), 3);
}

TEST_F(KeyIndexTest, MissingFileIsCreatedEmpty) {
    keyIndex.access = FileAccess::ReadOnly;  // as the courseware opens it
    open(path);
    EXPECT_EQ(readBytes(path), Bytes(8, 0xFF));
    EXPECT_EQ(S(1), -1);
}

TEST_F(KeyIndexTest, IndexThatCannotBeOpenedOrCreatedIsNamedAndNotTouched) {
    const std::string asDirectory = dir.file("dir.idx");
    std::filesystem::create_directory(asDirectory);
    writeText(asDirectory + "/keep", "x");
    setIndexPath(asDirectory.c_str());
    EXPECT_EQ(failureOf([] { indexOp('O', nullptr, 0, 0); }), "fopen of " + asDirectory);
    EXPECT_TRUE(std::filesystem::exists(asDirectory + "/keep"));

    const std::string noDirectory = dir.file("missing/k38text.idx");
    setIndexPath(noDirectory.c_str());
    EXPECT_EQ(failureOf([] { indexOp('O', nullptr, 0, 0); }), "fopen of " + noDirectory);

    keyIndex.createMissing = false;
    setIndexPath(path.c_str());
    EXPECT_EQ(failureOf([] { indexOp('O', nullptr, 0, 0); }), "fopen of " + path);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(KeyIndexTest, ReadOnlyOpenNeverWrites) {
    open(path);
    for (int32_t k = 1; k <= 40; ++k) I(k, k);
    indexOp('C', nullptr, 0, 0);
    const Bytes before = readBytes(path);
    keyIndex.access = FileAccess::ReadOnly;
    open(path);
    EXPECT_EQ(fcntl(keyIndex.file, F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(S(20), 20);
    EXPECT_EQ(failureOf([] { I(100, 1); }), "fwrite in writenode");
    EXPECT_EQ(readBytes(path), before);
}

TEST_F(KeyIndexTest, TenSlotsWithTheirOwnKeyLengths) {
    setIndexKeyLength(3, 10);
    setIndexKeyLength(7, 1);
    open(dir.file("a.idx"), 0);
    open(dir.file("b.idx"), 3);
    open(dir.file("c.idx"), 7);
    uint8_t long10[10] = {};
    for (int i = 0; i < 300; ++i) {
        I(i, i, 0);
        std::snprintf(reinterpret_cast<char*>(long10), sizeof long10, "key%06d", i);
        indexOp('I', long10, 1000 + i, 3);
        const uint8_t one = static_cast<uint8_t>(i);
        if (i < 256) indexOp('i', &one, 2000 + i, 7);
    }
    for (int i = 0; i < 300; i += 17) {
        EXPECT_EQ(S(i, 0), i);
        std::snprintf(reinterpret_cast<char*>(long10), sizeof long10, "key%06d", i);
        EXPECT_EQ(indexOp('s', long10, 0, 3), 1000 + i);
        const uint8_t one = static_cast<uint8_t>(i);
        if (i < 256) {
            EXPECT_EQ(indexOp('S', &one, 0, 7), 2000 + i);
        }
    }
    IndexScan s;
    std::vector<std::string> problems;
    scanIndexImage(readBytes(dir.file("b.idx")), 10, s, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(s.items.size(), 300u);
    EXPECT_EQ(indexOp('x', long10, 0, 3), 0) << "an unknown letter does nothing";
    EXPECT_EQ(indexOp('S', long10, 0, 12), -1) << "no such index number";
    EXPECT_EQ(indexOp('S', long10, 0, 5), -1) << "an index number that is not open";
}

TEST_F(KeyIndexTest, HandMadeDeepIndexIsSearchedAndWalked) {
    const PerfectTree t = perfectIndex(4, 1, 10, 1000, 3, [](int32_t k) { return k * 2 + 1; }, 42);
    writeFile(path, t.image);
    keyIndex.access = FileAccess::ReadOnly;
    open(path);
    EXPECT_EQ(indexDepth(0), 4);
    for (size_t i = 0; i < t.keys.size(); i += 7) {
        EXPECT_EQ(S(t.keys[i]), t.keys[i] * 2 + 1);
        EXPECT_EQ(S(t.keys[i] + 1), -1);
        EXPECT_EQ(N(t.keys[i] + 1), i + 1 < t.keys.size() ? t.keys[i + 1] * 2 + 1 : t.keys.back() * 2 + 1);
    }
    std::vector<int32_t> walked;
    indexWalk(0, [&](const uint8_t* k, int32_t) { walked.push_back(unpackKey32(k)); });
    EXPECT_EQ(walked, t.keys);
    scan(path);
}

// Damaged files end in the reader's own failure text.
struct DamagedIndexCase {
    const char* name;
    Bytes (*make)();
    const char* openFailure;    // "" when the open succeeds
    const char* searchFailure;  // for S of key 5 after a successful open
};

Bytes leafRoot(int16_t count) {
    RawNode root{8, {1, 5, 9}, {10, 50, 90}, {}};
    root.countOverride = count;
    return rawIndex(8, -1, {root});
}

Bytes withChild(RawNode child) {
    RawNode root{8, {100}, {1}, {300, child.position}};
    RawNode left{300, {}, {}, {}};
    for (int32_t k = 0; k < 10; ++k) {
        left.keys.push_back(k);
        left.values.push_back(k);
    }
    return rawIndex(8, -1, {root, left, child});
}

const DamagedIndexCase damagedIndexes[] = {
    {"empty file", [] { return Bytes{}; }, "fread in rdstart", ""},
    {"start record cut short", [] { return Bytes{0xFF, 0xFF, 0xFF}; }, "fread in rdstart", ""},
    {"root beyond the end", [] { Bytes b(8, 0); le32(b, 0, 5000); le32(b, 4, -1); return b; }, "fread in rdstart", ""},
    {"root at a negative position", [] { Bytes b(8, 0); le32(b, 0, -20); le32(b, 4, -1); return b; }, "fseek in rdstart", ""},
    {"root count 25", [] { return leafRoot(25); }, "fread in rdstart", ""},
    {"root count -3", [] { return leafRoot(-3); }, "fread in rdstart", ""},
    {"root cut short", [] { Bytes b = leafRoot(3); b.resize(100); return b; }, "fread in rdstart", ""},
    {"child count 21", [] { RawNode c{600, {}, {}, {}, 21}; return withChild(c); }, "", "fread in readnode"},
    {"child beyond the end", [] { Bytes b = withChild(RawNode{600, {}, {}, {}}); b.resize(700); return b; }, "", "fread in readnode"},
    {"child at a negative position", [] { Bytes b = withChild(RawNode{600, {}, {}, {}}); le32(b, 8 + 82 + 4, -500); return b; }, "", "fseek in readnode"},
    {"child links back to the root", [] { RawNode c{600, {150}, {1}, {8, 8}}; return withChild(c); }, "", "fread in readnode"},
    {"child links to itself", [] { RawNode c{600, {150}, {1}, {600, 600}}; return withChild(c); }, "", "fread in readnode"},
};

void PrintTo(const DamagedIndexCase& c, std::ostream* os) { *os << c.name; }

class DamagedIndexTest : public KeyIndexTest, public ::testing::WithParamInterface<DamagedIndexCase> {};

TEST_P(DamagedIndexTest, EndsInTheReadersFailureText) {
    const DamagedIndexCase& c = GetParam();
    const Bytes image = c.make();
    writeFile(path, image);
    keyIndex.access = FileAccess::ReadOnly;
    setIndexPath(path.c_str());
    EXPECT_EQ(failureOf([] { indexOp('O', nullptr, 0, 0); }), c.openFailure);
    if (!*c.openFailure) {
        // Keys above 100 lead to the damaged child.
        EXPECT_EQ(failureOf([] { S(500); }), c.searchFailure);
        EXPECT_EQ(failureOf([] { N(500); }), c.searchFailure);
        EXPECT_EQ(failureOf([] { indexWalk(0, [](const uint8_t*, int32_t) {}); }), c.searchFailure);
    }
    EXPECT_EQ(readBytes(path), image) << "a reader never writes";
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedIndexTest, ::testing::ValuesIn(damagedIndexes),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(KeyIndexTest, CountZeroLeafGivesNoValueForN) {
    RawNode root{8, {}, {}, {}};
    writeFile(path, rawIndex(8, -1, {root}));
    keyIndex.access = FileAccess::ReadOnly;
    open(path);
    EXPECT_EQ(S(1), -1);
    EXPECT_EQ(N(1), -1);
}

TEST(IndexScanTest, FindsBrokenInvariants) {
    struct Case {
        const char* name;
        Bytes image;
        const char* problem;
    };
    RawNode small{8, {1, 2}, {1, 2}, {}};
    RawNode rootOf2{8, {50}, {0}, {300, 600}};
    auto leaf = [](int32_t pos, int32_t from, int n) {
        RawNode l{pos, {}, {}, {}};
        for (int i = 0; i < n; ++i) {
            l.keys.push_back(from + i);
            l.values.push_back(0);
        }
        return l;
    };
    RawNode unordered = leaf(300, 0, 10);
    std::swap(unordered.keys[3], unordered.keys[4]);
    RawNode deep{600, {70}, {0}, {900, 1200}};
    const Case cases[] = {
        {"few keys", rawIndex(8, -1, {rootOf2, leaf(300, 0, 9), leaf(600, 60, 10)}), "fewer than 10"},
        {"order", rawIndex(8, -1, {rootOf2, unordered, leaf(600, 60, 10)}), "out of order"},
        {"range", rawIndex(8, -1, {rootOf2, leaf(300, 0, 10), leaf(600, 40, 10)}), "not above the key before"},
        {"depth of leaves", rawIndex(8, -1, {rootOf2, leaf(300, 0, 10), deep, leaf(900, 60, 10), leaf(1200, 80, 10)}), "another at depth"},
        {"shared node", rawIndex(8, -1, {RawNode{8, {50}, {0}, {300, 600}}, leaf(300, 0, 10),
                                             RawNode{600, {70, 71, 72, 73, 74, 75, 76, 77, 78, 79}, {}, {900, 900, 900, 900, 900, 900, 900, 900, 900, 900, 900}},
                                             leaf(900, 60, 10)}),
         "reached twice"},
        {"free list circle", rawIndex(8, 300, {small, RawNode{300, {}, {}, {300}}}), "circle"},
        {"free node in the tree", rawIndex(8, 8, {small}), "also a node of the tree"},
        {"overlap", rawIndex(8, -1, {RawNode{8, {50}, {0}, {300, 400}}, leaf(300, 0, 10), leaf(400, 60, 10)}), "overlap"},
        {"empty root", rawIndex(8, -1, {RawNode{8, {}, {}, {}}}), "holds no key"},
    };
    for (const Case& c : cases) {
        IndexScan s;
        std::vector<std::string> problems;
        scanIndexImage(c.image, 4, s, problems);
        bool found = false;
        for (const std::string& p : problems) found |= p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(found) << c.name << ": wanted \"" << c.problem << "\", got " << ::testing::PrintToString(problems);
    }
    IndexScan s;
    std::vector<std::string> problems;
    scanIndexImage(rawIndex(8, -1, {rootOf2, leaf(300, 0, 10), leaf(600, 60, 10)}), 4, s, problems);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    EXPECT_EQ(s.items.size(), 21u);
}

}  // namespace
