#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"

namespace OrvelEngine
{
// OrvelEngine.Time: the engine's clock as scripts read it.
struct Time
{
    static float get_time();
    static float get_timeSinceLevelLoad();
    // Inside fixed steps, the fixed step.
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_fixedDeltaTime();
    static float get_timeScale();
    // Outside 0..100, or NaN, the engine logs and keeps the old scale.
    static void set_timeScale(float scale);
    static int32_t get_frameCount();
    // Read at the moment of the call, not once per frame.
    static float get_realtimeSinceStartup();
};

void RegisterTimeClass(Durnex::Image* image);
} // namespace OrvelEngine
