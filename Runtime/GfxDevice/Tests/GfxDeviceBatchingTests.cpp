#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/BatchCopy.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"

namespace
{
// Vertices of positions and normals in one stream.
struct MeshData
{
    std::vector<float> floats;
    VertexBufferData data;

    explicit MeshData(int vertexCount)
    {
        floats.resize(static_cast<size_t>(vertexCount) * 6);
        for (int v = 0; v < vertexCount; ++v)
        {
            float* p = &floats[v * 6];
            p[0] = static_cast<float>(v);
            p[1] = 1.0F;
            p[2] = 0.0F;
            p[3] = 0.0F;
            p[4] = 1.0F;
            p[5] = 0.0F;
        }
        data.channels[kShaderChannelVertex] = {0, 0, 0, 3};
        data.channels[kShaderChannelNormal] = {0, 12, 0, 3};
        data.streams[0].channelMask = 3;
        data.streams[0].stride = 24;
        data.buffer = reinterpret_cast<uint8_t*>(floats.data());
        data.bufferSize = static_cast<int32_t>(floats.size() * sizeof(float));
        data.vertexCount = vertexCount;
    }
};
} // namespace

TEST(StaticBatching, StripJoinsAndPadsOddMeshes)
{
    ScopedRecordingGfxDevice device;
    NullVBO vbo;
    const uint16_t first[5] = {0, 1, 2, 3, 4};
    const uint16_t second[4] = {5, 6, 7, 8};
    device->BeginStaticBatching(ChannelAssigns(), kPrimitiveTriangleStrip);
    device->StaticBatchMesh(0, 5, first, 0, 5);
    device->StaticBatchMesh(5, 4, second, 0, 4);
    Matrix4x4f world;
    device->EndStaticBatching(vbo, world, 0);
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8};
    EXPECT_EQ(vbo.GetLastDrawnIndices(), expected);
    EXPECT_EQ(device->GetMaxStaticBatchIndices(), 49152);
    const GfxDeviceStats& stats = device->GetStats();
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.batchedDrawCalls, 2);
    EXPECT_EQ(stats.batchedTriangles, 10);
    EXPECT_EQ(stats.batchedVertices, 9);
    EXPECT_EQ(stats.drawCalls, 1);
}

TEST(StaticBatching, ScratchIsBounded)
{
    ScopedRecordingGfxDevice device;
    NullVBO vbo;
    std::vector<uint16_t> indices(30000, 7);
    TestSupport::LogCapture log;
    device->BeginStaticBatching(ChannelAssigns(), kPrimitiveTriangles);
    device->StaticBatchMesh(0, 8, indices.data(), 0, 30000);
    device->StaticBatchMesh(0, 8, indices.data(), 0, 30000); // would pass 49152
    device->StaticBatchMesh(0, 8, indices.data(), 0, 19152); // fills it exactly
    device->EndStaticBatching(vbo, Matrix4x4f(), 0);
    EXPECT_EQ(log.CountErrorsStartingWith("Static batch exceeds"), 1u);
    EXPECT_EQ(vbo.GetLastDrawnIndices().size(), 49152u);
    EXPECT_EQ(device->GetStats().batchedDrawCalls, 2);
}

TEST(DynamicBatching, QuadsBecomeTrianglesRebasedIntoTheChunk)
{
    ScopedRecordingGfxDevice device;
    MeshData mesh(16);
    Matrix4x4f world;
    world.MakeTranslation(Vector3f(10.0F, 0.0F, 0.0F));
    device->SetWorldMatrix(world);
    const uint16_t quads[8] = {4, 5, 6, 7, 8, 9, 10, 11};
    device->BeginDynamicBatching(ChannelAssigns(), 3, 100, 8, kPrimitiveQuads);
    device->DynamicBatchMesh(mesh.data, 4, 8, quads, 0, 8);
    device->EndDynamicBatching(0);

    NullDynamicVBO& chunk = device->GetNullDynamicVBO();
    ASSERT_EQ(chunk.GetChunkIndexCount(), 12u);
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(chunk.GetChunkIndices(), expected, sizeof(expected)), 0);
    EXPECT_EQ(chunk.GetChunkVertexCount(), 8u);
    EXPECT_EQ(chunk.GetChunkStride(), 24u);
    float first[6];
    std::memcpy(first, chunk.GetChunkVertices(), sizeof(first));
    EXPECT_FLOAT_EQ(first[0], 14.0F); // vertex 4 moved by the world matrix
    EXPECT_FLOAT_EQ(first[4], 1.0F);  // normals are not translated
    EXPECT_EQ(device->GetStats().batchedTriangles, 4);
    EXPECT_EQ(device->GetStats().triangles, 4);
}

TEST(DynamicBatching, ChunkCodeByPrimitiveType)
{
    const int expected[6] = {0, 3, 6, 4, 0, 5};
    for (int type = 0; type < 6; ++type)
    {
        EXPECT_EQ(DynamicVBOTopologyForPrimitive(type), expected[type]) << "primitive type " << type;
        ScopedRecordingGfxDevice device;
        device->BeginDynamicBatching(ChannelAssigns(), 1, 4, 4, type);
        device->EndDynamicBatching(0);
        EXPECT_EQ(device->GetNullDynamicVBO().GetChunkTopology(), expected[type]) << "primitive type " << type;
    }
}

TEST(DynamicBatching, StripsJoinAndOverflowIsRefused)
{
    ScopedRecordingGfxDevice device;
    MeshData mesh(8);
    const uint16_t strip[3] = {0, 1, 2};
    TestSupport::LogCapture log;
    device->BeginDynamicBatching(ChannelAssigns(), 1, 6, 20, kPrimitiveTriangleStrip);
    device->DynamicBatchMesh(mesh.data, 0, 3, strip, 0, 3);
    device->DynamicBatchMesh(mesh.data, 0, 3, strip, 0, 3);
    device->DynamicBatchMesh(mesh.data, 0, 3, strip, 0, 3); // no room for more vertices
    device->EndDynamicBatching(0);
    const uint16_t expected[10] = {0, 1, 2, 2, 2, 3, 3, 4, 5, 5};
    NullDynamicVBO& chunk = device->GetNullDynamicVBO();
    ASSERT_EQ(chunk.GetChunkIndexCount(), 10u);
    EXPECT_EQ(std::memcmp(chunk.GetChunkIndices(), expected, sizeof(expected)), 0);
    EXPECT_EQ(log.CountErrorsStartingWith("Dynamic batch exceeds"), 1u);
    EXPECT_EQ(device->GetStats().batchedDrawCalls, 2);
}

TEST(DynamicBatching, SpritesAndBatchingStats)
{
    ScopedRecordingGfxDevice device;
    // Position, colour and one texture coordinate: 24 bytes, as the chunk lays them out.
    struct SpriteVertex
    {
        float x, y, z;
        uint8_t color[4];
        float u, v;
    };
    SpriteVertex vertices[4] = {{0, 0, 0, {255, 0, 0, 255}, 0, 0}, {1, 0, 0, {0}, 1, 0}, {1, 1, 0, {0}, 1, 1}, {0, 1, 0, {0}, 0, 1}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(0.0F, 5.0F, 0.0F));
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    device->BeginDynamicBatching(ChannelAssigns(), mask, 8, 12, kPrimitiveTriangles);
    device->DynamicBatchSprite(m, reinterpret_cast<uint8_t*>(vertices), 4, sizeof(SpriteVertex), indices, 6);
    device->DynamicBatchSprite(m, reinterpret_cast<uint8_t*>(vertices), 4, sizeof(SpriteVertex), indices, 6);
    device->EndDynamicBatching(0);
    NullDynamicVBO& chunk = device->GetNullDynamicVBO();
    EXPECT_EQ(chunk.GetChunkIndices()[6], 4);
    SpriteVertex out;
    std::memcpy(&out, chunk.GetChunkVertices() + 2 * sizeof(SpriteVertex), sizeof(out));
    EXPECT_FLOAT_EQ(out.y, 6.0F);
    EXPECT_FLOAT_EQ(out.u, 1.0F);
    device->AddBatchingStats(7, 9, 3);
    EXPECT_EQ(device->GetStats().batches, 2);
    EXPECT_EQ(device->GetStats().batchedDrawCalls, 5);
    EXPECT_EQ(device->GetStats().batchedTriangles, 11);
}

TEST(DynamicBatching, StripAfterAMeshWithoutIndicesStartsFresh)
{
    ScopedRecordingGfxDevice device;
    MeshData mesh(8);
    const uint16_t strip[4] = {0, 1, 2, 3};
    device->BeginDynamicBatching(ChannelAssigns(), 1, 16, 16, kPrimitiveTriangleStrip);
    device->DynamicBatchMesh(mesh.data, 0, 2, strip, 0, 0); // vertices, no indices
    device->DynamicBatchMesh(mesh.data, 0, 4, strip, 0, 4);
    device->EndDynamicBatching(0);
    const uint16_t expected[4] = {2, 3, 4, 5};
    NullDynamicVBO& chunk = device->GetNullDynamicVBO();
    ASSERT_EQ(chunk.GetChunkIndexCount(), 4u);
    EXPECT_EQ(std::memcmp(chunk.GetChunkIndices(), expected, sizeof(expected)), 0);
}

TEST(BatchCopy, OffsetIndicesJoinStripsAfterWrittenIndices)
{
    uint16_t out[16] = {9, 8, 7};
    const uint16_t source[5] = {0, 1, 2, 3, 4};
    // Two indices skipped at the source, moved from vertex 1 to vertex 10.
    const size_t written = AppendIndicesWithOffset(out, 3, source, 4, 3, 1, 10, true);
    const uint16_t expected[9] = {9, 8, 7, 7, 11, 11, 12, 13, 13};
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(std::memcmp(out, expected, sizeof(expected)), 0);
    EXPECT_EQ(AppendIndicesWithOffset(out, 0, source, 0, 2, 0, 5, false), 2u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
}

TEST(BatchCopy, QuadConversionStopsAtTheDestination)
{
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint16_t out[12] = {};
    uint16_t* end = QuadIndicesToTriangles(out, 12, quads, 2); // room for one quad
    EXPECT_EQ(end - out, 6);
    const uint16_t expected[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(std::memcmp(out, expected, sizeof(expected)), 0);
    EXPECT_EQ(out[6], 0);
}
