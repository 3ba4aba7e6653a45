// The content files: the main list of entries ("k38cntnt.mai") and the mock-
// examination list ("k38cntnt.apd"). Each is a signed 16-bit count followed by
// 44-byte records: a signed 32-bit base text key and a 40-byte Shift-JIS title,
// padded with NUL (a title of 40 bytes has none).
//
// Both files stay open; one of them is current, and every read or write goes to
// it. The record read last sits in the one entry buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "content/fileaccess.h"

enum ContentFileId : int { MainContentFile = 0, MockContentFile = 1 };

constexpr int kEntryRecordSize = 44;
constexpr int kEntryTitleSize = 40;
// The course state keeps per-entry arrays of this size; no screen may use more
// entries of a file than this.
constexpr int kMaxCourseEntries = 49;
// The places of a table of contents: two columns of eighteen rows. The screens
// use no entry of a file past them (the courseware's readEntryCount).
constexpr int kTocPlaces = 36;

struct ContentStore {
    int files[2] = {-1, -1};
    int current = MainContentFile;
    uint8_t entryBuffer[kEntryRecordSize] = {};
};

extern ContentStore contentStore;

// Opens both files (read-only unless access says otherwise; never created) and
// makes the main file current. Failures: "fopen of k38cntnt.mai",
// "fopen of k38cntnt.apd", whatever the paths are.
void openContentFiles(const char* mainPath, const char* mockPath, FileAccess access = FileAccess::ReadOnly);
void selectContentFile(int which);
// The count of the current file. Failures: "fseek in read of cntntctl",
// "fread in read of cntntctl".
int16_t readCntntctl();
// Failures: "fseek in write of cntntctl", "fwrite in write of cntntctl".
void writeCntntctl(int16_t count);
// Reads record i into the entry buffer. Failures: "fseek in read of cntntdat",
// "fread in read of cntntdat" (also a record cut short by the end of the file).
void readCntntdat(int16_t i);
// Writes the entry buffer as record i. Failures: "fseek in write of cntntdat",
// "fwrite in write of cntntdat".
void writeCntntdat(int16_t i);
void closeContentFiles();

// The number of entries of a file that the screens may use: the count, cut to
// 0 ... 49. Entries beyond the 49th are never shown or indexed.
int entryCountClamp(int16_t count);

// A text's key from an entry's key and an offset (choices + 10000, explanation
// + 20000, comments + 30001 ... 30005), in 32-bit arithmetic that wraps: a key
// near the top of the range gives a negative one, never undefined behaviour.
constexpr int32_t offsetKey(int32_t key, int32_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(key) + static_cast<uint32_t>(offset));
}

// Fields of the entry buffer.
int32_t entryKey();
// The title as a NUL-terminated string of at most 40 bytes (out has 41 bytes).
void entryTitle(char out[kEntryTitleSize + 1]);
// Fills the entry buffer (for writeCntntdat); the title is cut to 40 bytes.
void setEntry(int32_t key, const char* title, size_t titleLength);
