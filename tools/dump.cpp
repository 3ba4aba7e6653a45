#include "tools/dump.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "content/contentfile.h"
#include "content/keyindex.h"
#include "platform/files.h"
#include "tools/markup.h"
#include "tools/scratch.h"
#include "tools/storefiles.h"

namespace {

void addNotes(std::vector<std::string>& notes, const std::string& prefix, const std::vector<std::string>& more) {
    for (const std::string& m : more) notes.push_back(prefix + m);
}

std::string renderEntries(const char* directive, const char* fileName, std::vector<std::string>& notes) {
    std::string out = std::string(directive) + "\n";
    const int16_t count = readCntntctl();
    for (int16_t i = 0; i < count; ++i) {
        readCntntdat(i);
        char raw[kEntryTitleSize + 1];
        entryTitle(raw);
        std::vector<std::string> more;
        std::string title = sjisToUtf8Text(raw, more);
        const std::string prefix = std::string(fileName) + " entry " + std::to_string(i + 1) + ": ";
        // A line break would end the entry's line, and 01h ... 03h are refused in
        // a title: each stands as U+3013.
        for (size_t k = 0; k < title.size(); ++k) {
            const auto b = static_cast<unsigned char>(title[k]);
            if (b != '\n' && b != '\r' && (b == 0 || b > 0x03)) continue;
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X", b);
            more.push_back("title byte " + std::string(hex) + " cannot stand in a source line; written as U+3013");
            title.replace(k, 1, "\xE3\x80\x93");
            k += 2;
        }
        addNotes(notes, prefix, more);
        bool exact = true;
        if (!title.empty() && (title.front() == ' ' || title.front() == '\t' || title.back() == ' ' || title.back() == '\t'))
            exact = false;
        for (size_t k = 0; k < title.size(); ++k)
            if (title[k] == '#' && (k == 0 || title[k - 1] == ' ' || title[k - 1] == '\t')) exact = false;
        if (!exact) notes.push_back(prefix + "title \"" + title + "\" loses its blanks or a \"#\" in the source");
        char key[16];
        std::snprintf(key, sizeof key, "%d", entryKey());
        std::string line = key;
        if (!title.empty()) {
            line.resize(std::max<size_t>(line.size(), 6), ' ');
            line += " " + title;
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace

std::string renderText(int32_t key, const TextRead& text, std::vector<std::string>& notes) {
    std::string out = "@text " + std::to_string(key) + " " + std::to_string(text.textValue) + "\n";
    std::vector<std::string> more;
    for (const std::string& line : streamToBodyLines(text.bytes, more)) out += line + "\n";
    if (text.cutItems)
        more.push_back(std::to_string(text.cutItems) + " character(s) or control(s) cut short (at a block end, or a lead byte before a line end, "
                                                      "filler, the end byte or a control) were skipped");
    addNotes(notes, "text " + std::to_string(key) + ": ", more);
    return out;
}

namespace {

bool readCourse(const DumpPaths& paths, std::string& out, std::vector<std::string>& notes) {
    tcd_open(paths.db.c_str());
    tc_read();
    const TcHeader& h = textDatabase.header;
    out = "# Course source written by coursetool dump from " + paths.db + ", " + paths.idx + ", " + paths.mai +
          " and " + paths.apd + ".\n\n";
    out += "@header\n";
    out += "clickSpeed " + std::to_string(h.settings.clickSpeed) + "\n";
    out += "scrollSpeed " + std::to_string(h.settings.scrollSpeed) + "\n";
    out += "squashSpeed " + std::to_string(h.settings.squashSpeed) + "\n";
    out += "printerMode " + std::to_string(h.settings.printerMode) + "\n";
    out += "scrambleOffset " + std::to_string(h.scrambleOffset) + "\n\n";

    openContentFiles(paths.mai.c_str(), paths.apd.c_str());
    selectContentFile(MainContentFile);
    out += renderEntries("@main", "k38cntnt.mai", notes) + "\n";
    selectContentFile(MockContentFile);
    out += renderEntries("@apd", "k38cntnt.apd", notes) + "\n";
    closeContentFiles();

    keyIndex.access = FileAccess::ReadOnly;
    keyIndex.createMissing = false;
    setIndexPath(paths.idx.c_str());
    indexOp('O', nullptr, 0, 0);
    std::vector<std::pair<int32_t, int32_t>> items;
    indexWalk(0, [&](const uint8_t* key, int32_t value) { items.emplace_back(unpackKey32(key), value); });
    indexOp('C', nullptr, 0, 0);
    for (const auto& [key, block] : items) out += renderText(key, readTextBytes(block), notes) + "\n";
    tcd_close();

    if (!paths.prologue.empty()) {
        std::ifstream in(paths.prologue, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        std::string all = content.str();
        out += "@prologue\n";
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> more;
            std::string utf8 = sjisToUtf8Text(line, more);
            addNotes(notes, paths.prologue + " line " + std::to_string(lines.size() + 1) + ": ", more);
            if (!utf8.empty() && utf8.front() == '@') utf8.insert(0, 1, '@');
            lines.push_back(utf8);
            start = end + 1;
        }
        while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) {
            lines.pop_back();
            notes.push_back(paths.prologue + ": blank lines at the end are left out");
        }
        for (const std::string& l : lines) out += l + "\n";
    }
    return true;
}

}  // namespace

bool dumpCourse(const DumpPaths& paths, std::string& source, std::vector<std::string>& notes, std::string& error) {
    for (const std::string* path : {&paths.db, &paths.idx, &paths.mai, &paths.apd, &paths.prologue}) {
        if (path->empty()) continue;
        const std::string why = openProblem(*path);
        if (!why.empty()) {
            error = *path + ": " + why;
            return false;
        }
    }
    ThrowingReporter reporter;
    try {
        return readCourse(paths, source, notes);
    } catch (const StoreFailure& f) {
        error = describeStoreFailure(f, {paths.db, paths.idx, paths.mai, paths.apd});
        tcd_close();
        closeContentFiles();
        try {
            indexOp('C', nullptr, 0, 0);
        } catch (const StoreFailure&) {
        }
        return false;
    }
}

bool writeSourceFile(const std::string& file, const std::string& content, bool force, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(file);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (fs::is_directory(target, ec)) {
        error = file + ": " + std::strerror(EISDIR);
        return false;
    }
    if (fs::exists(target, ec) && !force) {
        error = file + " exists; give --force to replace it";
        return false;
    }
    // The topmost directory that is missing: removed again on a failure.
    fs::path made;
    fs::path p = dir;
    for (; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        made = p;
        if (p == p.parent_path()) break;
    }
    if (!p.empty() && fs::exists(p, ec) && !fs::is_directory(p, ec)) {
        error = p.string() + ": " + std::strerror(ENOTDIR);
        return false;
    }
    const auto fail = [&](const std::string& message) {
        error = message;
        if (!made.empty()) fs::remove_all(made, ec);
        return false;
    };
    if (!made.empty() && !fs::create_directories(dir, ec))
        return fail(dir.string() + ": cannot create the directory: " + ec.message());
    // The temporary file beside it: .NAME.PID-XXXXXX; those of runs killed outright go.
    const std::string prefix = "." + target.filename().string() + ".";
    clearStaleScratch(dir.string(), prefix);
    std::string temp;
    const int fd = makeScratchFile(dir.string(), prefix, temp);
    if (fd < 0) return fail(dir.string() + ": cannot write into the directory: " + std::strerror(errno));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const int writeError = done == content.size() ? 0 : errno ? errno : EIO;
    const bool closed = ::close(fd) == 0;
    if (writeError || !closed) {
        const int e = writeError ? writeError : errno;
        ::unlink(temp.c_str());
        releaseScratch();
        return fail(file + ": " + std::strerror(e));
    }
    const bool replaced = replaceFile(temp.c_str(), file.c_str());
    const int e = errno;
    releaseScratch();
    if (!replaced) return fail(file + ": " + std::strerror(e));
    return true;
}
