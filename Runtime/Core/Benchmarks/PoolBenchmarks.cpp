// The engine's pools against the C library's malloc/free. Every case times
// the pool's batch and the same batch through malloc/free alternately in each
// iteration and reports their ratio ("ratio" = pool time / malloc time).
// Targets: temporary stacks and block pools 0.3 or less.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/PoolAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSF/Tlsf.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

namespace
{
using TestSupport::CompareWithMalloc;
using TestSupport::SetUpMemoryManager;

// Blocks are popped in reverse, the way scratch memory is used. Batches
// between two clock reads: reading the thread's CPU clock is a system call
// that would otherwise dominate a batch of pool operations.
const TestSupport::MallocComparison kPool = {"pool_ns", TestSupport::FreeOrder::kReversed, 32};

// "TempAlloc" through the memory manager, as engine code asks for it.
void BM_TempAllocVsMalloc(benchmark::State& state)
{
    SetUpMemoryManager();
    CompareWithMalloc(
        state, static_cast<size_t>(state.range(0)), kPool,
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
        state, static_cast<size_t>(state.range(0)), kPool, [&](size_t n) { return stack.Allocate(n, 16); },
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
        state, static_cast<size_t>(blockSize), kPool, [&](size_t n) { return pool.AllocateSize(n); },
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
        state, static_cast<size_t>(state.range(0)), kPool, [&](size_t n) { return heap.Allocate(n, 16); },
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
        state, static_cast<size_t>(state.range(0)), kPool, [&](size_t n) { return TlsfMalloc(heap, n); },
        [&](void* p) { TlsfFree(heap, p); });
    TlsfDestroy(heap);
    std::free(region);
}
BENCHMARK(BM_TlsfVsMalloc)->RangeMultiplier(4)->Range(16, 4096)->UseManualTime();
} // namespace
