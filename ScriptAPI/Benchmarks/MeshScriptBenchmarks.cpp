// A 60,000-vertex position array handed to a mesh from script code (the
// script array's elements taken in place) against the engine mesh's own
// setter on the same positions, and the positions read back into a new
// script array against a plain copy of their bytes and against a copy into
// a freshly allocated block (target: the script getter <= 2x the latter).
// For the record, what one of the collections the getter's arrays start
// costs.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/EngineStartup.h"
#include "ScriptAPI/Benchmarks/CaseGarbage.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr int32_t kVertexCount = 60000;

// The player's start-up, once for the file.
void StartPlayer()
{
    static const bool s_Started = (PlayerScriptStartup::Start(), true);
    (void)s_Started;
}

// One script-made mesh with its positions, made for one run of a case and
// destroyed at its end, so that the later benchmarks' collections do not
// find them live.
struct MeshScene
{
    Ref<E::Mesh> mesh;
    ::Mesh* nativeMesh = nullptr;
    Ref<Durnex::Array<E::Vector3>> positions;
    Durnex::GCHandle keep[2] = {};

    MeshScene()
    {
        StartPlayer();
        mesh = Durnex::New<E::Mesh>();
        keep[0] = Durnex::NewHandle(mesh.Get());
        nativeMesh = static_cast<::Mesh*>(static_cast<::Object*>(GetScriptObjectNativePtr(mesh.Get())));
        positions = Durnex::Array<E::Vector3>::New(kVertexCount);
        keep[1] = Durnex::NewHandle(positions.Get());
        for (int32_t i = 0; i < kVertexCount; ++i)
            (*positions)[i] = E::Vector3{static_cast<float>(i % 300), static_cast<float>(i / 300), 0.0F};
        mesh->set_vertices(positions);
    }
    ~MeshScene()
    {
        E::Object::DestroyImmediate(mesh);
        ReleaseCaseHandles(keep);
    }
    MeshScene(const MeshScene&) = delete;
    MeshScene& operator=(const MeshScene&) = delete;
};

void BM_ScriptMeshSetVertices(benchmark::State& state)
{
    const MeshScene scene;
    for (auto _ : state)
        scene.mesh->set_vertices(scene.positions);
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_ScriptMeshSetVertices);

void BM_NativeMeshSetVertices(benchmark::State& state)
{
    const MeshScene scene;
    const auto* positions = reinterpret_cast<const Vector3f*>(scene.positions->Data());
    for (auto _ : state)
        scene.nativeMesh->SetVertices(positions, kVertexCount);
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_NativeMeshSetVertices);

void BM_ScriptMeshGetVertices(benchmark::State& state)
{
    const MeshScene scene;
    for (auto _ : state)
    {
        Ref<Durnex::Array<E::Vector3>> copy = scene.mesh->get_vertices();
        benchmark::DoNotOptimize(copy.Get());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_ScriptMeshGetVertices);

// One collection where the getter's collections run: after enough new
// arrays to start one, which have pushed the collector's roots and tables
// out of cache.
void BM_CollectionAfterGetVertices(benchmark::State& state)
{
    const MeshScene scene;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < 6; ++i)
        {
            Ref<Durnex::Array<E::Vector3>> copy = scene.mesh->get_vertices();
            benchmark::DoNotOptimize(copy.Get());
        }
        state.ResumeTiming();
        Durnex::CollectGarbage();
    }
}
BENCHMARK(BM_CollectionAfterGetVertices);

void BM_MemcpyPositions(benchmark::State& state)
{
    const MeshScene scene;
    std::vector<E::Vector3> destination(kVertexCount);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), scene.positions->Data(), sizeof(E::Vector3) * kVertexCount);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_MemcpyPositions);

// What a native getter handing out a new copy pays: a fresh block, the copy
// into it, and its release (the script array's release is the collector's).
void BM_MallocAndCopyPositions(benchmark::State& state)
{
    const MeshScene scene;
    const size_t bytes = sizeof(E::Vector3) * kVertexCount;
    for (auto _ : state)
    {
        void* destination = std::malloc(bytes);
        std::memcpy(destination, scene.positions->Data(), bytes);
        benchmark::DoNotOptimize(destination);
        benchmark::ClobberMemory();
        std::free(destination);
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_MallocAndCopyPositions);

// The same copy into a block last written 32 blocks ago, out of every cache:
// a collected heap hands each new array such a block.
void BM_CopyPositionsIntoColdBlock(benchmark::State& state)
{
    const MeshScene scene;
    constexpr size_t kBlocks = 32;
    const size_t bytes = sizeof(E::Vector3) * kVertexCount;
    std::vector<uint8_t> ring(kBlocks * bytes, 0);
    size_t next = 0;
    for (auto _ : state)
    {
        uint8_t* destination = ring.data() + next * bytes;
        next = (next + 1) % kBlocks;
        std::memcpy(destination, scene.positions->Data(), bytes);
        benchmark::DoNotOptimize(destination);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_CopyPositionsIntoColdBlock);
} // namespace
