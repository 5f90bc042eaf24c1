/*
 * Checks how GUIDs are turned into text, generated and ordered. The text and ordering tables build
 * their inputs from four chosen 32-bit words, so each expected result can be worked out by hand.
 * The generation test draws 64 fresh values and uses their text form as the key for finding
 * repeats.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "Runtime/Core/Utilities/GUID.h"

namespace
{
GUID MakeGuid(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    GUID guid;
    guid.data[0] = a;
    guid.data[1] = b;
    guid.data[2] = c;
    guid.data[3] = d;
    return guid;
}
} // namespace

TEST(GuidText, EachWordIsWrittenLowestDigitFirst)
{
    struct Case
    {
        GUID guid;
        const char* text;
    };
    // Digits are reversed within a word, but the words keep their order: 0x12345678 becomes
    // 87654321 and still comes first.
    const Case cases[] = {
        {MakeGuid(0, 0, 0, 0), "00000000000000000000000000000000"},
        {MakeGuid(1, 0, 0, 0), "10000000000000000000000000000000"},
        {MakeGuid(0xABC, 0, 0, 0xF), "cba0000000000000" "00000000f0000000"},
        {MakeGuid(0x12345678, 0xFFFFFFFF, 0x80000000, 0x0000000A), "87654321ffffffff00000008a0000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUIDToString(c.guid), c.text);
}

TEST(GuidGeneration, FreshGuidsDifferAndCarryTheRandomUuidMarks)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        GUID guid;
        // Stops the test on failure, since the checks below need a filled GUID.
        ASSERT_TRUE(GenerateGUID(guid));
        EXPECT_FALSE(guid.IsZero());
        EXPECT_TRUE(seen.insert(GUIDToString(guid)).second);
        // Byte 6 (the version) is the low byte of the second word's upper
        // half; byte 8 (the variant) the low byte of the third word.
        EXPECT_EQ((guid.data[1] >> 16) & 0xF0u, 0x40u);
        // The mask keeps the top two bits of the byte, which must be 10, so 0x80 to 0xBF pass.
        EXPECT_EQ(guid.data[2] & 0xC0u, 0x80u);
    }
}

TEST(GuidOrder, WordsCompareOneAfterTheOtherAsUnsignedNumbers)
{
    struct Case
    {
        GUID lower;
        GUID higher;
    };
    // The first differing word decides. In the fourth pair the second words differ, so the
    // trailing 9s do not matter.
    const Case cases[] = {
        {MakeGuid(0, 0, 0, 0), MakeGuid(0, 0, 0, 1)},
        {MakeGuid(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), MakeGuid(2, 0, 0, 0)},
        {MakeGuid(0x7FFFFFFF, 0, 0, 0), MakeGuid(0x80000000, 0, 0, 0)},  // unsigned: the top bit is largest
        {MakeGuid(5, 0x7FFFFFFF, 9, 9), MakeGuid(5, 0xFFFFFFFF, 0, 0)},
        {MakeGuid(5, 5, 5, 0x7FFFFFFF), MakeGuid(5, 5, 5, 0x80000000)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GUIDToString(c.lower) + " < " + GUIDToString(c.higher));
        EXPECT_TRUE(c.lower < c.higher);
        EXPECT_FALSE(c.higher < c.lower);
        // Ordered containers need a strict order, in which no value is less than itself.
        EXPECT_FALSE(c.lower < c.lower);
    }
}
