#pragma once
// How the 2D classes check and mend the values a data file or a script hands
// them: a value that is not finite passes every clamp, so it is caught first.
#include <algorithm>
#include <cmath>
#include "Runtime/Core/Math.h"

namespace physics2d_values
{
inline bool IsFiniteVector(const Vector2f& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y);
}

// Into [minimum, maximum]; a value that is not finite takes `fallback`.
inline float KeptInRange(float value, float fallback, float minimum, float maximum)
{
    return std::isfinite(value) ? std::clamp(value, minimum, maximum) : fallback;
}
} // namespace physics2d_values
