// PVRTC decoding of a 1024 x 1024 image at 4 and 2 bits per pixel, against
// the memcpy of the ETC2 file's output (recorded, no target).
#include <benchmark/benchmark.h>
#include <random>
#include <vector>
#include "Runtime/Graphics/Image/PVRTCDecoder.h"

namespace
{
const int kPVRTCEdge = 1024;

void DecodeRandomBlocks(benchmark::State& state, TextureFormat format, int bitsPerPixel)
{
    // Random blocks mix opaque and translucent colours and every modulation mode.
    std::mt19937 random(5);
    std::vector<uint8_t> blocks(static_cast<size_t>(kPVRTCEdge) * kPVRTCEdge * bitsPerPixel / 8);
    for (uint8_t& byte : blocks)
        byte = static_cast<uint8_t>(random());
    std::vector<uint8_t> output(static_cast<size_t>(kPVRTCEdge) * kPVRTCEdge * 4);
    for (auto _ : state)
    {
        DecompressPVRTCImage(format, kPVRTCEdge, kPVRTCEdge, blocks.data(), blocks.size(), kPVRTCEdge, kPVRTCEdge,
                             output.data());
        benchmark::DoNotOptimize(output.data());
    }
}

void BM_DecompressPVRTC4(benchmark::State& state)
{
    DecodeRandomBlocks(state, PVRTC_RGBA4, 4);
}
BENCHMARK(BM_DecompressPVRTC4)->Unit(benchmark::kMillisecond);

void BM_DecompressPVRTC2(benchmark::State& state)
{
    DecodeRandomBlocks(state, PVRTC_RGBA2, 2);
}
BENCHMARK(BM_DecompressPVRTC2)->Unit(benchmark::kMillisecond);
} // namespace
