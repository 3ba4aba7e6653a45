// prn2pdf: a saved printer stream of this system (ESC/P or NM) as a PDF, laid
// out on A4 as the printer would print it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "generated/kenpo_version.h"
#include "printer/pdf.h"

namespace {

const char* const USAGE =
    "Usage: prn2pdf [--mode escp|nm] IN OUT.pdf\n"
    "Turns a raw printer stream (as written by --printer FILE) into a PDF.\n"
    "IN may be - for standard input. Without --mode the command set is guessed\n"
    "from the stream's first bytes (ESC @ for ESC/P, ESC c 1 for NM).\n"
    "'prn2pdf --version' names the version.\n";

int usage(const char* message) {
    if (message) std::fprintf(stderr, "prn2pdf: %s\n", message);
    std::fputs(USAGE, message ? stderr : stdout);
    return message ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode, in, out;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return usage(nullptr);
        if (a == "--version") {
            std::printf("prn2pdf %s\n", KENPO_VERSION);
            return 0;
        }
        if (a == "--mode" || a.compare(0, 7, "--mode=") == 0) {
            if (a == "--mode") {
                if (i + 1 >= argc) return usage("--mode needs escp or nm");
                mode = argv[++i];
            } else {
                mode = a.substr(7);
            }
            if (mode != "escp" && mode != "nm") return usage(("unknown mode '" + mode + "'").c_str());
            continue;
        }
        if (a.size() > 1 && a[0] == '-') return usage(("unknown option '" + a + "'").c_str());
        if (positional == 0) in = a;
        else if (positional == 1) out = a;
        ++positional;
    }
    if (positional != 2) return usage("give the input stream and the PDF to write");

    std::string stream;
    if (in == "-") {
        std::ostringstream ss;
        ss << std::cin.rdbuf();
        stream = ss.str();
    } else {
        std::ifstream f(in, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "prn2pdf: cannot read '%s': %s\n", in.c_str(), std::strerror(errno));
            return 1;
        }
        std::ostringstream ss;
        ss << f.rdbuf();
        stream = ss.str();
    }
    const PrinterCommands commands =
        mode == "escp" ? PrinterCommands::EscP
        : mode == "nm" ? PrinterCommands::Nm
                       : guessPrinterCommands(reinterpret_cast<const uint8_t*>(stream.data()), stream.size());
    const PrintedDocument doc = readPrinterStream(stream, commands);
    std::string pdf, why;
    if (!renderPdf(doc, in == "-" ? "" : in, &pdf, &why)) {
        std::fprintf(stderr, "prn2pdf: %s\n", why.c_str());
        return 1;
    }
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(pdf.data(), std::streamsize(pdf.size())) || !f.flush()) {
        std::fprintf(stderr, "prn2pdf: cannot write '%s': %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }
    if (doc.skippedCodes)
        std::fprintf(stderr, "prn2pdf: %d unknown printer codes skipped\n", int(doc.skippedCodes));
    return 0;
}
