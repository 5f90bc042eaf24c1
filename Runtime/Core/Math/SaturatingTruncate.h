#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// A float truncated toward zero to an int32 without the conversion's
// undefined cases (damaged data, a division by a zero extent): NaN gives 0,
// values past the range stop at its ends.
inline int32_t SaturatingTruncate(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0F)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0F)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
