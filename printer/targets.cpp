// The targets of --printer: a file that every job is appended to, and a command
// run once for every job.
//
// Neither may hold the program: a file that cannot take the job at once (a FIFO
// that no one reads) is refused, every write waits at most the printer's time
// (printerTimeoutMs), and a command that has not ended by then is reported and
// left running, its process reaped when it ends. While the program is asked to
// end (the stopping routine), nothing is waited for.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "printer/printer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest single sleep of a wait: how soon a request to end is seen.
constexpr int WAIT_SLICE_MS = 20;

void fail(PrinterDelivery* d, int fault, const std::string& target, const std::string& reason) {
    d->outcome = PRN_FAILED;
    d->fault = fault;
    d->target = target;
    d->reason = reason;
}

long msLeft(Clock::time_point deadline) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

// Sleeps until fd can take bytes, for at most one slice; false when the
// deadline has passed or the program is asked to end.
bool awaitWritable(int fd, Clock::time_point deadline) {
    if (printerStopping()) return false;
    const long left = msLeft(deadline);
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, int(left < WAIT_SLICE_MS ? left : WAIT_SLICE_MS));
    return true;
}

// Writes all of bytes into the non-blocking fd. 0, or the errno of the failure:
// ETIMEDOUT at the deadline, ECANCELED when the program is asked to end.
int writeWithin(int fd, const std::string& bytes, Clock::time_point deadline) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        if (!awaitWritable(fd, deadline)) return printerStopping() ? ECANCELED : ETIMEDOUT;
    }
    return 0;
}

std::string writeFailure(int err, long timeoutMs) {
    if (err == ETIMEDOUT) return "it takes nothing more within " + printerSeconds(timeoutMs);
    if (err == ECANCELED) return "the program is ending";
    return std::strerror(err);
}

// The folder the learner started from (the launcher runs the programs in a
// private one and names it), else the current folder: "" then.
std::string startFolder() {
    const char* s = std::getenv("KENPO_START_DIR");
    return s && s[0] == '/' ? s : "";
}

void toFile(const PrinterJob& job, const std::string& given, PrinterDelivery* d) {
    const std::string start = startFolder();
    const std::string path = given[0] != '/' && !start.empty() ? start + "/" + given : given;
    const long timeoutMs = printerTimeoutMs();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int fd = openPrinterOutput(path.c_str());
    if (fd < 0) {
        fail(d, PRN_CANNOT_OPEN, path, errno == ENXIO ? "no program reads from it" : std::strerror(errno));
        return;
    }
    // A job that does not go in whole is taken out again: the file keeps what
    // it held (a full disk leaves no part of a job in it).
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int err = writeWithin(fd, job.bytes, deadline);
    if (err && regular) {
        const int truncated = ::ftruncate(fd, st.st_size);
        (void)truncated;
    }
    const bool closed = closeFile(fd);
    if (!err && !closed) err = errno;
    if (err) fail(d, PRN_CANNOT_WRITE, path, writeFailure(err, timeoutMs));
}

// ------------------------------------------------------------------ commands

// Commands left running when their time was up: reaped as they end, by the
// SIGCHLD handler and at every delivery. Only these are waited for, so that
// other children of the program are left to whoever started them.
constexpr int ABANDONED_SLOTS = 64;
std::atomic<pid_t> abandoned[ABANDONED_SLOTS];
struct sigaction earlierChildAction;

void reapAbandoned() {
    for (std::atomic<pid_t>& slot : abandoned) {
        const pid_t pid = slot.load();
        if (pid <= 0) continue;
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) slot.store(0);
    }
}

void onChild(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    reapAbandoned();
    errno = savedErrno;
    if (earlierChildAction.sa_flags & SA_SIGINFO) {
        if (earlierChildAction.sa_sigaction) earlierChildAction.sa_sigaction(sig, info, context);
    } else if (earlierChildAction.sa_handler != SIG_DFL && earlierChildAction.sa_handler != SIG_IGN) {
        earlierChildAction.sa_handler(sig);
    }
}

void abandon(pid_t pid) {
    static bool handling = false;
    if (!handling) {
        struct sigaction sa {};
        sa.sa_sigaction = onChild;
        sa.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
        sigemptyset(&sa.sa_mask);
        handling = ::sigaction(SIGCHLD, &sa, &earlierChildAction) == 0;
    }
    for (std::atomic<pid_t>& slot : abandoned) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pid)) break;
    }
    reapAbandoned();  // it may have ended already
}

// The child's side, between fork and exec: only async-signal-safe calls. The
// command gets the signals at their defaults (this program ignores SIGPIPE and
// catches SIGINT and SIGTERM), its input from the pipe, and runs in folder.
[[noreturn]] void runShell(int input, const char* command, const char* folder) {
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD, SIGXFSZ, SIGALRM}) {
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (input != 0) {
        ::dup2(input, 0);
        ::close(input);
    }
    if (*folder && ::chdir(folder) != 0) {
        static const char message[] = "printer: cannot enter the folder the program was started from\n";
        ssize_t ignored = ::write(2, message, sizeof message - 1);
        (void)ignored;
        ::_exit(126);
    }
    ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    ::_exit(127);
}

// One run of the command for the job: the shell reports a command it cannot find
// or execute with status 127 or 126.
void toCommand(const PrinterJob& job, const std::string& command, PrinterDelivery* d) {
    reapAbandoned();
    // A command that stops reading gives EPIPE, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const long timeoutMs = printerTimeoutMs();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string folder = startFolder();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        fail(d, PRN_CANNOT_START, command, std::strerror(errno));
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) runShell(fds[0], command.c_str(), folder.c_str());
    const int forkErr = errno;
    ::close(fds[0]);
    if (pid < 0) {
        ::close(fds[1]);
        fail(d, PRN_CANNOT_START, command, std::strerror(forkErr));
        return;
    }
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    const int writeErr = writeWithin(fds[1], job.bytes, deadline);
    ::close(fds[1]);  // the end of its input
    int st = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &st, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            fail(d, PRN_COMMAND_FAILED, command, std::strerror(errno));
            return;
        }
        const bool stopping = printerStopping();
        const long left = msLeft(deadline);
        if (stopping || left <= 0) {
            abandon(pid);
            fail(d, PRN_COMMAND_FAILED, command,
                 stopping ? "the program ends; left running"
                          : "no end within " + printerSeconds(timeoutMs) + "; left running");
            return;
        }
        ::poll(nullptr, 0, int(left < WAIT_SLICE_MS ? left : WAIT_SLICE_MS));
    }
    if (WIFSIGNALED(st)) {
        d->status = 128 + WTERMSIG(st);
        fail(d, PRN_COMMAND_FAILED, command, std::string("killed by signal ") + std::to_string(WTERMSIG(st)));
    } else if (WIFEXITED(st) && (WEXITSTATUS(st) == 126 || WEXITSTATUS(st) == 127)) {
        d->status = WEXITSTATUS(st);
        fail(d, PRN_CANNOT_START, command,
             WEXITSTATUS(st) == 127 ? "command not found" : "command cannot be executed");
    } else if (WIFEXITED(st) && WEXITSTATUS(st) != 0) {
        d->status = WEXITSTATUS(st);
        fail(d, PRN_COMMAND_FAILED, command, "exit status " + std::to_string(WEXITSTATUS(st)));
    } else if (writeErr) {
        fail(d, PRN_CANNOT_WRITE, command, writeFailure(writeErr, timeoutMs));
    }
}

}  // namespace

std::string printerSeconds(long ms) {
    char s[32];
    if (ms % 1000 == 0) std::snprintf(s, sizeof s, "%ld s", ms / 1000);
    else std::snprintf(s, sizeof s, "%.1f s", double(ms) / 1000);
    return s;
}

long printerTimeoutMs() {
    const char* s = std::getenv("KENPO_PRINTER_TIMEOUT");
    if (!s || !*s) return PRN_DEFAULT_TIMEOUT_MS;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (*end || !std::isfinite(v) || v <= 0 || v > PRN_LONGEST_TIMEOUT_MS / 1000.0) return PRN_DEFAULT_TIMEOUT_MS;
    const long ms = std::lround(v * 1000);
    return ms < 1 ? 1 : ms;
}

bool printerTargetValid(const std::string& option, std::string* why) {
    if (option.empty() || option[0] != '|') return true;
    if (option.find_first_not_of(" \t", 1) != std::string::npos) return true;
    if (why) *why = "'|' names no command";
    return false;
}

PrinterTarget printerTargetOf(const std::string& option) {
    if (option.empty() || !printerTargetValid(option, nullptr)) return PrinterTarget{};
    if (option[0] == '|') return PrinterTarget{toCommand, option.substr(1)};
    return PrinterTarget{toFile, option};
}
