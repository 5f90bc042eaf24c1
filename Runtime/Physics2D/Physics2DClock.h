#pragma once
// The clocks the 2D physics reads, through the object model's clock (the
// time manager installs itself there); the time manager's defaults without one.
#include "Runtime/BaseObject/Managers.h"

namespace physics2d_clock
{
inline float FixedDeltaTime()
{
    const TimeSource* clock = GetTimeSource();
    return clock != nullptr ? clock->GetFixedDeltaTime() : 0.02f;
}

inline double CurrentTime()
{
    return GetActiveClockTime();
}

inline double LastFixedStepTime()
{
    const TimeSource* clock = GetTimeSource();
    return clock != nullptr ? clock->GetLastFixedStepTime() : 0.0;
}

inline float InverseDeltaTime()
{
    const TimeSource* clock = GetTimeSource();
    return clock != nullptr ? clock->GetActiveInverseDeltaTime() : 50.0f;
}
} // namespace physics2d_clock
