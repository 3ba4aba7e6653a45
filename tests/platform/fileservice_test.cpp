// The file service on a scratch folder: each operation, what it returns, the
// errno it leaves and the files it leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/files.h"

namespace {

using Folder = std::map<std::string, std::string>;  // name -> bytes; "/" marks a folder

// A fresh folder for each instance, made by the constructor and removed with all it holds by the
// destructor, so one case never sees another's files. When mkdtemp fails, dir stays empty; the
// tests assert on that before they use the folder.
struct Scratch {
    std::string dir;
    Scratch() {
        // mkdtemp overwrites the six X characters in place with a unique suffix, so it needs this
        // writable string, and the finished path is read back from it.
        std::string pattern = testing::TempDir() + "fileservice-XXXXXX";
        if (mkdtemp(pattern.data())) dir = pattern;
    }
    ~Scratch() { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string at(const std::string& name) const { return dir + "/" + name; }
    // The map hands out names in sorted order, so a folder comes before the files inside it: "a"
    // is made before "a/x" is written.
    void fill(const Folder& files) const {
        for (const auto& [name, bytes] : files) {
            if (bytes == "/") ::mkdir(at(name).c_str(), 0700);
            else std::ofstream(at(name), std::ios::binary) << bytes;
        }
    }
    // Lists the top level only: a file inside a subfolder has no entry of its own, which is why
    // "a/x" in a before map has no match in the after map. A pipe gets the mark "|" instead of
    // being read, since opening one to read would wait for a writer.
    Folder contents() const {
        Folder out;
        DIR* d = ::opendir(dir.c_str());
        while (d) {
            const dirent* e = ::readdir(d);
            if (!e) break;
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            struct stat st;
            ::lstat(at(name).c_str(), &st);
            // lstat describes a link itself, so a link is neither folder nor pipe here and falls
            // through to readFile; its entry then holds the bytes of the file it points to.
            out[name] = S_ISDIR(st.st_mode) ? "/" : S_ISFIFO(st.st_mode) ? "|" : readFile(at(name));
        }
        if (d) ::closedir(d);
        return out;
    }
};

// Reads the whole of an open handle through readAt.
std::string readAll(int fd) {
    const int64_t size = fileSizeOf(fd);
    // A mark of its own, so that a failed size query cannot pass for an empty file.
    if (size < 0) return "?";
    std::string bytes(static_cast<size_t>(size), 0);
    // Cut to the count readAt returned, so a short read shows up as a shorter string and not as
    // trailing zero bytes.
    bytes.resize(readAt(fd, bytes.data(), bytes.size(), 0));
    return bytes;
}

// One row of the table: the folder is filled from before, run is called on it, and its result,
// errno and the folder's contents are compared with the other fields.
struct Case {
    const char* what;
    Folder before;
    // Runs the operation; returns what it produced (bytes read, "ok", "failed").
    std::function<std::string(const Scratch&)> run;
    std::string result;
    int err;  // errno after a failure; 0 when the operation succeeds
    Folder after;
};

std::string failedOr(bool ok, const std::string& what = "ok") { return ok ? what : "failed"; }

const std::vector<Case> kCases = {
    {"an existing file opens for reading",
     {{"a", "bytes"}},
     [](const Scratch& s) {
         int fd = openExistingFile(s.at("a").c_str(), FileAccess::ReadOnly);
         const std::string got = fd >= 0 ? readAll(fd) : "failed";
         closeFile(fd);
         return got;
     },
     "bytes", 0, {{"a", "bytes"}}},
    {"a missing file is not created",
     {},
     [](const Scratch& s) {
         return failedOr(openExistingFile(s.at("a").c_str(), FileAccess::ReadWrite) >= 0);
     },
     "failed", ENOENT, {}},
    {"a folder is refused",
     {{"d", "/"}},
     [](const Scratch& s) { return failedOr(openExistingFile(s.at("d").c_str(), FileAccess::ReadOnly) >= 0); },
     "failed", EINVAL, {{"d", "/"}}},
    {"a pipe is refused without waiting for a writer",
     {},
     [](const Scratch& s) {
         ::mkfifo(s.at("p").c_str(), 0600);
         // No writer ever opens this pipe, so a plain blocking open would hang the test here; the
         // refusal has to come back at once.
         return failedOr(openExistingFile(s.at("p").c_str(), FileAccess::ReadOnly) >= 0);
     },
     "failed", EINVAL, {{"p", "|"}}},
    {"a read-only handle refuses writes and the file stays",
     {{"a", "old"}},
     [](const Scratch& s) {
         int fd = openExistingFile(s.at("a").c_str(), FileAccess::ReadOnly);
         const bool wrote = writeAt(fd, "new", 3, 0);
         // The errno of the refused write is kept across closeFile, which may change it, because
         // the test loop reads errno only after the whole case has run.
         const int e = errno;
         closeFile(fd);
         errno = e;
         return failedOr(wrote);
     },
     "failed", EBADF, {{"a", "old"}}},
    {"an update writes in place without truncating",
     {{"a", "abcdef"}},
     [](const Scratch& s) {
         int fd = openExistingFile(s.at("a").c_str(), FileAccess::ReadWrite);
         // "XY" at offset 2 turns "abcdef" into "abXYef"; "!" at offset 7 lies one past the end,
         // so byte 6 becomes a zero. That makes 8 bytes, and the expected string needs its
         // explicit length because of the zero inside.
         const bool wrote = writeAt(fd, "XY", 2, 2) && writeAt(fd, "!", 1, 7);
         closeFile(fd);
         return failedOr(wrote);
     },
     "ok", 0, {{"a", std::string("abXYef\0!", 8)}}},
    {"a new file is made empty",
     {},
     [](const Scratch& s) {
         int fd = createNewFile(s.at("a").c_str());
         const std::string got = fd >= 0 ? readAll(fd) : "failed";
         // closeFile stands first so that the handle is closed whatever was read. A failed
         // creation also ends as "failed", since got is then not empty.
         return failedOr(closeFile(fd) && got.empty());
     },
     "ok", 0, {{"a", ""}}},
    {"a new file never replaces one",
     {{"a", "old"}},
     [](const Scratch& s) { return failedOr(createNewFile(s.at("a").c_str()) >= 0); },
     "failed", EEXIST, {{"a", "old"}}},
    {"a new output never replaces one",
     {{"a.pdf", "old"}},
     [](const Scratch& s) { return failedOr(createNewOutput(s.at("a.pdf").c_str()) >= 0); },
     "failed", EEXIST, {{"a.pdf", "old"}}},
    {"an output is written whole",
     {},
     [](const Scratch& s) {
         int fd = createNewOutput(s.at("a.pdf").c_str());
         const bool wrote = writeAll(fd, "%PDF", 4);
         // Closing comes before the test of wrote, so a failed write does not leave the handle
         // open.
         return failedOr(closeFile(fd) && wrote);
     },
     "ok", 0, {{"a.pdf", "%PDF"}}},
    {"an append stream adds at the end, making the file when missing",
     {{"a", "one "}},
     [](const Scratch& s) {
         bool ok = true;
         for (const char* name : {"a", "b"}) {
             FILE* f = openAppendStream(s.at(name).c_str());
             // The text may sit in the stream's buffer until fclose, so its result counts as part
             // of the write.
             ok = ok && f && std::fputs("two", f) >= 0 && std::fclose(f) == 0;
         }
         return failedOr(ok);
     },
     "ok", 0, {{"a", "one two"}, {"b", "two"}}},
    {"a read stream reads a file",
     {{"a", "line\r\n"}},
     [](const Scratch& s) {
         FILE* f = openReadStream(s.at("a").c_str());
         if (!f) return std::string("failed");
         char buf[16] = {};
         const size_t n = std::fread(buf, 1, sizeof buf, f);
         std::fclose(f);
         // Built from the count read, with "\r\n" expected back unchanged: the stream must not
         // translate line ends.
         return std::string(buf, n);
     },
     "line\r\n", 0, {{"a", "line\r\n"}}},
    {"a read stream of a folder finds no file",
     {{"d", "/"}},
     [](const Scratch& s) { return failedOr(openReadStream(s.at("d").c_str()) != nullptr); },
     "failed", ENOENT, {{"d", "/"}}},
    {"a replace puts the new file in the old one's place",
     {{"a", "old"}, {"a.new", "new"}},
     [](const Scratch& s) { return failedOr(replaceFile(s.at("a.new").c_str(), s.at("a").c_str())); },
     "ok", 0, {{"a", "new"}}},
    {"a failed replace keeps the old file and removes the new one",
     {{"a", "/"}, {"a/x", "kept"}, {"a.new", "new"}},
     [](const Scratch& s) { return failedOr(replaceFile(s.at("a.new").c_str(), s.at("a").c_str())); },
     "failed", EISDIR, {{"a", "/"}}},
    {"a replace from nothing keeps the old file",
     {{"a", "old"}},
     [](const Scratch& s) { return failedOr(replaceFile(s.at("a.new").c_str(), s.at("a").c_str())); },
     "failed", ENOENT, {{"a", "old"}}},
    {"a whole file takes the place of the old one",
     {{"a", "old"}},
     [](const Scratch& s) { return failedOr(writeWholeFile(s.at("a").c_str(), "new", 3, true)); },
     "ok", 0, {{"a", "new"}}},
    {"a whole file is made where none is",
     {},
     [](const Scratch& s) { return failedOr(writeWholeFile(s.at("a").c_str(), "new", 3, false)); },
     "ok", 0, {{"a", "new"}}},
    {"a whole file never takes an existing one's place unless asked",
     {{"a", "old"}},
     [](const Scratch& s) { return failedOr(writeWholeFile(s.at("a").c_str(), "new", 3, false)); },
     "failed", EEXIST, {{"a", "old"}}},
    {"a whole file cannot take a folder's place and leaves nothing",
     {{"a", "/"}},
     [](const Scratch& s) { return failedOr(writeWholeFile(s.at("a").c_str(), "new", 3, true)); },
     "failed", EISDIR, {{"a", "/"}}},
    {"a whole file through a link replaces the file and keeps the link",
     {{"a", "old"}},
     [](const Scratch& s) {
         // The target is relative, so it resolves in the folder that holds the link, whatever the
         // current directory is.
         const bool linked = ::symlink("a", s.at("link").c_str()) == 0;
         const bool written = writeWholeFile(s.at("link").c_str(), "new", 3, true);
         struct stat st;
         const bool stillLink = ::lstat(s.at("link").c_str(), &st) == 0 && S_ISLNK(st.st_mode);
         return failedOr(linked && written && stillLink);
     },
     "ok", 0, {{"a", "new"}, {"link", "new"}}},
    {"a whole file into a missing folder fails",
     {},
     [](const Scratch& s) { return failedOr(writeWholeFile(s.at("no/a").c_str(), "new", 3, true)); },
     "failed", ENOENT, {}},
    {"removing a missing file fails",
     {},
     [](const Scratch& s) { return failedOr(removeFile(s.at("a").c_str())); },
     "failed", ENOENT, {}},
    {"a work file has no name in its folder and reads what was written",
     {},
     [](const Scratch& s) {
         int fd = createUnlinkedWorkFile(s.dir.c_str());
         const bool wrote = writeAt(fd, "record", 6, 10);
         char buf[6] = {};
         const bool read = readAt(fd, buf, 6, 10) == 6;
         // Six bytes at offset 10 give a size of 16, though nothing was written to the first ten.
         const int64_t size = fileSizeOf(fd);
         closeFile(fd);
         return failedOr(wrote && read && size == 16, std::string(buf, 6));
     },
     "record", 0, {}},
    {"a work file under a missing folder fails",
     {},
     [](const Scratch& s) { return failedOr(createUnlinkedWorkFile(s.at("none").c_str()) >= 0); },
     "failed", ENOENT, {}},
    {"a mapped buffer stands in for its path, read-only refusing writes",
     {{"m", "on disk"}},
     [](const Scratch& s) {
         std::vector<uint8_t> bytes = {'m', 'e', 'm'};
         mapMemoryFile(s.at("m"), &bytes);
         int ro = openExistingFile(s.at("m").c_str(), FileAccess::ReadOnly);
         int rw = openExistingFile(s.at("m").c_str(), FileAccess::ReadWrite);
         // Read before the buffer grows, so seen is "mem". The later write at offset 3 extends the
         // vector to "mem!", and the two joined give "memmem!". The file on disk keeps its own
         // bytes throughout.
         const std::string seen = readAll(ro);
         const bool refused = !writeAt(ro, "x", 1, 0);
         const int e = errno;
         const bool grown = writeAt(rw, "!", 1, 3);
         // The mapping holds a pointer to a local vector, so it is taken away before the vector is
         // destroyed.
         mapMemoryFile(s.at("m"), nullptr);
         closeFile(ro);
         closeFile(rw);
         errno = e;
         return failedOr(refused && grown, seen + std::string(bytes.begin(), bytes.end()));
     },
     "memmem!", EBADF, {{"m", "on disk"}}},
};

TEST(FileService, EachOperationOnAScratchFolder) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        ASSERT_FALSE(s.dir.empty());
        s.fill(c.before);
        // Successful calls need not clear errno, so what filling the folder left behind is wiped
        // before the run.
        errno = 0;
        const std::string result = c.run(s);
        // Taken at once, before the comparisons and the folder listing can change it.
        const int err = errno;
        EXPECT_EQ(result, c.result);
        // After a success errno means nothing and is not compared, unless the row names one: the
        // mapped buffer case succeeds as a whole but still checks the EBADF of its refused write.
        if (c.result == "failed" || c.err != 0) {
            EXPECT_EQ(err, c.err);
        }
        Folder after = s.contents();
        EXPECT_EQ(after, c.after);
    }
}

// The private work file of the text windows: in $TMPDIR, leaving nothing there.
TEST(FileService, WorkFileLeavesNothingInTheTemporaryFolder) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards old only tells
    // an unset variable from an empty one.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", s.dir.c_str(), 1);
    int fd = createWorkFile();
    // Restored before the first assertion on fd, because a failed ASSERT leaves the function and
    // later tests would inherit a TMPDIR whose folder is gone.
    if (old) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    ASSERT_GE(fd, 0);
    // Checked while the handle is still open: the name must be gone during use, not just after
    // closing.
    EXPECT_TRUE(s.contents().empty());
    EXPECT_TRUE(writeAt(fd, "ab", 2, 0));
    EXPECT_EQ(readAll(fd), "ab");
    EXPECT_TRUE(closeFile(fd));
    // closeFile resets the caller's variable, so the old number cannot be used by mistake once the
    // system gives it to another file.
    EXPECT_EQ(fd, -1);
}

}  // namespace
