#include "tools/check.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

#include "content/contentfile.h"
#include "content/failure.h"
#include "content/keyindex.h"
#include "tools/screenfit.h"
#include "tools/source.h"
#include "tools/storefiles.h"
#include "content/textdb.h"

namespace {

std::string at(int64_t position) { return "node at " + std::to_string(position); }

}  // namespace

void scanIndexImage(const std::vector<uint8_t>& image, int keyLength, IndexScan& scan,
                    std::vector<std::string>& problems) {
    scan = IndexScan{};
    if (image.size() < static_cast<size_t>(kStartRecordSize)) {
        problems.push_back("shorter than the 8-byte start record (fread in rdstart)");
        return;
    }
    const int32_t root = getLe32(image.data());
    const int32_t freeHead = getLe32(image.data() + 4);
    const int size = indexNodeSize(keyLength);
    const auto fits = [&](int32_t p) {
        return p >= kStartRecordSize && static_cast<int64_t>(p) + size <= static_cast<int64_t>(image.size());
    };
    std::set<int32_t> treeNodes;
    int leafDepth = -1;
    bool depthReported = false;

    scan.items.reserve(image.size() / static_cast<size_t>(size) * kMaxNodeKeys);
    // Keys are compared where they lie in the image; lo and hi bound a subtree.
    std::function<void(int32_t, int, const std::string_view*, const std::string_view*)> visit =
        [&](int32_t p, int depth, const std::string_view* lo, const std::string_view* hi) {
            const bool isRoot = depth == 1;
            if (!fits(p)) {
                problems.push_back(at(p) + " lies outside the file (" +
                                   (isRoot ? "fread in rdstart" : p < 0 ? "fseek in readnode" : "fread in readnode") + ")");
                return;
            }
            if (!treeNodes.insert(p).second) {
                problems.push_back(at(p) + " is reached twice: child links run in a circle or are shared (fread in readnode)");
                return;
            }
            if (depth > kMaxIndexDepth) {
                problems.push_back(at(p) + " lies deeper than " + std::to_string(kMaxIndexDepth) + " levels (fread in readnode)");
                return;
            }
            IndexNode n;
            decodeIndexNode(image.data() + p, keyLength, n);
            if (n.count < 0 || n.count > kMaxNodeKeys) {
                problems.push_back(at(p) + ": count " + std::to_string(n.count) + " outside 0 ... 20 (" +
                                   (isRoot ? "fread in rdstart" : "fread in readnode") + ")");
                return;
            }
            if (isRoot && n.count < 1) problems.push_back(at(p) + ": the root holds no key (an empty index has root -1)");
            if (!isRoot && n.count < kMinNodeKeys)
                problems.push_back(at(p) + ": " + std::to_string(n.count) + " keys, fewer than 10");
            const auto key = [&](int j) {
                return std::string_view(reinterpret_cast<const char*>(image.data()) + p + 166 + static_cast<ptrdiff_t>(keyLength) * j,
                                        static_cast<size_t>(keyLength));
            };
            for (int j = 1; j < n.count; ++j)
                if (!(key(j - 1) < key(j))) problems.push_back(at(p) + ": keys " + std::to_string(j - 1) + " and " + std::to_string(j) + " out of order");
            if (n.count > 0 && lo && !(*lo < key(0))) problems.push_back(at(p) + ": key 0 not above the key before this subtree");
            if (n.count > 0 && hi && !(key(n.count - 1) < *hi)) problems.push_back(at(p) + ": last key not below the key after this subtree");
            const bool leaf = n.child[0] == kNoNode;
            if (leaf) {
                for (int j = 1; j <= n.count; ++j)
                    if (n.child[j] != kNoNode) {
                        problems.push_back(at(p) + ": a leaf (child 0 is -1) with child " + std::to_string(j) + " set");
                        break;
                    }
                if (leafDepth < 0) {
                    leafDepth = depth;
                } else if (leafDepth != depth && !depthReported) {
                    problems.push_back(at(p) + ": a leaf at depth " + std::to_string(depth) + ", another at depth " + std::to_string(leafDepth));
                    depthReported = true;
                }
                for (int j = 0; j < n.count; ++j) scan.items.emplace_back(key(j), n.value[j]);
                return;
            }
            for (int j = 0; j <= n.count; ++j) {
                if (n.child[j] == kNoNode) {
                    problems.push_back(at(p) + ": an inner node without child " + std::to_string(j));
                } else {
                    const std::string_view l = j > 0 ? key(j - 1) : std::string_view();
                    const std::string_view h = j < n.count ? key(j) : std::string_view();
                    visit(n.child[j], depth + 1, j > 0 ? &l : lo, j < n.count ? &h : hi);
                }
                if (j < n.count) scan.items.emplace_back(key(j), n.value[j]);
            }
        };
    if (root != kNoNode) visit(root, 1, nullptr, nullptr);
    scan.nodes = static_cast<int>(treeNodes.size());
    scan.depth = leafDepth < 0 ? 0 : leafDepth;

    std::set<int32_t> freeNodes;
    for (int32_t p = freeHead; p != kNoNode;) {
        if (!fits(p)) {
            problems.push_back("free list: " + at(p) + " lies outside the file");
            break;
        }
        if (treeNodes.count(p)) {
            problems.push_back("free list: " + at(p) + " is also a node of the tree");
            break;
        }
        if (!freeNodes.insert(p).second) {
            problems.push_back("free list: runs in a circle at " + at(p));
            break;
        }
        p = getLe32(image.data() + p + 82);
    }
    scan.freeNodes = static_cast<int>(freeNodes.size());

    std::vector<int32_t> all(treeNodes.begin(), treeNodes.end());
    all.insert(all.end(), freeNodes.begin(), freeNodes.end());
    std::sort(all.begin(), all.end());
    for (size_t i = 1; i < all.size(); ++i)
        if (all[i] - all[i - 1] < size) problems.push_back(at(all[i - 1]) + " and " + at(all[i]) + " overlap");
}

CheckResult checkCourse(const std::string& db, const std::string& idx, const std::string& mai, const std::string& apd) {
    CheckResult result;
    auto& problems = result.problems;
    ThrowingReporter reporter;
    const StoreFiles files{db, idx, mai, apd};

    // Key index: its structure from the bytes, then every key through the reader.
    IndexScan scan;
    bool haveIndex = false;
    {
        int fd = openExistingFile(idx.c_str(), FileAccess::ReadOnly);
        const int64_t size = fileSizeOf(fd);
        std::vector<uint8_t> image(static_cast<size_t>(std::max<int64_t>(size, 0)));
        const bool read = fd >= 0 && size >= 0 && readAt(fd, image.data(), image.size(), 0) == image.size();
        closeFile(fd);
        if (!read) {
            const std::string why = openProblem(idx);
            problems.push_back(idx + ": " + (why.empty() ? "cannot be read" : why) + " (fopen of " + idx + ")");
        } else {
            std::vector<std::string> found;
            scanIndexImage(image, 4, scan, found);
            for (const std::string& m : found) problems.push_back(idx + ": " + m);
            haveIndex = true;
        }
    }
    if (haveIndex) {
        try {
            keyIndex.access = FileAccess::ReadOnly;
            keyIndex.createMissing = false;
            setIndexKeyLength(0, 4);
            setIndexPath(idx.c_str());
            indexOp('O', nullptr, 0, 0);
            for (const auto& [key, value] : scan.items) {
                const int32_t got = indexOp('S', reinterpret_cast<const uint8_t*>(key.data()), 0, 0);
                if (got != value)
                    problems.push_back(idx + ": a search for key " + std::to_string(unpackKey32(reinterpret_cast<const uint8_t*>(key.data()))) +
                                       " gives " + std::to_string(got) + ", not " + std::to_string(value));
            }
        } catch (const StoreFailure& f) {
            problems.push_back(describeStoreFailure(f, files));
        }
        try {
            indexOp('C', nullptr, 0, 0);
        } catch (const StoreFailure&) {
        }
    }
    std::set<int32_t> keys;
    for (const auto& [key, value] : scan.items) keys.insert(unpackKey32(reinterpret_cast<const uint8_t*>(key.data())));

    // Text database: header, and the chain of every text in the index.
    int texts = 0;
    size_t settingProblems = 0;
    std::map<int32_t, int16_t> textValues;
    try {
        tcd_open(db.c_str());
        tc_read();
        const Settings& s = textDatabase.header.settings;
        for (const std::string& m : settingsOutOfRange(s.clickSpeed, s.scrollSpeed, s.squashSpeed, s.printerMode)) {
            problems.push_back(db + ": header: " + m);
            ++settingProblems;
        }
        const int64_t rest = (textDatabase.fileSize - kTcHeaderSize) % kTextBlockSize;
        if (rest) result.warnings.push_back(db + ": ends in a partial block of " + std::to_string(rest) + " bytes");
        for (const auto& [rawKey, block] : scan.items) {
            const int32_t key = unpackKey32(reinterpret_cast<const uint8_t*>(rawKey.data()));
            const std::string name = db + ": text " + std::to_string(key) + " (block " + std::to_string(block) + "): ";
            try {
                const TextRead t = readTextBytes(block);
                ++texts;
                textValues[key] = t.textValue;
                if (t.cutItems)
                    problems.push_back(name + std::to_string(t.cutItems) +
                                       " character(s) or control sequence(s) cut short: at a block end, or a lead byte before a "
                                       "line end, filler, the end byte or a control");
                if (t.undefinedControls)
                    problems.push_back(name + std::to_string(t.undefinedControls) + " undefined text control(s)");
            } catch (const StoreFailure& f) {
                const std::string why = chainProblem(block);
                problems.push_back(name + (why.empty() ? "cannot be read" : why) + " (" + f.text + ")");
            }
        }
    } catch (const StoreFailure& f) {
        problems.push_back(describeStoreFailure(f, files));
    }
    tcd_close();
    // The index and the texts can be read as the courseware reads them.
    const bool textsSound = problems.size() == settingProblems;

    // Content files: counts, and the texts their entries imply.
    int entries[2] = {0, 0};
    std::vector<int32_t> questions;  // each once, in the order of the files
    std::vector<std::string> askedAt;
    std::vector<int32_t> shown;  // the questions among the entries the screens use
    std::map<int32_t, std::string> shownAt;
    bool contentOpens = !mai.empty();
    for (const std::string& path : {mai, apd}) {
        const std::string why = contentOpens ? openProblem(path) : "";
        if (!why.empty()) {
            problems.push_back(path + ": " + why);
            contentOpens = false;
        }
    }
    if (contentOpens) {
        try {
            openContentFiles(mai.c_str(), apd.c_str());
            for (int which : {MainContentFile, MockContentFile}) {
                const std::string& path = which == MainContentFile ? mai : apd;
                selectContentFile(which);
                try {
                    const int16_t count = readCntntctl();
                    const int64_t size = fileSizeOf(contentStore.files[which]);
                    const int64_t present = size >= 2 ? (size - 2) / kEntryRecordSize : 0;
                    if (count < 0) problems.push_back(path + ": count " + std::to_string(count) + " is negative");
                    if (count > present)
                        problems.push_back(path + ": count " + std::to_string(count) + ", but the file holds " +
                                           std::to_string(present) + " records (fread in read of cntntdat)");
                    if (count > kTocPlaces)
                        result.warnings.push_back(path + ": " + std::to_string(count) + " entries; " +
                                                  entriesPastTocMessage(count));
                    const int64_t n = std::min<int64_t>(count, present);
                    for (int64_t i = 0; i < n; ++i) {
                        readCntntdat(static_cast<int16_t>(i));
                        ++entries[which];
                        const int32_t k = entryKey();
                        if (k < -1)
                            result.warnings.push_back(path + ": entry " + std::to_string(i + 1) + " has key " +
                                                      std::to_string(k) + ", neither heading, mock examination nor question");
                        const std::string entry = path + ": entry " + std::to_string(i + 1) + " (key " + std::to_string(k) + ")";
                        for (int32_t implied : impliedKeys(k)) {
                            if (!keys.count(implied)) problems.push_back(entry + ": no text under key " + std::to_string(implied));
                        }
                        if (k > 0 && i < kTocPlaces && !shownAt.count(k)) {
                            shown.push_back(k);
                            shownAt.emplace(k, entry);
                        }
                        if (k > 0 && std::find(questions.begin(), questions.end(), k) == questions.end()) {
                            questions.push_back(k);
                            askedAt.push_back(entry);
                            const auto v = textValues.find(k);
                            if (v != textValues.end() && (v->second < 1 || v->second > 5))
                                result.warnings.push_back(entry + ": question " + std::to_string(k) + " has textValue " +
                                                          std::to_string(v->second) +
                                                          ", not the number of a choice (1 ... 5)");
                        }
                    }
                } catch (const StoreFailure& f) {
                    problems.push_back(describeStoreFailure(f, files));
                }
            }
        } catch (const StoreFailure& f) {
            problems.push_back(describeStoreFailure(f, files));
        }
        closeContentFiles();
    }
    for (const KeyClash& c : questionKeyClashes(questions)) result.warnings.push_back(askedAt[c.second] + ": " + c.message);

    // The question screens, laid out as the courseware lays them out, when the
    // index and the texts are sound.
    if (textsSound && !shown.empty()) {
        std::vector<QuestionOnScreen> fits;
        std::string error;
        if (!fitQuestions(db, idx, shown, fits, error)) problems.push_back(error);
        for (const QuestionOnScreen& q : fits)
            for (const FitProblem& p : questionFitProblems(q)) result.warnings.push_back(shownAt[q.key] + ": " + p.message);
    }

    result.summary = std::to_string(texts) + " texts, index of depth " + std::to_string(scan.depth) + " with " +
                     std::to_string(scan.nodes) + " nodes and " + std::to_string(scan.freeNodes) + " free";
    if (!mai.empty()) result.summary += ", " + std::to_string(entries[0]) + " + " + std::to_string(entries[1]) + " entries";
    result.summary += problems.empty() ? ": no problems" : ": " + std::to_string(problems.size()) + " problem(s)";
    return result;
}
