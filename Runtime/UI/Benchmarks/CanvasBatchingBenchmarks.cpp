// The depth pass and sort of a large canvas against a naive depth pass that
// tests every earlier element, over the same 10,000 quads with 4 materials
// laid out as a panel of rows (neighbours in the hierarchy lie side by side).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <vector>
#include "Runtime/UI/CanvasBatching.h"

namespace
{
typedef std::chrono::steady_clock CanvasBenchClock;

std::vector<CanvasElement> CanvasBenchQuads(int count)
{
    std::vector<CanvasElement> elements(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        CanvasElement& element = elements[static_cast<size_t>(i)];
        element.materialId = 1 + i % 4;
        element.textureId = 100 + i % 4;
        element.order = i;
        element.vertexCount = 4;
        // Slightly wider than the pitch, so neighbours overlap.
        element.canvasRect = Rectf(static_cast<float>(i % 100) * 20.0F, static_cast<float>(i / 100) * 20.0F, 24, 18);
    }
    return elements;
}

// Every earlier drawn element tested against every later one.
void CanvasBenchNaiveDepths(const std::vector<CanvasElement>& elements, std::vector<int32_t>& depths)
{
    depths.assign(elements.size(), -1);
    for (size_t i = 0; i < elements.size(); ++i)
    {
        int32_t depth = 0;
        for (size_t j = 0; j < i; ++j)
        {
            if (depths[j] == -1 || !CanvasRectsOverlap(elements[j].canvasRect, elements[i].canvasRect))
                continue;
            const bool same =
                elements[j].materialId == elements[i].materialId && elements[j].textureId == elements[i].textureId;
            depth = std::max(depth, same ? depths[j] : depths[j] + 1);
        }
        depths[i] = depth;
    }
}

double CanvasBenchSeconds(CanvasBenchClock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void BM_CanvasDepthPassAndSortVsNaiveDepthPass(benchmark::State& state)
{
    const std::vector<CanvasElement> elements = CanvasBenchQuads(10000);
    std::vector<int32_t> depths;
    std::vector<int32_t> naiveDepths;
    std::vector<const CanvasElement*> sorted;
    double blockSeconds = 0.0;
    double naiveSeconds = 0.0;
    for (auto _ : state)
    {
        const CanvasBenchClock::time_point start = CanvasBenchClock::now();
        ComputeCanvasElementDepths(elements.data(), elements.size(), depths);
        SortCanvasElements(elements.data(), elements.size(), depths, sorted);
        const CanvasBenchClock::time_point middle = CanvasBenchClock::now();
        CanvasBenchNaiveDepths(elements, naiveDepths);
        const CanvasBenchClock::time_point end = CanvasBenchClock::now();
        blockSeconds += CanvasBenchSeconds(middle - start);
        naiveSeconds += CanvasBenchSeconds(end - middle);
        benchmark::DoNotOptimize(sorted.data());
        benchmark::DoNotOptimize(naiveDepths.data());
    }
    if (depths != naiveDepths)
    {
        state.SkipWithError("the two depth passes disagree");
        return;
    }
    state.counters["naive_over_blocks"] = blockSeconds > 0.0 ? naiveSeconds / blockSeconds : 0.0;
}
BENCHMARK(BM_CanvasDepthPassAndSortVsNaiveDepthPass)->Unit(benchmark::kMillisecond);
} // namespace
