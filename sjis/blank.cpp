// Damaged bytes made safe to put out.
#include "sjis/sjis.h"

// Repairs the text in place without changing its length, stepping by whole characters so that a
// trail byte is not tested as a control.
void blankControls(char* text, int n) {
    for (int i = 0; i < n;) {
        const uint8_t b = uint8_t(text[i]);
        if (charBytes(b) == 2) {
            if (i + 1 >= n) {
                // Only one byte is left, so the two-byte blank would not fit.
                text[i] = ' ';
            } else if (!isTrail(uint8_t(text[i + 1]))) {
                text[i] = char(0x81);  // 　
                text[i + 1] = char(0x40);
            }
            i += 2;
            continue;
        }
        if (b < 0x20 || b == 0x7F) text[i] = ' ';
        ++i;
    }
}
