#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
// OrvelEngine.Random: the engine's one random generator.
struct Random
{
    static void set_seed(int32_t seed);
    // Both ends included.
    static float Range(float min, float max);
    // min included, max excluded (either order); min == max gives min.
    static int32_t RangeInt(int32_t min, int32_t max);
    // A point uniform in the unit ball.
    static Vector3 get_insideUnitSphere();
};

void RegisterRandomClass(Durnex::Image* image);
} // namespace OrvelEngine
