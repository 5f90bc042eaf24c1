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
// calling thread's last good reading again (or, later than that, a recent one
// of another thread; 0 before the first), and says so once on stderr.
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
    // Names this clock in the calling thread's note of its own last reading;
    // given out with the origin, never reused.
    uint64_t m_Serial = 0;
    // Nanoseconds since the origin of a recent good reading of any thread,
    // at most kSharedReadingStep behind the latest. Written only when it
    // falls that far behind: threads that read the clock all the time (a
    // polling wait beside a budgeted step) would otherwise pass its cache
    // line between their processors at every reading.
    std::atomic<int64_t> m_SharedElapsed{0};
    std::atomic<bool> m_FailureReported{false};
};

// CLOCK_MONOTONIC in nanoseconds; false when it cannot be read.
bool ReadMonotonicNanoseconds(int64_t& nanoseconds);
