#include "failure.h"

#include <cstdio>
#include <cstdlib>

namespace {
FailureReporter installedReporter = nullptr;
}

void setFailureReporter(FailureReporter reporter) { installedReporter = reporter; }

FailureReporter failureReporter() { return installedReporter ? installedReporter : defaultFailureReporter; }

void defaultFailureReporter(const char* text) {
    std::fprintf(stderr, "Error: %s\n", text);
    std::fflush(stderr);
    std::exit(1);
}

void contentFatal(const char* text) {
    if (installedReporter) installedReporter(text);
    defaultFailureReporter(text);
}
