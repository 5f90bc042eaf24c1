/*
 * Times image blits, a bilinear upscale and float-to-half conversion, in pairs that share one body
 * or the same input. Inputs come from generators with fixed seeds, so both sides of a pair work on
 * identical data and runs can be compared. main first checks the half-float reference against the
 * library, then runs the benchmarks and names the pairs to divide. Those names must match the
 * registered functions, and some of them are registered by the ETC2 and PVRTC benchmarks, which
 * have to be linked in.
 */
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include "Runtime/Graphics/Image/BlitImage.h"
#include "Runtime/Graphics/Image/HalfConversion.h"
#include "Runtime/Graphics/Image/PixelConverter.h"

// Each case is timed against a baseline doing the same work, and the ratio is
// printed after the table.
namespace
{
const int kEdge = 1024;

// The same seed gives the same bytes on every call, which is what lets two benchmarks share an
// input without sharing a buffer.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 engine(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(engine());
    return bytes;
}

void BM_BlitSameFormat(benchmark::State& state)
{
    const PixelFormatDesc rgba = PixelFormatDescForTextureFormat(RGBA32);
    std::vector<uint8_t> source = RandomBytes(size_t(kEdge) * kEdge * 4, 1), destination(source.size());
    // Both strides equal width times pixel size and the formats match, so the blit takes its
    // single-memmove path, the fair counterpart of one memcpy.
    const BitmapImage from(kEdge, kEdge, kEdge * 4, rgba, source.data());
    const BitmapImage to(kEdge, kEdge, kEdge * 4, rgba, destination.data());
    for (auto _ : state)
    {
        BlitImage(to, from, kBlitNoScale);
        // Makes the compiler assume the written pixels are read, so it cannot drop the work as
        // unused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlitSameFormat);

void BM_BlitSameFormat_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> source = RandomBytes(size_t(kEdge) * kEdge * 4, 1), destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlitSameFormat_Memcpy);

// Equal sizes with different formats lead BlitImage to its unscaled row conversion. Only the
// source format differs between the two callers, so the ratio compares row functions alone.
void Convert565(benchmark::State& state, const PixelFormatDesc& sourceFormat)
{
    const PixelFormatDesc bgra = PixelFormatDescForTextureFormat(BGRA32);
    std::vector<uint8_t> source = RandomBytes(size_t(kEdge) * kEdge * 2, 2), destination(size_t(kEdge) * kEdge * 4);
    const BitmapImage from(kEdge, kEdge, kEdge * 2, sourceFormat, source.data());
    const BitmapImage to(kEdge, kEdge, kEdge * 4, bgra, destination.data());
    for (auto _ : state)
    {
        BlitImage(to, from, kBlitNoScale);
        benchmark::ClobberMemory();
    }
}

void BM_Convert565ToBGRA32_Dedicated(benchmark::State& state)
{
    Convert565(state, PixelFormatDescForTextureFormat(RGB565));
}
BENCHMARK(BM_Convert565ToBGRA32_Dedicated);

// The same masks with an unused flag bit: no dedicated layout matches it, so
// the generic mask-driven row function does the work.
void BM_Convert565ToBGRA32_Generic(benchmark::State& state)
{
    PixelFormatDesc generic = PixelFormatDescForTextureFormat(RGB565);
    generic.flags |= 0x00010000u;
    Convert565(state, generic);
}
BENCHMARK(BM_Convert565ToBGRA32_Generic);

// An RGB24 image scaled up bilinearly to power-of-two edges, as an upload to a
// device without non-power-of-two textures does (1025 x 257 to 2048 x 512),
// row by row through the layout's own row function or the generic one.
void ScaleRgb24Up(benchmark::State& state, bool generic)
{
    const PixelFormatDesc rgb = PixelFormatDescForTextureFormat(RGB24);
    const int sourceWidth = 1025, sourceHeight = 257, width = 2048, height = 512;
    std::vector<uint8_t> source = RandomBytes(size_t(sourceWidth) * sourceHeight * 3, 4);
    std::vector<uint8_t> destination(size_t(width) * height * 3);
    PixelConverter converter;
    SetupPixelConverter(converter, rgb, rgb, kPixelConverterScaleBilinear);
    // Both variants get the same converter and arguments; only the function pointer differs. The 3
    // is the bytes per RGB24 pixel.
    const BlitRowFunction row = generic ? GenericBilinearRowFunction(3) : converter.rowFunction;
    // Steps are 16.16 fixed point and map the last output pixel onto the last source pixel. Here
    // xStep is (1024 << 16) / 2047 = 32784, about half a source pixel. Rounding down leaves the
    // last position at 1023 plus a fraction, so the right-hand neighbour is still pixel 1024,
    // inside the row.
    const uint32_t xStep = uint32_t((uint64_t(sourceWidth - 1) << 16) / (width - 1));
    const uint32_t yStep = uint32_t((uint64_t(sourceHeight - 1) << 16) / (height - 1));
    for (auto _ : state)
    {
        for (int y = 0; y < height; ++y)
        {
            const uint32_t position = uint32_t(y) * yStep;
            const int sourceRow = std::min(int(position >> 16), sourceHeight - 1);
            // On the last source row the neighbour is the row itself, which keeps the read inside
            // the image.
            const int nextRow = std::min(sourceRow + 1, sourceHeight - 1);
            row(converter, BlitRowArgs{destination.data() + size_t(y) * width * 3,
                                       source.data() + size_t(sourceRow) * sourceWidth * 3,
                                       source.data() + size_t(nextRow) * sourceWidth * 3, width, 0, xStep,
                                       position & 0xFFFFu});
        }
        benchmark::ClobberMemory();
    }
}

void BM_ScaleRgb24Bilinear(benchmark::State& state)
{
    ScaleRgb24Up(state, false);
}
BENCHMARK(BM_ScaleRgb24Bilinear);

void BM_ScaleRgb24Bilinear_Generic(benchmark::State& state)
{
    ScaleRgb24Up(state, true);
}
BENCHMARK(BM_ScaleRgb24Bilinear_Generic);

std::vector<float> NormalFloats(size_t count)
{
    std::mt19937 engine(3);
    // The exponents keep magnitudes between 2^-14, the smallest normal half, and about 30574, well
    // below the largest half of 65504. Subnormals, infinities and NaNs therefore do not occur in
    // the timed data.
    std::uniform_real_distribution<float> magnitude(-14.0F, 14.9F);
    std::vector<float> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = std::exp2(magnitude(engine)) * ((engine() & 1) ? -1.0F : 1.0F);
    return values;
}

// A straightforward conversion: fields taken apart with branches and the
// dropped mantissa bits looked at one by one to round.
uint16_t BitByBitFloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 31) != 0 ? 0x8000u : 0u;
    int exponent = 0;
    for (int bit = 30; bit >= 23; --bit)
        exponent = (exponent << 1) | int((bits >> bit) & 1);
    uint32_t mantissa = 0;
    for (int bit = 22; bit >= 0; --bit)
        mantissa = (mantissa << 1) | ((bits >> bit) & 1);
    if (exponent == 0 && mantissa == 0)
        return 0;
    // An exponent of all ones is infinity or NaN; NaN keeps a mantissa bit so that it does not
    // turn into infinity.
    if (exponent == 255)
        return uint16_t(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
    // Moves from the float bias 127 to the half bias 15: 1.0 has exponent 127 and gets 15.
    int halfExponent = exponent - 127 + 15;
    if (halfExponent >= 31)
        return uint16_t(sign | 0x7C00u);
    int drop = 13;
    uint32_t full = mantissa | 0x800000u;
    if (halfExponent <= 0)
    {
        // A subnormal half has no implied leading one, so that bit is kept in full and shifted
        // down further. For 2^-15 the drop is 14, and 0x800000 >> 14 gives 0x200.
        drop += 1 - halfExponent;
        halfExponent = 0;
        if (drop > 24)
            return 0;
    }
    else
        full = mantissa;
    uint32_t kept = 0;
    for (int bit = 23; bit >= drop; --bit)
        kept = (kept << 1) | ((full >> bit) & 1);
    bool roundUp = false;
    // Only the highest dropped bit decides, so a tie rounds up in magnitude.
    if (drop > 0 && ((full >> (drop - 1)) & 1) != 0)
        roundUp = true;
    if (roundUp)
        ++kept;
    // Added, not or-ed, so that a rounding carry moves into the exponent: exponent 15 with kept
    // 0x400 gives 0x4000, which is 2.0.
    uint32_t result = (uint32_t(halfExponent) << 10) + kept;
    if (result >= 0x7C00u)
        result = 0x7C00u;
    return uint16_t(sign | result);
}

// Taking the conversion as a template parameter lets the compiler inline it into the loop, so no
// indirect call is timed.
template<class Convert>
void RunFloatToHalf(benchmark::State& state, Convert convert)
{
    const std::vector<float> values = NormalFloats(1 << 20);
    std::vector<uint16_t> halves(values.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < values.size(); ++i)
            halves[i] = convert(values[i]);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(halves.data());
}

void BM_FloatToHalf(benchmark::State& state)
{
    RunFloatToHalf(state, [](float v) { return FloatToHalf(v); });
}
BENCHMARK(BM_FloatToHalf);

void BM_FloatToHalf_BitByBit(benchmark::State& state)
{
    RunFloatToHalf(state, [](float v) { return BitByBitFloatToHalf(v); });
}
BENCHMARK(BM_FloatToHalf_BitByBit);
} // namespace

int main(int argc, char** argv)
{
    // The reference agrees with the library on the benchmark's inputs.
    for (float v : NormalFloats(4096))
        if (BitByBitFloatToHalf(v) != FloatToHalf(v))
        {
            // A wrong reference would make its ratio meaningless, so nothing is timed then. %a
            // prints the exact value in hexadecimal.
            std::fprintf(stderr, "reference differs at %a\n", double(v));
            return 1;
        }
    return TestSupport::RunBenchmarksWithRatios(argc, argv, {
        {"same-format 1024^2 RGBA32 blit / memcpy (target <= 1.1)", "BM_BlitSameFormat", "BM_BlitSameFormat_Memcpy"},
        {"565 -> BGRA32 dedicated / generic (target <= 0.6)", "BM_Convert565ToBGRA32_Dedicated",
         "BM_Convert565ToBGRA32_Generic"},
        {"RGB24 bilinear upscale byte-channel row / generic row (recorded)", "BM_ScaleRgb24Bilinear",
         "BM_ScaleRgb24Bilinear_Generic"},
        {"FloatToHalf / bit-by-bit reference (target <= 0.5)", "BM_FloatToHalf", "BM_FloatToHalf_BitByBit"},
        {"1024^2 ETC2 RGBA decode / memcpy of its output (recorded)", "BM_DecompressETC2RGBA8", "BM_ETC2OutputMemcpy"},
        // PVRTCBenchmarks.cpp
        {"1024^2 PVRTC 4-bpp decode / naive four-blocks-per-pixel decode (target <= 0.5)", "BM_DecompressPVRTC4",
         "BM_DecompressPVRTC4_Naive"},
        {"1024^2 PVRTC 4-bpp decode / memset of its output (floor, recorded)", "BM_DecompressPVRTC4",
         "BM_PVRTCOutputMemset"},
    });
}
