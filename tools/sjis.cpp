#include "tools/sjis.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <stdexcept>
#include <vector>

namespace {

iconv_t openConverter(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv_open ") + from + " to " + to);
    return cd;
}

iconv_t toSjis() {
    static iconv_t cd = openConverter("CP932", "UTF-8");
    return cd;
}

iconv_t fromSjis() {
    static iconv_t cd = openConverter("UTF-8", "CP932");
    return cd;
}

}  // namespace

bool isValidUtf8(std::string_view s, size_t* badOffset) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int n;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            if (badOffset) *badOffset = i;
            return false;
        }
        if (i + static_cast<size_t>(n) >= s.size()) {
            if (badOffset) *badOffset = i;
            return false;
        }
        for (int k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80) {
                if (badOffset) *badOffset = i;
                return false;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        const bool overlong = (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            if (badOffset) *badOffset = i;
            return false;
        }
        i += static_cast<size_t>(n) + 1;
    }
    return true;
}

char32_t codePointAt(std::string_view s, size_t offset) {
    if (offset >= s.size()) return 0xFFFD;
    const auto c = static_cast<unsigned char>(s[offset]);
    int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= n; ++k) {
        if (offset + static_cast<size_t>(k) >= s.size()) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[offset + static_cast<size_t>(k)]) & 0x3F);
    }
    return cp;
}

bool readsAsSjis(std::string_view s) {
    iconv_t cd = fromSjis();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    char out[4096];
    while (inLeft > 0) {
        char* o = out;
        size_t outLeft = sizeof out;
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
}

bool utf8ToSjis(std::string_view utf8, std::string& sjis, size_t* badOffset) {
    sjis.clear();
    if (utf8.empty()) return true;
    iconv_t cd = toSjis();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) throw std::runtime_error("iconv output buffer");
            if (badOffset) *badOffset = static_cast<size_t>(in - utf8.data());
            return false;
        }
    }
    out.resize(out.size() - outLeft);
    sjis = std::move(out);
    return true;
}

namespace {

// One character's conversion, made once: the readers of a course convert the
// same few thousand characters again and again, each through iconv twice.
struct CharConversion {
    uint8_t state = 0;  // 0 not yet made, 1 no Unicode form, 2 made
    bool exact = false;
    uint8_t length = 0;
    char utf8[6] = {};
};

CharConversion* cachedConversion(const uint8_t* bytes, int length) {
    static std::vector<CharConversion> cache;
    if (length != 1 && length != 2) return nullptr;
    if (cache.empty()) cache.resize(256 + 65536);
    return &cache[length == 1 ? bytes[0] : 256 + (static_cast<size_t>(bytes[0]) << 8 | bytes[1])];
}

bool convertSjisChar(const uint8_t* bytes, int length, std::string& utf8, bool* exact) {
    if (exact) *exact = false;
    iconv_t cd = fromSjis();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char inBuf[2] = {static_cast<char>(bytes[0]), length > 1 ? static_cast<char>(bytes[1]) : '\0'};
    char outBuf[16];
    char* in = inBuf;
    size_t inLeft = static_cast<size_t>(length);
    char* o = outBuf;
    size_t outLeft = sizeof outBuf;
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
    if (iconv(cd, nullptr, nullptr, &o, &outLeft) == static_cast<size_t>(-1)) return false;
    const std::string result(outBuf, sizeof outBuf - outLeft);
    if (result.empty()) return false;
    if (exact) {
        std::string back;
        *exact = utf8ToSjis(result, back) && back == std::string(inBuf, static_cast<size_t>(length));
    }
    utf8 += result;
    return true;
}

}  // namespace

bool sjisCharToUtf8(const uint8_t* bytes, int length, std::string& utf8, bool* exact) {
    CharConversion* c = cachedConversion(bytes, length);
    if (!c) return convertSjisChar(bytes, length, utf8, exact);
    if (c->state == 0) {
        std::string made;
        bool madeExact = false;
        const bool ok = convertSjisChar(bytes, length, made, &madeExact);
        if (ok && made.size() > sizeof c->utf8) return convertSjisChar(bytes, length, utf8, exact);
        c->state = ok ? 2 : 1;
        c->exact = madeExact;
        c->length = static_cast<uint8_t>(made.size());
        if (ok) std::memcpy(c->utf8, made.data(), made.size());
    }
    if (exact) *exact = c->state == 2 && c->exact;
    if (c->state != 2) return false;
    utf8.append(c->utf8, c->length);
    return true;
}

std::string codePointName(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}
