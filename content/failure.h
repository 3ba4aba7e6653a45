// Failure reporting of the content store.
//
// Every failed file operation of the text database, the key index and the content
// files ends in contentFatal with a fixed text that names the failed call and the
// routine ("fread in readnode", "fopen of k38cntnt.mai", ...). contentFatal hands the
// text to the installed reporter, which never returns to the failing routine: it
// ends the program (the default, and what the courseware's fatal-error box does) or
// throws (the fuzz targets and `coursetool check`, which go on after a failure).
#pragma once

using FailureReporter = void (*)(const char* text);

// Installs the reporter; nullptr restores the default one.
void setFailureReporter(FailureReporter reporter);
FailureReporter failureReporter();

// The default reporter: prints "Error: " + text + newline on standard error and
// ends the program with status 1 through pc98::exit, which restores the host.
[[noreturn]] void defaultFailureReporter(const char* text);

// Reports a failure. Should a reporter return after all, the default one runs.
[[noreturn]] void contentFatal(const char* text);
