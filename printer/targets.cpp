// The targets of --printer: a file that every job is appended to, and a command
// run once for every job.
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "printer/printer.h"

namespace {

void fail(PrinterDelivery* d, int fault, const std::string& target, const std::string& reason) {
    d->outcome = PRN_FAILED;
    d->fault = fault;
    d->target = target;
    d->reason = reason;
}

void toFile(const PrinterJob& job, const std::string& path, PrinterDelivery* d) {
    FILE* f = openAppendStream(path.c_str());
    if (!f) {
        fail(d, PRN_CANNOT_OPEN, path, std::strerror(errno));
        return;
    }
    const std::string& bytes = job.bytes;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int err = errno;
    const bool flushed = std::fflush(f) == 0;
    if (written && !flushed) err = errno;
    const bool closed = std::fclose(f) == 0;
    if (written && flushed && !closed) err = errno;
    if (!written || !flushed || !closed) fail(d, PRN_CANNOT_WRITE, path, std::strerror(err));
}

// One run of the command for the job: the shell reports a command it cannot find
// or execute with status 127 or 126.
void toCommand(const PrinterJob& job, const std::string& command, PrinterDelivery* d) {
    std::signal(SIGPIPE, SIG_IGN);  // a command that stops reading gives EPIPE, not a signal
    std::fflush(stdout);
    FILE* p = popen(command.c_str(), "w");
    if (!p) {
        fail(d, PRN_CANNOT_START, command, std::strerror(errno));
        return;
    }
    const std::string& bytes = job.bytes;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), p) == bytes.size() && std::fflush(p) == 0;
    const int writeErr = errno;
    const int st = pclose(p);
    if (st == -1) {
        fail(d, PRN_COMMAND_FAILED, command, std::strerror(errno));
    } else if (WIFSIGNALED(st)) {
        d->status = 128 + WTERMSIG(st);
        fail(d, PRN_COMMAND_FAILED, command, std::string("killed by signal ") + std::to_string(WTERMSIG(st)));
    } else if (WIFEXITED(st) && (WEXITSTATUS(st) == 126 || WEXITSTATUS(st) == 127)) {
        d->status = WEXITSTATUS(st);
        fail(d, PRN_CANNOT_START, command,
             WEXITSTATUS(st) == 127 ? "command not found" : "command cannot be executed");
    } else if (WIFEXITED(st) && WEXITSTATUS(st) != 0) {
        d->status = WEXITSTATUS(st);
        fail(d, PRN_COMMAND_FAILED, command, "exit status " + std::to_string(WEXITSTATUS(st)));
    } else if (!written) {
        fail(d, PRN_CANNOT_WRITE, command, std::strerror(writeErr));
    }
}

}  // namespace

PrinterTarget printerTargetOf(const std::string& option) {
    if (option.empty()) return PrinterTarget{};
    if (option[0] == '|') return PrinterTarget{toCommand, option.substr(1)};
    return PrinterTarget{toFile, option};
}
