// Native bodies of OrvelEngine.Random: the engine's one random generator,
// an xorshift generator (shifts 11, 8, 19) over four 32-bit words. It is
// shared by every thread and not locked, like the script calls that use it.
#include <cmath>
#include <cstdint>
#include <ctime>
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
// The four words kept as a ring: a step overwrites the oldest word in place
// and moves the start on, so only one word and the start are stored. Moving
// all four down each step stored the whole state, and the next step's loads
// waited on that store.
struct RandomState
{
    uint32_t words[4];
    uint32_t oldest;
};

void Seed(RandomState& state, uint32_t seed)
{
    state.words[0] = seed;
    state.words[1] = state.words[0] * 1812433253u + 1u;
    state.words[2] = state.words[1] * 1812433253u + 1u;
    state.words[3] = state.words[2] * 1812433253u + 1u;
    state.oldest = 0;
}

RandomState SeededFromClock()
{
    RandomState state;
    Seed(state, static_cast<uint32_t>(std::time(nullptr)));
    return state;
}

// Seeded before any script runs.
RandomState s_State = SeededFromClock();

// x is the oldest word, w the newest; the new word takes x's place.
uint32_t Step()
{
    const uint32_t oldest = s_State.oldest & 3u;
    const uint32_t x = s_State.words[oldest];
    const uint32_t w = s_State.words[(oldest + 3u) & 3u];
    const uint32_t t = x ^ (x << 11);
    const uint32_t next = w ^ (w >> 19) ^ t ^ (t >> 8);
    s_State.words[oldest] = next;
    s_State.oldest = (oldest + 1u) & 3u;
    return next;
}

// One step above 2^-23, so the largest mantissa gives exactly 1: both ends
// of [0, 1] are reachable.
float StepFraction()
{
    return static_cast<float>(Step() & 0x7FFFFFu) * 1.1920930e-07F;
}

void Random_set_seed(int32_t seed)
{
    Seed(s_State, static_cast<uint32_t>(seed));
}

float Random_Range(float min, float max)
{
    const float f = StepFraction();
    return f * min + (1.0F - f) * max;
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    if (min == max)
        return min;
    const uint32_t umin = static_cast<uint32_t>(min);
    const uint32_t umax = static_cast<uint32_t>(max);
    if (min < max)
        return static_cast<int32_t>(umin + Step() % (umax - umin));
    return static_cast<int32_t>(umin - Step() % (umin - umax));
}

void Random_INTERNAL_get_insideUnitSphere(Vector3f* result)
{
    const float f1 = StepFraction();
    const float z = (1.0F - f1) - f1;
    const float f2 = StepFraction();
    const float angle = (1.0F - f2) * 6.2831855F;
    const float r = std::sqrt(1.0F - z * z);
    const float x = r * std::cos(angle);
    const float y = r * std::sin(angle);
    const float f3 = StepFraction();
    const float length = std::pow(f3, 0.33333334F);
    *result = Vector3f(x * length, y * length, z * length);
}
} // namespace

void RegisterOrvelEngineRandomBindings()
{
    RegisterInternalCall("OrvelEngine.Random::set_seed", &Random_set_seed);
    RegisterInternalCall("OrvelEngine.Random::Range", &Random_Range);
    RegisterInternalCall("OrvelEngine.Random::RandomRangeInt", &Random_RandomRangeInt);
    RegisterInternalCall("OrvelEngine.Random::INTERNAL_get_insideUnitSphere",
                         &Random_INTERNAL_get_insideUnitSphere);
}
