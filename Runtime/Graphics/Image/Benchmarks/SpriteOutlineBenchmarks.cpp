// Tracing a 256 x 256 sprite's outline from alpha as a polygon collider asks
// for it (threshold 200, holes, extrusion 1, mode 1, value 0.75, offset 1),
// against the floor of any such work: one threshold pass over the pixels
// that builds only the bit mask.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Image/SpriteOutlineGenerator.h"

namespace
{
const int kEdge = 256;
const uint8_t kThreshold = 200;

// A character-like sprite: a body of overlapping discs with two holes and
// a soft edge, on a clear background.
std::vector<uint8_t> SpritePixels()
{
    struct Disc
    {
        double x, y, r;
        bool hole;
    };
    const Disc discs[] = {{128, 100, 70, false}, {90, 180, 45, false}, {170, 185, 40, false}, {128, 40, 30, false},
                          {110, 100, 14, true},  {150, 110, 10, true}};
    std::vector<uint8_t> pixels(static_cast<size_t>(kEdge) * kEdge * 4, 255);
    for (int y = 0; y < kEdge; ++y)
        for (int x = 0; x < kEdge; ++x)
        {
            double alpha = 0.0;
            for (const Disc& disc : discs)
            {
                const double d = std::hypot(x + 0.5 - disc.x, y + 0.5 - disc.y);
                const double inside = std::fmin(std::fmax((disc.r - d) / 3.0 + 0.5, 0.0), 1.0);
                alpha = disc.hole ? alpha * (1.0 - inside) : std::fmax(alpha, inside);
            }
            pixels[(static_cast<size_t>(y) * kEdge + x) * 4 + 3] = static_cast<uint8_t>(alpha * 255.0);
        }
    return pixels;
}

void BM_SpriteOutlineGenerate256(benchmark::State& state)
{
    const std::vector<uint8_t> pixels = SpritePixels();
    size_t contours = 0;
    for (auto _ : state)
    {
        SpriteOutlineGenerator generator;
        generator.Generate(pixels.data(), kEdge, kEdge, kThreshold, true, 1, 1, 0.75F, 1.0F);
        contours = generator.GetContours().size();
        benchmark::DoNotOptimize(contours);
    }
    state.counters["contours"] = static_cast<double>(contours);
}
BENCHMARK(BM_SpriteOutlineGenerate256)->Unit(benchmark::kMicrosecond);

void BM_AlphaThresholdMask256(benchmark::State& state)
{
    const std::vector<uint8_t> pixels = SpritePixels();
    const size_t count = static_cast<size_t>(kEdge) * kEdge;
    std::vector<uint64_t> mask((count + 63) / 64);
    for (auto _ : state)
    {
        std::fill(mask.begin(), mask.end(), 0);
        for (size_t i = 0; i < count; ++i)
            mask[i >> 6] |= static_cast<uint64_t>(pixels[i * 4 + 3] > kThreshold) << (i & 63);
        benchmark::DoNotOptimize(mask.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AlphaThresholdMask256)->Unit(benchmark::kMicrosecond);
} // namespace
