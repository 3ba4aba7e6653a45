// `coursetool check`: the invariants of the key index, the block chains of the
// texts, the keys the entries imply, and the settings in the header.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct IndexScan {
    std::vector<std::pair<std::string, int32_t>> items;  // keys (raw bytes) and values in the order walked
    int depth = 0;      // levels of the tree (0 for an empty index)
    int nodes = 0;      // nodes in the tree
    int freeNodes = 0;  // nodes on the free list
};

// Checks an index file image: the start record, every node's position, count,
// key order and key range, that all leaves lie at one depth, that no node is
// reached twice, and the free list. Each problem is appended as one message.
void scanIndexImage(const std::vector<uint8_t>& image, int keyLength, IndexScan& scan,
                    std::vector<std::string>& problems);

struct CheckResult {
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
    std::string summary;
};

// mai and apd may both be empty (then the entries are not checked).
CheckResult checkCourse(const std::string& db, const std::string& idx, const std::string& mai, const std::string& apd);
