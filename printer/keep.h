// Where a job goes when no printer is set: the keeping target, which the
// program that prints installs. Natively the job is saved as a PDF file
// (printer/pdf.cpp) in pdfFolder, the configuration file's pdf-folder (empty:
// 憲法 in the user's documents folder); in the browser it is shown as a page
// for the browser's print dialog (printer/page.cpp), and the folder is unused.
// Link the library printer_keep, which is the one of the two the build makes.
#pragma once
#include <string>

void installKeepingTarget(const std::string& pdfFolder);
