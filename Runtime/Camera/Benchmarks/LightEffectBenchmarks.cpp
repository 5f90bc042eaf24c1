// The halo manager's strip of 3120 halos against copying the same number of
// bytes; the ratio is printed by the module's benchmark main
// (CullingBenchmarks.cpp).
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/Camera/HaloManager.h"

namespace
{
constexpr int kHaloBenchCount = HaloManager::kMaxHalos;
constexpr size_t kHaloBenchBytes =
    static_cast<size_t>(HaloManager::kVerticesPerHalo) * kHaloBenchCount * HaloManager::kVertexBytes;

// Halos 10 to 40 units in front of a camera at the origin looking along +z,
// all in full colour (beyond twice their size).
std::vector<HaloEntry> HaloBenchEntries()
{
    std::vector<HaloEntry> entries(kHaloBenchCount);
    for (int i = 0; i < kHaloBenchCount; ++i)
    {
        HaloEntry& entry = entries[static_cast<size_t>(i)];
        entry.position = Vector3f(static_cast<float>(i % 40) - 20.0F, static_cast<float>(i / 40 % 40) - 20.0F,
                                  10.0F + static_cast<float>(i % 30));
        entry.color = PackedColorRGBA(200, 180, 160, 255);
        entry.size = 2.0F;
        entry.handle = i + 1;
    }
    return entries;
}

void BM_WriteHaloVertices(benchmark::State& state)
{
    const std::vector<HaloEntry> entries = HaloBenchEntries();
    std::vector<uint8_t> out(kHaloBenchBytes);
    Matrix4x4f view = Matrix4x4f::Identity();
    view.Get(2, 2) = -1.0F;
    for (auto _ : state)
    {
        const int written = HaloManager::WriteHaloVertices(entries.data(), kHaloBenchCount, view, ~0U, out.data());
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kHaloBenchBytes));
}
BENCHMARK(BM_WriteHaloVertices);

void BM_MemcpyHaloBytes(benchmark::State& state)
{
    std::vector<uint8_t> source(kHaloBenchBytes, 7);
    std::vector<uint8_t> out(kHaloBenchBytes);
    for (auto _ : state)
    {
        std::memcpy(out.data(), source.data(), kHaloBenchBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kHaloBenchBytes));
}
BENCHMARK(BM_MemcpyHaloBytes);
} // namespace
