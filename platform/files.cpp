// DOS text-mode files: line reading with CR LF as LF and 1Ah as the end.
#include <cstdio>

#include "platform/files.h"
#include "platform/machine.h"

namespace pc98 {

struct TextFile {
    FILE* f;
    bool ended;  // 1Ah seen, or a read failed
};

namespace {

constexpr int READ_FAULT = 0x0B;
constexpr int READ_TRIES = 3;

// The next byte, EOF at the end. A failed read goes to the critical-error
// routine, which may ask for another try; otherwise the file reads as ended.
int nextByte(TextFile* t, bool* failed) {
    for (int tries = 0;; ++tries) {
        int c = std::getc(t->f);
        if (c != EOF || !std::ferror(t->f)) return c;
        std::clearerr(t->f);
        if (tries + 1 >= READ_TRIES || critical_error(READ_FAULT) != HARDERR_RETRY) {
            *failed = true;
            return EOF;
        }
    }
}

}  // namespace

TextFile* text_open(const char* path) {
    FILE* f = openReadStream(path);
    return f ? new TextFile{f, false} : nullptr;
}

int text_gets(char* buf, int size, TextFile* t) {
    if (!t || !buf || size <= 0) return 0;
    int n = 0;
    bool failed = false;
    while (!t->ended && n < size - 1) {
        int c = nextByte(t, &failed);
        if (c == EOF || c == 0x1A) {
            t->ended = true;
            break;
        }
        if (c == '\r') {
            int d = nextByte(t, &failed);
            if (d == '\n') c = '\n';
            else if (d != EOF) std::ungetc(d, t->f);
        }
        buf[n++] = (char)c;
        if (c == '\n') break;
    }
    buf[n] = 0;
    if (failed) t->ended = true;
    // Bytes read before a failure still count; the file then reads as ended.
    return failed && n == 0 ? -1 : n;
}

void text_close(TextFile* t) {
    if (!t) return;
    std::fclose(t->f);
    delete t;
}

}  // namespace pc98
