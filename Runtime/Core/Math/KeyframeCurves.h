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

    int KeyCount() const { return static_cast<int>(m_Curve.Size()); }

    MultiCurveCache<T> m_Cache;
    MultiCurveCache<T> m_ClampCache;
    DynamicArray<MultiKeyframe<T>> m_Curve;
    // Wrap modes as in AnimationCurve (0 ping-pong, 1 loop, 2 clamp); stored
    // and streamed with the keys, the clamped evaluation does not use them.
    int32_t m_PreInfinity = 2;
    int32_t m_PostInfinity = 2;
};

// The curves over vector and rotation keys. (The names Vector3Curve and
// QuaternionCurve belong to the animation clip's records {curve, path}.)
using AnimationCurveVec3 = MultiKeyframeCurve<Vector3f, 3, false>;
// The four components of the cubic, not normalised.
using AnimationCurveQuat = MultiKeyframeCurve<Quaternionf, 4, true>;

extern template class MultiKeyframeCurve<Vector3f, 3, false>;
extern template class MultiKeyframeCurve<Quaternionf, 4, true>;
