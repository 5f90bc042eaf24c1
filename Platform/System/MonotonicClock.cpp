#include "Platform/System/MonotonicClock.h"
#include <ctime>
#include "Platform/System/PlatformSystem.h"

double MonotonicClock::Seconds()
{
    std::call_once(m_OriginTaken, [this] { m_Origin = m_Source(); });
    // The difference is taken in integers so long uptimes keep nanosecond
    // precision.
    return static_cast<double>(m_Source() - m_Origin) * 1e-9;
}

int64_t ReadMonotonicNanoseconds()
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double GetMonotonicSeconds()
{
    static MonotonicClock s_Clock(&ReadMonotonicNanoseconds);
    return s_Clock.Seconds();
}
