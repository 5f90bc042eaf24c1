#pragma once
// Counts the game keeps in the preference store (coins, found items, bought
// upgrades) come back from a file anyone can edit. A sum with such a count
// stops at the int limits instead of wrapping round to the other sign.
#include <cstdint>
#include <limits>

inline int32_t SaturatingAdd(int32_t a, int32_t b)
{
    int32_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}
