#pragma once
// Benchmarks that report a ratio against a baseline measured in the same run.
#include <benchmark/benchmark.h>
#include <time.h>
#include <chrono>
#include <cstdlib>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

namespace TestSupport
{
// The engine's normal set-up of the memory manager on this (the main) thread.
inline void SetUpMemoryManager()
{
    static const bool done = [] {
        RecordMainThread();
        MemoryManagerThreadInitialize(0);
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

// The thread's CPU time: on a busy machine wall time mostly measures the
// scheduler.
inline double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall time, for work spread over other threads.
inline double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct BaselineTimes
{
    double measured = 0;
    double baseline = 0;
};

inline double Ratio(double measured, double baseline)
{
    return baseline > 0 ? measured / baseline : 0;
}

// The time of one operation on each side, in units of `perSecond` (1e9 for
// nanoseconds), under the two counter names, and their ratio as "ratio".
inline void ReportAgainstBaseline(benchmark::State& state, const BaselineTimes& times, double operationsPerIteration,
                                  double perSecond, const char* measuredCounter, const char* baselineCounter)
{
    const double operations = static_cast<double>(state.iterations()) * operationsPerIteration;
    state.counters[measuredCounter] = operations > 0 ? times.measured / operations * perSecond : 0;
    state.counters[baselineCounter] = operations > 0 ? times.baseline / operations * perSecond : 0;
    state.counters["ratio"] = Ratio(times.measured, times.baseline);
}

// Times the measured work and its baseline alternately in every iteration, so
// both see the same machine state; the benchmark's own (manual) time is the
// measured one. Returns the seconds each took over all iterations.
template<class Measured, class Baseline>
BaselineTimes TimeAgainstBaseline(benchmark::State& state, double (*clock)(), Measured measured, Baseline baseline)
{
    BaselineTimes times;
    for (auto _ : state)
    {
        const double start = clock();
        measured();
        const double middle = clock();
        baseline();
        const double end = clock();
        state.SetIterationTime(middle - start);
        times.measured += middle - start;
        times.baseline += end - middle;
    }
    return times;
}

const int kAllocationBatch = 64;

enum class FreeOrder
{
    kAsAllocated,
    kReversed, // the way scratch memory is used
};

// Allocates a batch of blocks of one size, then frees them all.
template<class Allocate, class Free>
void RunAllocationBatch(size_t size, FreeOrder order, Allocate allocate, Free free)
{
    void* blocks[kAllocationBatch];
    for (void*& block : blocks)
    {
        block = allocate(size);
        benchmark::DoNotOptimize(block);
    }
    if (order == FreeOrder::kAsAllocated)
    {
        for (void* block : blocks)
            free(block);
    }
    else
    {
        for (int i = kAllocationBatch - 1; i >= 0; --i)
            free(blocks[i]);
    }
    benchmark::ClobberMemory();
}

struct MallocComparison
{
    const char* counter;  // the allocator's time per block, in ns
    FreeOrder order;
    int batchesPerSample; // more than one where the clock read would dominate a batch
};

// An allocator's batches against the same batches through the C library's
// malloc/free, timed on the thread's CPU clock. Reports both times per block
// and "ratio" = allocator time / malloc time.
template<class Allocate, class Free>
void CompareWithMalloc(benchmark::State& state, size_t size, MallocComparison how, Allocate allocate, Free free)
{
    const auto batches = [&](auto allocateOne, auto freeOne) {
        for (int i = 0; i < how.batchesPerSample; ++i)
            RunAllocationBatch(size, how.order, allocateOne, freeOne);
    };
    const BaselineTimes times = TimeAgainstBaseline(
        state, &ThreadSeconds, [&] { batches(allocate, free); },
        [&] { batches([](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); }); });
    ReportAgainstBaseline(state, times, static_cast<double>(kAllocationBatch) * how.batchesPerSample, 1e9, how.counter, "malloc_ns");
}
} // namespace TestSupport
