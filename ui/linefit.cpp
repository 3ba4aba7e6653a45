// Line fitting for the message boxes (stand-in for the text module's).
#include "ui/linefit.h"

namespace boxfit {

namespace {

// Characters that may not begin a line: closing punctuation and brackets, and
// the NEC row-12 box-drawing pieces.
constexpr unsigned short doubleByteNoStart[] = {
    0x8142, 0x8141, 0x8143, 0x8145, 0x8144, 0x816A, 0x8176, 0x8170, 0x816C, 0x8178, 0x817A,
    0x8174, 0x8172, 0x86A4, 0x86A5, 0x86A8, 0x86A9, 0x86AC, 0x86AD, 0x86B2, 0x86B3, 0x86B4,
    0x86B5, 0x86BA, 0x86BB, 0x86BC, 0x86BD, 0x86C6, 0x86C7, 0x86C8, 0x86C9, 0x86CA, 0x86CB,
    0x86CC, 0x86CD,
};
constexpr unsigned char singleByteNoStart[] = {0xA1, 0x29, 0x5D, 0xA5, 0x7D, 0xA3, 0xA4, 0x2C, 0xDF, 0xDE};

}  // namespace

int charBytes(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1; }

int noLineStart(const char* text, int offset) {
    const auto* t = reinterpret_cast<const unsigned char*>(text) + offset;
    if (t[0] && t[1]) {
        const unsigned code = unsigned(t[0]) << 8 | t[1];
        for (unsigned short d : doubleByteNoStart)
            if (d == code) return 2;
    }
    for (unsigned char s : singleByteNoStart)
        if (s == t[0]) return 1;
    return 0;
}

int fitBytes(int mode, const char* text, int n) {
    if (n < 0) return 0;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    int p = 0;
    while (t[p]) {
        // A lead byte at the very end counts alone, so the walk never passes the NUL.
        const int len = charBytes(t[p]) == 2 && t[p + 1] ? 2 : 1;
        if (p + len > n) return mode == 0 ? p : p + noLineStart(text, p);
        p += len;
    }
    return p;
}

}  // namespace boxfit
