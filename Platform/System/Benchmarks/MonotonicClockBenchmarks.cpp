#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "Platform/System/PlatformSystem.h"

// The engine's clock read on this thread while another thread reads it all
// the time, against the same readings with no other reader; "ratio" is the
// first over the second. The loading thread polls the clock while it waits
// for the main thread's integration, which reads it between its batches:
// a reading that wrote shared state would hand one cache line between the
// two processors at every reading (hundreds of nanoseconds on a virtual
// machine that places them far apart). Target: at most 1.5.

namespace
{
constexpr int kReadingsPerSample = 200000;

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double TimeReadings()
{
    const double start = WallSeconds();
    double sum = 0;
    for (int i = 0; i < kReadingsPerSample; ++i)
        sum += GetMonotonicSeconds();
    benchmark::DoNotOptimize(sum);
    return WallSeconds() - start;
}

// Another processor this thread may run on, or -1; this thread is kept on
// the one it runs on now.
int OtherAllowedProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int here = sched_getcpu();
    if (here < 0 || pthread_getaffinity_np(pthread_self(), sizeof(allowed), &allowed) != 0)
        return -1;
    int there = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && there == -1; ++cpu)
        there = cpu != here && CPU_ISSET(cpu, &allowed) ? cpu : -1;
    if (there != -1)
    {
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(here, &only);
        pthread_setaffinity_np(pthread_self(), sizeof(only), &only);
    }
    return there;
}

void BM_ClockReadingsBesideAnotherReaderVsAlone(benchmark::State& state)
{
    const int there = OtherAllowedProcessor();
    if (there == -1)
    {
        state.SkipWithError("needs two processors to run on");
        return;
    }
    GetMonotonicSeconds();
    double beside = 0;
    double alone = 0;
    for (auto _ : state)
    {
        alone += TimeReadings();
        std::atomic<bool> reading{true};
        std::atomic<bool> started{false};
        std::thread partner([&] {
            cpu_set_t only;
            CPU_ZERO(&only);
            CPU_SET(there, &only);
            pthread_setaffinity_np(pthread_self(), sizeof(only), &only);
            double sum = 0;
            started.store(true);
            while (reading.load(std::memory_order_relaxed))
                sum += GetMonotonicSeconds();
            benchmark::DoNotOptimize(sum);
        });
        while (!started.load())
            std::this_thread::yield();
        const double seconds = TimeReadings();
        reading.store(false);
        partner.join();
        beside += seconds;
        state.SetIterationTime(seconds);
    }
    const double readings = static_cast<double>(state.iterations()) * kReadingsPerSample;
    state.counters["beside_ns"] = beside / readings * 1e9;
    state.counters["alone_ns"] = alone / readings * 1e9;
    state.counters["ratio"] = alone > 0 ? beside / alone : 0;
}
BENCHMARK(BM_ClockReadingsBesideAnotherReaderVsAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
