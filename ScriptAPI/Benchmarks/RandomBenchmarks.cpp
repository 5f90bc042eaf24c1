// Random.Range through its script call against the same xorshift step and
// float blend written inline.
#include <benchmark/benchmark.h>
#include <cstdint>
#include "ScriptAPI/Random.h"

namespace
{
void BM_ScriptRandomRange(benchmark::State& state)
{
    OrvelEngine::Random::set_seed(42);
    float sum = 0.0F;
    for (auto _ : state)
    {
        sum += OrvelEngine::Random::Range(-1.0F, 1.0F);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ScriptRandomRange);

void BM_InlineXorshiftRange(benchmark::State& state)
{
    uint32_t x = 42, y = x * 1812433253u + 1u, z = y * 1812433253u + 1u, w = z * 1812433253u + 1u;
    // Opaque ends: as constants the blend folded to two subtractions, while
    // the script call multiplies by the ends it is given.
    float min = -1.0F;
    float max = 1.0F;
    benchmark::DoNotOptimize(min);
    benchmark::DoNotOptimize(max);
    float sum = 0.0F;
    for (auto _ : state)
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        const float f = static_cast<float>(w & 0x7FFFFFu) * 1.1920930e-07F;
        sum += f * min + (1.0F - f) * max;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_InlineXorshiftRange);
} // namespace
