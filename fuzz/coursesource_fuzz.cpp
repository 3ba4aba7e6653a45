// Fuzz target: the course source as `coursetool build` reads it. The input is up
// to four source files, parted by FFh bytes (never part of UTF-8); its first byte
// chooses --strict. A source that parses is built into memory and read back: the
// store's readers must find every text, value, entry and setting of the source,
// `check` must find no problem in a course that --strict accepts, and the source
// that `dump` writes of it (when dump notes nothing it cannot express) must build
// the same course again.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/check.h"
#include "content/contentfile.h"
#include "tools/dump.h"
#include "fuzz/fuzz_common.h"
#include "content/keyindex.h"
#include "tools/source.h"
#include "content/textdb.h"
#include "tools/writer.h"

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "coursesource: %s\n", what);
    __builtin_trap();
}

struct Images {
    MemoryFile db{"k38text.dat"}, idx{"k38text.idx"}, mai{"k38cntnt.mai"}, apd{"k38cntnt.apd"};
};

// The texts of a course by key.
std::map<int32_t, const SourceText*> textsByKey(const CourseSource& c) {
    std::map<int32_t, const SourceText*> m;
    for (const SourceText& t : c.texts)
        if (!m.emplace(t.key, &t).second) fault("a key taken twice");
    return m;
}

void readBack(const CourseSource& course, Images& files) {
    // Header.
    tcd_open(files.db.path().c_str());
    tc_read();
    const Settings& s = textDatabase.header.settings;
    if (s.clickSpeed != course.clickSpeed || s.scrollSpeed != course.scrollSpeed || s.squashSpeed != course.squashSpeed ||
        s.printerMode != course.printerMode || textDatabase.header.scrambleOffset != course.scrambleOffset)
        fault("header differs from the source");
    // Index and texts.
    IndexScan scan;
    std::vector<std::string> problems;
    scanIndexImage(files.idx.bytes, 4, scan, problems);
    if (!problems.empty()) fault(problems[0].c_str());
    const auto texts = textsByKey(course);
    if (scan.items.size() != texts.size()) fault("index holds another number of texts");
    keyIndex.access = FileAccess::ReadOnly;
    keyIndex.createMissing = false;
    setIndexKeyLength(0, 4);
    setIndexPath(files.idx.path().c_str());
    indexOp('O', nullptr, 0, 0);
    for (const auto& [key, t] : texts) {
        uint8_t k[4];
        packKey32(key, k);
        const int32_t block = indexOp('S', k, 0, 0);
        if (block < 0) fault("a text is not in the index");
        const TextRead r = readTextBytes(block);
        if (r.textValue != t->value) fault("textValue differs");
        if (r.cutItems || r.undefinedControls) fault("a text read back with cut or undefined items");
        if (std::string(r.bytes.begin(), r.bytes.end()) != t->stream) fault("text read back differs from the source");
    }
    indexOp('C', nullptr, 0, 0);
    tcd_close();
    // Entries.
    openContentFiles(files.mai.path().c_str(), files.apd.path().c_str());
    for (int which : {MainContentFile, MockContentFile}) {
        const std::vector<SourceEntry>& list = which == MainContentFile ? course.mainEntries : course.apdEntries;
        selectContentFile(which);
        if (readCntntctl() != static_cast<int16_t>(list.size())) fault("entry count differs");
        for (size_t i = 0; i < list.size(); ++i) {
            readCntntdat(static_cast<int16_t>(i));
            char title[kEntryTitleSize + 1];
            entryTitle(title);
            if (entryKey() != list[i].key || list[i].title != title) fault("entry differs");
        }
    }
    closeContentFiles();
}

bool sameCourse(const CourseSource& a, const CourseSource& b) {
    if (a.clickSpeed != b.clickSpeed || a.scrollSpeed != b.scrollSpeed || a.squashSpeed != b.squashSpeed ||
        a.printerMode != b.printerMode || a.scrambleOffset != b.scrambleOffset)
        return false;
    const auto entriesEqual = [](const std::vector<SourceEntry>& x, const std::vector<SourceEntry>& y) {
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].key != y[i].key || x[i].title != y[i].title) return false;
        return true;
    };
    if (!entriesEqual(a.mainEntries, b.mainEntries) || !entriesEqual(a.apdEntries, b.apdEntries)) return false;
    const auto ta = textsByKey(a);
    const auto tb = textsByKey(b);
    if (ta.size() != tb.size()) return false;
    for (const auto& [key, t] : ta) {
        const auto o = tb.find(key);
        if (o == tb.end() || o->second->value != t->value || o->second->stream != t->stream) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    installThrowingReporter();
    static Images files;
    if (size == 0) return 0;
    const bool strict = data[0] & 1;
    std::vector<SourceFile> sources;
    size_t start = 1;
    for (size_t i = 1; i <= size; ++i) {
        if (i == size || (data[i] == 0xFF && sources.size() < 3)) {
            sources.push_back({std::string(1, static_cast<char>('a' + sources.size())) + ".crs",
                               std::string(reinterpret_cast<const char*>(data) + start, i - start)});
            start = i + 1;
        }
    }
    CourseSource course;
    Diagnostics diagnostics;
    const bool ok = parseCourseSource(sources, course, diagnostics, strict);
    if (ok != diagnostics.errors.empty()) fault("the result disagrees with the errors");
    if (strict && !diagnostics.warnings.empty()) fault("a warning under --strict");
    if (!ok) return 0;
    for (const auto* list : {&course.mainEntries, &course.apdEntries})
        for (const SourceEntry& e : *list)
            if (e.title.size() > static_cast<size_t>(kEntryTitleSize)) fault("a title longer than 40 bytes");

    CourseImages images;
    std::string error;
    if (!buildCourseImages(course, images, error)) fault(error.c_str());
    files.db.bytes = std::move(images.db);
    files.idx.bytes = std::move(images.idx);
    files.mai.bytes = std::move(images.mai);
    files.apd.bytes = std::move(images.apd);
    try {
        readBack(course, files);
    } catch (const FuzzFailure& f) {
        fault(("reading the course back: " + f.text).c_str());
    }

    const CheckResult check = checkCourse(files.db.path(), files.idx.path(), files.mai.path(), files.apd.path());
    if (strict && !check.problems.empty()) fault(("check after --strict: " + check.problems[0]).c_str());

    std::string dumped;
    std::vector<std::string> notes;
    if (!dumpCourse({files.db.path(), files.idx.path(), files.mai.path(), files.apd.path(), ""}, dumped, notes, error))
        fault(("dump: " + error).c_str());
    if (notes.empty()) {
        CourseSource again;
        Diagnostics second;
        if (!parseCourseSource({{"dumped.crs", dumped}}, again, second, false))
            fault(("the dumped source does not build: " + second.errors[0]).c_str());
        if (!sameCourse(course, again)) fault("the dumped source builds another course");
    }
    return 0;
}
