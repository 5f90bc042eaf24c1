// Labelled allocation against the C library's malloc/free for small blocks.
// Every case times the labelled batch and the malloc/free batch alternately in
// each iteration and reports their ratio (target: 2.5 or less).
#include <benchmark/benchmark.h>
#include <new>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

namespace
{
using TestSupport::CompareWithMalloc;
using TestSupport::FreeOrder;
using TestSupport::SetUpMemoryManager;

const TestSupport::MallocComparison kLabelled = {"labelled_ns", FreeOrder::kAsAllocated, 1};

template<class Allocate, class Free>
void CompareLabelledWithMalloc(benchmark::State& state, Allocate allocate, Free free)
{
    SetUpMemoryManager();
    CompareWithMalloc(state, static_cast<size_t>(state.range(0)), kLabelled, allocate, free);
}

// The general allocator behind most labels ("ALLOC_DEFAULT").
void BM_DefaultLabelVsMalloc(benchmark::State& state)
{
    CompareLabelledWithMalloc(
        state, [](size_t n) { return AllocateWithLabel(n, 16, kMemDefault, kAllocateOptionNone, "", __LINE__); },
        [](void* p) { FreeWithLabel(p, kMemDefault); });
}
BENCHMARK(BM_DefaultLabelVsMalloc)->RangeMultiplier(2)->Range(16, 256)->UseManualTime();

// The global operator new and delete ("IOS new_delete").
void BM_NewDeleteVsMalloc(benchmark::State& state)
{
    CompareLabelledWithMalloc(
        state, [](size_t n) { return ::operator new(n); }, [](void* p) { ::operator delete(p); });
}
BENCHMARK(BM_NewDeleteVsMalloc)->RangeMultiplier(2)->Range(16, 256)->UseManualTime();

// A label with an allocator of its own ("ALLOC_GFX").
void BM_TextureLabelVsMalloc(benchmark::State& state)
{
    CompareLabelledWithMalloc(
        state, [](size_t n) { return AllocateWithLabel(n, 16, kMemTexture, kAllocateOptionNone, "", __LINE__); },
        [](void* p) { FreeWithLabel(p, kMemTexture); });
}
BENCHMARK(BM_TextureLabelVsMalloc)->RangeMultiplier(2)->Range(16, 256)->UseManualTime();
} // namespace

namespace
{
// The label the pooled fallback allocator serves for the whole run
// ("StaticString" on "ALLOC_FALLBACK"): the manager's own route to it.
void BM_StaticStringLabelVsMalloc(benchmark::State& state)
{
    CompareLabelledWithMalloc(
        state, [](size_t n) { return AllocateWithLabel(n, 16, kMemStaticString, kAllocateOptionNone, "", __LINE__); },
        [](void* p) { FreeWithLabel(p, kMemStaticString); });
}
BENCHMARK(BM_StaticStringLabelVsMalloc)->RangeMultiplier(4)->Range(16, 256)->UseManualTime();
} // namespace
