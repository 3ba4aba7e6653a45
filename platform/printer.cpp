// The printer stream: bytes gathered into jobs, each delivered whole when it ends
// to the file or the command that --printer names, or to the program's job handler.
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/machine.h"
#include "platform/options.h"
#include "sjis/sjis.h"

namespace pc98 {

namespace {

struct Job {
    bool open = false;
    bool begun = false;  // by prn_begin_job (else it ends at its form feed)
    std::string name;
    std::string bytes;
};
Job job;
PrinterJobHandler jobHandler = nullptr;

// s as Shift-JIS into out, cut at a character boundary to fit.
void putText(char (&out)[PRN_TEXT], const std::string& host) {
    const std::string s = utf8_to_sjis(host);
    size_t n = 0;
    while (n < s.size()) {
        const size_t len = isLead(uint8_t(s[n])) && n + 1 < s.size() ? 2 : 1;
        if (n + len > PRN_TEXT - 1) break;
        n += len;
    }
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

void fail(PrinterReport& r, int fault, const std::string& target, const std::string& reason) {
    r.outcome = PRN_FAILED;
    r.fault = fault;
    putText(r.target, target);
    putText(r.reason, reason);
}

void toFile(const std::string& path, const std::string& bytes, PrinterReport& r) {
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) {
        fail(r, PRN_CANNOT_OPEN, path, std::strerror(errno));
        return;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int err = errno;
    const bool flushed = std::fflush(f) == 0;
    if (written && !flushed) err = errno;
    const bool closed = std::fclose(f) == 0;
    if (written && flushed && !closed) err = errno;
    if (!written || !flushed || !closed) fail(r, PRN_CANNOT_WRITE, path, std::strerror(err));
}

// One run of the command for the job: the shell reports a command it cannot find
// or execute with status 127 or 126.
void toCommand(const std::string& command, const std::string& bytes, PrinterReport& r) {
    std::signal(SIGPIPE, SIG_IGN);  // a command that stops reading gives EPIPE, not a signal
    std::fflush(stdout);
    FILE* p = popen(command.c_str(), "w");
    if (!p) {
        fail(r, PRN_CANNOT_START, command, std::strerror(errno));
        return;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), p) == bytes.size() && std::fflush(p) == 0;
    const int writeErr = errno;
    const int st = pclose(p);
    if (st == -1) {
        fail(r, PRN_COMMAND_FAILED, command, std::strerror(errno));
    } else if (WIFSIGNALED(st)) {
        r.status = 128 + WTERMSIG(st);
        fail(r, PRN_COMMAND_FAILED, command, std::string("killed by signal ") + std::to_string(WTERMSIG(st)));
    } else if (WIFEXITED(st) && (WEXITSTATUS(st) == 126 || WEXITSTATUS(st) == 127)) {
        r.status = WEXITSTATUS(st);
        fail(r, PRN_CANNOT_START, command,
             WEXITSTATUS(st) == 127 ? "command not found" : "command cannot be executed");
    } else if (WIFEXITED(st) && WEXITSTATUS(st) != 0) {
        r.status = WEXITSTATUS(st);
        fail(r, PRN_COMMAND_FAILED, command, "exit status " + std::to_string(WEXITSTATUS(st)));
    } else if (!written) {
        fail(r, PRN_CANNOT_WRITE, command, std::strerror(writeErr));
    }
}

void toHandler(const std::string& name, const std::string& bytes, PrinterReport& r) {
    PrinterSave save{};
    const int result = jobHandler(name.c_str(), bytes.data(), bytes.size(), &save);
    save.path[PRN_TEXT - 1] = 0;
    save.reason[PRN_TEXT - 1] = 0;
    if (result == 0) {
        r.outcome = PRN_SAVED;
        putText(r.target, save.path);
    } else {
        fail(r, PRN_CANNOT_SAVE, save.path, save.reason);
    }
}

PrinterReport deliver(const std::string& name, const std::string& bytes) {
    PrinterReport r;
    if (bytes.empty()) return r;
    const std::string& t = options.printer;
    if (!t.empty() && t[0] == '|')
        toCommand(t.substr(1), bytes, r);
    else if (!t.empty())
        toFile(t, bytes, r);
    else if (jobHandler)
        toHandler(name, bytes, r);
    else
        fail(r, PRN_NO_TARGET, "", "no printer is set (use --printer FILE or --printer '|COMMAND')");
    if (r.outcome == PRN_FAILED) critical_error(0x0A);  // write fault: the routine answers
    return r;
}

// A job that no one asked about: its failure is told on the terminal.
void endQuietly() {
    if (!job.open) return;
    const PrinterReport r = deliver(job.name, job.bytes);
    job = Job{};
    if (r.outcome == PRN_FAILED) {
        if (r.target[0])
            std::fprintf(stderr, "printer: '%s': %s; the job is not printed\n", sjis_to_utf8(r.target).c_str(),
                         sjis_to_utf8(r.reason).c_str());
        else
            std::fprintf(stderr, "printer: %s; the job is not printed\n", sjis_to_utf8(r.reason).c_str());
    }
}

}  // namespace

size_t prn_write(const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    size_t left = n;
    while (left > 0) {
        if (!job.open) {
            job = Job{};
            job.open = true;
        }
        if (job.begun) {
            job.bytes.append(p, left);
            break;
        }
        const void* ff = std::memchr(p, 0x0C, left);
        const size_t take = ff ? size_t(static_cast<const char*>(ff) - p) + 1 : left;
        job.bytes.append(p, take);
        p += take;
        left -= take;
        if (ff) endQuietly();
    }
    return n;
}

void prn_begin_job(const char* name) {
    endQuietly();
    job = Job{};
    job.open = true;
    job.begun = true;
    job.name = name ? name : "";
}

int prn_end_job(PrinterReport* report) {
    PrinterReport r;
    if (job.open) r = deliver(job.name, job.bytes);
    job = Job{};
    if (report) *report = r;
    return r.outcome;
}

void prn_set_job_handler(PrinterJobHandler handler) { jobHandler = handler; }

bool prn_has_target() { return !options.printer.empty(); }

void printer_reset() {
    job = Job{};
    jobHandler = nullptr;
}

void printer_finish() { endQuietly(); }

}  // namespace pc98
