#include "Platform/System/MonotonicClock.h"
#include <cstdio>
#include <ctime>
#include "Platform/System/PlatformSystem.h"

namespace
{
constexpr int64_t kSharedReadingStep = 1000000;

std::atomic<uint64_t> s_NextClockSerial{1};

// The last good reading this thread made, of the clock with that serial.
struct ThreadReading
{
    uint64_t clockSerial;
    int64_t elapsed;
};
constinit thread_local ThreadReading t_LastReading{0, 0};
} // namespace

double MonotonicClock::Seconds()
{
    if (!m_HasOrigin.load(std::memory_order_acquire))
    {
        // Taken before this call's own reading, so no thread reads earlier
        // than the origin; a failed attempt leaves it to the next call.
        std::lock_guard<std::mutex> lock(m_OriginMutex);
        int64_t origin = 0;
        if (!m_HasOrigin.load(std::memory_order_relaxed) && m_Source(origin))
        {
            m_Origin = origin;
            m_Serial = s_NextClockSerial.fetch_add(1, std::memory_order_relaxed);
            m_HasOrigin.store(true, std::memory_order_release);
        }
    }
    int64_t now = 0;
    if (!m_HasOrigin.load(std::memory_order_acquire) || !m_Source(now))
    {
        // Going back to 0 would make every elapsed time downstream jump; the
        // last good reading keeps the clock from going backwards.
        if (!m_FailureReported.exchange(true))
            std::fprintf(stderr, "MonotonicClock: the monotonic clock could not be read; its last reading stands\n");
        int64_t last = m_SharedElapsed.load(std::memory_order_relaxed);
        if (m_HasOrigin.load(std::memory_order_acquire) && t_LastReading.clockSerial == m_Serial && t_LastReading.elapsed > last)
            last = t_LastReading.elapsed;
        return static_cast<double>(last) * 1e-9;
    }
    // The difference is taken in integers so long uptimes keep nanosecond
    // precision.
    const int64_t elapsed = now - m_Origin;
    t_LastReading = ThreadReading{m_Serial, elapsed};
    int64_t shared = m_SharedElapsed.load(std::memory_order_relaxed);
    while (elapsed - shared >= kSharedReadingStep && !m_SharedElapsed.compare_exchange_weak(shared, elapsed))
    {
    }
    return static_cast<double>(elapsed) * 1e-9;
}

bool ReadMonotonicNanoseconds(int64_t& nanoseconds)
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    nanoseconds = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}

double GetMonotonicSeconds()
{
    static MonotonicClock s_Clock(&ReadMonotonicNanoseconds);
    return s_Clock.Seconds();
}
