// The engine's pools against the C library's malloc/free. Every case times
// the pool's batch and the same batch through malloc/free alternately in each
// iteration and reports their ratio ("ratio" = pool time / malloc time).
// Targets: temporary stacks and block pools 0.3 or less.
#include <benchmark/benchmark.h>
#include <time.h>
#include <cstdlib>
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/PoolAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSF/Tlsf.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

namespace
{
const int kBatch = 64;
// Batches between two clock reads: reading the thread's CPU clock is a
// system call that would otherwise dominate a batch of pool operations.
const int kBatchesPerSample = 32;

void SetUpMemoryManager()
{
    static const bool done = [] {
        RecordMainThread();
        MemoryManagerThreadInitialize(0);
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Pushes a batch and pops it in reverse, the way scratch memory is used.
template<class Allocate, class Free>
void RunBatch(size_t size, Allocate allocate, Free free)
{
    void* blocks[kBatch];
    for (void*& block : blocks)
    {
        block = allocate(size);
        benchmark::DoNotOptimize(block);
    }
    for (int i = kBatch - 1; i >= 0; --i)
        free(blocks[i]);
    benchmark::ClobberMemory();
}

template<class Allocate, class Free>
void RunBatches(size_t size, Allocate allocate, Free free)
{
    for (int i = 0; i < kBatchesPerSample; ++i)
        RunBatch(size, allocate, free);
}

template<class Allocate, class Free>
void CompareWithMalloc(benchmark::State& state, size_t size, Allocate allocate, Free free)
{
    double poolSeconds = 0;
    double mallocSeconds = 0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        RunBatches(size, allocate, free);
        const double middle = ThreadSeconds();
        RunBatches(size, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
        const double end = ThreadSeconds();
        state.SetIterationTime(middle - start);
        poolSeconds += middle - start;
        mallocSeconds += end - middle;
    }
    const double pairs = static_cast<double>(state.iterations()) * kBatch * kBatchesPerSample;
    state.counters["pool_ns"] = poolSeconds / pairs * 1e9;
    state.counters["malloc_ns"] = mallocSeconds / pairs * 1e9;
    state.counters["ratio"] = mallocSeconds > 0 ? poolSeconds / mallocSeconds : 0;
}

// "TempAlloc" through the memory manager, as engine code asks for it.
void BM_TempAllocVsMalloc(benchmark::State& state)
{
    SetUpMemoryManager();
    CompareWithMalloc(
        state, static_cast<size_t>(state.range(0)),
        [](size_t n) { return AllocateWithLabel(n, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__); },
        [](void* p) { FreeWithLabel(p, kMemTempAlloc); });
}
BENCHMARK(BM_TempAllocVsMalloc)->RangeMultiplier(2)->Range(16, 256)->UseManualTime();

// One thread's stack allocator on its own: the push and pop themselves.
void BM_StackAllocatorVsMalloc(benchmark::State& state)
{
    SetUpMemoryManager();
    StackAllocator stack(512 * 1024, "ALLOC_TEMP_THREAD");
    CompareWithMalloc(
        state, static_cast<size_t>(state.range(0)), [&](size_t n) { return stack.Allocate(n, 16); },
        [&](void* p) { stack.Deallocate(p); });
}
BENCHMARK(BM_StackAllocatorVsMalloc)->RangeMultiplier(2)->Range(16, 256)->UseManualTime();

// Fixed-size block pools of the sizes engine objects use.
void BM_BlockPoolVsMalloc(benchmark::State& state)
{
    SetUpMemoryManager();
    const int blockSize = static_cast<int>(state.range(0));
    PoolAllocator pool(false, "bench", blockSize, 32768, kMemPoolAlloc);
    CompareWithMalloc(
        state, static_cast<size_t>(blockSize), [&](size_t n) { return pool.AllocateSize(n); },
        [&](void* p) { pool.Deallocate(p); });
}
BENCHMARK(BM_BlockPoolVsMalloc)->Arg(24)->Arg(64)->Arg(256)->UseManualTime();

// The pooled fallback allocator ("ALLOC_FALLBACK": 1 MiB TLSF pools, locked).
void BM_DynamicHeapVsMalloc(benchmark::State& state)
{
    SetUpMemoryManager();
    DynamicHeapAllocator<LowLevelAllocator> heap(1024 * 1024, 0, true, "ALLOC_FALLBACK");
    // One long-lived block keeps the pool, as in real use.
    void* keep = heap.Allocate(16, 16);
    CompareWithMalloc(
        state, static_cast<size_t>(state.range(0)), [&](size_t n) { return heap.Allocate(n, 16); },
        [&](void* p) { heap.Deallocate(p); });
    heap.Deallocate(keep);
}
BENCHMARK(BM_DynamicHeapVsMalloc)->RangeMultiplier(4)->Range(16, 4096)->UseManualTime();

// The bare TLSF heap over one region.
void BM_TlsfVsMalloc(benchmark::State& state)
{
    const size_t regionBytes = 4 * 1024 * 1024;
    void* region = std::malloc(regionBytes);
    TlsfHeap* heap = TlsfCreate(region, regionBytes);
    CompareWithMalloc(
        state, static_cast<size_t>(state.range(0)), [&](size_t n) { return TlsfMalloc(heap, n); },
        [&](void* p) { TlsfFree(heap, p); });
    TlsfDestroy(heap);
    std::free(region);
}
BENCHMARK(BM_TlsfVsMalloc)->RangeMultiplier(4)->Range(16, 4096)->UseManualTime();
} // namespace
