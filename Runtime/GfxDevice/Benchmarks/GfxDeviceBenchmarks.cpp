// The values buffer of a draw against copying the same bytes, and the
// device's dynamic batching against a plain transform-and-copy loop.
// Targets: PrepareValues / memcpy <= 6, DynamicBatchMesh / plain loop <= 1.3.
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TestSupport/FakePropertySheet.h"

namespace
{
// Times two pairs: filling a draw's values buffer against a memcpy of equal size, and dynamic
// batching of 100 meshes against a hand-written loop that transforms and copies. Both sides of a
// pair build the same fixture, so they handle the same amount of data. The fixtures do their
// set-up in their constructors, outside the timed loops. At the end, main runs the benchmarks and
// passes on the pairs of names whose times are to be divided.
struct ProgramFixture
{
    FakePropertySheet sheet;
    GpuProgramParameters params;
    std::vector<uint8_t> buffer;

    ProgramFixture()
    {
        FakePropertySheet::Install();
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < 20; ++i)
        {
            const std::string name = "_Vector" + std::to_string(i);
            sheet.SetVector(FastPropertyName(name.c_str()), Vector4f(float(i), 1, 2, 3));
            // The first argument numbers the parameters: vectors take 0 to 19 and the matrices
            // below go on from 20 to 23. Each name is also set in the sheet, so a lookup by that
            // name has a value to find.
            params.AddVectorParam(i, 0, 4, name.c_str(), -1, nullptr);
        }
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "_Matrix" + std::to_string(i);
            sheet.SetArray(FastPropertyName(name.c_str()), matrix, 16);
            params.AddMatrixParam(20 + i, 0, name.c_str(), 4, 4, -1, nullptr);
        }
        for (int i = 0; i < 2; ++i)
        {
            const std::string name = "_Texture" + std::to_string(i);
            sheet.SetTexture(FastPropertyName(name.c_str()), TextureID(10 + i), kTexDim2D);
            params.AddTextureParam(i, -1, name.c_str(), kTexDim2D, nullptr);
        }
        // Called after the last parameter is added and before the size is read, because the buffer
        // is allocated from that size.
        params.MakeReady();
        buffer.resize(params.GetValuesSize());
    }
};

void BM_PrepareValues(benchmark::State& state)
{
    ProgramFixture fixture;
    for (auto _ : state)
    {
        bool missing = false;
        uint8_t* end = fixture.params.PrepareValues(fixture.sheet.AsSheet(), fixture.buffer.data(), fixture.buffer.data(),
                                                    nullptr, &missing);
        // The result is not used otherwise. Keeping it, and clobbering memory after it, stops the
        // compiler from treating the writes to the buffer as dead.
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PrepareValues);

void BM_PrepareValuesMemcpyBaseline(benchmark::State& state)
{
    ProgramFixture fixture;
    // Sized from the fixture's buffer, so the baseline moves exactly as many bytes as the values
    // take.
    std::vector<uint8_t> source(fixture.buffer.size(), 1);
    for (auto _ : state)
    {
        std::memcpy(fixture.buffer.data(), source.data(), source.size());
        benchmark::DoNotOptimize(fixture.buffer.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PrepareValuesMemcpyBaseline);

// A cube of positions and normals: 24 vertices, 36 indices.
struct MeshFixture
{
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    VertexBufferData data;
    Matrix4x4f world;

    MeshFixture()
    {
        for (int v = 0; v < 24; ++v)
        {
            // Positions are plain numbers made from v, with one normal for all: vertex 7 is at (7,
            // 1, 2) with normal (0, 1, 0).
            const float p[6] = {float(v), float(v % 3), float(v % 5), 0.0F, 1.0F, 0.0F};
            vertices.insert(vertices.end(), p, p + 6);
        }
        for (int q = 0; q < 6; ++q)
        {
            const uint16_t b = static_cast<uint16_t>(q * 4);
            // Two triangles per group of four vertices: q = 1 gives 4, 5, 6 and 4, 6, 7.
            const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
            indices.insert(indices.end(), quad, quad + 6);
        }
        data.channels[kShaderChannelVertex] = {0, 0, 0, 3};
        // The normal starts at byte 12, after the three floats of the position, and the two
        // together make the stride of 24.
        data.channels[kShaderChannelNormal] = {0, 12, 0, 3};
        data.streams[0].channelMask = 3;
        data.streams[0].stride = 24;
        // Points into the vertices member without owning it. The vector must not grow after this,
        // and a copied MeshFixture would still point at the storage of the first.
        data.buffer = reinterpret_cast<uint8_t*>(vertices.data());
        data.bufferSize = static_cast<int32_t>(vertices.size() * sizeof(float));
        data.vertexCount = 24;
        world.MakeTranslation(Vector3f(1.0F, 2.0F, 3.0F));
    }
};

// 100 meshes of 24 vertices need indices up to 2399. More than 2730 meshes would no longer fit
// 16-bit indices in one batch.
const int kMeshes = 100;

void BM_DynamicBatchMesh(benchmark::State& state)
{
    MeshFixture mesh;
    NullGfxDevice device;
    // The device is a local, so the global pointer is cleared again at the end, before the device
    // is destroyed.
    SetActiveGfxDevice(&device);
    device.SetWorldMatrix(mesh.world);
    ChannelAssigns channels;
    for (auto _ : state)
    {
        // Room for the whole batch, 2400 vertices and 3600 indices, is stated up front, so the
        // counts here must match what the inner loop adds.
        device.BeginDynamicBatching(channels, 3, 24 * kMeshes, 36 * kMeshes, kPrimitiveTriangles);
        for (int m = 0; m < kMeshes; ++m)
            device.DynamicBatchMesh(mesh.data, 0, 24, mesh.indices.data(), 0, 36);
        device.EndDynamicBatching(0);
        benchmark::ClobberMemory();
    }
    SetActiveGfxDevice(nullptr);
}
BENCHMARK(BM_DynamicBatchMesh);

void BM_DynamicBatchPlainLoopBaseline(benchmark::State& state)
{
    MeshFixture mesh;
    std::vector<float> outVertices(static_cast<size_t>(24) * 6 * kMeshes);
    std::vector<uint16_t> outIndices(static_cast<size_t>(36) * kMeshes);
    // Read column by column, with the translation in elements 12 to 14. The world matrix moves by
    // (1, 2, 3), so vertex 7 goes from (7, 1, 2) to (8, 3, 5).
    const float* m = mesh.world.m_Data;
    for (auto _ : state)
    {
        float* out = outVertices.data();
        uint16_t* outIndex = outIndices.data();
        for (int k = 0; k < kMeshes; ++k)
        {
            // Each copy's vertices follow those of the one before, so index 3 of mesh 2 becomes
            // 51.
            const uint16_t base = static_cast<uint16_t>(k * 24);
            for (int i = 0; i < 36; ++i)
                *outIndex++ = static_cast<uint16_t>(mesh.indices[i] + base);
            const float* in = mesh.vertices.data();
            for (int v = 0; v < 24; ++v, in += 6, out += 6)
            {
                out[0] = m[0] * in[0] + m[4] * in[1] + m[8] * in[2] + m[12];
                out[1] = m[1] * in[0] + m[5] * in[1] + m[9] * in[2] + m[13];
                out[2] = m[2] * in[0] + m[6] * in[1] + m[10] * in[2] + m[14];
                // The normal leaves out elements 12 to 14, since a translation must not change a
                // direction. It is not normalised again.
                out[3] = m[0] * in[3] + m[4] * in[4] + m[8] * in[5];
                out[4] = m[1] * in[3] + m[5] * in[4] + m[9] * in[5];
                out[5] = m[2] * in[3] + m[6] * in[4] + m[10] * in[5];
            }
        }
        benchmark::DoNotOptimize(outVertices.data());
        benchmark::DoNotOptimize(outIndices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DynamicBatchPlainLoopBaseline);
} // namespace

int main(int argc, char** argv)
{
    // Each row is a label, the benchmark measured and the one it is divided by. The names are
    // plain text, so renaming a BM_ function means changing its row too; the compiler does not
    // check it.
    return TestSupport::RunBenchmarksWithRatios(argc, argv, {
        {"PrepareValues 20 vectors, 4 matrices, 2 textures / memcpy (target <= 6)", "BM_PrepareValues", "BM_PrepareValuesMemcpyBaseline"},
        {"100 meshes through DynamicBatchMesh / plain loop (target <= 1.3)", "BM_DynamicBatchMesh", "BM_DynamicBatchPlainLoopBaseline"},
        {"ApplyGLSLProgram, 30 unchanged uniforms / 30 glUniform4fv (target <= 0.2, 0 GL calls)", "BM_ApplyGLSLProgramUnchanged", "BM_RawUniform4fvBaseline"},
        {"Metal DrawVBO, warm caches / the bare recorded draw call (target <= 4)", "BM_MetalDrawVBOWarm", "BM_MetalRecordedDrawBaseline"},
        {"Metal CommitBlock of 256 bytes / memcpy of the block (target <= 1.5)", "BM_MetalCommitBlock", "BM_MetalCommitBlockMemcpyBaseline"},
    });
}
