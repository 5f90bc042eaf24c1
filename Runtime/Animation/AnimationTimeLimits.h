#pragma once
#include <limits>

// A time without an end: the stop time of a state whose clip wraps, the time
// left to such a state, and the bounds of a clip range not measured yet
// (start +infinity, stop -infinity).
inline constexpr float kInfiniteAnimationTime = std::numeric_limits<float>::infinity();
