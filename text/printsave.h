// Printer jobs saved as PDF files when no --printer target is set: the job
// handler of the printer stream, for the programs that print. Call
// installPdfPrinting() once at start-up; link the printpdf library.
#pragma once
#include <cstdio>
#include <string>

#include "platform/options.h"
#include "platform/pc98.h"
#include "text/printpage.h"
#include "text/printpdf.h"

// Saves the job in printFolder() under its name (Shift-JIS, e.g. 問題-03); the
// configuration file's pdf-folder, when set, is the folder. The whole path of the
// file goes to standard error too, where it can be copied: the box on the screen
// may have to shorten it.
inline int savePrintJobAsPdf(const char* name, const void* bytes, size_t n, pc98::PrinterSave* save) {
    std::string path, why;
    const bool ok = savePdfJob(printFolder(pc98::options.pdfFolder), utf8OfSjis(name ? name : ""),
                               std::string(static_cast<const char*>(bytes), n), &path, &why);
    if (ok) std::fprintf(stderr, "printer: the job is saved as %s\n", path.c_str());
    // A path too long for the record keeps its end, the file's name.
    size_t from = path.size() < sizeof save->path ? 0 : path.size() - (sizeof save->path - 1);
    while (from < path.size() && (uint8_t(path[from]) & 0xC0) == 0x80) ++from;  // a whole UTF-8 character
    std::snprintf(save->path, sizeof save->path, "%s", path.c_str() + from);
    std::snprintf(save->reason, sizeof save->reason, "%s", why.c_str());
    return ok ? 0 : -1;
}

inline void installPdfPrinting() { pc98::prn_set_job_handler(savePrintJobAsPdf); }
