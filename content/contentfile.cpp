#include "content/contentfile.h"

#include <cstring>

#include "content/failure.h"

ContentStore contentStore;

namespace {

int64_t recordOffset(int16_t i) { return 2 + static_cast<int64_t>(kEntryRecordSize) * i; }

int currentFile() { return contentStore.files[contentStore.current == MockContentFile ? 1 : 0]; }

}  // namespace

void openContentFiles(const char* mainPath, const char* mockPath, FileAccess access) {
    closeContentFiles();
    contentStore.files[0] = openExistingFile(mainPath, access);
    if (contentStore.files[0] < 0) contentFatal("fopen of k38cntnt.mai");
    contentStore.files[1] = openExistingFile(mockPath, access);
    if (contentStore.files[1] < 0) contentFatal("fopen of k38cntnt.apd");
    contentStore.current = MainContentFile;
}

void selectContentFile(int which) { contentStore.current = which == MockContentFile ? MockContentFile : MainContentFile; }

int16_t readCntntctl() {
    const int fd = currentFile();
    if (fd < 0) contentFatal("fseek in read of cntntctl");
    uint8_t raw[2];
    if (readAt(fd, raw, 2, 0) != 2) contentFatal("fread in read of cntntctl");
    return getLe16(raw);
}

void writeCntntctl(int16_t count) {
    const int fd = currentFile();
    if (fd < 0) contentFatal("fseek in write of cntntctl");
    uint8_t raw[2];
    putLe16(raw, count);
    if (!writeAt(fd, raw, 2, 0)) contentFatal("fwrite in write of cntntctl");
}

void readCntntdat(int16_t i) {
    const int fd = currentFile();
    const int64_t offset = recordOffset(i);
    if (fd < 0 || offset < 0) contentFatal("fseek in read of cntntdat");
    uint8_t raw[kEntryRecordSize];
    if (readAt(fd, raw, sizeof raw, offset) != sizeof raw) contentFatal("fread in read of cntntdat");
    std::memcpy(contentStore.entryBuffer, raw, sizeof raw);
}

void writeCntntdat(int16_t i) {
    const int fd = currentFile();
    const int64_t offset = recordOffset(i);
    if (fd < 0 || offset < 0) contentFatal("fseek in write of cntntdat");
    if (!writeAt(fd, contentStore.entryBuffer, kEntryRecordSize, offset)) contentFatal("fwrite in write of cntntdat");
}

void closeContentFiles() {
    closeFile(contentStore.files[0]);
    closeFile(contentStore.files[1]);
    contentStore.current = MainContentFile;
}

int entryCountClamp(int16_t count) {
    if (count < 0) return 0;
    return count > kMaxCourseEntries ? kMaxCourseEntries : count;
}

int32_t entryKey() { return getLe32(contentStore.entryBuffer); }

void entryTitle(char out[kEntryTitleSize + 1]) {
    std::memcpy(out, contentStore.entryBuffer + 4, kEntryTitleSize);
    out[kEntryTitleSize] = '\0';
}

void setEntry(int32_t key, const char* title, size_t titleLength) {
    std::memset(contentStore.entryBuffer, 0, sizeof contentStore.entryBuffer);
    putLe32(contentStore.entryBuffer, key);
    if (titleLength > kEntryTitleSize) titleLength = kEntryTitleSize;
    if (titleLength > 0) std::memcpy(contentStore.entryBuffer + 4, title, titleLength);
}
