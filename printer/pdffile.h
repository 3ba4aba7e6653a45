// Printer jobs kept as PDF files, for the learner without a printer: the
// folder they go to and the saving. The PDF itself is prn2pdf's (printer/pdf.h),
// made in a process of its own.
#pragma once
#include <string>

#include "printer/keep.h"
#include "printer/stream.h"

// Where saved jobs go: the folder configured (the configuration file's
// pdf-folder) when one is, else the folder 憲法 in the user's documents folder,
// which is $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR of the user's
// user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config), else ~/Documents. XDG
// paths that are not absolute are ignored; the home folder is $HOME when it is
// absolute, else the password database's. UTF-8.
std::string printFolder(const std::string& configured = "");

// Saves a printer job as a PDF in folder (made, with its parents, when missing):
// NAME.pdf, or NAME-2.pdf, NAME-3.pdf, ... when taken, never over an existing file;
// the PDF's title is the file's name without ".pdf" (NAME-2); the stream is read
// in the job's command set. true with the file's path; false with the path it
// could not write and the reason. The PDF is made by prn2pdf, which is looked
// for in $KENPO_BIN_DIR (when absolute), beside the running program, and in
// the build tree's tools folder beside the program's folder.
bool savePdfJob(const std::string& folder, const std::string& nameUtf8, const std::string& stream,
                PrinterCommands commands, std::string* path, std::string* why);

// The keeping target of the native build (printer/keep.h): every job saved by
// savePdfJob in printFolder(configured folder), under the job's name; the whole
// path of the file goes to standard error too, where it can be copied (the box
// on the screen may have to shorten it).
void installKeepingTarget(const std::string& pdfFolder);
