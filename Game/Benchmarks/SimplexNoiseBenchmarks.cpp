/*
 * Times two noise functions over an identical run of points and publishes their cost per call and
 * their quotient. Each benchmark iteration sends first the simplex call, then ValueNoise, through
 * TimeCalls and adds the returned thread seconds to running totals. The script heap count and the
 * C++ heap size are read around the simplex run alone, and the counters are worked out from the
 * totals once the loop ends.
 */
#include <benchmark/benchmark.h>
#include <malloc.h>
#include "Game/View/SimplexNoise.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// 1,000,000 calls of SimplexNoise::Noise against 1,000,000 samples of a
// trilinear value noise over the same permutation table (eight hashed
// lattice values blended linearly), along the same path through space.
// "ratio" is simplex time / value-noise time; "gc_allocations" and
// "heap_bytes" count what the simplex calls took from the script heap and
// the C++ heap (0: nothing).

namespace
{
const int kCalls = 1000000;

float ValueNoise(double x, double y, double z)
{
    const int32_t* perm = SimplexNoise::Permutation();
    const int32_t i = SimplexNoise::FastFloor(x), j = SimplexNoise::FastFloor(y), k = SimplexNoise::FastFloor(z);
    const double fx = x - i, fy = y - j, fz = z - k;
    // The mask wraps lattice cells to 0..255 and holds for negative ones too: -1 & 255 is 255.
    const int32_t ii = i & 255, jj = j & 255, kk = k & 255;
    // With table entries of 0 to 255 the largest index is 255 + 1 + 255 = 511, so the table must
    // hold 512 values.
    auto corner = [&](int32_t a, int32_t b, int32_t c) { return perm[ii + a + perm[jj + b + perm[kk + c]]] * (1.0 / 255.0); };
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    const double x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), fx);
    const double x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), fx);
    const double x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), fx);
    const double x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), fx);
    return static_cast<float>(lerp(lerp(x00, x10, fy), lerp(x01, x11, fy), fz));
}

template<class Noise>
double TimeCalls(Noise noise)
{
    const double start = TestSupport::ThreadSeconds();
    float sum = 0.0F;
    for (int n = 0; n < kCalls; ++n)
    {
        const double s = n * 0.0137;
        sum += noise(s, 0.5 * s + 3.1, 17.0 - 0.25 * s);
    }
    // Without a use of the sum the optimizer could drop the calls being timed.
    benchmark::DoNotOptimize(sum);
    return TestSupport::ThreadSeconds() - start;
}

void BM_SimplexNoiseAgainstTrilinearValueNoise(benchmark::State& state)
{
    double simplexSeconds = 0;
    double valueSeconds = 0;
    int64_t gcAllocations = 0;
    int64_t heapBytes = 0;
    for (auto _ : state)
    {
        const int64_t gcBefore = Durnex::Gc::AllocationCount();
        const size_t heapBefore = mallinfo2().uordblks;
        const double simplex = TimeCalls([](double x, double y, double z) { return SimplexNoise::Noise(x, y, z); });
        heapBytes += static_cast<int64_t>(mallinfo2().uordblks) - static_cast<int64_t>(heapBefore);
        gcAllocations += Durnex::Gc::AllocationCount() - gcBefore;
        const double value = TimeCalls(&ValueNoise);
        // Only the simplex time goes to the library as the iteration time, which UseManualTime
        // below makes it use.
        state.SetIterationTime(simplex);
        simplexSeconds += simplex;
        valueSeconds += value;
    }
    // A total of 0.05 s over 5 iterations is 0.05 / 5,000,000 * 1e9 = 10 ns a call.
    state.counters["simplex_ns"] = simplexSeconds / (static_cast<double>(state.iterations()) * kCalls) * 1e9;
    state.counters["value_ns"] = valueSeconds / (static_cast<double>(state.iterations()) * kCalls) * 1e9;
    state.counters["ratio"] = TestSupport::Ratio(simplexSeconds, valueSeconds);
    state.counters["gc_allocations"] = static_cast<double>(gcAllocations);
    state.counters["heap_bytes"] = static_cast<double>(heapBytes);
}
BENCHMARK(BM_SimplexNoiseAgainstTrilinearValueNoise)->UseManualTime()->Iterations(5);
} // namespace
