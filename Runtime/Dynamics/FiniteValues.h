#pragma once
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Runtime/Core/Geometry.h"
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

// The box from `minimum` to `maximum` as centre and extents. Halved before
// they are added: a box near the float limit has a centre and extents in
// range even where the sum or the difference of its corners is not. A corner
// beyond the range (an infinity the kit gives for a shape past it) is taken
// at the largest float, so that the box's corners are numbers again.
inline AABB BoundsBetween(const Vector3f& minimum, const Vector3f& maximum)
{
    Vector3f center, extent;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = std::clamp(minimum[axis], -FLT_MAX, FLT_MAX);
        const float high = std::clamp(maximum[axis], -FLT_MAX, FLT_MAX);
        center[axis] = low * 0.5F + high * 0.5F;
        extent[axis] = high * 0.5F - low * 0.5F;
    }
    return AABB(center, extent);
}
