// Shift-JIS test strings written as UTF-8 in the source.
#pragma once
#include <string>

#include "platform/machine.h"

inline std::string sj(const char* utf8) { return pc98::utf8_to_sjis(utf8); }
