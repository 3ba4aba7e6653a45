// The key index: a disk-resident B-tree of fixed-length byte keys to signed 32-bit
// values (for the courseware: text keys to header block numbers).
//
// File: an 8-byte start record (root position, free-list head; -1 = none), then
// nodes of 166 + 20 L bytes at any byte offset: count (16-bit), value[20],
// child[21] (byte offsets, -1 = none), key[20] of L bytes. Up to 20 keys a node,
// at least 10 except in the root; all leaves at one depth; free nodes are linked
// through child[0].
//
// Every request goes through indexOp. The module holds up to ten open indexes;
// the current one's root node is kept in rootCache and never read from the file
// during a search. Writes go through at once.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "content/fileaccess.h"

constexpr int kIndexSlots = 10;
constexpr int kMaxNodeKeys = 20;
constexpr int kMinNodeKeys = 10;
constexpr int kMaxKeyLength = 10;
constexpr int kStartRecordSize = 8;
// Deeper than any tree the format can hold (a 2 GB file has fewer than 2^24 nodes
// of at least 11 children); a longer path means child links that run in a circle.
constexpr int kMaxIndexDepth = 32;
constexpr int32_t kNoNode = -1;

constexpr int indexNodeSize(int keyLength) { return 166 + 20 * keyLength; }

struct IndexNode {
    int16_t count = 0;
    int32_t value[kMaxNodeKeys] = {};
    int32_t child[kMaxNodeKeys + 1] = {};
    uint8_t key[kMaxNodeKeys][kMaxKeyLength] = {};
};

struct KeyIndex {
    std::string indexPath;  // file used by the next open
    int fileTable[kIndexSlots];
    int keyLengthTable[kIndexSlots];
    int current = 0;
    int file = -1;
    int keyLength = 4;
    int32_t root = kNoNode;
    int32_t freeHead = kNoNode;
    IndexNode rootCache;

    // How the next open treats the file. The courseware reads only and has a
    // missing index created empty; the course tools write (ReadWrite) or refuse
    // to create anything while they inspect (createMissing false).
    FileAccess access = FileAccess::ReadOnly;
    bool createMissing = true;

    // Nodes read from the file (root reads from rootCache not counted).
    uint64_t nodeReads = 0;

    KeyIndex();
};

extern KeyIndex keyIndex;

// The index path of the next open.
void setIndexPath(const char* path);
// Key length (1 ... 10 bytes) of an index number; slot 0 starts at 4.
void setIndexKeyLength(int indexNumber, int keyLength);

// op (case-insensitive): 'O' open, 'C' close, 'S' search, 'N' next-key search,
// 'I' insert, 'D' delete; any other letter does nothing and gives 0.
// S: value of the key or -1. N: value of the smallest key not less than the key,
// else of the greatest key, -1 for an empty index. O, C, I, D: 0.
// An index number outside 0 ... 9, or one that is not open, gives -1 for S and N
// and 0 otherwise.
// Failures: "fseek/fread in rdstart", "fseek/fwrite in wrstart", "fseek/fread in
// readnode", "fseek/fwrite in writenode", "fseek in getnode"; an index that can be
// neither opened nor created: "fopen of " and the path.
int32_t indexOp(char op, const uint8_t* key, int32_t value, int indexNumber);

// A text key as 4 bytes, most significant first: byte order is numeric order for
// keys >= 0, and negative keys sort after all of them.
void packKey32(int32_t key, uint8_t out[4]);
int32_t unpackKey32(const uint8_t* bytes);

// Unsigned byte comparison over the current key length.
int compareKeys(const uint8_t* a, const uint8_t* b);
// First key of the node not less than key (count when every key is less).
int lowerBound(const uint8_t* key, const IndexNode& node);

// Node (de)serialisation with the given key length.
void decodeIndexNode(const uint8_t* raw, int keyLength, IndexNode& node);
void encodeIndexNode(const IndexNode& node, int keyLength, uint8_t* raw);

// Visits every key of the current index in increasing order, with the same checks
// as a search (node counts, depth). Used by the tools to list an index.
void indexWalk(int indexNumber, const std::function<void(const uint8_t* key, int32_t value)>& visit);

// Depth of the current index (0 = empty, 1 = the root alone), following child[0].
int indexDepth(int indexNumber);
