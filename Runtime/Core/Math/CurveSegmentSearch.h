#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include "Runtime/Core/Containers/DynamicArray.h"

// The evaluation limits every curve kind shares.
namespace CurveLimits
{
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Segments shorter than this are evaluated as if this long.
inline constexpr float kMinSegmentLength = 0.0001F;
// How far before the first key a clamped pre-range cache reaches.
inline constexpr float kPreRangeCacheLength = 1000.0F;
// Where that pre-range cache starts: kept finite, so that a query at -infinity
// cannot leave a cache whose polynomial gives NaN for every later time.
inline float PreRangeCacheStart(float t)
{
    return std::max(t - kPreRangeCacheLength, -std::numeric_limits<float>::max());
}
} // namespace CurveLimits

// The segment search shared by all curves: a few keys around the cached
// index first, then a binary search.
template<class Key>
inline void FindCurveSegment(const DynamicArray<Key>& keys, float t, int32_t hint, int& left, int& right)
{
    const int count = static_cast<int>(keys.Size());
    if (hint >= 0 && hint < count)
    {
        if (t > keys[hint].time)
        {
            for (int j = hint + 1; j <= hint + 3 && j < count; ++j)
            {
                if (keys[j].time > t)
                {
                    left = j - 1;
                    right = j;
                    return;
                }
            }
        }
        else
        {
            for (int k = hint; k >= hint - 3 && k >= 0; --k)
            {
                if (keys[k].time <= t)
                {
                    left = k;
                    right = std::min(k + 1, count - 1);
                    return;
                }
            }
        }
    }
    const Key* above = std::upper_bound(keys.begin(), keys.end(), t, [](float time, const Key& k) { return time < k.time; });
    right = std::min(static_cast<int>(above - keys.begin()), count - 1);
    left = std::max(right - 1, 0);
}
