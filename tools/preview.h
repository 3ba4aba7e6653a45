// `coursetool preview`: every screen an author proofreads, rendered by the
// courseware itself in the headless host, as PNG files with an index.html
// contact sheet.
#pragma once
#include <string>

struct PreviewOptions {
    std::string course;   // a source folder (*.crs) or a built one (k38text.dat ...)
    std::string out;      // the folder written: index.html and img/
    std::string program;  // the courseware to run; empty: found beside coursetool
    int jobs = 0;         // courseware runs at once; 0: one a processor
};

// Writes the preview; false with a message when the course cannot be read or
// built, the courseware cannot be found or run, or OUT cannot be written. A
// question whose run fails is reported on its place of the contact sheet and
// in `error`'s warnings, not as a failure of the whole preview.
bool writePreview(const PreviewOptions& options, std::string& error, std::string& notes);
