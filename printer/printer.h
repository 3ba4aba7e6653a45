// The printer: a virtual device of its own. It owns the spool (a job's bytes
// gathered until the job ends), the targets that take whole jobs, and the report
// of how a job went. The stream reader (bytes -> pages) is printer/stream.h, the
// PDF target printer/pdf.h, the browser's page target printer/page.cpp; the
// target for jobs without a printer is installed through printer/keep.h.
//
// Who does what:
//   - the host installs the target of --printer (a file or a command) from the
//     options, and the routines the spool reports through;
//   - the program that prints installs the keeping target, where a job goes when
//     no printer is set (PDF files, or the browser's print dialog);
//   - the program starts a job with its name and command set, has its bytes
//     written, and ends it; the report says how it went.
//
// A job goes on its way when it ends, never before. A target takes the whole job
// at once or reports why it could not: it never leaves the job half taken, and a
// target that saves files never writes over one that exists.
//
// A job begins with beginPrintJob, or with the first byte written outside a job.
// A begun job ends with endPrintJob; one that was not begun ends after its form
// feed (0Ch). Any job still open ends with finishPrinter (the program's end).
#pragma once
#include <cstddef>
#include <string>

#include "printer/stream.h"

// PRN_SHOWN: the job is shown as a page and the browser's print dialog opened on
// it (the browser build's keeping target); target is the job's name.
enum PrinterOutcome { PRN_SENT = 0, PRN_SAVED = 1, PRN_SHOWN = 2, PRN_FAILED = -1 };
enum PrinterFault {
    PRN_NO_FAULT = 0,
    PRN_NO_TARGET,       // no --printer and no keeping target
    PRN_CANNOT_OPEN,     // the file cannot be opened for appending
    PRN_CANNOT_WRITE,    // writing the file or into the command failed
    PRN_CANNOT_START,    // the command cannot be started (not found, not executable)
    PRN_COMMAND_FAILED,  // the command ended with a failure (status, or 128 + signal)
    PRN_CANNOT_SAVE,     // the keeping target could not save the job
};
constexpr size_t PRN_TEXT = 512;
// How a job went, for the screen. Texts are Shift-JIS, cut at a character
// boundary (a saved file's path keeps its end, the file's name).
struct PrinterReport {
    int outcome = PRN_SENT;
    int fault = PRN_NO_FAULT;
    int status = 0;              // PRN_COMMAND_FAILED: exit status, or 128 + signal
    char target[PRN_TEXT] = {};  // the file or the command; PRN_SAVED: the saved file
    char reason[PRN_TEXT] = {};  // the system's words for the failure
};

// A whole job as a target gets it. name is Shift-JIS (e.g. 問題-03, the base of
// a saved file's name); a job not begun has an empty name and ESC/P.
struct PrinterJob {
    std::string name;
    PrinterCommands commands = PrinterCommands::EscP;
    std::string bytes;
};

// What a target tells of one delivery, in the host's text (UTF-8): outcome SENT,
// SAVED or SHOWN, or FAILED with the fault. target names the file, the command or the
// saved file; reason the system's words for a failure.
struct PrinterDelivery {
    int outcome = PRN_SENT;
    int fault = PRN_NO_FAULT;
    int status = 0;
    std::string target;
    std::string reason;
};

// A target: deliver takes the job whole, with where (the file, the command, the
// folder) as the target was installed with it.
struct PrinterTarget {
    void (*deliver)(const PrinterJob& job, const std::string& where, PrinterDelivery* d) = nullptr;
    std::string where;
};

// The target of a --printer value: '|COMMAND' one run of the shell's command for
// every job, which ends with the job; any other value a file that every job is
// appended to; "" (or '|' with no command) no target. A command runs in the
// folder $KENPO_START_DIR names when it is absolute (the launcher's, which
// starts the programs elsewhere), and a relative file is taken from there.
PrinterTarget printerTargetOf(const std::string& option);
// false, and why, for a value that names nothing: '|' with no command.
bool printerTargetValid(const std::string& option, std::string* why);

// No target holds the program: a file that cannot take the job at once (a FIFO
// without a reader) is a failure, every write waits at most the printer's time,
// and a command that has not ended within it is reported and left running (it
// is reaped when it ends). The time is $KENPO_PRINTER_TIMEOUT seconds (a
// positive number up to an hour), else 30 s.
constexpr long PRN_DEFAULT_TIMEOUT_MS = 30000;
constexpr long PRN_LONGEST_TIMEOUT_MS = 3600000;
long printerTimeoutMs();
// A time of the printer in words: "30 s", "0.5 s".
std::string printerSeconds(long ms);
// The host's target (from --printer); while it has none, jobs go to the keeping
// target, and without that they fail with PRN_NO_TARGET.
void setPrinterTarget(const PrinterTarget& target);
void setKeepingTarget(const PrinterTarget& target);
// true when --printer names a file or a command.
bool printerTargetSet();

// The routines the spool reports through, installed by the host: writeFault is
// called for every failed delivery (the machine's critical-error routine answers
// a write fault); stopping says that the program is asked to end (a signal, the
// window's close), and a target then waits for nothing.
struct PrinterRoutines {
    void (*writeFault)() = nullptr;
    bool (*stopping)() = nullptr;
};
void setPrinterRoutines(const PrinterRoutines& routines);
bool printerStopping();

// name says what the job is (Shift-JIS), commands the command set its bytes are
// written in; a job that is still open is ended first.
void beginPrintJob(const char* name, PrinterCommands commands);
// The bytes join the job: always n.
size_t printBytes(const void* data, size_t n);
// Ends the job and delivers it; report (may be null) says how it went. An empty
// job is sent nowhere and counts as sent.
int endPrintJob(PrinterReport* report);

// A job still open is dropped and the targets forgotten (the machine's reset), or
// delivered, its failure told on the terminal (the program's end).
void resetPrinter();
void finishPrinter();
