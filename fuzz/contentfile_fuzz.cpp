// Fuzz target: the content file reader (count, records, titles) and what `check`
// and `dump` make of the entries.
#include <vector>

#include "check.h"
#include "contentfile.h"
#include "fuzz_common.h"
#include "markup.h"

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
    return 0;
}
