/*
 * Moves one pixel between memory and a 32-bit word, with the byte count fixed at compile time;
 * narrow reads are zero-extended and writes drop the higher bits.
 */
#pragma once
#include <cstdint>
#include <cstring>

// Pixels as little-endian words of 1 to 4 bytes (3-byte pixels byte by byte).
template<int B>
inline uint32_t ReadPixelBytes(const uint8_t* p)
{
    if constexpr (B == 1)
        return p[0];
    else if constexpr (B == 2)
    {
        uint16_t v;
        // memcpy permits addresses that are not aligned for the word type.
        std::memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (B == 3)
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    else
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template<int B>
inline void WritePixelBytes(uint8_t* p, uint32_t v)
{
    if constexpr (B == 1)
        p[0] = uint8_t(v);
    else if constexpr (B == 2)
    {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    }
    else if constexpr (B == 3)
    {
        // Three single stores leave the following pixel's first byte untouched.
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
    else
        std::memcpy(p, &v, 4);
}
