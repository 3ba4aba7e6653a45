// Reading a whole file for tests, test programs and benchmarks: its bytes, or
// nothing when it cannot be read.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
