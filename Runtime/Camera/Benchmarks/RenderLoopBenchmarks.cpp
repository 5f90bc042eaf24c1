// Sorting the forward loop's pass entries of 20k objects x 2 passes against
// std::sort of as many 64-bit keys, and appending offset indices against a
// plain memcpy of as many. The module's benchmark entry (CullingBenchmarks.cpp)
// prints their ratios.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/GfxDevice/BatchCopy.h"

namespace
{
constexpr int kObjectCount = 20000;
constexpr size_t kIndexCount = 1000000;

struct PassScene
{
    RenderObjectList objects;
    std::vector<ForwardPassEntry> entries;
    std::vector<uint64_t> keys;

    PassScene()
    {
        std::mt19937 random(11);
        for (int i = 0; i < kObjectCount; ++i)
        {
            RenderObject object;
            object.queue = static_cast<int16_t>(2000 + random() % 3);
            object.lightmapIndex = static_cast<uint16_t>(random() % 4);
            object.materialIndex = static_cast<uint16_t>(random() % 3);
            object.sortDistance = -static_cast<float>(random() % 10000);
            objects.push_back(object);
            entries.push_back({i, ForwardPassEntry::kFirstPassBit | ForwardPassEntry::kMultiPassBit});
            entries.push_back({i, 1U | ForwardPassEntry::kMultiPassBit});
        }
        for (size_t i = 0; i < entries.size(); ++i)
            keys.push_back((static_cast<uint64_t>(random()) << 32) | random());
    }
};

PassScene& Scene()
{
    static PassScene s_Scene;
    return s_Scene;
}

void BM_SortForwardPassEntries(benchmark::State& state)
{
    PassScene& scene = Scene();
    std::vector<ForwardPassEntry> entries;
    for (auto _ : state)
    {
        entries = scene.entries;
        SortForwardPassEntries(scene.objects, entries, true);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_SortForwardPassEntries);

void BM_SortUint64(benchmark::State& state)
{
    PassScene& scene = Scene();
    std::vector<uint64_t> keys;
    for (auto _ : state)
    {
        keys = scene.keys;
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_SortUint64);

std::vector<uint16_t>& SourceIndices()
{
    static std::vector<uint16_t> s_Indices = [] {
        std::vector<uint16_t> indices(kIndexCount);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint16_t>(i % 60000);
        return indices;
    }();
    return s_Indices;
}

void BM_AppendIndicesWithOffset(benchmark::State& state)
{
    const std::vector<uint16_t>& source = SourceIndices();
    std::vector<uint16_t> destination(kIndexCount + 4);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(AppendIndicesWithOffset(destination.data(), 0, source.data(), 0, source.size(), 10, 50, false));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AppendIndicesWithOffset);

void BM_MemcpyIndices(benchmark::State& state)
{
    const std::vector<uint16_t>& source = SourceIndices();
    std::vector<uint16_t> destination(kIndexCount + 4);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyIndices);
} // namespace
