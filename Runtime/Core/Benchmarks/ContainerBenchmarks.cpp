#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Geometry/VertexWeld.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// WeldVertices against the weld one would write with the standard library:
// an unordered_map from position to kept index, same outputs; its nodes come
// from the engine's global new like every other allocation here. Both get fresh
// copies of the mesh each iteration; only the welds are timed, alternately,
// on the thread's CPU clock. "ratio" = WeldVertices time / unordered_map time.
namespace
{
struct Mesh
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
};

// A grid of quads with four vertices each, as a mesh with hard edges or
// per-face UVs has them: every inner corner appears four times.
Mesh QuadGrid(int side)
{
    Mesh mesh;
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            const uint16_t base = static_cast<uint16_t>(mesh.positions.size());
            // Each corner from its own grid coordinate, so shared corners are equal.
            const auto corner = [](int cx, int cy) {
                return Vector3f(static_cast<float>(cx) * 0.1F, 0, static_cast<float>(cy) * 0.1F);
            };
            mesh.positions.push_back(corner(x, y));
            mesh.positions.push_back(corner(x + 1, y));
            mesh.positions.push_back(corner(x + 1, y + 1));
            mesh.positions.push_back(corner(x, y + 1));
            for (uint16_t corner : {0, 1, 2, 0, 2, 3})
                mesh.indices.push_back(static_cast<uint16_t>(base + corner));
        }
    }
    return mesh;
}

// Every position distinct: nothing merges, the table only gets filled.
Mesh DistinctPoints(int count)
{
    Mesh mesh;
    for (int i = 0; i < count; ++i)
    {
        mesh.positions.push_back(Vector3f(static_cast<float>(i % 97), static_cast<float>(i / 97), static_cast<float>(i) * 0.5F));
        mesh.indices.push_back(static_cast<uint16_t>(i));
    }
    return mesh;
}

struct PositionHash
{
    size_t operator()(const Vector3f& p) const
    {
        // The usual hash_combine over the three coordinates' bits.
        uint32_t bits[3];
        std::memcpy(bits, &p, sizeof(bits));
        size_t seed = 0;
        for (uint32_t b : bits)
            seed ^= std::hash<uint32_t>()(b) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
        return seed;
    }
};

bool UnorderedMapWeld(DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices, DynamicArray<uint16_t>& remap)
{
    const size_t count = positions.Size();
    std::unordered_map<Vector3f, uint16_t, PositionHash> kept;
    kept.reserve(count);
    remap.ResizeUninitialized(count);
    uint16_t next = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const auto inserted = kept.emplace(positions[i], next);
        if (inserted.second)
            positions[next++] = positions[i];
        remap[i] = inserted.first->second;
    }
    if (next == count)
        return false;
    positions.ResizeUninitialized(next);
    for (uint16_t& index : indices)
        index = remap[index];
    return true;
}

void CompareWelds(benchmark::State& state, const Mesh& mesh)
{
    TestSupport::SetUpMemoryManager();
    DynamicArray<Vector3f> positions;
    DynamicArray<uint16_t> indices;
    DynamicArray<uint16_t> remap;
    const auto reset = [&] {
        positions.Assign(mesh.positions.data(), mesh.positions.data() + mesh.positions.size());
        indices.Assign(mesh.indices.data(), mesh.indices.data() + mesh.indices.size());
    };
    double weldSeconds = 0, mapSeconds = 0;
    size_t keptByWeld = 0, keptByMap = 0;
    for (auto _ : state)
    {
        reset();
        const double t0 = TestSupport::ThreadSeconds();
        benchmark::DoNotOptimize(WeldVertices(positions, indices, remap));
        const double t1 = TestSupport::ThreadSeconds();
        keptByWeld = positions.Size();
        reset();
        const double t2 = TestSupport::ThreadSeconds();
        benchmark::DoNotOptimize(UnorderedMapWeld(positions, indices, remap));
        const double t3 = TestSupport::ThreadSeconds();
        keptByMap = positions.Size();
        state.SetIterationTime(t1 - t0);
        weldSeconds += t1 - t0;
        mapSeconds += t3 - t2;
    }
    if (keptByWeld != keptByMap)
        state.SkipWithError("the two welds disagree");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["vertices"] = static_cast<double>(mesh.positions.size());
    state.counters["kept"] = static_cast<double>(keptByWeld);
    state.counters["weld_us"] = weldSeconds / iterations * 1e6;
    state.counters["unordered_map_us"] = mapSeconds / iterations * 1e6;
    state.counters["ratio"] = TestSupport::Ratio(weldSeconds, mapSeconds);
}

void BM_WeldVertices_QuadGrid(benchmark::State& state)
{
    static const Mesh mesh = QuadGrid(120); // 57,600 vertices, 14,641 distinct
    CompareWelds(state, mesh);
}
BENCHMARK(BM_WeldVertices_QuadGrid)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_WeldVertices_Distinct(benchmark::State& state)
{
    static const Mesh mesh = DistinctPoints(50000);
    CompareWelds(state, mesh);
}
BENCHMARK(BM_WeldVertices_Distinct)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_WeldVertices_SmallMesh(benchmark::State& state)
{
    static const Mesh mesh = QuadGrid(8); // 256 vertices: the table set-up counts
    CompareWelds(state, mesh);
}
BENCHMARK(BM_WeldVertices_SmallMesh)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
