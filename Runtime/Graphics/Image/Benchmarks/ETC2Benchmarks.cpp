// ETC2 RGBA decoding of a 1024 x 1024 image against a memcpy of its output
// (recorded, no target).
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Graphics/Image/ETC2Decoder.h"

namespace
{
const int kETC2Edge = 1024;

void BM_DecompressETC2RGBA8(benchmark::State& state)
{
    // Random blocks cover every colour mode and alpha table.
    std::mt19937 random(11);
    std::vector<uint8_t> blocks(static_cast<size_t>(kETC2Edge / 4) * (kETC2Edge / 4) * 16);
    for (uint8_t& byte : blocks)
        byte = static_cast<uint8_t>(random());
    std::vector<uint8_t> output(static_cast<size_t>(kETC2Edge) * kETC2Edge * 4);
    for (auto _ : state)
    {
        DecompressETC2RGBA8(output.data(), blocks.data(), blocks.size(), kETC2Edge, kETC2Edge, kETC2Edge, kETC2Edge);
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(BM_DecompressETC2RGBA8)->Unit(benchmark::kMillisecond);

void BM_ETC2OutputMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> source(static_cast<size_t>(kETC2Edge) * kETC2Edge * 4, 0x5A);
    std::vector<uint8_t> output(source.size());
    for (auto _ : state)
    {
        std::memcpy(output.data(), source.data(), source.size());
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(BM_ETC2OutputMemcpy)->Unit(benchmark::kMillisecond);
} // namespace
