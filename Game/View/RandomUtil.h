#pragma once
// Random ranges biased towards their upper end: the larger of two draws.
#include <cstdint>

struct RandomUtil
{
    // Draws pairs until the first is strictly larger; an empty range
    // (max ≤ min) gives min without drawing, where no pair could ever differ.
    static float HighBiasedRange(float min, float max);
    // Draws pairs (max excluded) until the first is at least the second.
    static int32_t HighBiasedRangeInt(int32_t min, int32_t max);
};
