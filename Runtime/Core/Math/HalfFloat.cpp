/*
 * Turns single floats into half floats without branching on the value: the exponent picks a base,
 * holding the half's leading bits, and a shift that fits the mantissa below them. The table has to
 * be filled before a conversion reads it.
 */
#include "Runtime/Core/Math/HalfFloat.h"
#include <cstring>

void BuildFloatToHalfTable(FloatToHalfTable& table)
{
    for (int e = 0; e < 256; ++e)
    {
        const int k = e - 127;
        if (k < -24)
        {
            // Shifting a 23-bit mantissa by 24 leaves nothing, so just the sign survives.
            table.base[e] = 0;
            table.shift[e] = 24;
        }
        else if (k <= -15)
        {
            // Half-precision subnormals.
            table.base[e] = uint16_t(0x0400 >> (-k - 14));
            // The implicit leading one sits in base: 2^-15 gets base 0x0200 and shift 14.
            table.shift[e] = uint8_t(-k - 1);
        }
        else if (k <= 15)
        {
            table.base[e] = uint16_t((k + 15) << 10);
            // For 1.5, k is 0: 0x3C00 | (0x400000 >> 13) = 0x3E00.
            table.shift[e] = 13;
        }
        else if (k < 128)
        {
            table.base[e] = 0x7C00;
            table.shift[e] = 24;
        }
        else
        {
            // Infinities and NaNs.
            table.base[e] = 0x7C00;
            table.shift[e] = 13;
        }
    }
    table.built = true;
}

uint16_t FloatToHalfTable::Convert(float value) const
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint32_t exponent = (bits >> 23) & 0xFF;
    return uint16_t(base[exponent] | ((bits >> 16) & 0x8000) | ((bits & 0x007FFFFF) >> shift[exponent]));
}

uint16_t ConvertFloatToHalf(float value)
{
    // A function-local static: built once, safely, by whichever thread comes first.
    static const FloatToHalfTable table = [] {
        FloatToHalfTable t;
        BuildFloatToHalfTable(t);
        return t;
    }();
    return table.Convert(value);
}
