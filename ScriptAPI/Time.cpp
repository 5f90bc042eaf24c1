/*
 * Gives scripts the engine's clock by forwarding each static accessor to an engine call bound by
 * its full script name. No time value is kept here, so every read asks the engine again.
 * RegisterTimeClass then publishes the accessors under the names that scripts call.
 */
#include "ScriptAPI/Time.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
// The text names the engine method with its parameter types, and the template argument gives the
// C++ signature used to call it. The compiler can't check one against the other, so they must be
// changed together: the float of the time scale setter, for instance, is written System.Single in
// its text.
SCRIPT_CALL_SLOT ScriptCall<float()> s_GetTime("OrvelEngine.Time::get_time()");
SCRIPT_CALL_SLOT ScriptCall<float()> s_GetTimeSinceLevelLoad("OrvelEngine.Time::get_timeSinceLevelLoad()");
SCRIPT_CALL_SLOT ScriptCall<float()> s_GetDeltaTime("OrvelEngine.Time::get_deltaTime()");
SCRIPT_CALL_SLOT ScriptCall<float()> s_GetUnscaledTime("OrvelEngine.Time::get_unscaledTime()");
SCRIPT_CALL_SLOT ScriptCall<float()> s_GetUnscaledDeltaTime("OrvelEngine.Time::get_unscaledDeltaTime()");
SCRIPT_CALL_SLOT ScriptCall<float()> s_GetFixedDeltaTime("OrvelEngine.Time::get_fixedDeltaTime()");
SCRIPT_CALL_SLOT ScriptCall<float()> s_GetTimeScale("OrvelEngine.Time::get_timeScale()");
SCRIPT_CALL_SLOT ScriptCall<void(float)> s_SetTimeScale("OrvelEngine.Time::set_timeScale(System.Single)");
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_GetFrameCount("OrvelEngine.Time::get_frameCount()");
SCRIPT_CALL_SLOT ScriptCall<float()> s_GetRealtimeSinceStartup("OrvelEngine.Time::get_realtimeSinceStartup()");
} // namespace

float Time::get_time() { return s_GetTime(); }
float Time::get_timeSinceLevelLoad() { return s_GetTimeSinceLevelLoad(); }
float Time::get_deltaTime() { return s_GetDeltaTime(); }
float Time::get_unscaledTime() { return s_GetUnscaledTime(); }
float Time::get_unscaledDeltaTime() { return s_GetUnscaledDeltaTime(); }
float Time::get_fixedDeltaTime() { return s_GetFixedDeltaTime(); }
float Time::get_timeScale() { return s_GetTimeScale(); }
// The value is passed on without a range check, so a caller that must know whether it was taken
// reads get_timeScale afterwards.
void Time::set_timeScale(float scale) { s_SetTimeScale(scale); }
int32_t Time::get_frameCount() { return s_GetFrameCount(); }
float Time::get_realtimeSinceStartup() { return s_GetRealtimeSinceStartup(); }

void RegisterTimeClass(Durnex::Image* image)
{
    using namespace Durnex;
    // Time has only static members, so the class is built as a StaticClass and not from the C++
    // type.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "Time")
        .Method<&Time::get_time>("get_time")
        .Method<&Time::get_timeSinceLevelLoad>("get_timeSinceLevelLoad")
        .Method<&Time::get_deltaTime>("get_deltaTime")
        .Method<&Time::get_unscaledTime>("get_unscaledTime")
        .Method<&Time::get_unscaledDeltaTime>("get_unscaledDeltaTime")
        .Method<&Time::get_fixedDeltaTime>("get_fixedDeltaTime")
        .Method<&Time::get_timeScale>("get_timeScale")
        .Method<&Time::set_timeScale>("set_timeScale")
        .Method<&Time::get_frameCount>("get_frameCount")
        .Method<&Time::get_realtimeSinceStartup>("get_realtimeSinceStartup")
        .Build();
}
} // namespace OrvelEngine
