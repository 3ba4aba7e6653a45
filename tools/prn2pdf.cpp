// prn2pdf: a saved printer stream of this system (ESC/P or NM) as a PDF, laid
// out on A4 as the printer would print it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "generated/kenpo_version.h"
#include "platform/files.h"
#include "printer/pdf.h"

namespace {

const char* const USAGE =
    "Usage: prn2pdf [--mode escp|nm] [--title TEXT] IN OUT.pdf\n"
    "Turns a raw printer stream (as written by --printer FILE) into a PDF.\n"
    "IN may be - for standard input, OUT - for standard output. Without --mode\n"
    "the command set is guessed from the stream's first bytes (ESC @ for ESC/P,\n"
    "ESC c 1 for NM). The PDF's title is TEXT, else IN (none for -).\n"
    "IN is a file or a pipe of at most 4 MiB, read into at most 500 pages.\n"
    "'prn2pdf --version' names the version.\n";

int usage(const char* message) {
    if (message) std::fprintf(stderr, "prn2pdf: %s\n", message);
    std::fputs(USAGE, message ? stderr : stdout);
    return message ? 2 : 0;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "prn2pdf: %s\n", message.c_str());
    return 1;
}

// The whole stream of fd, a regular file or a pipe (anything else is refused:
// a folder reads as nothing, a device may never end), at most MAX_STREAM_BYTES.
bool readStream(int fd, const std::string& name, std::string* stream, std::string* why) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *why = "cannot read '" + name + "': " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
        *why = "'" + name + "' is " + (S_ISDIR(st.st_mode) ? "a folder" : S_ISCHR(st.st_mode) ? "a character device"
                                                                       : S_ISBLK(st.st_mode)   ? "a block device"
                                                                                               : "not a file") +
               ": give a file or a pipe";
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            *why = "cannot read '" + name + "': " + std::strerror(errno);
            return false;
        }
        if (r == 0) return true;
        if (stream->size() + size_t(r) > MAX_STREAM_BYTES) {
            *why = "'" + name + "' is longer than " + std::to_string(MAX_STREAM_BYTES >> 20) +
                   " MiB, more than a printer stream of this system can be";
            return false;
        }
        stream->append(buffer, size_t(r));
    }
}

bool writeStdout(const std::string& pdf) {
    size_t done = 0;
    while (done < pdf.size()) {
        const ssize_t w = ::write(1, pdf.data() + done, pdf.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode, in, out, title;
    bool titled = false;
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
        if (a == "--title" || a.compare(0, 8, "--title=") == 0) {
            if (a == "--title") {
                if (i + 1 >= argc) return usage("--title needs a text");
                title = argv[++i];
            } else {
                title = a.substr(8);
            }
            titled = true;
            continue;
        }
        if (a.size() > 1 && a[0] == '-') return usage(("unknown option '" + a + "'").c_str());
        if (positional == 0) in = a;
        else if (positional == 1) out = a;
        ++positional;
    }
    if (positional != 2) return usage("give the input stream and the PDF to write");

    std::string stream, why;
    if (in == "-") {
        if (!readStream(0, "standard input", &stream, &why)) return failure(why);
    } else {
        // O_NONBLOCK: a FIFO opens without waiting for its writer; reads then wait.
        const int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return failure("cannot read '" + in + "': " + std::strerror(errno));
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const bool read = readStream(fd, in, &stream, &why);
        ::close(fd);
        if (!read) return failure(why);
    }
    const PrinterCommands commands =
        mode == "escp" ? PrinterCommands::EscP
        : mode == "nm" ? PrinterCommands::Nm
                       : guessPrinterCommands(reinterpret_cast<const uint8_t*>(stream.data()), stream.size());
    const PrintedDocument doc = readPrinterStream(stream, commands);
    std::string().swap(stream);
    std::string pdf;
    if (!renderPdf(doc, titled ? title : in == "-" ? "" : in, &pdf, &why)) return failure(why);
    if (out == "-") {
        if (!writeStdout(pdf)) return failure(std::string("cannot write standard output: ") + std::strerror(errno));
    } else if (!writeWholeFile(out.c_str(), pdf.data(), pdf.size(), true)) {
        // A temporary file beside OUT takes its place only when whole: OUT is as it was.
        return failure("cannot write '" + out + "': " + std::strerror(errno));
    }
    if (doc.skippedCodes)
        std::fprintf(stderr, "prn2pdf: %d unknown printer codes skipped\n", int(doc.skippedCodes));
    return 0;
}
