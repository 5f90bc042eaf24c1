/*
 * Keeps one unowned pointer to the installed clock; the time and frame getters test it for null on
 * each call.
 */
#include "Runtime/BaseObject/TimeSource.h"

namespace
{
// Main thread only, like everything that reads it.
TimeSource* g_TimeSource = nullptr;
} // namespace

void SetTimeSource(TimeSource* source)
{
    // An earlier clock is replaced without being told.
    g_TimeSource = source;
}

void RemoveTimeSource(TimeSource* source)
{
    if (g_TimeSource == source)
        g_TimeSource = nullptr;
}

TimeSource* GetTimeSource()
{
    return g_TimeSource;
}

double GetActiveClockTime()
{
    return g_TimeSource != nullptr ? g_TimeSource->GetCurTime() : 0.0;
}

int32_t GetActiveFrameCount()
{
    return g_TimeSource != nullptr ? g_TimeSource->GetFrameCount() : 0;
}
