#pragma once
#include <array>
#include <cstdint>
#include <cstring>

// IEEE 754 binary16 <-> binary32 for the image library's half-float paths.
// Unlike the core's truncating converter, FloatToHalf rounds to nearest with
// ties away from zero. Both tables are constants computed at compile time.
namespace HalfTables
{
extern const std::array<uint32_t, 65536> halfToFloat;
extern const std::array<uint16_t, 512> floatToHalfBase;
} // namespace HalfTables

// The rare cases: zeros excluded, everything the base table leaves at 0.
uint16_t FloatToHalfSlow(uint32_t bits);

inline float HalfToFloat(uint16_t h)
{
    float f;
    std::memcpy(&f, &HalfTables::halfToFloat[h], sizeof(f));
    return f;
}

inline uint16_t FloatToHalf(float x)
{
    if (x == 0.0F)
        return 0;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    const uint32_t base = HalfTables::floatToHalfBase[bits >> 23];
    if (base != 0)
        return uint16_t(base + (((bits & 0x7FFFFFu) + 0x1000u) >> 13));
    return FloatToHalfSlow(bits);
}
