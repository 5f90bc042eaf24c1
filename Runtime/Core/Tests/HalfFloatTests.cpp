/*
 * Checks the conversion of 32-bit floats to 16-bit halves, which cuts off extra mantissa bits
 * instead of rounding. A table of edge cases goes through both a locally built lookup table and
 * the free function, which must agree. Further tests cover NaN bit patterns and a round trip over
 * the finite halves.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Core/Math/HalfFloat.h"
#include "Runtime/Core/Tests/MathTestSupport.h"

using namespace MathTest;

namespace
{
struct HalfCase
{
    float value;
    uint16_t half;
};

// An exponent of all ones means infinity or NaN, and only a nonzero mantissa tells them apart:
// 0x7C00 is infinity, 0x7C01 is NaN.
bool IsHalfNaN(uint16_t h)
{
    return (h & 0x7C00) == 0x7C00 && (h & 0x03FF) != 0;
}
} // namespace

TEST(HalfFloatTest, ConvertsNormalsSubnormalsAndOverflow)
{
    const HalfCase cases[] = {
        {1.0F, 0x3C00},
        {-2.0F, 0xC000},
        {0.0F, 0x0000},
        {-0.0F, 0x8000},
        {65504.0F, 0x7BFF},                              // largest half
        {65535.0F, 0x7BFF},                              // truncated, not rounded up to infinity
        {65536.0F, 0x7C00},                              // overflow to infinity
        {-1e10F, 0xFC00},
        {std::ldexp(1.0F, -24), 0x0001},                 // smallest subnormal
        {std::ldexp(1.0F, -14), 0x0400},                 // smallest normal
        {std::ldexp(1.0F, -15), 0x0200},                 // largest power-of-two subnormal
        {std::ldexp(3.0F, -16), 0x0300},
        {std::ldexp(1.0F, -25), 0x0000},                 // underflow to zero
        {std::ldexp(1.9F, -25), 0x0000},
        {1.0F + std::ldexp(3.0F, -12), 0x3C00},          // bits below the half mantissa are dropped
        {1.0F + std::ldexp(1.0F, -10), 0x3C01},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {std::numeric_limits<float>::denorm_min(), 0x0000},
    };
    FloatToHalfTable table;
    // Cleared by hand so that the check after the build proves the build itself set the flag.
    table.built = false;
    BuildFloatToHalfTable(table);
    EXPECT_TRUE(table.built);
    for (const HalfCase& c : cases)
    {
        EXPECT_EQ(c.half, table.Convert(c.value)) << std::hexfloat << c.value;
        EXPECT_EQ(c.half, ConvertFloatToHalf(c.value)) << std::hexfloat << c.value;
    }
}

TEST(HalfFloatTest, NaNsStayNaNs)
{
    EXPECT_TRUE(IsHalfNaN(ConvertFloatToHalf(std::numeric_limits<float>::quiet_NaN())));
    // The 23-bit mantissa 0x400000 shifted right by 13 is 0x200, which joins the exponent bits
    // 0x7C00 to give 0x7E00.
    EXPECT_EQ(0x7E00, ConvertFloatToHalf(FromBits(0x7FC00000u)));
    EXPECT_EQ(0xFE00, ConvertFloatToHalf(FromBits(0xFFC00000u)));
    // A NaN whose payload sits only in the low 13 bits is lost: infinity.
    EXPECT_EQ(0x7C00, ConvertFloatToHalf(FromBits(0x7F800001u)));
    // 0x2000 is the lowest payload bit that survives the shift by 13.
    EXPECT_TRUE(IsHalfNaN(ConvertFloatToHalf(FromBits(0x7F802000u))));
}

TEST(HalfFloatTest, EveryHalfValueConvertsBackToItself)
{
    // Each finite half, widened to float exactly, must come back unchanged.
    for (uint32_t h = 0; h < 0x10000; ++h)
    {
        const uint32_t exponent = (h >> 10) & 0x1F;
        const uint32_t mantissa = h & 0x3FF;
        // Exponent 31 holds the infinities and NaNs, which the formula below cannot widen.
        if (exponent == 0x1F)
            continue;
        // Subnormals have no implicit leading one and count in steps of 2^-24. For a normal such
        // as 0x3C01, exponent 15 and mantissa 1 give 1 + 1/1024.
        float magnitude = exponent == 0 ? std::ldexp(float(mantissa), -24)
                                        : std::ldexp(1.0F + float(mantissa) / 1024.0F, int(exponent) - 15);
        // Negating the magnitude keeps the sign of zero, so 0x8000 becomes -0.0 and can come back
        // as 0x8000.
        const float value = (h & 0x8000) ? -magnitude : magnitude;
        ASSERT_EQ(h, ConvertFloatToHalf(value)) << std::hex << h;
    }
}
