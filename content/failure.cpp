#include "content/failure.h"

#include <cstdio>

#include "platform/pc98.h"

namespace {
FailureReporter installedReporter = nullptr;
}

void setFailureReporter(FailureReporter reporter) { installedReporter = reporter; }

FailureReporter failureReporter() { return installedReporter ? installedReporter : defaultFailureReporter; }

void defaultFailureReporter(const char* text) {
    std::fprintf(stderr, "Error: %s\n", text);
    std::fflush(stderr);
    pc98::exit(1);  // the host restored, as at every end of a program
}

void contentFatal(const char* text) {
    if (installedReporter) installedReporter(text);
    defaultFailureReporter(text);
}
