// Placing 10,000 new particles on a 2,000-triangle mesh shape, against
// placing them in a box shape (recorded, no target): the price of choosing a
// triangle by area and interpolating its vertices. "ratio" = mesh / box.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Particles/Benchmarks/ParticleBenchmarkEngine.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
constexpr size_t kMeshShapeParticles = 10000;
constexpr int kGridColumns = 50;
constexpr int kGridRows = 20; // 50 x 20 quads: 2,000 triangles

// A bumpy grid, so that its triangles differ in area.
Mesh& MakeGridMesh()
{
    Mesh& mesh = ParticleBenchmark::Create<Mesh>();
    std::vector<Vector3f> positions;
    // Both bounds are inclusive: 21 rows of 51 vertices, 1,071 in all, which 16-bit indices can
    // address. Heights vary between 0 and 0.4.
    for (int row = 0; row <= kGridRows; ++row)
        for (int column = 0; column <= kGridColumns; ++column)
            positions.emplace_back(static_cast<float>(column), static_cast<float>((row * 7 + column * 3) % 5) * 0.1F,
                                   static_cast<float>(row));
    std::vector<uint16_t> indices;
    const int stride = kGridColumns + 1;
    for (int row = 0; row < kGridRows; ++row)
        for (int column = 0; column < kGridColumns; ++column)
        {
            // Row 1, column 2 gives corner 53 and the triangles (53, 104, 54) and (54, 104, 105),
            // which share the edge 54-104.
            const auto corner = static_cast<uint16_t>(row * stride + column);
            indices.insert(indices.end(), {corner, static_cast<uint16_t>(corner + stride), static_cast<uint16_t>(corner + 1),
                                           static_cast<uint16_t>(corner + 1), static_cast<uint16_t>(corner + stride),
                                           static_cast<uint16_t>(corner + stride + 1)});
        }
    mesh.SetVertices(positions.data(), positions.size());
    mesh.RecalculateNormals();
    if (!mesh.SetIndices(indices.data(), indices.size(), 0, kMeshTopologyTriangles, kSetIndices16Bit))
        std::abort();
    return mesh;
}

// Both systems get the same seed and settings and differ only in shape type and mesh, so the
// timing compares the shapes alone. The box passes a null mesh.
ParticleSystem& MakeShapedSystem(int32_t type, Mesh* mesh)
{
    ParticleSystem& system = ParticleBenchmark::Create<ParticleSystem>();
    system.GetSettings().playOnAwake = false;
    system.GetSettings().randomSeed = 5;
    ShapeModule& shape = system.GetShapeModule();
    shape.SetEnabled(true);
    shape.type = type;
    shape.placementMode = ShapeModule::kTriangle;
    shape.mesh = PPtr<Mesh>(mesh);
    system.AwakeAfterLoad(kAwakeFromCode);
    // The particles come from resizing the store, not from emission. PlaceAll reads the last one,
    // so a failed resize must end the run.
    if (!system.GetParticles().Resize(kMeshShapeParticles))
        std::abort();
    return system;
}

// Calls the shape module directly, without a system update around it, so the time is that of
// placement. The store keeps its size, and repeated calls work on the same 10,000 particles.
void PlaceAll(ParticleSystem& system)
{
    Matrix4x4f matrix;
    matrix.MakeTranslation(Vector3f(0, 0, 0));
    ParticleArrays& store = system.GetParticles();
    system.GetShapeModule().Start(system.GetSettings(), system.GetPlayState(), store, matrix, 0, 0);
    benchmark::DoNotOptimize(store.position[kMeshShapeParticles - 1]);
}

void BM_ParticleMeshShapeVsBoxShape(benchmark::State& state)
{
    // Must precede the Create calls, which need the classes registered.
    ParticleBenchmark::StartEngine();
    Mesh& grid = MakeGridMesh();
    ParticleSystem& onMesh = MakeShapedSystem(ShapeModule::kMesh, &grid);
    ParticleSystem& inBox = MakeShapedSystem(ShapeModule::kBox, nullptr);
    // Checks that the shape module sees all 50 x 20 x 2 = 2,000 triangles before anything is
    // timed; with fewer, the figure would describe another mesh.
    if (onMesh.GetShapeModule().GetMeshTriangleCount() != static_cast<size_t>(kGridColumns * kGridRows * 2))
        std::abort();
    const TestSupport::BaselineTimes times =
        TestSupport::TimeAgainstBaseline(state, &TestSupport::ThreadSeconds, [&] { PlaceAll(onMesh); }, [&] { PlaceAll(inBox); });
    TestSupport::ReportAgainstBaseline(state, times, kMeshShapeParticles, 1e9, "mesh_ns_per_particle", "box_ns_per_particle");
    // The systems go before the grid, because the shape of one of them still refers to it.
    DeleteObject(&onMesh);
    DeleteObject(&inBox);
    DeleteObject(&grid);
}
BENCHMARK(BM_ParticleMeshShapeVsBoxShape)->UseManualTime()->Iterations(20);
} // namespace
