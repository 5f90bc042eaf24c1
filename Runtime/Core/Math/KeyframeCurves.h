#pragma once
#include <cstdint>
#include <limits>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// Keyframe curves of several components (positions, scales, rotations),
// evaluated clamped to their key range as cubic Hermite segments per
// component, with the cubic of the last segment cached.

template<class T>
struct MultiKeyframe
{
    float time = 0;
    T value{};
    T inSlope{};
    T outSlope{};
};
using Vector3Keyframe = MultiKeyframe<Vector3f>;
using QuaternionKeyframe = MultiKeyframe<Quaternionf>;

template<class T>
struct MultiCurveCache
{
    int32_t index = 0;
    float start = std::numeric_limits<float>::infinity();
    float end = std::numeric_limits<float>::infinity();
    T c3{}, c2{}, c1{}, c0{};
};

// `StepAllComponents`: a rotation steps all four components when any slope
// component is infinite; a vector steps each component on its own.
template<class T, int N, bool StepAllComponents>
class MultiKeyframeCurve
{
public:
    void ResetEvalCache()
    {
        m_Cache = MultiCurveCache<T>();
        m_ClampCache = MultiCurveCache<T>();
    }
    // First and last key times; +infinity and -infinity without keys.
    void GetRange(float& first, float& last) const;
    // Clamped to the key range; a curve without keys gives the default value.
    T ValueAtClamped(float t);

    MultiCurveCache<T> m_Cache;
    MultiCurveCache<T> m_ClampCache;
    DynamicArray<MultiKeyframe<T>> m_Curve;
};

using Vector3Curve = MultiKeyframeCurve<Vector3f, 3, false>;
// The four components of the cubic, not normalised.
using QuaternionCurve = MultiKeyframeCurve<Quaternionf, 4, true>;

extern template class MultiKeyframeCurve<Vector3f, 3, false>;
extern template class MultiKeyframeCurve<Quaternionf, 4, true>;
