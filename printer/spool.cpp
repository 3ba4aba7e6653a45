// The spool: bytes gathered into jobs, each delivered whole when it ends to the
// host's target, or to the keeping target when the host has none, and the
// report made of how it went.
#include <cstdio>
#include <cstring>
#include <string>

#include "printer/printer.h"
#include "sjis/convert.h"
#include "sjis/sjis.h"

namespace {

struct Job {
    bool open = false;
    bool begun = false;  // by beginPrintJob (else it ends at its form feed)
    PrinterJob job;
};
Job job;
PrinterTarget printerTarget;
PrinterTarget keepingTarget;
PrinterRoutines routines;

// s (UTF-8) as Shift-JIS into out, cut at a character boundary to fit.
void putText(char (&out)[PRN_TEXT], const std::string& host) {
    const std::string s = utf8ToSjis(host, "?");
    size_t n = 0;
    while (n < s.size()) {
        const size_t len = isLead(uint8_t(s[n])) && n + 1 < s.size() ? 2 : 1;
        if (n + len > PRN_TEXT - 1) break;
        n += len;
    }
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

// A saved file's path too long for the report keeps its end, the file's name.
std::string pathEnd(const std::string& path) {
    size_t from = path.size() < PRN_TEXT ? 0 : path.size() - (PRN_TEXT - 1);
    while (from < path.size() && (uint8_t(path[from]) & 0xC0) == 0x80) ++from;  // a whole UTF-8 character
    return path.substr(from);
}

PrinterReport reportOf(const PrinterDelivery& d) {
    PrinterReport r;
    r.outcome = d.outcome;
    r.fault = d.fault;
    r.status = d.status;
    putText(r.target, d.outcome == PRN_SAVED ? pathEnd(d.target) : d.target);
    putText(r.reason, d.reason);
    return r;
}

PrinterReport deliver(const PrinterJob& j, PrinterDelivery* d) {
    if (j.bytes.empty()) return PrinterReport{};
    const PrinterTarget& t = printerTarget.deliver ? printerTarget : keepingTarget;
    if (t.deliver) {
        t.deliver(j, t.where, d);
    } else {
        d->outcome = PRN_FAILED;
        d->fault = PRN_NO_TARGET;
        d->reason = "no printer is set (use --printer FILE or --printer '|COMMAND')";
    }
    const PrinterReport r = reportOf(*d);
    if (r.outcome == PRN_FAILED && routines.writeFault) routines.writeFault();
    return r;
}

// A job that no one asked about: its failure is told on the terminal, in the
// target's own words.
void endQuietly() {
    if (!job.open) return;
    const PrinterJob j = std::move(job.job);
    job = Job{};
    PrinterDelivery d;
    if (deliver(j, &d).outcome != PRN_FAILED) return;
    if (!d.target.empty())
        std::fprintf(stderr, "printer: '%s': %s; the job is not printed\n", d.target.c_str(), d.reason.c_str());
    else
        std::fprintf(stderr, "printer: %s; the job is not printed\n", d.reason.c_str());
}

}  // namespace

size_t printBytes(const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    size_t left = n;
    while (left > 0) {
        if (!job.open) {
            job = Job{};
            job.open = true;
        }
        if (job.begun) {
            job.job.bytes.append(p, left);
            break;
        }
        const void* ff = std::memchr(p, 0x0C, left);
        const size_t take = ff ? size_t(static_cast<const char*>(ff) - p) + 1 : left;
        job.job.bytes.append(p, take);
        p += take;
        left -= take;
        if (ff) endQuietly();
    }
    return n;
}

void beginPrintJob(const char* name, PrinterCommands commands) {
    endQuietly();
    job = Job{};
    job.open = true;
    job.begun = true;
    job.job.name = name ? name : "";
    job.job.commands = commands;
}

int endPrintJob(PrinterReport* report) {
    PrinterReport r;
    PrinterDelivery d;
    if (job.open) r = deliver(job.job, &d);
    job = Job{};
    if (report) *report = r;
    return r.outcome;
}

void setPrinterTarget(const PrinterTarget& target) { printerTarget = target; }
void setKeepingTarget(const PrinterTarget& target) { keepingTarget = target; }
bool printerTargetSet() { return printerTarget.deliver != nullptr; }
void setPrinterRoutines(const PrinterRoutines& r) { routines = r; }
bool printerStopping() { return routines.stopping && routines.stopping(); }

void resetPrinter() {
    job = Job{};
    printerTarget = PrinterTarget{};
    keepingTarget = PrinterTarget{};
}

void finishPrinter() { endQuietly(); }
