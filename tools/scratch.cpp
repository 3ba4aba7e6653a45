/*
 * Makes temporary files and folders whose names carry the process id, and deletes them when a
 * termination signal comes before they are released. makeScratchFile and makeScratchFolder install
 * the handler, hold the signals back with Blocked, create the entry and record its path in static
 * buffers that onSignal reads; releaseScratch ends the guard. There is a single guard, so a second
 * scratch takes the place of the first. clearStaleScratch works apart from this: it reads the
 * process id back out of the names.
 */
#include "tools/scratch.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kPathMax = 4096;
constexpr size_t kContentsMax = 8;

// What the handler removes, prepared beforehand: it may only make system calls.
char guardedPath[kPathMax];
char guardedContents[kContentsMax][kPathMax];
size_t guardedCount = 0;
volatile sig_atomic_t guarded = 0;  // 1 a file, 2 a folder
bool installed = false;

void onSignal(int sig) {
    if (guarded == 1) {
        unlink(guardedPath);
    } else if (guarded == 2) {
        for (size_t i = 0; i < guardedCount; ++i) unlink(guardedContents[i]);
        rmdir(guardedPath);
    }
    guarded = 0;
    signal(sig, SIG_DFL);
    // install() puts the three signals in sa_mask, so this one stays pending until the handler
    // returns; the default action then ends the process with that signal as the cause.
    raise(sig);
}

// Blocks the signals while a scratch is made and registered.
struct Blocked {
    sigset_t old;
    Blocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kSignals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    // Restoring the old mask delivers a signal that came meanwhile, and the handler then finds the
    // finished registration.
    ~Blocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

void install() {
    if (installed) return;
    installed = true;
    for (int s : kSignals) {
        struct sigaction old {};
        sigaction(s, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // a signal ignored when the tool started stays so
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        for (int t : kSignals) sigaddset(&sa.sa_mask, t);
        sigaction(s, &sa, nullptr);
    }
}

bool copyPath(char* to, const std::string& from) {
    if (from.size() >= kPathMax) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

std::string templateFor(const std::string& dir, const std::string& prefix) {
    return (std::filesystem::path(dir.empty() ? "." : dir) / (prefix + std::to_string(getpid()) + "-XXXXXX")).string();
}

// The owner of a scratch name (PREFIX PID-XXXXXX), or 0 when it is none.
pid_t ownerOf(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() + 7 || name.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    // With prefix "out-", the name "out-1234-abCDef" leaves "1234-abCDef": the dash is at 4 and
    // six characters follow, so the owner is 1234. At most nine digits are taken, which keeps pid
    // from overflowing.
    if (dash == 0 || dash == std::string::npos || rest.size() - dash - 1 != 6 || dash > 9) return 0;
    pid_t pid = 0;
    for (size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9') return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    return pid;
}

}  // namespace

void clearStaleScratch(const std::string& dir, const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t pid = ownerOf(name, prefix);
        // Gone: no such process (one of another user that runs answers EPERM).
        if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

std::string makeScratchFolder(const std::string& dir, const std::string& prefix, const std::vector<std::string>& contents) {
    std::string path = templateFor(dir, prefix);
    // The 64 bytes leave room to append the names in contents to the folder's path.
    if (path.size() + 64 >= kPathMax || contents.size() > kContentsMax) {
        errno = ENAMETOOLONG;
        return "";
    }
    install();
    Blocked b;
    if (!mkdtemp(path.data())) return "";
    copyPath(guardedPath, path);
    guardedCount = 0;
    for (const std::string& c : contents)
        if (copyPath(guardedContents[guardedCount], (std::filesystem::path(path) / c).string())) ++guardedCount;
    // Set last, once the path and the list it stands for are in place.
    guarded = 2;
    return path;
}

int makeScratchFile(const std::string& dir, const std::string& prefix, std::string& path) {
    path = templateFor(dir, prefix);
    if (path.size() >= kPathMax) {
        errno = ENAMETOOLONG;
        return -1;
    }
    install();
    Blocked b;
    const int fd = mkstemp(path.data());
    if (fd < 0) return -1;
    copyPath(guardedPath, path);
    guarded = 1;
    return fd;
}

void releaseScratch() {
    Blocked b;
    // Belongs after the move or removal: until then a signal must still find the path guarded.
    guarded = 0;
}
