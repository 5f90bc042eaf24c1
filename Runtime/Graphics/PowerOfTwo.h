#pragma once

// Power-of-two tests and rounding of texture edges and sample counts, shared
// by the texture classes of this library.

// 1, 2, 4, ...: never 0 or a negative value.
inline bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// As IsPowerOfTwo, with 0 counted as a power of two.
inline bool IsPowerOfTwoOrZero(int value)
{
    return value >= 0 && (value & (value - 1)) == 0;
}

// The smallest power of two at or above the value, at most 2^30; 1 for values
// below 2.
inline int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}
