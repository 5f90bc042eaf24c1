#include "Runtime/Misc/MonotonicClockSource.h"
#include "Platform/System/PlatformSystem.h"

namespace
{
// Main thread only, like the time manager that reads it.
MonotonicClockSource* s_ClockSource = nullptr;
} // namespace

void SetMonotonicClockSource(MonotonicClockSource* source)
{
    s_ClockSource = source;
}

double ReadMonotonicSeconds()
{
    return s_ClockSource != nullptr ? s_ClockSource->NowSeconds() : GetMonotonicSeconds();
}
