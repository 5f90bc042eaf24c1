// PVRTC decoding of a 1024 x 1024 image at 4 and 2 bits per pixel; at 4 bits
// against a naive decoder that fetches and unpacks the four blocks around
// every pixel, with a memset of the output as the floor.
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Graphics/Image/PVRTCDecoder.h"

namespace
{
// Must be a power of two: the naive decoder wraps coordinates with a mask and interleaves the bits
// of block positions.
const int kPVRTCEdge = 1024;

// The fixed seed hands the library decoder and the naive one the same 4-bit blocks. At 4 bits per
// pixel this is 524288 bytes, at 2 bits half of that.
std::vector<uint8_t> RandomBlocks(int bitsPerPixel)
{
    // Random blocks mix opaque and translucent colours and every modulation mode.
    std::mt19937 random(5);
    std::vector<uint8_t> blocks(static_cast<size_t>(kPVRTCEdge) * kPVRTCEdge * bitsPerPixel / 8);
    for (uint8_t& byte : blocks)
        byte = static_cast<uint8_t>(random());
    return blocks;
}

void DecodeRandomBlocks(benchmark::State& state, TextureFormat format, int bitsPerPixel)
{
    const std::vector<uint8_t> blocks = RandomBlocks(bitsPerPixel);
    std::vector<uint8_t> output(static_cast<size_t>(kPVRTCEdge) * kPVRTCEdge * 4);
    for (auto _ : state)
    {
        if (!DecompressPVRTCImage(format, kPVRTCEdge, kPVRTCEdge, blocks.data(), blocks.size(), kPVRTCEdge,
                                  kPVRTCEdge, output.data()))
            state.SkipWithError("decode refused");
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

// The naive 4-bpp decoder: per pixel, the Morton offsets of the four blocks
// around it, both colours of each unpacked, then its own block's modulation.
struct NaiveColour
{
    // Red, green and blue in 0 to 31, then alpha in 0 to 15.
    int c[4];
};

// Bit 15 set means opaque with five bits per channel; clear means three bits of alpha, doubled to
// 0 to 14, and four per channel. Colour A has one blue bit less, because its lowest bit is the
// block's mode flag. Short fields are widened by repeating their top bits, so 15 becomes 31 and 8
// becomes 17.
NaiveColour NaiveUnpack(uint32_t half, bool isA)
{
    auto widen4 = [](int v) { return (v << 1) | (v >> 3); };
    auto widen3 = [](int v) { return (v << 2) | (v >> 1); };
    if (half & 0x8000)
        return {{static_cast<int>((half >> 10) & 31), static_cast<int>((half >> 5) & 31),
                 isA ? widen4((half >> 1) & 15) : static_cast<int>(half & 31), 15}};
    return {{widen4((half >> 8) & 15), widen4((half >> 4) & 15), isA ? widen3((half >> 1) & 7) : widen4(half & 15),
             static_cast<int>((half >> 12) & 7) * 2}};
}

// Interleaves the coordinates with y in the even bits and x in the odd ones: block (1, 0) is at
// index 2, block (0, 1) at 1 and block (3, 1) at 11.
size_t NaiveMorton(int x, int y)
{
    size_t index = 0;
    for (int bit = 0; (1 << bit) < kPVRTCEdge / 4; ++bit)
        index |= (static_cast<size_t>((y >> bit) & 1) << (2 * bit)) | (static_cast<size_t>((x >> bit) & 1) << (2 * bit + 1));
    return index;
}

// A block is 8 bytes: word 0 holds the modulation, word 1 the two colours. Block positions wrap at
// the image edge; adding grid first lets them be as low as -grid.
uint32_t NaiveWord(const std::vector<uint8_t>& blocks, int bx, int by, int which)
{
    const int grid = kPVRTCEdge / 4;
    const uint8_t* p = blocks.data() + NaiveMorton((bx + grid) % grid, (by + grid) % grid) * 8 + 4 * which;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void NaiveDecode4(const std::vector<uint8_t>& blocks, uint8_t* output)
{
    // Weights of colour B in eighths, by mode and two-bit code.
    const int weights[2][4] = {{0, 3, 5, 8}, {0, 4, 4, 8}};
    for (int y = 0; y < kPVRTCEdge; ++y)
        for (int x = 0; x < kPVRTCEdge; ++x)
        {
            // A block's colours apply at its pixel (2, 2), hence the shift by two. Pixel (0, 0)
            // becomes 1022, which lies in block 255 at offset 2, and its right-hand neighbour
            // wraps to block 0.
            const int sx = (x - 2) & (kPVRTCEdge - 1), sy = (y - 2) & (kPVRTCEdge - 1);
            const int fx = sx & 3, fy = sy & 3;
            int sums[2][4] = {};
            for (int corner = 0; corner < 4; ++corner)
            {
                const int dx = corner & 1, dy = corner >> 1;
                // The four corner weights add up to 16, which the scaling below divides out again.
                const int w = (dx ? fx : 4 - fx) * (dy ? fy : 4 - fy);
                const uint32_t colour = NaiveWord(blocks, (sx >> 2) + dx, (sy >> 2) + dy, 1);
                const NaiveColour a = NaiveUnpack(colour & 0xFFFF, true);
                const NaiveColour b = NaiveUnpack(colour >> 16, false);
                for (int ch = 0; ch < 4; ++ch)
                {
                    sums[0][ch] += a.c[ch] * w;
                    sums[1][ch] += b.c[ch] * w;
                }
            }
            const uint32_t modulation = NaiveWord(blocks, x >> 2, y >> 2, 0);
            // Modulation and mode come from the pixel's own block, not from the four that are
            // blended for colour.
            const bool punch = NaiveWord(blocks, x >> 2, y >> 2, 1) & 1;
            const int code = (modulation >> (2 * ((y & 3) * 4 + (x & 3)))) & 3;
            const int weight = weights[punch][code];
            uint8_t* pixel = output + (static_cast<size_t>(y) * kPVRTCEdge + x) * 4;
            for (int ch = 0; ch < 4; ++ch)
            {
                int ends[2];
                for (int e = 0; e < 2; ++e)
                {
                    // Scales the sums to 0 to 255. A full colour channel is 31 * 16 = 496, then
                    // 248, then 248 + 7 = 255; full alpha is 15 * 16 = 240, then 240 + 15 = 255.
                    const int scaled = ch < 3 ? sums[e][ch] * 8 / 16 : sums[e][ch];
                    ends[e] = ch < 3 ? scaled + scaled / 32 : scaled + scaled / 16;
                }
                pixel[ch] = static_cast<uint8_t>(ends[0] + (ends[1] - ends[0]) * weight / 8);
            }
            // In this mode code 2 keeps the half-way colour but is fully transparent.
            if (punch && code == 2)
                pixel[3] = 0;
        }
}

void BM_DecompressPVRTC4_Naive(benchmark::State& state)
{
    const std::vector<uint8_t> blocks = RandomBlocks(4);
    std::vector<uint8_t> output(static_cast<size_t>(kPVRTCEdge) * kPVRTCEdge * 4);
    for (auto _ : state)
    {
        NaiveDecode4(blocks, output.data());
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(BM_DecompressPVRTC4_Naive)->Unit(benchmark::kMillisecond);

void BM_PVRTCOutputMemset(benchmark::State& state)
{
    std::vector<uint8_t> output(static_cast<size_t>(kPVRTCEdge) * kPVRTCEdge * 4);
    for (auto _ : state)
    {
        std::memset(output.data(), static_cast<int>(state.iterations() & 0xFF), output.size());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PVRTCOutputMemset)->Unit(benchmark::kMillisecond);
} // namespace
