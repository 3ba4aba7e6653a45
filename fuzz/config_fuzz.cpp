// Fuzz target: the configuration file's reader. The input is the file's text. It
// must read the same with CR LF line ends as with LF; every problem names the
// file and its line; and what it sets lies in each setting's range: a scale of
// 1 ... 16, lists of keys that can be given, a printer command or absolute path,
// an absolute PDF folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/config.h"

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "config: %s\n", what.c_str());
    __builtin_trap();
}

bool isProblemOfALine(const std::string& p) {
    const std::string head = "kenpo.conf:";
    if (p.rfind(head, 0) != 0) return false;
    size_t i = head.size();
    const size_t digits = i;
    while (i < p.size() && p[i] >= '0' && p[i] <= '9') ++i;
    return i > digits && p.compare(i, 2, ": ") == 0;
}

void checkKeys(const std::optional<std::vector<std::string>>& keys, const char* what) {
    if (!keys) return;
    if (keys->empty()) fault(std::string(what) + ": an empty list");
    for (const std::string& k : *keys) {
        int code = 0;
        if (!pc98::config_key(k, &code)) fault(std::string(what) + ": '" + k + "' is no key that can be given");
    }
}

bool sameFile(const pc98::ConfigFile& a, const pc98::ConfigFile& b) {
    return a.scale == b.scale && a.fullscreen == b.fullscreen && a.aspect == b.aspect && a.helpKeys == b.helpKeys &&
           a.rollUpKeys == b.rollUpKeys && a.rollDownKeys == b.rollDownKeys && a.printer == b.printer &&
           a.pdfFolder == b.pdfFolder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("HOME", "/home/learner", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int home = LLVMFuzzerInitialize(nullptr, nullptr);
    (void)home;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const pc98::ConfigFile c = pc98::parse_config(text, "kenpo.conf", &problems);
    for (const std::string& p : problems)
        if (!isProblemOfALine(p)) fault("a problem without its line: " + p);
    if (c.scale && (*c.scale < 1 || *c.scale > 16)) fault("scale " + std::to_string(*c.scale));
    checkKeys(c.helpKeys, "help-keys");
    checkKeys(c.rollUpKeys, "roll-up-keys");
    checkKeys(c.rollDownKeys, "roll-down-keys");
    if (c.printer && (c.printer->empty() || ((*c.printer)[0] != '|' && (*c.printer)[0] != '/')))
        fault("printer '" + *c.printer + "'");
    if (c.pdfFolder && (c.pdfFolder->empty() || (*c.pdfFolder)[0] != '/')) fault("pdf-folder '" + *c.pdfFolder + "'");
    if (text.find('\r') == std::string::npos) {
        std::string crlf;
        for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        std::vector<std::string> again;
        if (!sameFile(pc98::parse_config(crlf, "kenpo.conf", &again), c) || again != problems)
            fault("CR LF line ends read otherwise");
    }
    return 0;
}
