/*
 * Draws pairs of random values and keeps the first of a pair when it is not the smaller.
 */
#include "Game/View/RandomUtil.h"
#include "ScriptAPI/MathValues.h"

namespace E = OrvelEngine;

float RandomUtil::HighBiasedRange(float min, float max)
{
    if (!(max > min))
        return min;
    for (;;)
    {
        const float a = E::Random::Range(min, max);
        const float b = E::Random::Range(min, max);
        if (a > b)
            return a;
    }
}

int32_t RandomUtil::HighBiasedRangeInt(int32_t min, int32_t max)
{
    for (;;)
    {
        const int32_t a = E::Random::RangeInt(min, max);
        const int32_t b = E::Random::RangeInt(min, max);
        // Ties count, so a range of one value ends too. For 0 to 3 the results 0, 1 and 2 come up
        // in the ratio 1 : 2 : 3.
        if (a >= b)
            return a;
    }
}
