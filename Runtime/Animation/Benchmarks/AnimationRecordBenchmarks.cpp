/*
 * Times two low-level pieces of the animation runtime against plain equivalents. Each benchmark
 * prepares its input once, outside the timed lambdas, and gives both sides the same data, so the
 * ratio reflects the work and not the setup. Results are scaled to nanoseconds per allocation or
 * per key.
 */
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// The chained allocator against malloc and free of the same sizes, and
// decoding compressed rotation keys against copying the same keys raw;
// "ratio" = measured / baseline.
namespace
{
const int kAllocations = 1000000;
const int kKeys = 100000;

void BM_ChainedAllocatorThenReset(benchmark::State& state)
{
    std::vector<size_t> sizes(kAllocations);
    // The product is taken before the remainder, so i = 1 gives 7919 % 49 = 30 and 46 bytes. Any
    // 49 consecutive sizes cover 16 to 64 once each, in scattered order.
    for (int i = 0; i < kAllocations; ++i)
        sizes[i] = 16 + static_cast<size_t>(i) * 7919 % 49; // 16-64 bytes
    std::vector<void*> blocks(kAllocations);
    palvic::memory::ChainedAllocator allocator(262144);
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kAllocations; ++i)
                blocks[i] = allocator.Allocate(sizes[i], 8);
            benchmark::DoNotOptimize(blocks.data());
            // Ends the life of the million blocks in one call, as the free loop does one by one
            // below, so it belongs in the timed part. The pointers left in blocks are stale until
            // the next pass overwrites them.
            allocator.Reset();
        },
        [&] {
            for (int i = 0; i < kAllocations; ++i)
                blocks[i] = std::malloc(sizes[i]);
            // Makes the pointers observable, otherwise the compiler may drop the paired malloc and
            // free calls.
            benchmark::DoNotOptimize(blocks.data());
            for (int i = 0; i < kAllocations; ++i)
                std::free(blocks[i]);
        });
    // Seconds become nanoseconds per allocation: 0.02 s over 1,000,000 allocations is 20 ns.
    TestSupport::ReportAgainstBaseline(state, result, kAllocations, 1e9, "chained_ns", "malloc_ns");
}
BENCHMARK(BM_ChainedAllocatorThenReset)->UseManualTime()->Iterations(10);

void BM_DecompressRotationKeys(benchmark::State& state)
{
    QuaternionCurve curve;
    for (int i = 0; i < kKeys; ++i)
    {
        QuaternionKeyframe key;
        key.time = static_cast<float>(i) * 0.02F;
        const float angle = static_cast<float>(i) * 0.001F;
        // A turn about the y axis, of unit length for any angle because the squares of sine and
        // cosine sum to 1.
        key.value = Quaternionf(0, std::sin(angle), 0, std::cos(angle));
        key.inSlope = key.outSlope = Quaternionf(0, std::cos(angle), 0, -std::sin(angle));
        curve.curve.m_Curve.PushBack(key);
    }
    CompressedAnimationCurve compressed;
    compressed.Compress(curve);
    // Both destinations live outside the lambdas, so they persist from one pass to the next.
    QuaternionCurve decoded;
    QuaternionCurve copied;
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            compressed.Decompress(decoded);
            benchmark::DoNotOptimize(decoded.curve.m_Curve.Data());
        },
        [&] {
            copied.curve.m_Curve.Assign(curve.curve.m_Curve.begin(), curve.curve.m_Curve.end());
            benchmark::DoNotOptimize(copied.curve.m_Curve.Data());
        });
    TestSupport::ReportAgainstBaseline(state, result, kKeys, 1e9, "decode_ns", "copy_ns");
}
BENCHMARK(BM_DecompressRotationKeys)->UseManualTime()->Iterations(20);
} // namespace
