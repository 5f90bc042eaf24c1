#include "Runtime/Misc/MonotonicClockSource.h"
#include "Platform/System/PlatformSystem.h"

namespace
{
// Main thread only, like the time manager that reads it.
MonotonicClockSource* s_Source = nullptr;
} // namespace

void SetMonotonicClockSource(MonotonicClockSource* source)
{
    s_Source = source;
}

double ReadMonotonicSeconds()
{
    return s_Source != nullptr ? s_Source->NowSeconds() : GetMonotonicSeconds();
}
