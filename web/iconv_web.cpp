// iconv for the browser build, whose C library converts no CP932: CP932 (Shift-JIS
// with the NEC and IBM extensions) and UTF-8 to CP932, UTF-8 and UTF-32LE, by the
// tables sjisgen made from the native iconv, with the native iconv's errors
// (EILSEQ, EINVAL for a character cut short, E2BIG). These are the conversions
// the platform and the printed pages ask for; others are refused (EINVAL).
//
// web_iconv_open, web_iconv and web_iconv_close are the conversion; under
// Emscripten they are also iconv_open, iconv and iconv_close.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <strings.h>
#ifdef __EMSCRIPTEN__
#include <iconv.h>
#endif

namespace pc98 {
extern const uint16_t sjisSingle[256];
extern const uint8_t sjisLeadIndex[256];
extern const uint16_t sjisPairs[];
extern const uint32_t sjisEncodingCount;
extern const uint32_t sjisEncodings[];
}  // namespace pc98

namespace {

enum class Code { Cp932, Utf8, Utf32le };

struct Converter {
    Code from, to;
};

bool codeOf(const char* name, Code* code) {
    if (!strcasecmp(name, "CP932") || !strcasecmp(name, "SHIFT_JIS") || !strcasecmp(name, "SJIS")) *code = Code::Cp932;
    else if (!strcasecmp(name, "UTF-8") || !strcasecmp(name, "UTF8")) *code = Code::Utf8;
    else if (!strcasecmp(name, "UTF-32LE")) *code = Code::Utf32le;
    else return false;
    return true;
}

// One character from the input: its code and length, or an errno.
int decode(Code from, const unsigned char* in, size_t left, uint32_t* c, size_t* len) {
    const unsigned char b = in[0];
    if (from == Code::Cp932) {
        if (pc98::sjisLeadIndex[b]) {
            if (left < 2) return EINVAL;
            *c = pc98::sjisPairs[size_t(pc98::sjisLeadIndex[b] - 1) * 256 + in[1]];
            *len = 2;
        } else {
            *c = pc98::sjisSingle[b];
            *len = 1;
            if (b == 0) return 0;
        }
        return *c ? 0 : EILSEQ;
    }
    // UTF-8
    if (b < 0x80) {
        *c = b;
        *len = 1;
        return 0;
    }
    const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (b < 0xC2 || b > 0xF4) return EILSEQ;
    uint32_t v = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if (k >= left) return EINVAL;
        if ((in[k] & 0xC0) != 0x80) return EILSEQ;
        v = v << 6 | (in[k] & 0x3F);
    }
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) return EILSEQ;
    *c = v;
    *len = n;
    return 0;
}

// One character into the output: its length, or 0 and an errno.
size_t encode(Code to, uint32_t c, unsigned char* out, size_t left, int* err) {
    unsigned char buf[4];
    size_t n = 0;
    if (to == Code::Utf32le) {
        buf[0] = uint8_t(c);
        buf[1] = uint8_t(c >> 8);
        buf[2] = uint8_t(c >> 16);
        buf[3] = uint8_t(c >> 24);
        n = 4;
    } else if (to == Code::Utf8) {
        if (c < 0x80) {
            buf[n++] = uint8_t(c);
        } else if (c < 0x800) {
            buf[n++] = uint8_t(0xC0 | c >> 6);
            buf[n++] = uint8_t(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            buf[n++] = uint8_t(0xE0 | c >> 12);
            buf[n++] = uint8_t(0x80 | (c >> 6 & 0x3F));
            buf[n++] = uint8_t(0x80 | (c & 0x3F));
        } else {
            buf[n++] = uint8_t(0xF0 | c >> 18);
            buf[n++] = uint8_t(0x80 | (c >> 12 & 0x3F));
            buf[n++] = uint8_t(0x80 | (c >> 6 & 0x3F));
            buf[n++] = uint8_t(0x80 | (c & 0x3F));
        }
    } else if (c == 0) {
        buf[n++] = 0;
    } else {
        const uint32_t* end = pc98::sjisEncodings + pc98::sjisEncodingCount;
        const uint32_t* e = c < 0x10000 ? std::lower_bound(pc98::sjisEncodings, end, c << 16) : end;
        if (e == end || *e >> 16 != c) {
            *err = EILSEQ;
            return 0;
        }
        const uint32_t bytes = *e & 0xFFFF;
        if (bytes > 0xFF) buf[n++] = uint8_t(bytes >> 8);
        buf[n++] = uint8_t(bytes);
    }
    if (n > left) {
        *err = E2BIG;
        return 0;
    }
    std::memcpy(out, buf, n);
    return n;
}

}  // namespace

extern "C" {

void* web_iconv_open(const char* to, const char* from) {
    Converter c{};
    if (!codeOf(from, &c.from) || !codeOf(to, &c.to) || c.from == Code::Utf32le) {
        errno = EINVAL;
        return (void*)-1;
    }
    return new Converter(c);
}

size_t web_iconv(void* cd, char** in, size_t* inLeft, char** out, size_t* outLeft) {
    if (!in || !*in) return 0;  // a reset: the conversions keep no state
    const Converter& c = *static_cast<Converter*>(cd);
    while (*inLeft > 0) {
        uint32_t code = 0;
        size_t len = 0;
        const int bad = decode(c.from, reinterpret_cast<unsigned char*>(*in), *inLeft, &code, &len);
        int err = bad;
        const size_t n = bad ? 0 : encode(c.to, code, reinterpret_cast<unsigned char*>(*out), *outLeft, &err);
        if (!n) {
            errno = err;
            return size_t(-1);
        }
        *in += len;
        *inLeft -= len;
        *out += n;
        *outLeft -= n;
    }
    return 0;
}

int web_iconv_close(void* cd) {
    delete static_cast<Converter*>(cd);
    return 0;
}

#ifdef __EMSCRIPTEN__
iconv_t iconv_open(const char* to, const char* from) { return web_iconv_open(to, from); }
size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft) {
    return web_iconv(cd, in, inLeft, out, outLeft);
}
int iconv_close(iconv_t cd) { return web_iconv_close(cd); }
#endif

}  // extern "C"
