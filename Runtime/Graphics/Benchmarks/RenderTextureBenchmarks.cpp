// A temporary render texture taken from the pool and given back (a hit on
// the free list) against finding and erasing an int in a std::map (and
// putting it back, so every iteration does the same). Target: <= 5x.
#include <benchmark/benchmark.h>
#include <map>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Benchmarks/GraphicsBenchmarkEngine.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"

namespace
{
void BM_TempRenderTexturePoolHit(benchmark::State& state)
{
    StartGraphicsBenchmarkEngine();
    GetGraphicsCaps().hasRenderToTexture = true;
    TempRenderTexturePool pool;
    // A few free textures of other sizes in front, as a frame leaves them.
    RenderTexture* others[4];
    for (int i = 0; i < 4; ++i)
        others[i] = pool.Acquire(64 << i, 64, kRTDepth24, kRTFormatRGBA8);
    RenderTexture* texture = pool.Acquire(256, 256, kRTDepth24, kRTFormatRGBA8);
    for (RenderTexture* other : others)
        pool.Release(other);
    pool.Release(texture);
    for (auto _ : state)
    {
        RenderTexture* hit = pool.Acquire(256, 256, kRTDepth24, kRTFormatRGBA8);
        benchmark::DoNotOptimize(hit);
        pool.Release(hit);
    }
    if (pool.CountCreated() != 5)
        state.SkipWithError("the pool missed");
}
BENCHMARK(BM_TempRenderTexturePoolHit);

void BM_MapFindAndErase(benchmark::State& state)
{
    std::map<int, int> map;
    for (int i = 0; i < 8; ++i)
        map[i * 2] = i;
    for (auto _ : state)
    {
        auto found = map.find(6);
        benchmark::DoNotOptimize(found);
        map.erase(found);
        map.emplace(6, 3);
    }
}
BENCHMARK(BM_MapFindAndErase);
} // namespace
