#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

// Seconds since the first reading, on a nanosecond source that never goes
// backwards. The first reading, from whichever thread, sets the one origin of
// all threads. GetMonotonicSeconds is such a clock on CLOCK_MONOTONIC; tests
// build one on a source they drive.
//
// A reading the source cannot give does not break the clock: it answers the
// last good reading again (0 before the first), and says so once on stderr.
class MonotonicClock
{
public:
    // Writes the nanoseconds and returns true, or returns false when the time
    // cannot be read.
    typedef bool (*NanosecondSource)(int64_t& nanoseconds);

    constexpr explicit MonotonicClock(NanosecondSource source) : m_Source(source) {}
    MonotonicClock(const MonotonicClock&) = delete;
    MonotonicClock& operator=(const MonotonicClock&) = delete;

    double Seconds();

private:
    NanosecondSource m_Source;
    std::mutex m_OriginMutex;
    std::atomic<bool> m_HasOrigin{false};
    int64_t m_Origin = 0;
    // Nanoseconds since the origin of the latest good reading any thread made.
    std::atomic<int64_t> m_LastElapsed{0};
    std::atomic<bool> m_FailureReported{false};
};

// CLOCK_MONOTONIC in nanoseconds; false when it cannot be read.
bool ReadMonotonicNanoseconds(int64_t& nanoseconds);
