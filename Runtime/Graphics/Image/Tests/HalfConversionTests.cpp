/*
 * Checks conversion between 32-bit floats and 16-bit halves in both directions. Hand-picked values
 * pin rounding, overflow, signs and NaNs. After that, HalfToFloat is compared for all 65536 inputs
 * with a value computed from the bit fields, and FloatToHalf with a slow nearest search built on
 * that same computation. An error in the reference value would therefore mislead both comparisons,
 * while the round trip and the literal tables do not depend on it.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <random>
#include "Runtime/Graphics/Image/HalfConversion.h"

namespace
{
// Copies the bit pattern through memcpy, since reading a uint32_t through a float pointer would
// break the aliasing rules.
float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

bool IsHalfNaN(uint16_t h)
{
    return (h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0;
}

TEST(HalfConversionTests, FloatToHalfRoundsToNearestWithTiesAwayFromZero)
{
    // 65520 lies halfway between 65504, the largest finite half, and 65536, so it already becomes
    // infinity, while 65519 still gives 65504. Negative values that end up as zero lose their
    // sign: -1e-8 and -0 both give 0x0000.
    struct Row
    {
        float value;
        uint16_t half;
    } rows[] = {
        {1.0F, 0x3C00},
        {-2.0F, 0xC000},
        {0.1F, 0x2E66},
        {65504.0F, 0x7BFF},
        {65520.0F, 0x7C00},
        {65519.0F, 0x7BFF},
        {1e6F, 0x7C00},
        {-1e6F, 0xFC00},
        {std::ldexp(1.0F, -24), 0x0001},
        {3.0e-8F, 0x0001},
        {1.0e-8F, 0x0000},
        {-1.0e-8F, 0x0000},
        {-0.0F, 0x0000},
        {0.0F, 0x0000},
        {1.0F + std::ldexp(1.0F, -11), 0x3C01},   // a tie, away from zero
        {-1.0F - std::ldexp(1.0F, -11), 0xBC01},
        {1.0F + std::ldexp(1.0F, -12), 0x3C00},   // below the tie
        {std::ldexp(1.0F, -25), 0x0001},          // the tie between 0 and the smallest subnormal
        {std::ldexp(1.0F, -14) * (1.0F - std::ldexp(1.0F, -12)), 0x0400}, // rounds up into the normals
        {std::ldexp(1.0F, -15), 0x0200},
        {std::ldexp(3.0F, -25), 0x0002},          // subnormal tie 1.5 -> 2
        {32768.0F, 0x7800},
        {-65504.0F, 0xFBFF},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {std::numeric_limits<float>::max(), 0x7C00},
        {std::numeric_limits<float>::denorm_min(), 0x0000},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.half, FloatToHalf(row.value)) << std::hexfloat << row.value;
}

TEST(HalfConversionTests, NaNsStayNaNs)
{
    EXPECT_EQ(0x7E00, FloatToHalf(FromBits(0x7FC00000u)));
    EXPECT_EQ(0xFE00, FloatToHalf(FromBits(0xFFC00000u)));
    // Top ten mantissa bits all zero: the half gets the quiet bit.
    EXPECT_EQ(0x7E00, FloatToHalf(FromBits(0x7F800001u)));
    EXPECT_EQ(0xFE00, FloatToHalf(FromBits(0xFF801FFFu)));
    // Bit 13 is the lowest mantissa bit that a half can keep, so the payload survives as 1 and no
    // quiet bit is added.
    EXPECT_EQ(0x7C01, FloatToHalf(FromBits(0x7F802000u)));
    EXPECT_TRUE(IsHalfNaN(FloatToHalf(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
    EXPECT_EQ(0x7FC00000u, Bits(HalfToFloat(0x7E00)));
}

// The exact value of a half, computed independently of the tables.
double ReferenceHalfValue(uint16_t h)
{
    const int sign = (h & 0x8000) ? -1 : 1;
    // Example: 0x3C01 has exponent 15 and mantissa 1, which gives 1 + 1/1024. Exponent 0 has no
    // implied leading 1 and counts in steps of 2^-24.
    const int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    if (exponent == 0)
        return sign * std::ldexp(double(mantissa), -24);
    if (exponent == 31)
        return mantissa == 0 ? sign * std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::quiet_NaN();
    return sign * std::ldexp(1.0 + mantissa / 1024.0, exponent - 15);
}

TEST(HalfConversionTests, HalfToFloatIsExactForAllHalves)
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const float value = HalfToFloat(uint16_t(h));
        const double reference = ReferenceHalfValue(uint16_t(h));
        // NaN never compares equal, so it is checked by its bits: the half's ten mantissa bits
        // must land in float bits 13 to 22, and its sign in bit 31.
        if (std::isnan(reference))
        {
            ASSERT_TRUE(std::isnan(value)) << h;
            ASSERT_EQ(h & 0x3FF, (Bits(value) >> 13) & 0x3FF) << "payload of " << h;
            ASSERT_EQ(h >> 15, Bits(value) >> 31);
            continue;
        }
        ASSERT_EQ(reference, double(value)) << h;
        // Needed because -0.0 == 0.0: the comparison above cannot notice a lost sign on 0x8000.
        ASSERT_EQ(std::signbit(reference), std::signbit(value)) << h;
    }
    EXPECT_EQ(0x80000000u, Bits(HalfToFloat(0x8000)));
    EXPECT_EQ(std::ldexp(1.0F, -24), HalfToFloat(0x0001));
    EXPECT_EQ(std::numeric_limits<float>::infinity(), HalfToFloat(0x7C00));
}

TEST(HalfConversionTests, EveryFiniteHalfRoundTrips)
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        // Infinities and NaNs share exponent 31; only finite halves are meant here.
        if ((h & 0x7C00) == 0x7C00)
            continue;
        const uint16_t expected = h == 0x8000 ? 0 : uint16_t(h); // zeros come back positive
        ASSERT_EQ(expected, FloatToHalf(HalfToFloat(uint16_t(h)))) << h;
    }
}

// Nearest half by search over the ordered positive halves; ties go to the
// larger magnitude, magnitudes from 65520 up overflow.
uint16_t ReferenceFloatToHalf(float x)
{
    const double magnitude = std::fabs(double(x));
    const uint16_t sign = (std::signbit(x) && magnitude != 0) ? 0x8000 : 0;
    if (magnitude >= 65520.0)
        return uint16_t(sign | 0x7C00);
    uint32_t low = 0, high = 0x7BFF; // largest half <= magnitude
    while (low < high)
    {
        // Rounds up so that low = mid always makes progress. With low 4 and high 5, rounding down
        // would give mid 4 and could loop forever.
        const uint32_t mid = (low + high + 1) / 2;
        if (ReferenceHalfValue(uint16_t(mid)) <= magnitude)
            low = mid;
        else
            high = mid - 1;
    }
    uint32_t result = low;
    if (low < 0x7BFF)
    {
        // Example: for 1 + 2^-11 the search stops at 0x3C00 and both gaps are 2^-11, so the tie
        // goes up to 0x3C01.
        const double below = magnitude - ReferenceHalfValue(uint16_t(low));
        const double above = ReferenceHalfValue(uint16_t(low + 1)) - magnitude;
        if (above <= below)
            result = low + 1;
    }
    else if (magnitude - 65504.0 >= 16.0)
        return uint16_t(sign | 0x7C00);
    return result == 0 ? 0 : uint16_t(sign | result);
}

TEST(HalfConversionTests, FloatToHalfMatchesANearestSearchOverManyFloats)
{
    std::mt19937 engine(7);
    // Exponents 95 to 145 span 2^-32 up to just below 2^19, so values that vanish to zero and
    // values that overflow both occur. halfBits stops at 0x7BFE so that h + 1 is still finite.
    std::uniform_int_distribution<uint32_t> mantissa(0, 0x7FFFFF), exponent(95, 145), sign(0, 1), halfBits(0, 0x7BFE);
    for (int i = 0; i < 200000; ++i)
    {
        const float value = FromBits((sign(engine) << 31) | (exponent(engine) << 23) | mantissa(engine));
        ASSERT_EQ(ReferenceFloatToHalf(value), FloatToHalf(value)) << std::hexfloat << value;
    }
    // Exact ties between neighbouring halves.
    for (int i = 0; i < 20000; ++i)
    {
        const uint16_t h = uint16_t(halfBits(engine));
        // The midpoint needs at most 12 significant bits, so the cast to float is exact and the
        // value is a true tie.
        const float tie = float((ReferenceHalfValue(h) + ReferenceHalfValue(uint16_t(h + 1))) / 2);
        ASSERT_EQ(ReferenceFloatToHalf(tie), FloatToHalf(tie)) << h;
        ASSERT_EQ(uint16_t(h + 1), FloatToHalf(tie)) << h;
    }
}
} // namespace
