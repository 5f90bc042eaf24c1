#include "Runtime/Graphics/Image/HalfConversion.h"
#include <array>

namespace
{
constexpr uint32_t ExactHalfToFloatBits(uint32_t h)
{
    const uint32_t sign = (h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1F;
    uint32_t mantissa = h & 0x3FF;
    if (exponent == 0)
    {
        if (mantissa == 0)
            return sign;
        // Subnormal: normalise m x 2^-24.
        int e = 113;
        while ((mantissa & 0x400) == 0)
        {
            mantissa <<= 1;
            --e;
        }
        return sign | (uint32_t(e) << 23) | ((mantissa & 0x3FF) << 13);
    }
    if (exponent == 31)
        return sign | 0x7F800000u | (mantissa << 13);
    return sign | ((exponent + 112) << 23) | (mantissa << 13);
}

constexpr std::array<uint32_t, 65536> MakeHalfToFloat()
{
    std::array<uint32_t, 65536> table{};
    for (uint32_t h = 0; h < 65536; ++h)
        table[h] = ExactHalfToFloatBits(h);
    return table;
}

constexpr std::array<uint16_t, 512> MakeFloatToHalfBase()
{
    std::array<uint16_t, 512> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        const uint16_t entry = (i >= 113 && i <= 141) ? uint16_t((i - 112) << 10) : uint16_t(0);
        table[i] = entry;
        table[i | 0x100] = entry != 0 ? uint16_t(entry | 0x8000) : uint16_t(0);
    }
    return table;
}
} // namespace

// Computed while compiling, so they sit in read-only data: nothing builds
// them at start-up, and the script heap's collector, which scans the
// program's writable data for references, never reads their 256 KB of
// float bits (as words, many of them fall where its heap could be, and
// each such word cost it a block lookup at every collection).
namespace HalfTables
{
constexpr std::array<uint32_t, 65536> halfToFloat = MakeHalfToFloat();
constexpr std::array<uint16_t, 512> floatToHalfBase = MakeFloatToHalfBase();
} // namespace HalfTables

uint16_t FloatToHalfSlow(uint32_t bits)
{
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t exponent = (bits >> 23) & 0xFF;
    uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent < 102)
        return 0;
    if (exponent <= 112)
    {
        uint32_t shifted = (mantissa | 0x800000u) >> (113 - exponent);
        if (shifted & 0x1000u)
            shifted += 0x2000u;
        return uint16_t(sign | (shifted >> 13));
    }
    if (exponent == 255)
    {
        if (mantissa == 0)
            return uint16_t(sign | 0x7C00u);
        // A NaN stays a NaN: keep its top ten mantissa bits, or the quiet bit
        // when those are all zero.
        const uint32_t halfMantissa = mantissa >> 13;
        return uint16_t(sign | 0x7C00u | (halfMantissa != 0 ? halfMantissa : 0x200u));
    }
    uint32_t e = exponent - 112;
    if (mantissa & 0x1000u)
    {
        mantissa += 0x2000u;
        if (mantissa & 0x800000u)
        {
            mantissa = 0;
            ++e;
        }
    }
    if (e >= 31)
    {
        // Raise the processor's overflow flag as a hardware conversion would.
        volatile float f = 1e10F;
        for (int i = 0; i < 10; ++i)
            f = f * f;
        return uint16_t(sign | 0x7C00u);
    }
    return uint16_t(sign | (e << 10) | (mantissa >> 13));
}
