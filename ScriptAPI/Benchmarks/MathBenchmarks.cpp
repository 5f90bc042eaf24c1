// Script math against the engine's own: vector arithmetic written in script
// code against the same on Vector3f, and a rotation blend through its script
// call against the kernel called directly. The ratios are reported by the
// benchmark program of this folder (ScriptCallBenchmarks.cpp).
#include <benchmark/benchmark.h>
#include "Runtime/Core/Math.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"

namespace
{
constexpr int kVectorOperations = 1000000;

void BM_Vector3fAddScaleNormalise(benchmark::State& state)
{
    const Vector3f step(0.25F, -0.5F, 0.75F);
    for (auto _ : state)
    {
        Vector3f v(1.0F, 2.0F, 3.0F);
        for (int i = 0; i < kVectorOperations; ++i)
        {
            v = NormalizeSafe((v + step) * 1.5F);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * kVectorOperations);
}
BENCHMARK(BM_Vector3fAddScaleNormalise)->Unit(benchmark::kMillisecond);

void BM_ScriptVector3AddScaleNormalise(benchmark::State& state)
{
    const OrvelEngine::Vector3 step{0.25F, -0.5F, 0.75F};
    for (auto _ : state)
    {
        OrvelEngine::Vector3 v{1.0F, 2.0F, 3.0F};
        for (int i = 0; i < kVectorOperations; ++i)
        {
            v = OrvelEngine::Vector3::UnitDirectionOf((v + step) * 1.5F);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * kVectorOperations);
}
BENCHMARK(BM_ScriptVector3AddScaleNormalise)->Unit(benchmark::kMillisecond);

void BM_SlerpKernel(benchmark::State& state)
{
    Quaternionf a(0.0F, 0.0F, 0.0F, 1.0F);
    const Quaternionf b(0.0F, 0.38268343F, 0.0F, 0.9238795F);
    float t = 0.0F;
    for (auto _ : state)
    {
        t = t < 1.0F ? t + 0.001F : 0.0F;
        Quaternionf result = Slerp(a, b, t);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SlerpKernel);

void BM_SphericalInterpolateWrapper(benchmark::State& state)
{
    using OrvelEngine::Quaternion;
    const Quaternion a{0.0F, 0.0F, 0.0F, 1.0F};
    const Quaternion b{0.0F, 0.38268343F, 0.0F, 0.9238795F};
    Quaternion::SphericalInterpolate(a, b, 0.5F); // the first call resolves
    float t = 0.0F;
    for (auto _ : state)
    {
        t = t < 1.0F ? t + 0.001F : 0.0F;
        Quaternion result = Quaternion::SphericalInterpolate(a, b, t);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SphericalInterpolateWrapper);
} // namespace
