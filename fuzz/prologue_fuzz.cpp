// Fuzz target: CONSTTN.DAT as the opening reads it. The input is the file, written
// for each input into a scratch folder made once per process; the prologue plays
// on a host of virtual time where no key is pressed. It must play to its end with
// one half-second wait a column, as many columns as the file's lines give when
// each is cut by prologueColumnBytes; every cut keeps to its limits; and nothing
// shows outside the columns.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "opening/opening.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "sjis/sjis.h"

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "prologue: %s\n", what.c_str());
    __builtin_trap();
}

uint64_t clockMs = 0;
unsigned columnWaits = 0;

bool openDisplay(std::string*) { return true; }
void closeDisplay() {}
void poll(bool) {}
void pause(unsigned ms) {
    clockMs += ms;
    if (ms == PROLOGUE_COLUMN_MS) ++columnWaits;
}
uint64_t nowMs() { return clockMs; }
long nowSeconds() { return 1767225600 + long(clockMs / 1000); }
void bell() {}

// The lines of a DOS text file: CR LF read as LF, 1Ah its end, a last line
// without LF a line when it holds a byte.
std::vector<std::string> linesOf(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < size && data[i] != 0x1A; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
        if (data[i] == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            continue;
        }
        line += static_cast<char>(data[i]);
        open = true;
    }
    if (open) lines.push_back(line);
    return lines;
}

// The columns a line makes, each cut checked: some bytes, at most a column's and
// a mark, never half a character but at the line's end, at most 24 characters
// and a pulled 、 or 。.
size_t columnsOf(const std::string& line) {
    if (line.empty()) return 1;
    size_t columns = 0;
    for (size_t at = 0; at < line.size(); ++columns) {
        const size_t left = line.size() - at;
        const size_t cut = prologueColumnBytes(line.data() + at, left);
        if (cut == 0 || cut > left || cut > PROLOGUE_COLUMN_BYTES + 2) fault("a cut of " + std::to_string(cut) + " bytes");
        int chars = 0;
        size_t i = 0;
        while (i < cut) {
            const size_t width = size_t(charBytes(static_cast<uint8_t>(line[at + i])));
            if (i + width > cut && at + cut != line.size()) fault("a cut inside a character");
            i += width;
            ++chars;
        }
        if (chars > PROLOGUE_COLUMN_CHARS + 1) fault("a column of " + std::to_string(chars) + " characters");
        at += cut;
    }
    return columns;
}

bool blank(int col, int row) {
    const pc98::TextCell& c = pc98::vm.text[row - 1][col - 1];
    return c.part == 0 && (c.ch == ' ' || c.ch == 0);
}

std::string folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/prologue-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) fault("no scratch folder");
    folder = pattern;
    std::atexit([] {
        (void)!unlink((folder + "/CONSTTN.DAT").c_str());
        (void)!rmdir(folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
    const int fd = ::open("CONSTTN.DAT", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fault("CONSTTN.DAT cannot be written");
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) fault("CONSTTN.DAT cannot be written");
        done += static_cast<size_t>(n);
    }
    ::close(fd);

    pc98::machine_reset();
    pc98::set_host(pc98::Host{openDisplay, closeDisplay, poll, pause, nowMs, nowSeconds, bell, nullptr});
    int driver = pc98::DETECT, mode = 0;
    pc98::initgraph(&driver, &mode, "");
    clockMs = 0;
    columnWaits = 0;
    if (scrollPrologue() != 0) fault("the prologue stopped with no key pressed");

    size_t columns = 0;
    for (const std::string& line : linesOf(data, size)) columns += columnsOf(line);
    if (columnWaits != columns)
        fault(std::to_string(columnWaits) + " columns played, the file's lines make " + std::to_string(columns));
    // The cells between the columns stay blank, and a column's 25th row holds
    // nothing but a pulled mark (turned) or the blank of a new column.
    for (int row = 1; row <= pc98::TEXT_ROWS; ++row)
        for (int x = 3; x <= 78; x += PROLOGUE_COLUMN_STEP)
            if (!blank(x, row)) fault("cell " + std::to_string(x) + ", " + std::to_string(row) + " written");
    for (int x = PROLOGUE_FIRST_COLUMN; x >= 1; x -= PROLOGUE_COLUMN_STEP) {
        if (blank(x, 25)) continue;
        const pc98::TextCell& a = pc98::vm.text[24][x - 1];
        const pc98::TextCell& b = pc98::vm.text[24][x];
        const unsigned code = unsigned(a.ch) << 8 | b.ch;
        if (a.part != 1 || (code != 0x8165 && code != 0x8167 && code != 0x8140))
            fault("row 25 of column " + std::to_string(x) + " holds " + std::to_string(code));
    }
    return 0;
}
