#pragma once
// How far apart the processors of a benchmark that spans two threads lie: the
// time a cache line takes to go to another processor and back. Every line
// the loading thread takes over from the main thread (the memory of the
// objects the main thread freed, the parked entries it read) costs about
// half of it, and on a virtual machine it is not fixed: the host may place
// the two processors a benchmark is pinned to side by side (tens of
// nanoseconds) or far apart (hundreds), and move them while it runs.
#include <pthread.h>
#include <sched.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace TestSupport
{
namespace cache_line_round_trip_detail
{
// Waits until the line holds `value`; after a while of polling it lets
// another thread run, so that a partner sharing the processor gets to answer.
inline void AwaitTurn(const std::atomic<int>& turn, int value)
{
    constexpr int kPollsBeforeYield = 4096;
    for (int polls = 0; turn.load(std::memory_order_acquire) != value; ++polls)
    {
        if (polls >= kPollsBeforeYield)
        {
            std::this_thread::yield();
            polls = 0;
        }
    }
}
} // namespace cache_line_round_trip_detail

// The mean round trip in nanoseconds of one line passed back and forth
// `trips` times between this thread's processor and another one this thread
// may run on (the partner thread is kept there while this one stays where it
// is, and is let go again afterwards); 0 when there is no other processor.
inline double CacheLineRoundTripNanoseconds(int trips = 20000)
{
    using cache_line_round_trip_detail::AwaitTurn;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int here = sched_getcpu();
    if (here < 0 || pthread_getaffinity_np(pthread_self(), sizeof(allowed), &allowed) != 0)
        return 0;
    int there = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && there == -1; ++cpu)
        there = cpu != here && CPU_ISSET(cpu, &allowed) ? cpu : -1;
    if (there == -1)
        return 0;
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(here, &only);
    pthread_setaffinity_np(pthread_self(), sizeof(only), &only);

    alignas(64) std::atomic<int> turn{0};
    std::thread partner([&turn, trips, there] {
        cpu_set_t other;
        CPU_ZERO(&other);
        CPU_SET(there, &other);
        pthread_setaffinity_np(pthread_self(), sizeof(other), &other);
        for (int i = 0; i < trips; ++i)
        {
            AwaitTurn(turn, 2 * i + 1);
            turn.store(2 * i + 2, std::memory_order_release);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < trips; ++i)
    {
        turn.store(2 * i + 1, std::memory_order_release);
        AwaitTurn(turn, 2 * i + 2);
    }
    const auto end = std::chrono::steady_clock::now();
    partner.join();
    pthread_setaffinity_np(pthread_self(), sizeof(allowed), &allowed);
    return std::chrono::duration<double, std::nano>(end - start).count() / trips;
}
} // namespace TestSupport
