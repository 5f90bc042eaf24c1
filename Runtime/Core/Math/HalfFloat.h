#pragma once
#include <cstdint>

// Single to half precision by table lookup, indexed by the float's 8-bit
// exponent field. Truncates toward zero; overflow gives infinity, and NaNs
// keep their top ten mantissa bits so they stay NaNs.
struct FloatToHalfTable
{
    uint16_t base[256];
    uint8_t shift[256];
    bool built;

    uint16_t Convert(float value) const;
};

void BuildFloatToHalfTable(FloatToHalfTable& table);

// Through one process-wide table, built on first use.
uint16_t ConvertFloatToHalf(float value);
