#pragma once
#include <cmath>
#include "Runtime/Core/Math.h"

// Whether every component is a finite number: what the components check of
// positions and rotations that come from scripts, files and animation.
inline bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool IsFiniteQuaternion(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
