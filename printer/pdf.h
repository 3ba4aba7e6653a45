// Printed pages drawn into a PDF with cairo and IPA Gothic (fonts-ipafont-gothic):
// prn2pdf's work, which also makes the PDFs of the jobs the courseware keeps
// (printer/pdffile.h).
//
// Every character is drawn as text at the place the printer would print it, so
// that the PDF can be searched and copied: a single-byte character half an em
// wide, a kanji one em, the em being the character's cell. Bold characters are
// IPA Gothic's outlines made heavier by cairo (the font has no bold of its own);
// underlined cells get a rule beneath them.
#pragma once
#include <string>

#include "printer/stream.h"

// The PDF of the pages; false and why when it cannot be made.
bool renderPdf(const PrintedDocument& doc, const std::string& title, std::string* pdf, std::string* why);
// The same from a raw printer stream.
bool renderStreamPdf(const std::string& stream, PrinterCommands commands, const std::string& title, std::string* pdf,
                     std::string* why);
