#pragma once
#include <cstdint>
#include <limits>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

// Whether a rectangle read back from a framebuffer ends within the int
// range. GL adds the size to the corner in int itself: past the range the
// driver reads outside its own buffers. Logs the error for one that does not.
inline bool ReadRectEndsInRangeGLES(int x, int y, int width, int height)
{
    constexpr int64_t kLargest = std::numeric_limits<int>::max();
    if (int64_t{x} + width <= kLargest && int64_t{y} + height <= kLargest)
        return true;
    ErrorString(FormatString("Cannot read %dx%d pixels at (%d, %d): the rectangle ends past the largest coordinate",
                             width, height, x, y));
    return false;
}
