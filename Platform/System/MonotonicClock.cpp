#include "Platform/System/PlatformSystem.h"
#include <cstdint>
#include <ctime>

namespace
{
int64_t ReadMonotonicNanoseconds()
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace

double GetMonotonicSeconds()
{
    // Taken on the first call, from whichever thread makes it. The difference
    // is taken in integers so long uptimes keep nanosecond precision.
    static const int64_t s_Origin = ReadMonotonicNanoseconds();
    return static_cast<double>(ReadMonotonicNanoseconds() - s_Origin) * 1e-9;
}
