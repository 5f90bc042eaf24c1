#pragma once
// Bytes that depend on their position, so a block moved, cut short or
// overwritten by an allocator shows: byte i holds seed + i * step.
#include <cstddef>
#include <cstdint>

namespace TestSupport
{
// The step the allocator tests fill and check their blocks with.
inline constexpr uint8_t kPatternStep = 7;

inline void FillBytePattern(void* p, size_t n, uint8_t seed, uint8_t step = 1)
{
    uint8_t* bytes = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * step);
}

inline bool HoldsBytePattern(const void* p, size_t n, uint8_t seed, uint8_t step = 1)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != static_cast<uint8_t>(seed + i * step))
            return false;
    return true;
}
} // namespace TestSupport
