// Fuzz target: the content file reader (count, records, titles) and what `check`
// and `dump` make of the entries. The source that dump writes, when it notes
// nothing it cannot express, must build the same entries again.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/check.h"
#include "content/contentfile.h"
#include "tools/dump.h"
#include "fuzz/fuzz_common.h"
#include "tools/markup.h"
#include "tools/source.h"

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "contentfile: %s\n", what.c_str());
    __builtin_trap();
}

// The entries of both files as the reader gives them; false when one fails.
bool readEntries(const std::string& mai, const std::string& apd, std::vector<SourceEntry> (&lists)[2]) {
    try {
        openContentFiles(mai.c_str(), apd.c_str());
        for (int which : {MainContentFile, MockContentFile}) {
            selectContentFile(which);
            const int16_t count = readCntntctl();
            for (int16_t i = 0; i < count; ++i) {
                readCntntdat(i);
                char title[kEntryTitleSize + 1];
                entryTitle(title);
                lists[which].push_back({entryKey(), title, {}});
            }
        }
    } catch (const FuzzFailure&) {
        closeContentFiles();
        return false;
    }
    closeContentFiles();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    installThrowingReporter();
    // The input is the main file; the mock-examination file is its second half.
    static MemoryFile mai("k38cntnt.mai");
    static MemoryFile apd("k38cntnt.apd");
    static MemoryFile db("k38text.dat");
    static MemoryFile idx("k38text.idx");
    mai.fill(data, size);
    apd.fill(data + size / 2, size - size / 2);
    try {
        openContentFiles(mai.path().c_str(), apd.path().c_str());
        for (int which : {MainContentFile, MockContentFile}) {
            selectContentFile(which);
            try {
                const int16_t count = readCntntctl();
                const int n = entryCountClamp(count);
                for (int i = 0; i < n; ++i) {
                    readCntntdat(static_cast<int16_t>(i));
                    char title[kEntryTitleSize + 1];
                    entryTitle(title);
                    std::vector<std::string> notes;
                    sjisToUtf8Text(title, notes);
                    (void)entryKey();
                }
                readCntntdat(count);
            } catch (const FuzzFailure&) {
            }
        }
    } catch (const FuzzFailure&) {
    }
    closeContentFiles();

    static const uint8_t emptyDb[17] = {0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 10, 0, 1, 0, 0};
    static const uint8_t emptyIdx[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    db.fill(emptyDb, sizeof emptyDb);
    idx.fill(emptyIdx, sizeof emptyIdx);
    checkCourse(db.path(), idx.path(), mai.path(), apd.path());

    std::vector<SourceEntry> lists[2];
    std::string source, error;
    std::vector<std::string> notes;
    if (readEntries(mai.path(), apd.path(), lists) &&
        dumpCourse({db.path(), idx.path(), mai.path(), apd.path(), ""}, source, notes, error) && notes.empty()) {
        CourseSource again;
        Diagnostics diagnostics;
        if (!parseCourseSource({{"dumped.crs", source}}, again, diagnostics, false))
            fault("the dumped source does not build: " + diagnostics.errors[0]);
        const std::vector<SourceEntry>* built[2] = {&again.mainEntries, &again.apdEntries};
        for (int which : {0, 1}) {
            if (built[which]->size() != lists[which].size()) fault("the dumped source has another number of entries");
            for (size_t i = 0; i < lists[which].size(); ++i)
                if ((*built[which])[i].key != lists[which][i].key || (*built[which])[i].title != lists[which][i].title)
                    fault("entry " + std::to_string(i + 1) + " of the dumped source differs");
        }
    }
    return 0;
}
