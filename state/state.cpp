/*
 * Keeps a learner's settings and history as tab-separated text in one folder and reads them back.
 * Text goes out through joinFields and escapeField and comes in through linesOf and splitFields,
 * so the two directions must stay exact inverses. Settings are replaced whole: keepSettings reads
 * the old file, swaps one course's line and puts a finished temporary file in its place. History
 * grows at its end: a caller builds a line with recordLine, appendRecord adds it under a lock, and
 * parseHistory later sorts the lines into exams and answers. Failures come back as false with a
 * reason, while damaged content becomes warnings and reading goes on.
 */
#include "state/state.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace learner {

namespace {

std::string systemReason(int err) { return std::strerror(err); }

// The whole of a regular file; false with errno's reason, ENOENT when missing.
bool readWhole(const std::string& path, std::string* text, int* err) {
    int fd = openExistingFile(path.c_str(), FileAccess::ReadOnly);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    text->clear();
    char buffer[8192];
    int64_t offset = 0;
    for (;;) {
        // readAt gives 0 both at the end of the file and on an error, so errno alone tells them
        // apart. A value left over from an earlier call would turn a normal end into a failure.
        errno = 0;
        const size_t n = readAt(fd, buffer, sizeof buffer, offset);
        if (n == 0) {
            if (errno != 0) {
                *err = errno;
                // The reason is already stored in *err, since closing may change errno.
                closeFile(fd);
                return false;
            }
            break;
        }
        text->append(buffer, n);
        offset += int64_t(n);
    }
    closeFile(fd);
    return true;
}

// The lines of a text, without their line feeds (and a carriage return before
// one); a last line without a line feed counts too.
std::vector<std::string_view> linesOf(std::string_view text) {
    // The views point into the caller's text, which must outlive them and stay unchanged.
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Without a line feed the line runs to the end, and start then lands one past the size and
        // ends the loop. For "a\n" start becomes 2, the size, so no empty line is added after the
        // last line feed.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A whole number of at most 9 digits with an optional minus in lo ... hi.
bool wholeNumber(std::string_view s, long lo, long hi, long* v) {
    const bool minus = !s.empty() && s[0] == '-';
    std::string_view digits = minus ? s.substr(1) : s;
    // Nine digits give at most 999999999, which fits even a 32-bit long, so the sum below cannot
    // overflow. A lone minus leaves no digits and is refused here. *v is written only on success.
    if (digits.empty() || digits.size() > 9) return false;
    long x = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        x = x * 10 + (c - '0');
    }
    if (minus) x = -x;
    if (x < lo || x > hi) return false;
    *v = x;
    return true;
}

std::string joinFields(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '\t';
        // Escaping before joining leaves the separators as the only raw tabs in the line, and the
        // final line feed as the only raw one.
        line += escapeField(fields[i]);
    }
    line += '\n';
    return line;
}

}  // namespace

std::string escapeField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        // The backslash has to be escaped too: a field holding a backslash and a "t" is written
        // with two backslashes, and splitFields then gives back those two characters instead of a
        // tab.
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

std::vector<std::string> splitFields(std::string_view line) {
    // Starts with one empty field, so even an empty line yields f[0], which the callers read
    // without a check. Two tabs in a row give an empty field between them.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            // Takes the character after the backslash as well, so an escaped backslash cannot
            // start a second escape. An unknown escape yields the character itself, and a lone
            // backslash at the end of the line is kept by the branch below.
            const char e = line[++i];
            fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string localTimestamp(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    const long offset = tm.tm_gmtoff;
    // The sign is printed separately, so the division works on a positive number: 32400 seconds
    // give 540 minutes and "+09:00", -12600 give 210 and "-03:30". The remainder keeps the hours
    // to two digits, so the text and its terminator need 7 of the 8 bytes in zone.
    const int minutes = int((offset < 0 ? -offset : offset) / 60 % (100 * 60));  // at most 99:59
    char zone[8];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return std::string(text) + zone;
}

std::string defaultFolder() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/kenpo";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/kenpo";
    // makeFolder refuses this empty name with a reason of its own.
    return "";
}

bool makeFolder(const std::string& dir, std::string* why) {
    if (dir.empty()) {
        *why = "no folder is named";
        return false;
    }
    // Each folder from the top down; one that is there already is no problem.
    for (size_t at = 1; at <= dir.size(); ++at) {
        // Stops only where a name ends, at a slash or at the end of the string. For "/a/b" the
        // parts are "/a" at 2 and "/a/b" at 4.
        if (at < dir.size() && dir[at] != '/') continue;
        const std::string part = dir.substr(0, at);
        if (::mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
        *why = part + ": " + systemReason(errno);
        return false;
    }
    struct stat st;
    // mkdir reports EEXIST for a plain file of that name as well, so the last part must still be
    // shown to be a folder.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = dir + ": not a folder";
        return false;
    }
    return true;
}

// Only asks and creates nothing, so it can be called before there is anything to keep. The answer
// holds for the moment of the call; the writing functions still report their own failures.
bool stateWritable(const std::string& dir, std::string* why) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            *why = dir + ": " + systemReason(ENOTDIR);
            return false;
        }
        // Making or renaming a file in a folder takes both write and search permission on it.
        if (::access(dir.c_str(), W_OK | X_OK) != 0) {
            *why = dir + ": " + systemReason(errno);
            return false;
        }
        for (const char* name : {SETTINGS_FILE, HISTORY_FILE}) {
            const std::string path = dir + "/" + name;
            // A file that is missing passes, as the folder check above covers creating it. When
            // the second call fails, errno holds its reason for the message.
            if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
                *why = path + ": " + systemReason(errno);
                return false;
            }
        }
        return true;
    }
    if (errno != ENOENT) {
        *why = dir + ": " + systemReason(errno);
        return false;
    }
    // Missing: made when something is kept, in the nearest folder above that is there.
    std::string above = dir;
    for (;;) {
        while (above.size() > 1 && above.back() == '/') above.pop_back();
        // Trailing slashes are gone by now, so the last slash separates the name from its parent:
        // "/x/y/" becomes "/x/y" and then "/x". A bare "kenpo" has its parent in ".", and "/x" in
        // "/".
        const size_t slash = above.rfind('/');
        above = slash == std::string::npos ? "." : slash == 0 ? "/" : above.substr(0, slash);
        if (::stat(above.c_str(), &st) == 0) break;
        // The climb goes on only past folders that are missing. "/" and "." have nothing above
        // them here, so without this test the loop would not end.
        if (errno != ENOENT || above == "/" || above == ".") {
            *why = above + ": " + systemReason(errno);
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = above + ": " + systemReason(ENOTDIR);
        return false;
    }
    if (::access(above.c_str(), W_OK | X_OK) != 0) {
        *why = above + ": " + systemReason(errno);
        return false;
    }
    return true;
}

// ---------------------------------------------------------- kept settings

KeptSettings readKeptSettings(const std::string& dir, const std::string& course, std::vector<std::string>* warnings) {
    KeptSettings kept;
    const std::string path = dir + "/" + SETTINGS_FILE;
    std::string text;
    int err = 0;
    if (!readWhole(path, &text, &err)) {
        warnings->push_back(err == ENOENT ? path + ": no settings kept yet; the course's values are used"
                                          : path + ": cannot be read: " + systemReason(err) +
                                                "; the course's values are used");
        return kept;
    }
    const std::vector<std::string_view> lines = linesOf(text);
    // The head is compared whole, so a file with another version number is not interpreted at all.
    // An empty file gets the same warning.
    if (lines.empty() || lines[0] != SETTINGS_HEAD) {
        warnings->push_back(path + ":1: not a settings file of this version (its first line is not '" +
                            SETTINGS_HEAD + "'); the course's values are used");
        return kept;
    }
    bool found = false;
    for (size_t n = 1; n < lines.size(); ++n) {
        const std::vector<std::string> f = splitFields(lines[n]);
        if (f[0] != course) continue;
        const std::string where = path + ":" + std::to_string(n + 1) + ": ";
        if (found) warnings->push_back(where + "the course is named again; this line counts");
        found = true;
        // Starts afresh, so that values from an earlier line for this course do not mix with those
        // of the line that counts.
        kept = KeptSettings{};
        for (size_t i = 1; i < f.size(); ++i) {
            const size_t eq = f[i].find('=');
            // Without an equals sign eq is npos and the whole field becomes the name. Even a known
            // name is then refused below, before eq + 1 is used.
            const std::string name = f[i].substr(0, eq);
            int which = -1;
            for (int s = 0; s < SETTING_COUNT; ++s)
                if (name == SETTING_NAMES[s]) which = s;
            long v = 0;
            if (eq == std::string::npos || which < 0) {
                warnings->push_back(where + "'" + f[i] + "' is not one of clickSpeed=, scrollSpeed=, squashSpeed=, printerMode=");
            } else if (!wholeNumber(std::string_view(f[i]).substr(eq + 1), -32768, 32767, &v)) {
                warnings->push_back(where + "bad value for " + name + ": '" + f[i].substr(eq + 1) +
                                    "' is not a whole number -32768 ... 32767; the course's value is used");
            } else {
                kept.value[which] = int16_t(v);
            }
        }
    }
    return kept;
}

bool keepSettings(const std::string& dir, const std::string& course, const int16_t values[SETTING_COUNT],
                  std::string* why) {
    if (!makeFolder(dir, why)) return false;
    const std::string path = dir + "/" + SETTINGS_FILE;
    // A file the learner made read-only is not replaced behind their back.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
        *why = path + ": " + systemReason(errno);
        return false;
    }
    std::string old;
    int err = 0;
    // A missing file is fine and leaves old empty. Any other read failure must stop here, or the
    // rewrite would drop the other courses' lines.
    if (!readWhole(path, &old, &err) && err != ENOENT) {
        *why = path + ": " + systemReason(err);
        return false;
    }
    std::string text = std::string(SETTINGS_HEAD) + "\n";
    std::vector<std::string> mine{course};
    for (int s = 0; s < SETTING_COUNT; ++s) mine.push_back(std::string(SETTING_NAMES[s]) + "=" + std::to_string(values[s]));
    bool placed = false;
    const std::vector<std::string_view> lines = linesOf(old);
    // The other lines as they were, this course's line where it stood (once).
    for (size_t n = 0; n < lines.size(); ++n) {
        // The head has been written to text already. A first line that differs from it is carried
        // over like the other lines.
        if (n == 0 && lines[0] == SETTINGS_HEAD) continue;
        if (splitFields(lines[n])[0] == course) {
            // The new line takes the place of the first match, and later matches are dropped, so a
            // course named twice comes out once.
            if (!placed) text += joinFields(mine);
            placed = true;
            continue;
        }
        // Copied raw instead of split and joined again, so fields this code does not know survive
        // unchanged.
        text.append(lines[n]);
        text += '\n';
    }
    if (!placed) text += joinFields(mine);
    // The process number keeps two programs from writing the same temporary file. It lies in the
    // same folder as its target, as a rename needs both on one file system.
    const std::string temp = path + ".new-" + std::to_string(::getpid());
    removeFile(temp.c_str());
    int fd = createNewOutput(temp.c_str());
    if (fd < 0) {
        *why = temp + ": " + systemReason(errno);
        return false;
    }
    const bool written = writeAll(fd, text.data(), text.size());
    // Saved before the close, which may change errno; the message below picks the reason of
    // whichever step failed.
    const int writeErr = errno;
    const bool closed = closeFile(fd);
    if (!written || !closed) {
        *why = temp + ": " + systemReason(written ? errno : writeErr);
        removeFile(temp.c_str());
        return false;
    }
    // Reached only after the write and the close have succeeded, so a full disk leaves the old
    // settings in place.
    if (!replaceFile(temp.c_str(), path.c_str())) {
        *why = path + ": " + systemReason(errno);
        return false;
    }
    return true;
}

// ------------------------------------------------------------ the history

std::string recordLine(const ExamRecord& r) {
    std::string wrong;
    // Places 3 and 17 become "3,17". With nothing wrong the field is empty but its tab is still
    // written, so the record keeps the 7 fields parseHistory asks for.
    for (size_t i = 0; i < r.wrong.size(); ++i) wrong += (i ? "," : "") + std::to_string(r.wrong[i]);
    return joinFields({"exam", r.when, r.course, std::to_string(r.score), std::to_string(r.questions),
                       std::to_string(r.seconds), wrong});
}

std::string recordLine(const AnswerRecord& r) {
    return joinFields({"answer", r.when, r.course, r.question, r.heading, std::to_string(r.choice), r.right ? "1" : "0"});
}

// The line must bring its own line feed, as those from recordLine do.
bool appendRecord(const std::string& dir, const std::string& line, std::string* why) {
    if (!makeFolder(dir, why)) return false;
    const std::string path = dir + "/" + HISTORY_FILE;
    int fd = openAppendFile(path.c_str());
    if (fd < 0) {
        *why = path + ": " + systemReason(errno);
        return false;
    }
    // Writers at once take turns here, so that one version line heads the file
    // however many programs find it new; the record is one write all the same.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // A new file gets its version line in the same write as its first record; a
    // file whose last line was cut short (a write that never ended) gets the
    // line feed it lacks first, so that the new record stands on a line of its own.
    const int64_t size = fileSizeOf(fd);
    // Stays a line feed when the file is empty or the byte cannot be read, so that no needless
    // empty line is added.
    char last = '\n';
    if (size > 0 && readAt(fd, &last, 1, size - 1) != 1) last = '\n';
    // The lock is still held, so among programs that take it the size and last byte remain true
    // until the write.
    const std::string whole = size == 0 ? std::string(HISTORY_HEAD) + "\n" + line : last != '\n' ? "\n" + line : line;
    ssize_t n;
    do {
        // Repeated only when a signal came before anything was written. A short write is not
        // continued but reported below, and the next append puts its record on a fresh line.
        n = ::write(fd, whole.data(), whole.size());
    } while (n < 0 && errno == EINTR);
    const int err = errno;
    // Closing the descriptor also gives up the lock.
    const bool closed = closeFile(fd);
    if (n != ssize_t(whole.size()) || !closed) {
        *why = path + ": " + (n < 0 || !closed ? systemReason(n < 0 ? err : errno) : std::string("written in part"));
        return false;
    }
    return true;
}

History parseHistory(std::string_view text, const std::string& name, std::vector<std::string>* warnings) {
    History h;
    const std::vector<std::string_view> lines = linesOf(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string where = name + ":" + std::to_string(n + 1) + ": ";
        const std::string_view line = lines[n];
        if (n == 0) {
            // When the head does not match, the line gets a warning and falls through to be read
            // as a record, so a file that lost its head keeps its first entry.
            if (line == HISTORY_HEAD) continue;
            warnings->push_back(where + "the first line is not '" + HISTORY_HEAD + "'; the records are read all the same");
        }
        if (line.empty()) continue;
        if (line[0] == '#') continue;
        const std::vector<std::string> f = splitFields(line);
        auto skip = [&](const std::string& why) { warnings->push_back(where + why + "; the line is skipped"); };
        long a = 0, b = 0, c = 0;
        if (f[0] == "exam") {
            // Extra fields are let through and ignored; only too few make the line unusable.
            if (f.size() < 7) { skip("an exam record has 7 fields, this one " + std::to_string(f.size())); continue; }
            if (!wholeNumber(f[3], 0, 100, &a) || !wholeNumber(f[4], 0, 999, &b) || !wholeNumber(f[5], 0, 999999999, &c)) {
                skip("the score, the questions or the seconds are no number");
                continue;
            }
            ExamRecord r{f[1], f[2], int(a), int(b), c, {}};
            bool good = true;
            if (!f[6].empty()) {
                size_t start = 0;
                // The "<=" gives a trailing comma an empty last piece, which wholeNumber refuses:
                // in "3," start becomes 2, equal to the size, and the loop runs once more. In
                // "3,17" start ends at 5 and the loop stops.
                while (start <= f[6].size()) {
                    size_t comma = f[6].find(',', start);
                    if (comma == std::string::npos) comma = f[6].size();
                    long q = 0;
                    if (!wholeNumber(std::string_view(f[6]).substr(start, comma - start), 1, 999, &q)) good = false;
                    // After a bad piece this adds a 0, which does no harm as the whole record is
                    // dropped below.
                    r.wrong.push_back(int(q));
                    start = comma + 1;
                }
            }
            if (!good) { skip("the wrong questions are not numbers separated by commas"); continue; }
            if (r.when.empty()) { skip("the record has no time"); continue; }
            h.exams.push_back(r);
        } else if (f[0] == "answer") {
            if (f.size() < 7) { skip("an answer record has 7 fields, this one " + std::to_string(f.size())); continue; }
            if (!wholeNumber(f[5], 1, 5, &a) || !wholeNumber(f[6], 0, 1, &b)) {
                skip("the choice is not 1 ... 5 or the answer not 1 or 0");
                continue;
            }
            if (f[1].empty()) { skip("the record has no time"); continue; }
            h.answers.push_back(AnswerRecord{f[1], f[2], f[3], f[4], int(a), b == 1});
        } else {
            // Cut to 20 bytes so that a long damaged line does not flood the message.
            skip("'" + f[0].substr(0, 20) + "' is not a kind of record (exam, answer)");
        }
    }
    return h;
}

}  // namespace learner
