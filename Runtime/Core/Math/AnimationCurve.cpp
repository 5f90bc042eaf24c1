/*
 * Evaluates keyed float curves as cubic Hermite segments and maps times outside the keys by the
 * wrap modes. A query first tries its cache's interval; on a miss it finds the segment or held
 * range and, except for ping-pong, stores it there as a cubic. The cached index also gives the
 * next search its starting point. Queries write to the curve, so two threads must not evaluate the
 * same one at once. Edits to keys or modes must end with ResetEvalCache, or old cubics keep
 * answering.
 */
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/CurveSegmentSearch.h"
#include <algorithm>
#include <cmath>

using namespace CurveLimits;

namespace
{

void ConstantCache(CurveEvalCache& cache, int32_t index, float start, float end, float value)
{
    cache.index = index;
    cache.start = start;
    cache.end = end;
    cache.coefficients[0] = cache.coefficients[1] = cache.coefficients[2] = 0;
    cache.coefficients[3] = value;
}

// The polynomial at an infinite time is NaN (infinity times 0): the held value is meant.
float ConstantCacheValue(const CurveEvalCache& cache, float t)
{
    return std::isinf(t) ? cache.coefficients[3] : cache.Evaluate(t);
}

// Takes off whole spans, so the span must be above 0. With first 1 and span 2, time 6 gives 1 + 5
// - 2 * 2 = 2; time 0 also gives 2, because floor takes -0.5 down to -1.
float RepeatTime(float t, float first, float span)
{
    return first + (t - first) - span * std::floor((t - first) / span);
}

float HermiteValue(const Keyframe& left, const Keyframe& right, float t)
{
    if (left.outSlope == kInfinity || right.inSlope == kInfinity)
        return left.value;
    const float dx = right.time - left.time;
    float u = 0, m1 = 0, m2 = 0;
    if (dx != 0)
    {
        // The basis below runs over u from 0 to 1, so slopes per unit of time are scaled by the
        // segment length. Two keys at one time leave u at 0, which yields the left value.
        u = (t - left.time) / dx;
        m1 = left.outSlope * dx;
        m2 = right.inSlope * dx;
    }
    const float u2 = u * u, u3 = u2 * u;
    return left.value * (2 * u3 - 3 * u2 + 1) + m1 * (u3 - 2 * u2 + u) + m2 * (u3 - u2) + right.value * (3 * u2 - 2 * u3);
}
} // namespace

int32_t CurveWrapModeFromScript(int32_t scriptMode)
{
    if (scriptMode == 2)
        return AnimationCurve::kRepeat;
    if (scriptMode == 4)
        return AnimationCurve::kPingPong;
    return AnimationCurve::kClamp;
}

void AnimationCurve::ResetEvalCache()
{
    // A default cache starts and ends at +infinity, an empty interval, so the next query misses
    // whatever its time.
    m_Cache = CurveEvalCache();
    m_ClampCache = CurveEvalCache();
}

void AnimationCurve::GetRange(float& first, float& last) const
{
    if (m_Curve.Empty())
    {
        first = kInfinity;
        last = -kInfinity;
        return;
    }
    first = m_Curve.Front().time;
    last = m_Curve.Back().time;
}

int AnimationCurve::AddKey(const Keyframe& key)
{
    // Inserting before the first key that is not earlier keeps the times sorted, as the searches
    // need: with keys at 0, 1 and 3, a key at 2 gets index 2.
    const Keyframe* at = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                          [](const Keyframe& k, float time) { return k.time < time; });
    if (at != m_Curve.end() && at->time == key.time)
        return -1;
    const size_t index = static_cast<size_t>(at - m_Curve.begin());
    m_Curve.Insert(m_Curve.begin() + index, key);
    ResetEvalCache();
    return static_cast<int>(index);
}

// Slopes are value per time, so a factor of 2 turns slope 3 into 1.5 and the shape stays. The
// factor must be positive: a negative one would reverse the key order.
void AnimationCurve::ScaleTime(float factor)
{
    for (Keyframe& key : m_Curve)
    {
        key.time *= factor;
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
    ResetEvalCache();
}

void AnimationCurve::SetPreWrapMode(int32_t scriptMode)
{
    m_PreInfinity = CurveWrapModeFromScript(scriptMode);
    // The cache may cover a range outside the keys, which would go on answering by the old mode.
    ResetEvalCache();
}

void AnimationCurve::SetPostWrapMode(int32_t scriptMode)
{
    m_PostInfinity = CurveWrapModeFromScript(scriptMode);
    ResetEvalCache();
}

void AnimationCurve::FindSegment(float t, int32_t hint, int& left, int& right) const
{
    FindCurveSegment(m_Curve, t, hint, left, right);
}

void AnimationCurve::SegmentCoefficients(int left, int right, float& a3, float& a2, float& a1, float& a0) const
{
    const Keyframe& l = m_Curve[static_cast<size_t>(left)];
    const Keyframe& r = m_Curve[static_cast<size_t>(right)];
    const float m1 = l.outSlope, m2 = r.inSlope;
    a0 = l.value;
    if (m1 == kInfinity || m2 == kInfinity)
    {
        a3 = a2 = a1 = 0;
        return;
    }
    const float dx = std::max(r.time - l.time, kMinSegmentLength);
    const float dy = r.value - l.value;
    const float dx2 = dx * dx;
    // A rise of 4 over 2 time units with flat slopes gives a3 = -8 / 8 = -1 and a2 = 12 / 4 = 3;
    // at s = 2 the cubic adds -8 + 12 = 4 and meets the right key.
    a3 = (m1 + m2) / dx2 - 2 * dy / (dx2 * dx);
    a2 = 3 * dy / dx2 - (2 * m1 + m2) / dx;
    a1 = m1;
}

// The offset moves only the interval: Evaluate works from the time since its start, so the same
// coefficients serve any later repeat.
void AnimationCurve::CacheSegment(int left, int right, float offset, CurveEvalCache& cache) const
{
    cache.index = left;
    cache.start = m_Curve[left].time + offset;
    cache.end = m_Curve[right].time + offset;
    SegmentCoefficients(left, right, cache.coefficients[0], cache.coefficients[1], cache.coefficients[2], cache.coefficients[3]);
}

float AnimationCurve::WrapTime(float t) const
{
    if (m_Curve.Empty())
        return t;
    const float first = m_Curve.Front().time, last = m_Curve.Back().time;
    if (t >= first && t <= last)
        return t;
    const int32_t mode = t < first ? m_PreInfinity : m_PostInfinity;
    const float span = last - first;
    // A zero span must stop here, since both formulas below divide by it.
    if (mode == kClamp || span <= 0)
        return t < first ? first : last;
    if (mode == kRepeat)
        return RepeatTime(t, first, span);
    // A triangle wave of period 2 * span: with first 0 and span 2, time 3 gives 2 - |3 - 2| = 1.
    return first + span - std::fabs(((t - first) - 2 * span * std::floor((t - first) / (2 * span))) - span);
}

float AnimationCurve::EvaluateWrapped(float t, int32_t mode, CurveEvalCache& cache, bool mayCache)
{
    const float first = m_Curve.Front().time, last = m_Curve.Back().time;
    const float span = last - first;
    int left = 0, right = 0;
    if (mode == kRepeat && span > 0 && mayCache)
    {
        const float wrapped = RepeatTime(t, first, span);
        FindSegment(wrapped, cache.index, left, right);
        // With keys at 0 and 2, time 5 wraps to 1, so the offset is 4 and the cache covers 4 to 6.
        CacheSegment(left, right, t - wrapped, cache);
        // Far from the keys the float time no longer resolves a segment: the
        // shifted cache then lies a segment or more off, where its cubic runs
        // to infinity. The wrapped time is evaluated in the segment instead.
        const float length = std::max(m_Curve[right].time - m_Curve[left].time, kMinSegmentLength);
        const float sinceStart = t - cache.start;
        if (sinceStart >= -length && sinceStart <= 2 * length && cache.end - cache.start <= 2 * length)
            return cache.Evaluate(t);
        // Emptied so that later queries cannot hit the badly shifted interval.
        cache = CurveEvalCache();
        return HermiteValue(m_Curve[left], m_Curve[right], std::clamp(wrapped, m_Curve[left].time, m_Curve[right].time));
    }
    // Ping-pong runs backwards every other span: no cache.
    const float wrapped = WrapTime(t);
    FindSegment(wrapped, cache.index, left, right);
    return HermiteValue(m_Curve[left], m_Curve[right], wrapped);
}

float AnimationCurve::ValueAt(float t)
{
    if (t >= m_Cache.start && t < m_Cache.end)
        return m_Cache.Evaluate(t);
    const int count = KeyCount();
    if (count == 0)
        return 0;
    if (count == 1)
        return m_Curve[0].value;
    const float first = m_Curve.Front().time, last = m_Curve.Back().time;
    // The last key's own time counts as outside: under repeat it wraps to the first key and gives
    // that key's value.
    if (t >= last || t < first)
    {
        const bool after = t >= last;
        const int32_t mode = after ? m_PostInfinity : m_PreInfinity;
        if (mode == kClamp)
        {
            // The held value is cached up to +infinity, so later finite times hit at once. Before
            // the keys the interval reaches back from t: with the first key at 0, time -5 caches
            // -1005 to 0.
            if (after)
                ConstantCache(m_Cache, count - 1, last, kInfinity, m_Curve.Back().value);
            else
                ConstantCache(m_Cache, 0, PreRangeCacheStart(t), first, m_Curve.Front().value);
            return ConstantCacheValue(m_Cache, t);
        }
        return EvaluateWrapped(t, mode, m_Cache, true);
    }
    int left = 0, right = 0;
    FindSegment(t, m_Cache.index, left, right);
    CacheSegment(left, right, 0, m_Cache);
    return m_Cache.Evaluate(t);
}

// Needs a cache apart from ValueAt's: outside the keys the two can give different values for the
// same time.
float AnimationCurve::ValueAtClamped(float t)
{
    if (t >= m_ClampCache.start && t < m_ClampCache.end)
        return m_ClampCache.Evaluate(t);
    const int count = KeyCount();
    // Callers evaluate only curves with keys; an empty one reads 0.
    if (count == 0)
        return 0;
    const float first = m_Curve.Front().time, last = m_Curve.Back().time;
    if (t >= last)
    {
        ConstantCache(m_ClampCache, count - 1, last, kInfinity, m_Curve.Back().value);
        return ConstantCacheValue(m_ClampCache, t);
    }
    if (t < first)
    {
        ConstantCache(m_ClampCache, 0, PreRangeCacheStart(t), first, m_Curve.Front().value);
        return ConstantCacheValue(m_ClampCache, t);
    }
    // Only times from the first key up to, but not at, the last get here, so a single key needs no
    // case of its own.
    int left = 0, right = 0;
    FindSegment(t, m_ClampCache.index, left, right);
    CacheSegment(left, right, 0, m_ClampCache);
    return m_ClampCache.Evaluate(t);
}
