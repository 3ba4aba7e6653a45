#include "content/keyindex.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "content/failure.h"

KeyIndex::KeyIndex() {
    for (int i = 0; i < kIndexSlots; ++i) {
        fileTable[i] = -1;
        keyLengthTable[i] = 4;
    }
}

KeyIndex keyIndex;

void setIndexPath(const char* path) { keyIndex.indexPath = path ? path : ""; }

void setIndexKeyLength(int indexNumber, int keyLength) {
    if (indexNumber < 0 || indexNumber >= kIndexSlots) return;
    if (keyLength < 1) keyLength = 1;
    if (keyLength > kMaxKeyLength) keyLength = kMaxKeyLength;
    keyIndex.keyLengthTable[indexNumber] = keyLength;
}

void packKey32(int32_t key, uint8_t out[4]) {
    const auto u = static_cast<uint32_t>(key);
    out[0] = static_cast<uint8_t>(u >> 24);
    out[1] = static_cast<uint8_t>(u >> 16);
    out[2] = static_cast<uint8_t>(u >> 8);
    out[3] = static_cast<uint8_t>(u);
}

int32_t unpackKey32(const uint8_t* b) {
    return static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                                (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]));
}

int compareKeys(const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < keyIndex.keyLength; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

int lowerBound(const uint8_t* key, const IndexNode& node) {
    const int n = node.count;
    if (n <= 0) return 0;
    if (compareKeys(key, node.key[0]) <= 0) return 0;
    if (compareKeys(key, node.key[n - 1]) > 0) return n;
    int lo = 0;
    int hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (hi + lo) / 2;
        if (compareKeys(key, node.key[mid]) > 0)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

void decodeIndexNode(const uint8_t* raw, int keyLength, IndexNode& node) {
    node.count = getLe16(raw);
    for (int i = 0; i < kMaxNodeKeys; ++i) node.value[i] = getLe32(raw + 2 + 4 * i);
    for (int i = 0; i <= kMaxNodeKeys; ++i) node.child[i] = getLe32(raw + 82 + 4 * i);
    for (int i = 0; i < kMaxNodeKeys; ++i) {
        std::memcpy(node.key[i], raw + 166 + keyLength * i, static_cast<size_t>(keyLength));
        std::memset(node.key[i] + keyLength, 0, static_cast<size_t>(kMaxKeyLength - keyLength));
    }
}

// Slots beyond the count are written as 0 (keys, values) and -1 (children), so the
// file depends only on the keys in use.
void encodeIndexNode(const IndexNode& node, int keyLength, uint8_t* raw) {
    const int n = node.count < 0 ? 0 : (node.count > kMaxNodeKeys ? kMaxNodeKeys : node.count);
    std::memset(raw, 0, static_cast<size_t>(indexNodeSize(keyLength)));
    putLe16(raw, node.count);
    for (int i = 0; i < n; ++i) putLe32(raw + 2 + 4 * i, node.value[i]);
    for (int i = 0; i <= kMaxNodeKeys; ++i) putLe32(raw + 82 + 4 * i, i <= n ? node.child[i] : kNoNode);
    for (int i = 0; i < n; ++i) std::memcpy(raw + 166 + keyLength * i, node.key[i], static_cast<size_t>(keyLength));
}

namespace {

constexpr int kMaxNodeBytes = indexNodeSize(kMaxKeyLength);

int nodeSize() { return indexNodeSize(keyIndex.keyLength); }

bool countInRange(const IndexNode& n) { return n.count >= 0 && n.count <= kMaxNodeKeys; }

void readnode(int32_t position, IndexNode& node) {
    if (position == keyIndex.root && position != kNoNode) {
        node = keyIndex.rootCache;
        return;
    }
    if (position < 0 || keyIndex.file < 0) contentFatal("fseek in readnode");
    uint8_t raw[kMaxNodeBytes];
    const auto size = static_cast<size_t>(nodeSize());
    if (readAt(keyIndex.file, raw, size, position) != size) contentFatal("fread in readnode");
    decodeIndexNode(raw, keyIndex.keyLength, node);
    if (!countInRange(node)) contentFatal("fread in readnode");
    ++keyIndex.nodeReads;
}

void writenode(int32_t position, const IndexNode& node) {
    if (position == keyIndex.root && position != kNoNode) keyIndex.rootCache = node;
    if (position < 0 || keyIndex.file < 0) contentFatal("fseek in writenode");
    uint8_t raw[kMaxNodeBytes];
    encodeIndexNode(node, keyIndex.keyLength, raw);
    if (!writeAt(keyIndex.file, raw, static_cast<size_t>(nodeSize()), position)) contentFatal("fwrite in writenode");
}

void rdstart() {
    if (keyIndex.file < 0) contentFatal("fseek in rdstart");
    uint8_t raw[kStartRecordSize];
    if (readAt(keyIndex.file, raw, sizeof raw, 0) != sizeof raw) contentFatal("fread in rdstart");
    const int32_t root = getLe32(raw);
    const int32_t freeHead = getLe32(raw + 4);
    if (root != kNoNode) {
        if (root < 0) contentFatal("fseek in rdstart");
        uint8_t node[kMaxNodeBytes];
        const auto size = static_cast<size_t>(nodeSize());
        if (readAt(keyIndex.file, node, size, root) != size) contentFatal("fread in rdstart");
        decodeIndexNode(node, keyIndex.keyLength, keyIndex.rootCache);
        if (!countInRange(keyIndex.rootCache)) contentFatal("fread in rdstart");
        ++keyIndex.nodeReads;
    }
    keyIndex.root = root;
    keyIndex.freeHead = freeHead;
}

// Writes the start record, and with withRoot the root node from rootCache.
void wrstart(bool withRoot = true) {
    if (keyIndex.file < 0) contentFatal("fseek in wrstart");
    uint8_t raw[kStartRecordSize];
    putLe32(raw, keyIndex.root);
    putLe32(raw + 4, keyIndex.freeHead);
    if (!writeAt(keyIndex.file, raw, sizeof raw, 0)) contentFatal("fwrite in wrstart");
    if (withRoot && keyIndex.root != kNoNode) {
        if (keyIndex.root < 0) contentFatal("fseek in wrstart");
        uint8_t node[kMaxNodeBytes];
        encodeIndexNode(keyIndex.rootCache, keyIndex.keyLength, node);
        if (!writeAt(keyIndex.file, node, static_cast<size_t>(nodeSize()), keyIndex.root))
            contentFatal("fwrite in wrstart");
    }
}

int32_t getnode() {
    if (keyIndex.freeHead == kNoNode) {
        const int64_t end = fileSizeOf(keyIndex.file);
        if (end < 0 || end > INT32_MAX - kMaxNodeBytes) contentFatal("fseek in getnode");
        IndexNode blank;
        for (int32_t& c : blank.child) c = kNoNode;
        writenode(static_cast<int32_t>(end), blank);
        return static_cast<int32_t>(end);
    }
    const int32_t position = keyIndex.freeHead;
    IndexNode node;
    readnode(position, node);
    keyIndex.freeHead = node.child[0];
    wrstart(false);
    return position;
}

void freeNode(int32_t position) {
    IndexNode node;
    readnode(position, node);
    node.child[0] = keyIndex.freeHead;
    writenode(position, node);
    keyIndex.freeHead = position;
    wrstart(false);
}

void checkDepth(int depth) {
    if (depth > kMaxIndexDepth) contentFatal("fread in readnode");
}

int32_t search(const uint8_t* key, bool next) {
    if (keyIndex.root == kNoNode) return -1;
    int32_t position = keyIndex.root;
    bool haveCandidate = false;
    int32_t candidate = -1;
    IndexNode node;
    int depth = 0;
    while (position != kNoNode) {
        checkDepth(++depth);
        readnode(position, node);
        const int i = lowerBound(key, node);
        if (i < node.count && compareKeys(node.key[i], key) == 0) return node.value[i];
        if (i < node.count) {
            candidate = node.value[i];
            haveCandidate = true;
        }
        position = node.child[i];
    }
    if (!next) return -1;
    if (haveCandidate) return candidate;
    return node.count > 0 ? node.value[node.count - 1] : -1;
}

struct Item {
    uint8_t key[kMaxKeyLength];
    int32_t value;
    int32_t link;  // right child
};

void setKey(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, static_cast<size_t>(keyIndex.keyLength)); }

// 0 = an item is passed up in `up`, 1 = inserted, 2 = key present.
int insertInto(const uint8_t* k, int32_t v, int32_t position, int depth, Item& up) {
    if (position == kNoNode) {
        setKey(up.key, k);
        up.value = v;
        up.link = kNoNode;
        return 0;
    }
    checkDepth(depth);
    IndexNode a;
    readnode(position, a);
    const int i = lowerBound(k, a);
    if (i < a.count && compareKeys(a.key[i], k) == 0) return 2;
    Item item;
    const int r = insertInto(k, v, a.child[i], depth + 1, item);
    if (r != 0) return r;

    if (a.count < kMaxNodeKeys) {
        for (int j = a.count - 1; j >= i; --j) {
            setKey(a.key[j + 1], a.key[j]);
            a.value[j + 1] = a.value[j];
            a.child[j + 2] = a.child[j + 1];
        }
        setKey(a.key[i], item.key);
        a.value[i] = item.value;
        a.child[i + 1] = item.link;
        ++a.count;
        writenode(position, a);
        return 1;
    }

    // Full node: 21 items, 22 children; item 10 goes up.
    uint8_t keys[kMaxNodeKeys + 1][kMaxKeyLength];
    int32_t values[kMaxNodeKeys + 1];
    int32_t children[kMaxNodeKeys + 2];
    for (int j = 0, s = 0; j <= kMaxNodeKeys; ++j) {
        if (j == i) {
            setKey(keys[j], item.key);
            values[j] = item.value;
        } else {
            setKey(keys[j], a.key[s]);
            values[j] = a.value[s];
            ++s;
        }
    }
    for (int j = 0, s = 0; j <= kMaxNodeKeys + 1; ++j) {
        if (j == i + 1)
            children[j] = item.link;
        else
            children[j] = a.child[s++];
    }
    IndexNode left;
    IndexNode right;
    for (int32_t& c : left.child) c = kNoNode;
    for (int32_t& c : right.child) c = kNoNode;
    left.count = kMinNodeKeys;
    right.count = kMinNodeKeys;
    for (int j = 0; j < kMinNodeKeys; ++j) {
        setKey(left.key[j], keys[j]);
        left.value[j] = values[j];
        setKey(right.key[j], keys[j + 11]);
        right.value[j] = values[j + 11];
    }
    for (int j = 0; j <= kMinNodeKeys; ++j) {
        left.child[j] = children[j];
        right.child[j] = children[j + 11];
    }
    const int32_t newPosition = getnode();
    writenode(position, left);
    writenode(newPosition, right);
    setKey(up.key, keys[10]);
    up.value = values[10];
    up.link = newPosition;
    return 0;
}

void insertKey(const uint8_t* k, int32_t v) {
    Item up;
    if (insertInto(k, v, keyIndex.root, 1, up) != 0) return;
    const int32_t p = getnode();
    IndexNode node;
    for (int32_t& c : node.child) c = kNoNode;
    node.count = 1;
    setKey(node.key[0], up.key);
    node.value[0] = up.value;
    node.child[0] = keyIndex.root;
    node.child[1] = up.link;
    keyIndex.rootCache = node;
    keyIndex.root = p;
    wrstart();
}

// Fuses C into B through the separator at s of A; returns the result for A.
int mergeChildren(int32_t aPos, IndexNode& a, int s, int32_t bPos, IndexNode& b, int32_t cPos, const IndexNode& c,
                  int minKeys) {
    if (b.count + 1 + c.count > kMaxNodeKeys) contentFatal("fread in readnode");
    setKey(b.key[b.count], a.key[s]);
    b.value[b.count] = a.value[s];
    b.child[b.count + 1] = c.child[0];
    for (int j = 0; j < c.count; ++j) {
        setKey(b.key[b.count + 1 + j], c.key[j]);
        b.value[b.count + 1 + j] = c.value[j];
        b.child[b.count + 2 + j] = c.child[j + 1];
    }
    b.count = static_cast<int16_t>(b.count + 1 + c.count);
    freeNode(cPos);
    for (int j = s; j < a.count - 1; ++j) {
        setKey(a.key[j], a.key[j + 1]);
        a.value[j] = a.value[j + 1];
    }
    for (int j = s + 1; j < a.count; ++j) a.child[j] = a.child[j + 1];
    --a.count;
    writenode(aPos, a);
    writenode(bPos, b);
    return a.count >= minKeys ? 1 : 0;
}

// 2 = absent, 1 = done, 0 = this node now has too few keys.
int deleteFrom(const uint8_t* k, int32_t position, int depth) {
    if (position == kNoNode) return 2;
    checkDepth(depth);
    IndexNode a;
    readnode(position, a);
    const int minKeys = position == keyIndex.root ? 1 : kMinNodeKeys;
    const int i = lowerBound(k, a);
    const bool found = i < a.count && compareKeys(a.key[i], k) == 0;

    if (a.child[0] == kNoNode) {
        if (!found) return 2;
        if (a.count == 1) {
            // The last key: the index becomes empty; its nodes stay unused in the file.
            keyIndex.root = kNoNode;
            keyIndex.freeHead = kNoNode;
            wrstart();
            return 1;
        }
        for (int j = i; j < a.count - 1; ++j) {
            setKey(a.key[j], a.key[j + 1]);
            a.value[j] = a.value[j + 1];
            a.child[j + 1] = a.child[j + 2];
        }
        --a.count;
        writenode(position, a);
        return a.count >= minKeys ? 1 : 0;
    }

    if (a.count <= 0) contentFatal("fread in readnode");

    if (found) {
        // Swap with the predecessor: the last key of the rightmost leaf of child[i].
        int32_t lPos = a.child[i];
        IndexNode l;
        int d = depth + 1;
        checkDepth(d);
        readnode(lPos, l);
        while (l.child[0] != kNoNode) {
            checkDepth(++d);
            lPos = l.child[l.count];
            readnode(lPos, l);
        }
        if (l.count <= 0) contentFatal("fread in readnode");
        setKey(a.key[i], l.key[l.count - 1]);
        a.value[i] = l.value[l.count - 1];
        setKey(l.key[l.count - 1], k);
        writenode(position, a);
        writenode(lPos, l);
    }

    const int r = deleteFrom(k, a.child[i], depth + 1);
    if (r != 0) return r;

    IndexNode b;
    IndexNode c;
    if (i == a.count) {
        // Last child: borrow from the left sibling, merge when it has none to spare.
        const int s = i - 1;
        const int32_t bPos = a.child[i - 1];
        const int32_t cPos = a.child[i];
        readnode(bPos, b);
        readnode(cPos, c);
        if (b.count <= 0 || c.count >= kMaxNodeKeys) contentFatal("fread in readnode");
        for (int j = c.count - 1; j >= 0; --j) {
            setKey(c.key[j + 1], c.key[j]);
            c.value[j + 1] = c.value[j];
        }
        for (int j = c.count; j >= 0; --j) c.child[j + 1] = c.child[j];
        setKey(c.key[0], a.key[s]);
        c.value[0] = a.value[s];
        c.child[0] = b.child[b.count];
        ++c.count;
        setKey(a.key[s], b.key[b.count - 1]);
        a.value[s] = b.value[b.count - 1];
        --b.count;
        if (b.count >= kMinNodeKeys) {
            writenode(position, a);
            writenode(bPos, b);
            writenode(cPos, c);
            return 1;
        }
        return mergeChildren(position, a, s, bPos, b, cPos, c, minKeys);
    }

    const int s = i;
    const int32_t bPos = a.child[i];
    const int32_t cPos = a.child[i + 1];
    readnode(bPos, b);
    readnode(cPos, c);
    if (c.count > kMinNodeKeys) {
        if (b.count >= kMaxNodeKeys) contentFatal("fread in readnode");
        setKey(b.key[b.count], a.key[s]);
        b.value[b.count] = a.value[s];
        b.child[b.count + 1] = c.child[0];
        ++b.count;
        setKey(a.key[s], c.key[0]);
        a.value[s] = c.value[0];
        for (int j = 0; j < c.count - 1; ++j) {
            setKey(c.key[j], c.key[j + 1]);
            c.value[j] = c.value[j + 1];
        }
        for (int j = 0; j < c.count; ++j) c.child[j] = c.child[j + 1];
        --c.count;
        writenode(position, a);
        writenode(bPos, b);
        writenode(cPos, c);
        return 1;
    }
    return mergeChildren(position, a, s, bPos, b, cPos, c, minKeys);
}

void deleteKey(const uint8_t* k) {
    if (keyIndex.root == kNoNode) return;
    if (deleteFrom(k, keyIndex.root, 1) != 0) return;
    // The root lost its last key: its only child becomes the root.
    const int32_t oldRoot = keyIndex.root;
    const int32_t newRoot = keyIndex.rootCache.child[0];
    freeNode(oldRoot);
    if (newRoot != kNoNode) {
        IndexNode node;
        readnode(newRoot, node);
        keyIndex.rootCache = node;
    }
    keyIndex.root = newRoot;
    wrstart(false);
}

void openIndex(int number) {
    keyIndex.current = number;
    keyIndex.keyLength = keyIndex.keyLengthTable[number];
    keyIndex.root = kNoNode;
    keyIndex.freeHead = kNoNode;
    closeFile(keyIndex.fileTable[number]);
    keyIndex.file = -1;
    const std::string failure = "fopen of " + keyIndex.indexPath;
    int fd = openExistingFile(keyIndex.indexPath.c_str(), keyIndex.access);
    if (fd >= 0) {
        keyIndex.file = fd;
        keyIndex.fileTable[number] = fd;
        rdstart();
        return;
    }
    // Only a file that does not exist is created; one that exists but cannot be
    // opened is left as it is.
    if (errno != ENOENT || !keyIndex.createMissing) contentFatal(failure.c_str());
    fd = createNewFile(keyIndex.indexPath.c_str());
    if (fd < 0) contentFatal(failure.c_str());
    keyIndex.file = fd;
    keyIndex.fileTable[number] = fd;
    wrstart();
}

void switchTo(int number) {
    keyIndex.current = number;
    keyIndex.file = keyIndex.fileTable[number];
    keyIndex.keyLength = keyIndex.keyLengthTable[number];
    keyIndex.root = kNoNode;
    keyIndex.freeHead = kNoNode;
    rdstart();
}

bool prepare(int number) {
    if (number < 0 || number >= kIndexSlots || keyIndex.fileTable[number] < 0) return false;
    if (number != keyIndex.current || keyIndex.file != keyIndex.fileTable[number]) switchTo(number);
    return true;
}

}  // namespace

int32_t indexOp(char op, const uint8_t* key, int32_t value, int indexNumber) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(op)));
    const bool isSearch = c == 'S' || c == 'N';
    if (indexNumber < 0 || indexNumber >= kIndexSlots) return isSearch ? -1 : 0;
    if (c == 'O') {
        openIndex(indexNumber);
        return 0;
    }
    if (c != 'C' && !isSearch && c != 'I' && c != 'D') return 0;
    if (!prepare(indexNumber)) return isSearch ? -1 : 0;
    switch (c) {
    case 'C':
        closeFile(keyIndex.fileTable[indexNumber]);
        keyIndex.file = -1;
        keyIndex.root = kNoNode;
        keyIndex.freeHead = kNoNode;
        return 0;
    case 'S':
        return search(key, false);
    case 'N':
        return search(key, true);
    case 'I':
        insertKey(key, value);
        return 0;
    default:
        deleteKey(key);
        return 0;
    }
}

void indexWalk(int indexNumber, const std::function<void(const uint8_t*, int32_t)>& visit) {
    if (!prepare(indexNumber)) return;
    std::unordered_set<int32_t> seen;
    std::function<void(int32_t, int)> walk = [&](int32_t position, int depth) {
        if (position == kNoNode) return;
        checkDepth(depth);
        // A node reached twice would make the listing repeat (or, through a
        // circle, never end).
        if (!seen.insert(position).second) contentFatal("fread in readnode");
        IndexNode node;
        readnode(position, node);
        for (int j = 0; j < node.count; ++j) {
            walk(node.child[j], depth + 1);
            visit(node.key[j], node.value[j]);
        }
        walk(node.child[node.count], depth + 1);
    };
    walk(keyIndex.root, 1);
}

int indexDepth(int indexNumber) {
    if (!prepare(indexNumber)) return 0;
    int depth = 0;
    int32_t position = keyIndex.root;
    IndexNode node;
    while (position != kNoNode) {
        checkDepth(++depth);
        readnode(position, node);
        position = node.child[0];
    }
    return depth;
}
