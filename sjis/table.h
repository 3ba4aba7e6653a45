// The conversion table that sjisgen writes at build time from iconv's CP932
// (sjistable.cpp in the build tree), as sjis/convert.cpp reads it. Code points
// are those of the Basic Multilingual Plane; 0 stands for none.
#pragma once
#include <cstdint>

#include "sjis/sjis.h"

namespace sjis_table {

constexpr int TRAILS = 0xFC - 0x40 + 1;  // trail slots 40h ... FCh (that of 7Fh stays 0)

// Each byte alone: its code point (0 for a lead byte, a byte with none, and 00h).
extern const uint16_t single[256];
// Each lead byte with each trail byte, [leadIndex(lead)][trail - 40h].
extern const uint16_t pairs[LEAD_BYTES][TRAILS];
// Every character with CP932 bytes, ascending: code point << 16 | bytes (the
// byte, or lead << 8 | trail).
extern const uint32_t encodingCount;
extern const uint32_t encodings[];

}  // namespace sjis_table
