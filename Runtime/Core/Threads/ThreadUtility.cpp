#include "Runtime/Core/Threads/ThreadUtility.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include "Runtime/Core/Threads/SleepRequest.h"

namespace
{
// pthread_t is an integer on this platform, so the record can be atomic and
// read from any thread; 0 until the main thread is recorded.
std::atomic<ThreadId> s_MainThreadId{0};
// Null while the real sleep is in use.
std::atomic<Sleeper*> s_Sleeper{nullptr};
} // namespace

ThreadId CurrentThreadId()
{
    return pthread_self();
}

void RecordMainThread()
{
    s_MainThreadId.store(CurrentThreadId(), std::memory_order_release);
}

ThreadId MainThreadId()
{
    return s_MainThreadId.load(std::memory_order_acquire);
}

bool CurrentThreadIsMainThread()
{
    const ThreadId mainThread = MainThreadId();
    return mainThread != 0 && pthread_equal(mainThread, CurrentThreadId());
}

timespec SleepRequestForSeconds(double seconds)
{
    // Keeps the conversions below defined for absurd inputs.
    if (std::isnan(seconds))
        return timespec{0, 0};
    seconds = std::clamp(seconds, -1e12, 1e12);

    // Whole seconds come from the single-precision value; taking 0.99999994
    // off a negative one before truncating rounds it down.
    double whole = static_cast<double>(static_cast<float>(seconds));
    if (seconds < 0.0)
        whole -= 0.99999994;
    const long wholeSeconds = static_cast<long>(whole);
    const long microseconds = static_cast<long>((seconds - static_cast<double>(wholeSeconds)) * 1000000.0);
    timespec request;
    request.tv_sec = wholeSeconds;
    request.tv_nsec = microseconds * 1000;
    return request;
}

void SleepSeconds(double seconds)
{
    const timespec request = SleepRequestForSeconds(seconds);
    if (Sleeper* sleeper = s_Sleeper.load(std::memory_order_acquire))
        sleeper->Sleep(request);
    else
        nanosleep(&request, nullptr);
}

void SetSleeper(Sleeper* sleeper)
{
    s_Sleeper.store(sleeper, std::memory_order_release);
}
