#pragma once
#include <cstdint>
#include <mutex>

// Seconds since the first reading, on a nanosecond source that never goes
// backwards. The first reading, from whichever thread, sets the one origin of
// all threads. GetMonotonicSeconds is such a clock on CLOCK_MONOTONIC; tests
// build one on a source they drive.
class MonotonicClock
{
public:
    typedef int64_t (*NanosecondSource)();

    constexpr explicit MonotonicClock(NanosecondSource source) : m_Source(source) {}
    MonotonicClock(const MonotonicClock&) = delete;
    MonotonicClock& operator=(const MonotonicClock&) = delete;

    double Seconds();

private:
    NanosecondSource m_Source;
    std::once_flag m_OriginTaken;
    int64_t m_Origin = 0;
};

// CLOCK_MONOTONIC in nanoseconds; 0 when it cannot be read.
int64_t ReadMonotonicNanoseconds();
