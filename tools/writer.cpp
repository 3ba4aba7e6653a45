#include "tools/writer.h"

#include "tools/scratch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "content/contentfile.h"
#include "content/keyindex.h"
#include "tools/storefiles.h"
#include "content/textdb.h"

int32_t appendTextBlocks(std::vector<uint8_t>& image, const std::string& stream, int16_t textValue,
                         uint8_t scrambleOffset) {
    const auto first = static_cast<int32_t>((image.size() - kTcHeaderSize) / kTextBlockSize);
    size_t blockStart = image.size();
    image.resize(image.size() + kTextBlockSize, 0);
    putLe16(&image[blockStart + kTextValueOffset], textValue);
    size_t pos = blockStart + kHeaderBlockTextOffset;
    size_t end = blockStart + kTextBlockSize;
    auto pad = [&]() {
        while (pos < end) image[pos++] = kFiller;
    };
    const auto* s = reinterpret_cast<const uint8_t*>(stream.data());
    size_t i = 0;
    while (i < stream.size()) {
        const size_t length =
            std::min<size_t>(static_cast<size_t>(streamItemLength(s[i], i + 1 < stream.size() ? s[i + 1] : 0)),
                             stream.size() - i);
        if (pos + length > end) {
            pad();
            const size_t next = image.size();
            putLe32(&image[blockStart], static_cast<int32_t>((next - kTcHeaderSize) / kTextBlockSize));
            image.resize(image.size() + kTextBlockSize, 0);
            blockStart = next;
            pos = blockStart + kDataBlockTextOffset;
            end = blockStart + kTextBlockSize;
        }
        std::memcpy(&image[pos], s + i, length);
        pos += length;
        i += length;
    }
    if (pos < end) image[pos++] = kEndOfText;
    pad();
    putLe32(&image[blockStart], kNoBlock);
    // Scramble the text parts of the new blocks.
    for (size_t b = kTcHeaderSize + static_cast<size_t>(first) * kTextBlockSize; b < image.size(); b += kTextBlockSize) {
        const size_t from = b + (b == kTcHeaderSize + static_cast<size_t>(first) * kTextBlockSize ? kHeaderBlockTextOffset
                                                                                                  : kDataBlockTextOffset);
        for (size_t k = from; k < b + kTextBlockSize; ++k) image[k] = static_cast<uint8_t>(image[k] + scrambleOffset);
    }
    return first;
}

std::vector<uint8_t> textDatabaseHeader(const CourseSource& course) {
    std::vector<uint8_t> h(kTcHeaderSize, 0);
    putLe16(&h[8], course.clickSpeed);
    putLe16(&h[10], course.scrollSpeed);
    putLe16(&h[12], course.squashSpeed);
    putLe16(&h[14], course.printerMode);
    h[16] = course.scrambleOffset;
    return h;
}

std::vector<const SourceText*> textsInIndexOrder(const CourseSource& course) {
    std::vector<const SourceText*> order;
    for (const SourceText& t : course.texts) order.push_back(&t);
    std::sort(order.begin(), order.end(), [](const SourceText* a, const SourceText* b) {
        return static_cast<uint32_t>(a->key) < static_cast<uint32_t>(b->key);
    });
    return order;
}

namespace {

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, const std::string& shown,
                    std::string& error) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        error = shown + ": " + (errno ? std::strerror(errno) : "cannot be written");
        return false;
    }
    return true;
}

void writeEntries(const std::vector<SourceEntry>& entries) {
    writeCntntctl(static_cast<int16_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        setEntry(entries[i].key, entries[i].title.data(), entries[i].title.size());
        writeCntntdat(static_cast<int16_t>(i));
    }
}

// The name a file of a build in memory has while the store modules write it.
std::string memoryName(const char* file) { return std::string("coursetool-build:") + file; }

}  // namespace

bool buildCourseImages(const CourseSource& course, CourseImages& images, std::string& error) {
    images = CourseImages{};
    // Text database.
    const std::vector<const SourceText*> order = textsInIndexOrder(course);
    images.db = textDatabaseHeader(course);
    std::vector<int32_t> firstBlocks;
    for (const SourceText* t : order) {
        if ((images.db.size() - kTcHeaderSize) / kTextBlockSize > 19000000) {
            error = "the texts need more blocks than a database can address";
            return false;
        }
        firstBlocks.push_back(appendTextBlocks(images.db, t->stream, t->value, course.scrambleOffset));
    }

    // The key index and the content files, written by the store's own modules
    // into files held in memory.
    const std::string idx = memoryName("k38text.idx");
    const std::string mai = memoryName("k38cntnt.mai");
    const std::string apd = memoryName("k38cntnt.apd");
    images.idx.assign(kStartRecordSize, 0xFF);  // an empty index: no root, no free node
    mapMemoryFile(idx, &images.idx);
    mapMemoryFile(mai, &images.mai);
    mapMemoryFile(apd, &images.apd);
    ThrowingReporter reporter;
    const FileAccess savedAccess = keyIndex.access;
    const bool savedCreate = keyIndex.createMissing;
    bool ok = true;
    try {
        // Key index, built by the index module's own insertion.
        keyIndex.access = FileAccess::ReadWrite;
        keyIndex.createMissing = false;
        setIndexPath(idx.c_str());
        setIndexKeyLength(0, 4);
        indexOp('O', nullptr, 0, 0);
        for (size_t i = 0; i < order.size(); ++i) {
            uint8_t key[4];
            packKey32(order[i]->key, key);
            indexOp('I', key, firstBlocks[i], 0);
        }
        indexOp('C', nullptr, 0, 0);

        // Content files: written record by record.
        openContentFiles(mai.c_str(), apd.c_str(), FileAccess::ReadWrite);
        selectContentFile(MainContentFile);
        writeEntries(course.mainEntries);
        selectContentFile(MockContentFile);
        writeEntries(course.apdEntries);
        closeContentFiles();
    } catch (const StoreFailure& f) {
        error = "course files in memory: " + (f.error ? std::string(std::strerror(f.error)) : std::string("cannot be written")) +
                " (" + f.text + ")";
        try {
            indexOp('C', nullptr, 0, 0);
        } catch (const StoreFailure&) {
        }
        closeContentFiles();
        ok = false;
    }
    keyIndex.access = savedAccess;
    keyIndex.createMissing = savedCreate;
    mapMemoryFile(idx, nullptr);
    mapMemoryFile(mai, nullptr);
    mapMemoryFile(apd, nullptr);
    if (!ok) return false;

    images.hasPrologue = course.hasPrologue;
    for (const std::string& line : course.prologue) {
        images.prologue.insert(images.prologue.end(), line.begin(), line.end());
        images.prologue.push_back('\r');
        images.prologue.push_back('\n');
    }
    return true;
}

namespace {

// The files of one build, written into a fresh folder inside OUT and moved into
// place at the end, so that a failure leaves OUT as it was.
bool writeInto(const CourseSource& course, const CourseImages& images, const std::string& work, const std::string& outDir,
               std::string& error) {
    namespace fs = std::filesystem;
    const auto path = [&](const char* name) { return (fs::path(work) / name).string(); };
    const auto shown = [&](const char* name) { return (fs::path(outDir) / name).string(); };
    if (!writeWholeFile(path("k38text.dat"), images.db, shown("k38text.dat"), error) ||
        !writeWholeFile(path("k38text.idx"), images.idx, shown("k38text.idx"), error) ||
        !writeWholeFile(path("k38cntnt.mai"), images.mai, shown("k38cntnt.mai"), error) ||
        !writeWholeFile(path("k38cntnt.apd"), images.apd, shown("k38cntnt.apd"), error))
        return false;
    if (images.hasPrologue && !writeWholeFile(path("CONSTTN.DAT"), images.prologue, shown("CONSTTN.DAT"), error))
        return false;

    std::vector<const char*> names = {"k38text.dat", "k38text.idx", "k38cntnt.mai", "k38cntnt.apd"};
    if (course.hasPrologue) names.push_back("CONSTTN.DAT");
    // A rename inside one folder fails only when a folder holds the name.
    for (const char* name : names) {
        std::error_code ec;
        if (fs::is_directory(shown(name), ec)) {
            error = shown(name) + ": " + std::strerror(EISDIR);
            return false;
        }
    }
    for (const char* name : names) {
        if (::rename(path(name).c_str(), shown(name).c_str()) != 0) {
            error = shown(name) + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

bool writeCourse(const CourseSource& course, const std::string& outDir, std::string& error) {
    CourseImages images;
    return buildCourseImages(course, images, error) && writeCourse(course, images, outDir, error);
}

bool writeCourse(const CourseSource& course, const CourseImages& images, const std::string& outDir, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(outDir, ec) && !fs::is_directory(outDir, ec)) {
        error = outDir + ": " + std::strerror(ENOTDIR) + " (a file of that name is in the way)";
        return false;
    }
    fs::create_directories(outDir, ec);
    if (ec || !fs::is_directory(outDir)) {
        error = outDir + ": cannot create the directory: " + (ec ? ec.message() : std::strerror(ENOTDIR));
        return false;
    }
    // Scratch folders that a build killed outright left behind.
    clearStaleScratch(outDir, ".coursetool-");
    const std::string work =
        makeScratchFolder(outDir, ".coursetool-", {"k38text.dat", "k38text.idx", "k38cntnt.mai", "k38cntnt.apd", "CONSTTN.DAT"});
    if (work.empty()) {
        error = outDir + ": cannot write into the directory: " + std::strerror(errno);
        return false;
    }
    const bool ok = writeInto(course, images, work, outDir, error);
    fs::remove_all(work, ec);
    releaseScratch();
    return ok;
}
