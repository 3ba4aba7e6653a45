// The byte rules: lead and trail bytes, character widths, the rows of the tables
// by lead byte.
#include <gtest/gtest.h>

#include <set>

#include "sjis/sjis.h"

namespace {

TEST(ByteRules, LeadAndTrailBytesAndWidths) {
    struct Case {
        int byte;
        bool lead, trail;
    } cases[] = {
        {0x00, false, false}, {0x1F, false, false}, {0x20, false, false}, {0x3F, false, false},
        {0x40, false, true},  {0x41, false, true},  {0x7E, false, true},  {0x7F, false, false},
        {0x80, false, true},  {0x81, true, true},   {0x88, true, true},   {0x9F, true, true},
        {0xA0, false, true},  {0xA1, false, true},  {0xDF, false, true},  {0xE0, true, true},
        {0xEA, true, true},   {0xFC, true, true},   {0xFD, false, false}, {0xFF, false, false},
    };
    for (const Case& c : cases) {
        const auto b = uint8_t(c.byte);
        EXPECT_EQ(isLead(b), c.lead) << std::hex << c.byte;
        EXPECT_EQ(isTrail(b), c.trail) << std::hex << c.byte;
        EXPECT_EQ(charBytes(b), c.lead ? 2 : 1) << std::hex << c.byte;
    }
}

// Within a text of a given length: a lead byte at its last byte is one byte.
TEST(ByteRules, CharacterBytesWithinAText) {
    const char text[] = "a\x8C\x9B\x96";  // "a", "憲", and a lead byte cut off
    struct Case {
        int at, length, bytes;
    } cases[] = {{0, 4, 1}, {1, 4, 2}, {1, 2, 1}, {3, 4, 1}, {3, 5, 2}};
    for (const Case& c : cases) EXPECT_EQ(charBytesAt(text, c.at, c.length), c.bytes) << c.at << " of " << c.length;
}

TEST(ByteRules, EveryLeadByteHasARowOfItsOwnInOrder) {
    int rows = 0, last = -1;
    std::set<int> seen;
    for (int b = 0; b < 256; ++b) {
        if (!isLead(uint8_t(b))) continue;
        const int row = leadIndex(uint8_t(b));
        EXPECT_EQ(row, last + 1) << std::hex << b;
        EXPECT_TRUE(seen.insert(row).second) << std::hex << b;
        last = row;
        ++rows;
    }
    EXPECT_EQ(rows, LEAD_BYTES);
    EXPECT_EQ(last, LEAD_BYTES - 1);
}

TEST(ByteRules, BlankingUsesTheTrailRule) {
    // Every second byte after a lead byte: kept when it is a trail byte, else the
    // pair becomes a full-width blank.
    for (int t = 0; t < 256; ++t) {
        char pair[2] = {char(0x88), char(t)};
        blankControls(pair, 2);
        const std::string got(pair, 2);
        const std::string want = isTrail(uint8_t(t)) ? std::string{char(0x88), char(t)} : "\x81\x40";
        EXPECT_EQ(got, want) << std::hex << t;
    }
}

}  // namespace
