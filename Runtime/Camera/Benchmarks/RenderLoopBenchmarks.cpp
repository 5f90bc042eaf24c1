// Sorting the forward loop's pass entries of 20k objects x 2 passes against
// std::sort of as many 64-bit keys, and appending offset indices (checked
// against the source's vertices, as the batching does) against a plain
// memcpy of as many, and batch vertex transforms of 200k positions
// against a plain 4x4 loop. The module's benchmark entry (CullingBenchmarks.cpp)
// prints their ratios.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/BatchCopy.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Each object gets two pass entries in PassScene, so one sort handles 40000 entries.
constexpr int kObjectCount = 20000;
constexpr size_t kIndexCount = 1000000;

// Holds the input of both sorts. An entry's first value is its object's position in the objects
// list, so objects and entries have to be filled together and kept in step.
struct PassScene
{
    RenderObjectList objects;
    std::vector<ForwardPassEntry> entries;
    std::vector<uint64_t> keys;

    PassScene()
    {
        // A fixed seed gives the same sequence in each run, so timings of two runs compare the
        // same scene.
        std::mt19937 random(11);
        for (int i = 0; i < kObjectCount; ++i)
        {
            RenderObject object;
            // The small ranges make many objects equal: 3 queues x 4 lightmaps x 3 materials are
            // 36 combinations, about 555 of the 20000 objects in each.
            object.queue = static_cast<int16_t>(2000 + random() % 3);
            object.lightmapIndex = static_cast<uint16_t>(random() % 4);
            object.materialIndex = static_cast<uint16_t>(random() % 3);
            // Whole distances from 0 down to -9999, so about two objects share each value and ties
            // occur here too.
            object.sortDistance = -static_cast<float>(random() % 10000);
            objects.push_back(object);
            // Both entries of the pair name object i. The first carries kFirstPassBit, the second
            // has 1 in its low bits instead.
            entries.push_back({i, ForwardPassEntry::kFirstPassBit | ForwardPassEntry::kMultiPassBit});
            entries.push_back({i, 1U | ForwardPassEntry::kMultiPassBit});
        }
        // Runs after the entries exist because it makes one key for each of them, 40000 in all.
        for (size_t i = 0; i < entries.size(); ++i)
            keys.push_back((static_cast<uint64_t>(random()) << 32) | random());
    }
};

PassScene& Scene()
{
    // Built on the first call and shared by both sort benchmarks. They call Scene() before their
    // timed loop, so the building is not measured.
    static PassScene s_Scene;
    return s_Scene;
}

void BM_SortForwardPassEntries(benchmark::State& state)
{
    PassScene& scene = Scene();
    std::vector<ForwardPassEntry> entries;
    for (auto _ : state)
    {
        // The copy brings back the unsorted order; without it, iterations after the first would
        // sort sorted data. BM_SortUint64 copies inside its loop as well, so both times contain a
        // copy.
        entries = scene.entries;
        SortForwardPassEntries(scene.objects, entries, true);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_SortForwardPassEntries);

void BM_SortUint64(benchmark::State& state)
{
    PassScene& scene = Scene();
    std::vector<uint64_t> keys;
    for (auto _ : state)
    {
        keys = scene.keys;
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_SortUint64);

std::vector<uint16_t>& SourceIndices()
{
    static std::vector<uint16_t> s_Indices = [] {
        std::vector<uint16_t> indices(kIndexCount);
        // The values run from 0 to 59999 and start again, so the cast to 16 bits loses nothing. A
        // million indices go through the range more than 16 times.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint16_t>(i % 60000);
        return indices;
    }();
    return s_Indices;
}

// The largest result is 59999 + 40 = 60039, which still fits in 16 bits.
void BM_AppendIndicesWithOffset(benchmark::State& state)
{
    const std::vector<uint16_t>& source = SourceIndices();
    std::vector<uint16_t> destination(kIndexCount + 4);
    for (auto _ : state)
    {
        // The checked copy the device's batching makes: the source's 60000 vertices moved by 40.
        benchmark::DoNotOptimize(
            AppendIndicesWithOffset(destination.data(), 0, source.data(), 0, source.size(), 0, 60000, 40, false));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AppendIndicesWithOffset);

void BM_MemcpyIndices(benchmark::State& state)
{
    const std::vector<uint16_t>& source = SourceIndices();
    // As large as the destination of BM_AppendIndicesWithOffset, four elements more than are
    // copied, so both copies write to equal buffers.
    std::vector<uint16_t> destination(kIndexCount + 4);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(destination.data());
        // Makes the compiler treat the written memory as read, so it cannot drop a copy whose
        // result nobody uses.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyIndices);

constexpr uint32_t kVertexCount = 200000;

// The vertex data points into the positions vector, so the vector must not be resized and the
// object must not be copied after construction; Positions() hands out a reference for that reason.
struct PositionStream
{
    std::vector<float> positions;
    VertexBufferData data;
    Matrix4x4f matrix;

    PositionStream() : positions(kVertexCount * 3)
    {
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = static_cast<float>(i % 977) * 0.01F;
        data.channels[kShaderChannelVertex].dimension = 3;
        data.streams[0].channelMask = 1U << kShaderChannelVertex;
        // Three floats of 4 bytes, tightly packed. The buffer is then 200000 x 12 = 2400000 bytes.
        data.streams[0].stride = 12;
        data.buffer = reinterpret_cast<uint8_t*>(positions.data());
        data.bufferSize = static_cast<int32_t>(positions.size() * sizeof(float));
        data.vertexCount = static_cast<int32_t>(kVertexCount);
        matrix = Matrix4x4f::Identity();
        // Gives x' = 2x + 3, y' = y + 0.5z and z' = z - 1, so (1, 2, 4) becomes (5, 4, 3).
        matrix.Get(0, 0) = 2.0F;
        matrix.Get(1, 2) = 0.5F;
        matrix.Get(0, 3) = 3.0F;
        matrix.Get(2, 3) = -1.0F;
    }
};

PositionStream& Positions()
{
    static PositionStream s_Stream;
    return s_Stream;
}

void BM_TransformBatchVertices(benchmark::State& state)
{
    PositionStream& stream = Positions();
    std::vector<float> destination(kVertexCount * 3);
    for (auto _ : state)
    {
        TransformBatchVertices(reinterpret_cast<uint8_t*>(destination.data()), stream.matrix, stream.data, 0, kVertexCount,
                               1U << kShaderChannelVertex);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransformBatchVertices);

// Works on the same positions and matrix as BM_TransformBatchVertices. The bottom matrix row is
// left out because it is (0, 0, 0, 1) here and needs no divide.
void BM_PlainMatrixLoop(benchmark::State& state)
{
    PositionStream& stream = Positions();
    std::vector<float> destination(kVertexCount * 3);
    const Matrix4x4f& m = stream.matrix;
    for (auto _ : state)
    {
        const float* source = stream.positions.data();
        float* out = destination.data();
        for (uint32_t v = 0; v < kVertexCount; ++v, source += 3, out += 3)
        {
            const float x = source[0], y = source[1], z = source[2];
            out[0] = m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 2) * z + m.Get(0, 3);
            out[1] = m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 2) * z + m.Get(1, 3);
            out[2] = m.Get(2, 0) * x + m.Get(2, 1) * y + m.Get(2, 2) * z + m.Get(2, 3);
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainMatrixLoop);
} // namespace
