/*
 * Evaluates keyframe curves by reducing the stretch around the requested time to one cubic per
 * component and keeping it in the clamp cache. A lookup first tries that cache; on a miss it
 * stores either a held end value or the cubic between two neighbouring keys, then evaluates what
 * it stored. Keys have to be in ascending time order.
 */
#include "Runtime/Core/Math/KeyframeCurves.h"
#include "Runtime/Core/Math/CurveSegmentSearch.h"
#include <algorithm>
#include <cmath>

using namespace CurveLimits;

namespace
{

template<class T, int N>
void ConstantCache(MultiCurveCache<T>& cache, int32_t index, float start, float end, const T& value)
{
    cache.index = index;
    cache.start = start;
    cache.end = end;
    for (int i = 0; i < N; ++i)
        cache.c3[i] = cache.c2[i] = cache.c1[i] = 0;
    cache.c0 = value;
}

// Horner's scheme in the time since the start of the cached stretch, so c0 is the value at
// cache.start.
template<class T, int N>
T EvaluateCache(const MultiCurveCache<T>& cache, float t)
{
    const float d = t - cache.start;
    T value;
    for (int i = 0; i < N; ++i)
        value[i] = cache.c0[i] + d * (cache.c1[i] + d * (cache.c2[i] + d * cache.c3[i]));
    return value;
}

template<class T, int N, bool StepAll>
void CacheSegment(const MultiKeyframe<T>& l, const MultiKeyframe<T>& r, int32_t index, MultiCurveCache<T>& cache)
{
    cache.index = index;
    cache.start = l.time;
    cache.end = r.time;
    // The floor keeps the divisions below finite when two keys share a time.
    const float dx = std::max(r.time - l.time, kMinSegmentLength);
    bool stepAll = false;
    if constexpr (StepAll)
    {
        for (int i = 0; i < N; ++i)
            stepAll = stepAll || l.outSlope[i] == kInfinity || r.inSlope[i] == kInfinity;
    }
    for (int i = 0; i < N; ++i)
    {
        const float m1 = l.outSlope[i], m2 = r.inSlope[i];
        if (stepAll || m1 == kInfinity || m2 == kInfinity)
        {
            // An infinite slope means a step: the left value holds until the right key's time.
            cache.c3[i] = cache.c2[i] = cache.c1[i] = 0;
            cache.c0[i] = l.value[i];
            continue;
        }
        const float dy = r.value[i] - l.value[i];
        const float dx2 = dx * dx;
        // Hermite form in powers of d. With values 0 and 1, flat slopes and dx = 2, c3 is -0.25
        // and c2 is 0.75, which gives 0.75 * 4 - 0.25 * 8 = 1 at the right key.
        cache.c3[i] = (m1 + m2) / dx2 - 2 * dy / (dx2 * dx);
        cache.c2[i] = 3 * dy / dx2 - (2 * m1 + m2) / dx;
        cache.c1[i] = m1;
        cache.c0[i] = l.value[i];
    }
}

} // namespace

template<class T, int N, bool StepAll>
void MultiKeyframeCurve<T, N, StepAll>::GetRange(float& first, float& last) const
{
    if (m_Curve.Empty())
    {
        // The inverted range marks an empty curve, as first is greater than last.
        first = kInfinity;
        last = -kInfinity;
        return;
    }
    first = m_Curve.Front().time;
    last = m_Curve.Back().time;
}

template<class T, int N, bool StepAll>
T MultiKeyframeCurve<T, N, StepAll>::ValueAtClamped(float t)
{
    // The cache is consulted before the keys, so after an edit to m_Curve it answers from the old
    // keys until ResetEvalCache is called. The initial start of infinity makes the first lookup
    // miss.
    if (t >= m_ClampCache.start && t < m_ClampCache.end)
        return EvaluateCache<T, N>(m_ClampCache, t);
    const int count = static_cast<int>(m_Curve.Size());
    if (count == 0)
        return T{};
    const float first = m_Curve.Front().time, last = m_Curve.Back().time;
    // With a single key first equals last, so the segment search below needs at least two keys to
    // be reached.
    if (t >= last || t < first)
    {
        if (t >= last)
            ConstantCache<T, N>(m_ClampCache, count - 1, last, kInfinity, m_Curve.Back().value);
        else
            ConstantCache<T, N>(m_ClampCache, 0, PreRangeCacheStart(t), first, m_Curve.Front().value);
        // The polynomial at an infinite time is NaN (infinity times 0): the held value is meant.
        return std::isinf(t) ? m_ClampCache.c0 : EvaluateCache<T, N>(m_ClampCache, t);
    }
    int left = 0, right = 0;
    FindCurveSegment(m_Curve, t, m_ClampCache.index, left, right);
    CacheSegment<T, N, StepAll>(m_Curve[left], m_Curve[right], left, m_ClampCache);
    return EvaluateCache<T, N>(m_ClampCache, t);
}

// The member definitions live in this .cpp, so a further value type needs its own instantiation
// here.
template class MultiKeyframeCurve<Vector3f, 3, false>;
template class MultiKeyframeCurve<Quaternionf, 4, true>;
