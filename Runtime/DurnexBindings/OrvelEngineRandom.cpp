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
struct RandomState
{
    uint32_t x, y, z, w;
};

void Seed(RandomState& state, uint32_t seed)
{
    state.x = seed;
    state.y = state.x * 1812433253u + 1u;
    state.z = state.y * 1812433253u + 1u;
    state.w = state.z * 1812433253u + 1u;
}

RandomState SeededFromClock()
{
    RandomState state;
    Seed(state, static_cast<uint32_t>(std::time(nullptr)));
    return state;
}

// Seeded before any script runs.
RandomState s_State = SeededFromClock();

uint32_t Step()
{
    const uint32_t t = s_State.x ^ (s_State.x << 11);
    s_State.x = s_State.y;
    s_State.y = s_State.z;
    s_State.z = s_State.w;
    s_State.w = s_State.w ^ (s_State.w >> 19) ^ t ^ (t >> 8);
    return s_State.w;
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
