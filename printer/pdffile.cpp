// Printer jobs kept as PDF files: the folder they go to, the saving, and the
// keeping target of the native build. The PDF itself is made by prn2pdf, run
// for each job with the stream on its standard input, so that the PDF libraries
// (cairo, pixman, FreeType, fontconfig) are never loaded into the courseware.
#include "printer/pdffile.h"
#include "printer/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/files.h"
#include "sjis/convert.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The longest single sleep while prn2pdf works: how soon a request to end is seen.
constexpr int WAIT_SLICE_MS = 20;
// What is kept of prn2pdf's standard error: its last line is the reason.
constexpr size_t MAX_MESSAGE_BYTES = 4096;

// ------------------------------------------------------------------ folders

// $HOME, else the home folder the password database gives the user: never ""
// or a relative path, which would put the PDFs at the root or into the private
// folder the programs run in.
std::string homeFolder() {
    const char* h = std::getenv("HOME");
    if (h && h[0] == '/') return h;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "";
}

// An XDG variable's folder: only an absolute path counts (the XDG rules say a
// relative one is to be ignored).
std::string xdgFolder(const char* variable) {
    const char* v = std::getenv(variable);
    return v && v[0] == '/' ? v : "";
}

// XDG_DOCUMENTS_DIR="$HOME/..." or an absolute path, from user-dirs.dirs.
std::string userDirsDocuments() {
    const std::string config = xdgFolder("XDG_CONFIG_HOME");
    const std::string home = homeFolder();
    std::string file = !config.empty() ? config : home.empty() ? "" : home + "/.config";
    if (file.empty()) return "";
    std::ifstream in(file + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        const size_t at = line.find(key);
        if (at == std::string::npos || line.find_first_not_of(" \t") != at) continue;
        const size_t close = line.find('"', at + key.size());
        if (close == std::string::npos) continue;
        std::string v = line.substr(at + key.size(), close - at - key.size());
        if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
        while (v.size() > 1 && v.back() == '/') v.pop_back();
        if (v.empty() || v[0] != '/' || v == home) return "";  // unset: the home folder itself
        return v;
    }
    return "";
}

bool makeFolders(const std::string& folder, std::string* failed, int* err) {
    std::string path;
    size_t i = 0;
    while (i <= folder.size()) {
        size_t slash = folder.find('/', i);
        if (slash == std::string::npos) slash = folder.size();
        path = folder.substr(0, slash);
        i = slash + 1;
        if (path.empty()) continue;
        if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            *failed = path;
            *err = errno;
            return false;
        }
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *failed = folder;
        *err = ::stat(folder.c_str(), &st) != 0 ? errno : ENOTDIR;
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ prn2pdf

// The folder of the running program; "" when the system does not say.
std::string ownFolder() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string path(self, size_t(n));
    return path.substr(0, path.rfind('/'));
}

// prn2pdf, where the launcher looks for the programs: in $KENPO_BIN_DIR (an
// absolute one), beside this program (an installation), in the build tree's
// tools folder beside this program's. "" when none is there.
std::string prn2pdfProgram() {
    std::vector<std::string> folders;
    const char* bin = std::getenv("KENPO_BIN_DIR");
    if (bin && bin[0] == '/') folders.emplace_back(bin);
    const std::string own = ownFolder();
    if (!own.empty()) {
        folders.push_back(own);
        folders.push_back(own + "/../tools");
    }
    for (const std::string& folder : folders) {
        const std::string program = folder + "/prn2pdf";
        struct stat st {};
        if (::stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(program.c_str(), X_OK) == 0)
            return program;
    }
    return "";
}

// prn2pdf's reason for a failure: the last line it wrote, without its name.
std::string reasonOf(const std::string& message) {
    std::string line = message;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    const size_t newline = line.rfind('\n');
    if (newline != std::string::npos) line.erase(0, newline + 1);
    const std::string prefix = "prn2pdf: ";
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    return line;
}

struct Pipe {
    int fd[2] = {-1, -1};
    bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    void close(int end) {
        if (fd[end] >= 0) ::close(fd[end]);
        fd[end] = -1;
    }
    ~Pipe() {
        close(0);
        close(1);
    }
};

// Reads what fd has now into out (at most limit bytes kept); false at its end.
bool drain(int fd, std::string* out, size_t limit) {
    char buffer[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r > 0) {
            if (out->size() < limit) out->append(buffer, std::min(size_t(r), limit - out->size()));
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// The PDF of a printer stream, made by prn2pdf in the job's command set with
// the title given. It runs at most the printer's time and is stopped when the
// program is asked to end.
bool pdfOfStream(const std::string& stream, PrinterCommands commands, const std::string& title, std::string* pdf,
                 std::string* why) {
    const std::string program = prn2pdfProgram();
    if (program.empty()) {
        *why = "prn2pdf, which makes the PDF, is not found beside " + ownFolder() + " (KENPO_BIN_DIR names its folder)";
        return false;
    }
    // prn2pdf may stop reading (a stream it refuses): its end is EPIPE, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open()) {
        *why = std::string("cannot start prn2pdf: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    // Its signals at their defaults, none blocked: this program ignores SIGPIPE
    // and catches SIGINT and SIGTERM.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string mode = commands == PrinterCommands::Nm ? "nm" : "escp";
    std::string titleArgument = "--title=" + title;
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--mode"), mode.data(),
                               titleArgument.data(), const_cast<char*>("-"), const_cast<char*>("-"), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        *why = "cannot start " + program + ": " + std::strerror(spawned);
        return false;
    }
    in.close(0);
    out.close(1);
    err.close(1);
    for (int fd : {in.fd[1], out.fd[0], err.fd[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    const long timeoutMs = printerTimeoutMs();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string message;
    pdf->clear();
    size_t written = 0;
    bool outOpen = true, errOpen = true, stopped = false;
    while (outOpen || errOpen) {
        if (in.fd[1] >= 0) {
            while (written < stream.size()) {
                const ssize_t w = ::write(in.fd[1], stream.data() + written, stream.size() - written);
                if (w > 0) written += size_t(w);
                else if (!(w < 0 && errno == EINTR)) break;
            }
            // All given, or prn2pdf reads no more: the end of its input.
            if (written == stream.size() || (errno != EAGAIN && errno != EWOULDBLOCK)) in.close(1);
        }
        if (outOpen) outOpen = drain(out.fd[0], pdf, SIZE_MAX);
        if (errOpen) errOpen = drain(err.fd[0], &message, MAX_MESSAGE_BYTES);
        if (!outOpen && !errOpen) break;
        const long left = long(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (printerStopping() || left <= 0) {
            ::kill(pid, SIGTERM);
            *why = printerStopping() ? "the program is ending"
                                     : "prn2pdf made no PDF within " + printerSeconds(timeoutMs);
            stopped = true;
            break;
        }
        pollfd p[3] = {{in.fd[1], POLLOUT, 0}, {outOpen ? out.fd[0] : -1, POLLIN, 0}, {errOpen ? err.fd[0] : -1, POLLIN, 0}};
        ::poll(p, 3, int(left < WAIT_SLICE_MS ? left : WAIT_SLICE_MS));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped) return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    const std::string reason = reasonOf(message);
    *why = !reason.empty()         ? reason
           : WIFSIGNALED(status) ? "prn2pdf was killed by signal " + std::to_string(WTERMSIG(status))
                                 : "prn2pdf ended with status " + std::to_string(WEXITSTATUS(status));
    return false;
}

}  // namespace

std::string printFolder(const std::string& configured) {
    std::string docs = configured;
    if (!docs.empty()) {
        while (docs.size() > 1 && docs.back() == '/') docs.pop_back();
        return docs;
    }
    docs = xdgFolder("XDG_DOCUMENTS_DIR");
    if (docs.empty()) docs = userDirsDocuments();
    if (docs.empty()) {
        const std::string home = homeFolder();
        // No home at all: the folder the learner started from, where they look.
        if (home.empty()) {
            const char* start = std::getenv("KENPO_START_DIR");
            char here[4096];
            docs = start && start[0] == '/' ? start : ::getcwd(here, sizeof here) ? here : ".";
        } else {
            docs = home + "/Documents";
        }
    }
    while (docs.size() > 1 && docs.back() == '/') docs.pop_back();
    return docs + "/\xE6\x86\xB2\xE6\xB3\x95";  // 憲法
}

bool savePdfJob(const std::string& folder, const std::string& nameUtf8, const std::string& stream,
                PrinterCommands commands, std::string* path, std::string* why) {
    std::string name = nameUtf8.empty() ? "print" : nameUtf8;
    for (char& c : name)
        if (c == '/') c = '-';
    // Made once before any folder or file is, so that a job that cannot become
    // a PDF leaves nothing behind; made again when the file's name, which is its
    // title, turns out to be another.
    std::string pdf;
    if (!pdfOfStream(stream, commands, name, &pdf, why)) {
        *path = folder + "/" + name + ".pdf";
        return false;
    }
    std::string failed;
    int err = 0;
    if (!makeFolders(folder, &failed, &err)) {
        *path = failed;
        *why = std::strerror(err);
        return false;
    }
    // Each file is written whole beside its name and put in place only where no
    // file holds the name: a full disk leaves no part of a PDF behind, and no
    // file is ever written over.
    std::string rendered = name;
    for (int k = 1;; ++k) {
        const std::string title = name + (k == 1 ? "" : "-" + std::to_string(k));
        *path = folder + "/" + title + ".pdf";
        struct stat st {};
        if (::lstat(path->c_str(), &st) == 0 && k < 100000) continue;
        if (title != rendered) {
            if (!pdfOfStream(stream, commands, title, &pdf, why)) return false;
            rendered = title;
        }
        if (writeWholeFile(path->c_str(), pdf.data(), pdf.size(), false)) return true;
        if (errno == EEXIST && k < 100000) continue;
        *why = std::strerror(errno);
        return false;
    }
}

namespace {

void toPdfFile(const PrinterJob& job, const std::string& folder, PrinterDelivery* d) {
    std::string path, why;
    const bool ok = savePdfJob(printFolder(folder), utf8OfSjis(job.name), job.bytes, job.commands, &path, &why);
    if (ok) std::fprintf(stderr, "printer: the job is saved as %s\n", path.c_str());
    d->outcome = ok ? PRN_SAVED : PRN_FAILED;
    d->fault = ok ? PRN_NO_FAULT : PRN_CANNOT_SAVE;
    d->target = path;
    d->reason = why;
}

}  // namespace

void installKeepingTarget(const std::string& pdfFolder) { setKeepingTarget(PrinterTarget{toPdfFile, pdfFolder}); }
