#include "platform/i18n.h"

#ifndef __EMSCRIPTEN__
#include <libintl.h>
#endif
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace kenpo {

#ifdef __EMSCRIPTEN__
// The page speaks the system's words only: no catalogue in the browser.
void init_messages(const char*) {}
const char* tr(const char* msgid) { return msgid; }
#else
namespace {

constexpr const char* DOMAIN = "kenpo";

// The folder of the running executable, from /proc (argv[0] as a fallback).
std::string executableFolder(const char* argv0) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path = n > 0 ? std::string(buf, size_t(n)) : std::string(argv0 ? argv0 : "");
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool hasCatalogue(const std::string& dir) {
    struct stat st;
    return ::stat((dir + "/ja/LC_MESSAGES/kenpo.mo").c_str(), &st) == 0;
}

// The first of LC_ALL, LC_MESSAGES and LANG that is set, as setlocale reads them.
const char* localeVariable() {
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* s = std::getenv(v);
        if (s && *s) return s;
    }
    return nullptr;
}

}  // namespace

void init_messages(const char* argv0) {
    if (!std::setlocale(LC_MESSAGES, "")) {
        // The locale asked for is not installed (ja_JP.UTF-8 on a machine that
        // never generated it): gettext would fall back to English. C.UTF-8 with
        // LANGUAGE naming the language gives the catalogue all the same.
        const char* want = localeVariable();
        if (want && std::setlocale(LC_MESSAGES, "C.UTF-8")) {
            const std::string lang(want, std::strcspn(want, "_.@"));
            if (!lang.empty() && lang != "C" && lang != "POSIX") setenv("LANGUAGE", lang.c_str(), 0);
        }
    }
    const std::string here = executableFolder(argv0);
    std::string dir = here + "/../share/locale";
    if (!hasCatalogue(dir) && hasCatalogue(here + "/../locale")) dir = here + "/../locale";
    bindtextdomain(DOMAIN, dir.c_str());
    bind_textdomain_codeset(DOMAIN, "UTF-8");
    // The system's words in them (strerror) in the same language and encoding.
    bind_textdomain_codeset("libc", "UTF-8");
}

const char* tr(const char* msgid) { return dgettext(DOMAIN, msgid); }
#endif

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, again);
    va_end(again);
    return s;
}

}  // namespace kenpo
