// Native bodies of the time script calls; each is registered under its
// script-side name. Without a time manager every read is 0.
#include "Runtime/Durnex/InternalCalls.h"
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
// Turns a getter that returns float into a plain function without arguments, as the call table
// needs. The getter is a template argument, so each one gets its own function address.
template<float (TimeManager::*Read)() const>
float ReadTime()
{
    const TimeManager* time = TimeManager::Get();
    return time != nullptr ? (time->*Read)() : 0.0f;
}

// Written out by hand because ReadTime accepts only getters that return float, and this one
// returns an integer.
int32_t Time_get_frameCount()
{
    const TimeManager* time = TimeManager::Get();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float Time_get_realtimeSinceStartup()
{
    const TimeManager* time = TimeManager::Get();
    // The manager keeps this time as a double; the script call returns a float, so the value is
    // narrowed here.
    return time != nullptr ? static_cast<float>(time->GetRealtimeSinceStart()) : 0.0f;
}

// The range check is left to ChangeTimeScale, which keeps the old scale on a bad value. Without a
// manager the call does nothing.
void Time_set_timeScale(float scale)
{
    if (TimeManager* time = TimeManager::Get())
        time->ChangeTimeScale(scale);
}

struct TimeCall
{
    const char* name;
    InternalCallBody function;
};

// A getter added to TimeManager reaches scripts only through a row here. The rows differ in
// signature, so InternalCallBody must accept float(), int32_t() and void(float) alike.
const TimeCall kTimeCalls[] = {
    {"OrvelEngine.Time::get_time", &ReadTime<&TimeManager::GetTime>},
    {"OrvelEngine.Time::get_timeSinceLevelLoad",
     &ReadTime<&TimeManager::GetTimeSinceLevelLoad>},
    {"OrvelEngine.Time::get_deltaTime", &ReadTime<&TimeManager::GetDeltaTime>},
    {"OrvelEngine.Time::get_unscaledTime", &ReadTime<&TimeManager::GetUnscaledTime>},
    {"OrvelEngine.Time::get_unscaledDeltaTime",
     &ReadTime<&TimeManager::GetUnscaledDeltaTime>},
    {"OrvelEngine.Time::get_fixedDeltaTime", &ReadTime<&TimeManager::GetFixedDeltaTime>},
    {"OrvelEngine.Time::get_timeScale", &ReadTime<&TimeManager::GetTimeScale>},
    {"OrvelEngine.Time::set_timeScale", &Time_set_timeScale},
    {"OrvelEngine.Time::get_frameCount", &Time_get_frameCount},
    {"OrvelEngine.Time::get_realtimeSinceStartup", &Time_get_realtimeSinceStartup},
};
// Names and native bodies only: addresses in the program, never a script object.
[[maybe_unused]] const bool s_TimeCallsUnscanned = Durnex::ExcludeStaticDataFromCollection(std::begin(kTimeCalls), std::end(kTimeCalls));
} // namespace

void RegisterTimeInternalCalls()
{
    for (const TimeCall& call : kTimeCalls)
        RegisterInternalCall(call.name, call.function);
}
