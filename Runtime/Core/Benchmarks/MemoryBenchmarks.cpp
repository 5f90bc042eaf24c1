// Labelled allocation against the C library's malloc/free for small blocks.
// Every case times the labelled batch and the malloc/free batch alternately in
// each iteration and reports their ratio (target: 2.5 or less).
#include <benchmark/benchmark.h>
#include <time.h>
#include <cstdlib>
#include <new>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

namespace
{
const int kBatch = 64;

// The engine's normal set-up of the memory manager on this (the main) thread.
void SetUpMemoryManager()
{
    static const bool done = [] {
        RecordMainThread();
        MemoryManagerThreadInitialize(0);
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

template<class Allocate, class Free>
void RunBatch(size_t size, Allocate allocate, Free free)
{
    void* blocks[kBatch];
    for (void*& block : blocks)
    {
        block = allocate(size);
        benchmark::DoNotOptimize(block);
    }
    for (void* block : blocks)
        free(block);
    benchmark::ClobberMemory();
}

// The thread's CPU time: on a busy machine wall time mostly measures the
// scheduler.
double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template<class Allocate, class Free>
void CompareWithMalloc(benchmark::State& state, Allocate allocate, Free free)
{
    SetUpMemoryManager();
    const size_t size = static_cast<size_t>(state.range(0));
    double labelledSeconds = 0;
    double mallocSeconds = 0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        RunBatch(size, allocate, free);
        const double middle = ThreadSeconds();
        RunBatch(size, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
        const double end = ThreadSeconds();
        state.SetIterationTime(middle - start);
        labelledSeconds += middle - start;
        mallocSeconds += end - middle;
    }
    const double pairs = static_cast<double>(state.iterations()) * kBatch;
    state.counters["labelled_ns"] = labelledSeconds / pairs * 1e9;
    state.counters["malloc_ns"] = mallocSeconds / pairs * 1e9;
    state.counters["ratio"] = mallocSeconds > 0 ? labelledSeconds / mallocSeconds : 0;
}

// The general allocator behind most labels ("ALLOC_DEFAULT").
void BM_DefaultLabelVsMalloc(benchmark::State& state)
{
    CompareWithMalloc(
        state, [](size_t n) { return AllocateWithLabel(n, 16, kMemDefault, kAllocateOptionNone, "", __LINE__); },
        [](void* p) { FreeWithLabel(p, kMemDefault); });
}
BENCHMARK(BM_DefaultLabelVsMalloc)->RangeMultiplier(2)->Range(16, 256)->UseManualTime();

// The global operator new and delete ("IOS new_delete").
void BM_NewDeleteVsMalloc(benchmark::State& state)
{
    CompareWithMalloc(
        state, [](size_t n) { return ::operator new(n); }, [](void* p) { ::operator delete(p); });
}
BENCHMARK(BM_NewDeleteVsMalloc)->RangeMultiplier(2)->Range(16, 256)->UseManualTime();

// A label with an allocator of its own ("ALLOC_GFX").
void BM_TextureLabelVsMalloc(benchmark::State& state)
{
    CompareWithMalloc(
        state, [](size_t n) { return AllocateWithLabel(n, 16, kMemTexture, kAllocateOptionNone, "", __LINE__); },
        [](void* p) { FreeWithLabel(p, kMemTexture); });
}
BENCHMARK(BM_TextureLabelVsMalloc)->RangeMultiplier(2)->Range(16, 256)->UseManualTime();
} // namespace
