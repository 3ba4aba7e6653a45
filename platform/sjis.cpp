// Shift-JIS (with the NEC extensions, as CP932) to and from UTF-8.
#include <iconv.h>

#include <cerrno>

#include <string>

#include "platform/machine.h"

namespace pc98 {

namespace {

// Converts s; an unconvertible character becomes `bad` and clears *ok.
std::string convert(const char* to, const char* from, const std::string& s, const char* bad, bool* ok) {
    if (ok) *ok = true;
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) {
        if (ok) *ok = false;
        return s;
    }
    std::string out;
    char buf[256];
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, o - buf);
        if (r == (size_t)-1 && errno != E2BIG) {
            if (ok) *ok = false;
            out += bad;
            // skip one character of the input
            size_t skip = 1;
            if (std::string(from) == "CP932" && inLeft >= 2 && is_lead_byte((uint8_t)*in)) skip = 2;
            else if (std::string(from) == "UTF-8") {
                unsigned char c = (unsigned char)*in;
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (skip > inLeft) skip = inLeft;
            }
            in += skip;
            inLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string sjis_to_utf8(const std::string& s) { return convert("UTF-8", "CP932", s, "\xE2\x96\xA1", nullptr); }

std::string utf8_to_sjis(const std::string& s, bool* ok) { return convert("CP932", "UTF-8", s, "?", ok); }

}  // namespace pc98
