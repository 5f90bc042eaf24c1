/*
 * Checks static and dynamic batching, which merge meshes into one index list and draw it with one
 * call, and the copy helpers that move indices to their new base. A batch is begun, filled with
 * meshes or sprites and ended; after that the tests read the indices from the VBO or from the null
 * device's dynamic chunk, and the totals from the device stats. Begin and end have to pair up, and
 * a refused part must leave nothing behind except its logged error. Refusals are therefore tested
 * against exact indices, or against a second batch built without the refused part. The last tests
 * call the copy helpers directly on small arrays.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/BatchCopy.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"

namespace
{
// Vertices of positions and normals in one stream.
struct MeshData
{
    // Holds the memory that data.buffer points into. It must not be resized after construction,
    // and a copied MeshData would still point at the vector of the original.
    std::vector<float> floats;
    VertexBufferData data;

    // Vertex v sits at (v, 1, 0) with the normal (0, 1, 0), so x tells which source vertex ended
    // up where in a chunk.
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
        // Normals start 12 bytes in, behind three position floats; six floats of 4 bytes make the
        // stride of 24.
        data.channels[kShaderChannelNormal] = {0, 12, 0, 3};
        data.streams[0].channelMask = 3;
        data.streams[0].stride = 24;
        data.buffer = reinterpret_cast<uint8_t*>(floats.data());
        // The size in bytes, 384 for 16 vertices. The test that asks for vertices past the mesh
        // data depends on it being exact.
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
    // The first strip has five indices, an odd count, so its last index is repeated once. The join
    // then adds 4 and 5, and the second strip starts at position 8. An even start keeps the
    // winding of its triangles, since a strip flips the winding with each index.
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8};
    EXPECT_EQ(vbo.GetLastDrawnIndices(), expected);
    EXPECT_EQ(device->GetMaxStaticBatchIndices(), 49152);
    const GfxDeviceStats& stats = device->GetStats();
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.batchedDrawCalls, 2);
    // A strip of 12 indices counts as 12 - 2 = 10 triangles, the degenerate ones of the join
    // included.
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
    // Refused as a whole, not cut to fit: 30000 + 30000 is 60000, while the next part brings the
    // total to 30000 + 19152 = 49152, exactly the limit.
    device->StaticBatchMesh(0, 8, indices.data(), 0, 30000); // would pass 49152
    device->StaticBatchMesh(0, 8, indices.data(), 0, 19152); // fills it exactly
    device->EndStaticBatching(vbo, Matrix4x4f(), 0);
    EXPECT_EQ(log.CountErrorsStartingWith("Static batch exceeds"), 1u);
    EXPECT_EQ(vbo.GetLastDrawnIndices().size(), 49152u);
    // The refused part does not count as a batched draw call.
    EXPECT_EQ(device->GetStats().batchedDrawCalls, 2);
}

// A part without its index data, or whose vertex range passes what the buffer's int range holds, is left
// out with one error; the parts around it draw as they would without it.
TEST(StaticBatching, PartsWithoutIndexDataOrPastAnIntRangeAreLeftOut)
{
    const uint16_t first[3] = {0, 1, 2};
    const uint16_t second[3] = {3, 4, 5};
    struct HostileStaticPart
    {
        const char* name;
        uint32_t firstVertex, vertexCount;
        const uint16_t* indices;
        const char* error;
    };
    // In the second case both numbers fit on their own, but their sum 0x80000010 passes the
    // largest int, 0x7FFFFFFF. In the third the count alone is already one past it.
    const HostileStaticPart parts[] = {
        {"no index data", 0, 3, nullptr, "Static batch mesh has indices but no index data"},
        {"a range past the int range", 0x7FFFFFF0u, 0x20u, first, "Static batch mesh vertex range is too large"},
        {"a count past the int range", 0, 0x80000000u, first, "Static batch mesh vertex range is too large"},
    };
    for (const HostileStaticPart& part : parts)
    {
        SCOPED_TRACE(part.name);
        ScopedRecordingGfxDevice device;
        NullVBO vbo;
        TestSupport::LogCapture log;
        device->BeginStaticBatching(ChannelAssigns(), kPrimitiveTriangles);
        device->StaticBatchMesh(0, 3, first, 0, 3);
        // Placed between two good parts, so that a wrong vertex range or leftover indices would
        // show in the part after it or in the totals.
        device->StaticBatchMesh(part.firstVertex, part.vertexCount, part.indices, 0, 3);
        device->StaticBatchMesh(3, 3, second, 0, 3);
        device->EndStaticBatching(vbo, Matrix4x4f(), 0);
        EXPECT_EQ(log.CountErrorsStartingWith(part.error), 1u);
        EXPECT_EQ(vbo.GetLastDrawnIndices(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(device->GetStats().batchedDrawCalls, 2);
        EXPECT_EQ(device->GetStats().batchedVertices, 6);
        EXPECT_EQ(device->GetStats().vertices, 6);
    }
}

// An end without a begin, or a part outside a batch, draws nothing with one error: the batch state is an
// earlier batch's (already drawn), or one whose scratch went with its device.
TEST(StaticBatching, CallsOutsideABatchDrawNothing)
{
    const uint16_t indices[3] = {0, 1, 2};
    {
        // Goes away with its device at the end of this block, so that the calls below meet a batch
        // state left over from another device.
        ScopedRecordingGfxDevice earlier;
        NullVBO vbo;
        earlier->BeginStaticBatching(ChannelAssigns(), kPrimitiveTriangles);
        earlier->StaticBatchMesh(0, 3, indices, 0, 3);
        earlier->EndStaticBatching(vbo, Matrix4x4f(), 0);
    }
    ScopedRecordingGfxDevice device;
    NullVBO vbo;
    TestSupport::LogCapture log;
    device->EndStaticBatching(vbo, Matrix4x4f(), 0);
    device->StaticBatchMesh(0, 3, indices, 0, 3);
    // Neither of the two stray calls may draw the earlier device's indices again.
    EXPECT_EQ(device->GetStats().drawCalls, 0);
    device->BeginStaticBatching(ChannelAssigns(), kPrimitiveTriangles);
    device->StaticBatchMesh(0, 3, indices, 0, 3);
    device->EndStaticBatching(vbo, Matrix4x4f(), 0);
    // The batch was drawn by the line before; a second end must not repeat it.
    device->EndStaticBatching(vbo, Matrix4x4f(), 0);
    device->StaticBatchMesh(0, 3, indices, 0, 3);
    // One error from the end before any batch on this device and one from the end after the
    // finished batch. The stray parts below add up the same way.
    EXPECT_EQ(log.CountErrorsStartingWith("EndStaticBatching without BeginStaticBatching"), 2u);
    EXPECT_EQ(log.CountErrorsStartingWith("Static batch mesh outside BeginStaticBatching and EndStaticBatching"), 2u);
    EXPECT_EQ(device->GetStats().drawCalls, 1);
    EXPECT_EQ(device->GetStats().batches, 1);
    EXPECT_EQ(vbo.GetLastDrawnIndices(), (std::vector<uint16_t>{0, 1, 2}));
}

TEST(DynamicBatching, AnEndWithoutABeginDrawsNothing)
{
    ScopedRecordingGfxDevice device;
    MeshData mesh(4);
    const uint16_t indices[3] = {0, 1, 2};
    TestSupport::LogCapture log;
    device->BeginDynamicBatching(ChannelAssigns(), 3, 4, 3, kPrimitiveTriangles);
    device->DynamicBatchMesh(mesh.data, 0, 3, indices, 0, 3);
    device->EndDynamicBatching(0);
    // Logs the one error and leaves the stats at the single draw of the first end.
    device->EndDynamicBatching(0);
    EXPECT_EQ(log.CountErrorsStartingWith("EndDynamicBatching without BeginDynamicBatching"), 1u);
    EXPECT_EQ(device->GetStats().drawCalls, 1);
    EXPECT_EQ(device->GetStats().batches, 1);
}

TEST(DynamicBatching, QuadsBecomeTrianglesRebasedIntoTheChunk)
{
    ScopedRecordingGfxDevice device;
    MeshData mesh(16);
    Matrix4x4f world;
    world.MakeTranslation(Vector3f(10.0F, 0.0F, 0.0F));
    device->SetWorldMatrix(world);
    const uint16_t quads[8] = {4, 5, 6, 7, 8, 9, 10, 11};
    // The index room of 8 is counted in quad indices. Two quads turn into 12 triangle indices,
    // which the chunk must still take.
    device->BeginDynamicBatching(ChannelAssigns(), 3, 100, 8, kPrimitiveQuads);
    device->DynamicBatchMesh(mesh.data, 4, 8, quads, 0, 8);
    device->EndDynamicBatching(0);

    NullDynamicVBO& chunk = device->GetNullDynamicVBO();
    ASSERT_EQ(chunk.GetChunkIndexCount(), 12u);
    // A quad a, b, c, d becomes a, b, c and a, c, d. Indices are also moved to the mesh's place in
    // the chunk: it starts at source vertex 4 and lands at 0, so 4, 5, 6, 7 gives 0, 1, 2, 0, 2,
    // 3.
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
    // The expected chunk code, indexed by primitive type; types 0 and 4 share code 0.
    const int expected[6] = {0, 3, 6, 4, 0, 5};
    for (int type = 0; type < 6; ++type)
    {
        EXPECT_EQ(DynamicVBOTopologyForPrimitive(type), expected[type]) << "primitive type " << type;
        ScopedRecordingGfxDevice device;
        device->BeginDynamicBatching(ChannelAssigns(), 1, 4, 4, type);
        // A batch without a mesh is enough here, since the code is already fixed when the chunk is
        // reserved.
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
    // Room for 6 vertices and 20 indices, so it is the vertices that run out: two meshes use 3 + 3
    // and the third would need 9.
    device->BeginDynamicBatching(ChannelAssigns(), 1, 6, 20, kPrimitiveTriangleStrip);
    device->DynamicBatchMesh(mesh.data, 0, 3, strip, 0, 3);
    device->DynamicBatchMesh(mesh.data, 0, 3, strip, 0, 3);
    device->DynamicBatchMesh(mesh.data, 0, 3, strip, 0, 3); // no room for more vertices
    device->EndDynamicBatching(0);
    // Three indices are odd, so the 2 is repeated; the join adds 2 and 3, then the second strip
    // follows with 3 added to its indices. Its own last index is repeated as well, and the refused
    // third mesh adds nothing, not even a join.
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
    // The first index of the second sprite. Sprite indices count from the sprite's own first
    // vertex, so they move up by the 4 vertices already in the chunk.
    EXPECT_EQ(chunk.GetChunkIndices()[6], 4);
    SpriteVertex out;
    // The third vertex, (1, 1, 0): its y is moved by the matrix to 1 + 5 = 6, and its texture
    // coordinate is copied unchanged.
    std::memcpy(&out, chunk.GetChunkVertices() + 2 * sizeof(SpriteVertex), sizeof(out));
    EXPECT_FLOAT_EQ(out.y, 6.0F);
    EXPECT_FLOAT_EQ(out.u, 1.0F);
    // Adds 7 triangles and 3 draw calls as one more batch. Together with the 2 sprites of 2
    // triangles each, that makes 2 batches, 2 + 3 = 5 draw calls and 4 + 7 = 11 triangles.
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
    // Takes up two vertices but leaves the index list empty, so the next strip has no last index
    // to join to. It must start without a join and still be moved up by 2.
    device->DynamicBatchMesh(mesh.data, 0, 2, strip, 0, 0); // vertices, no indices
    device->DynamicBatchMesh(mesh.data, 0, 4, strip, 0, 4);
    device->EndDynamicBatching(0);
    const uint16_t expected[4] = {2, 3, 4, 5};
    NullDynamicVBO& chunk = device->GetNullDynamicVBO();
    ASSERT_EQ(chunk.GetChunkIndexCount(), 4u);
    EXPECT_EQ(std::memcmp(chunk.GetChunkIndices(), expected, sizeof(expected)), 0);
}

namespace
{
// What a batch's chunk holds once it is drawn.
struct BatchedChunk
{
    // Copies, because the device that owns the chunk is gone once BatchMeshParts returns.
    std::vector<uint16_t> indices;
    std::vector<uint8_t> vertices;
    int batchedDrawCalls = 0;
    size_t errors = 0;
};

struct BatchedMeshPart
{
    uint32_t firstVertex, vertexCount;
    // Numbered as in the source mesh, not from firstVertex; the test cases also put indices here
    // that lie outside the part's range.
    std::vector<uint16_t> indices;
};

// A batch of positions and normals (24-byte vertices) in a chunk of 64 vertices and 64 indices: the parts
// are batched in order from a mesh of 16 vertices, with between() called after the first (when given).
BatchedChunk BatchMeshParts(int primitiveType, const std::vector<BatchedMeshPart>& parts,
                            const char* error = "Dynamic batch mesh has an index outside its own vertices",
                            const std::function<void(GfxDevice&, const MeshData&)>& between = nullptr)
{
    // A new device for each call, so two results can be compared without stats or chunk contents
    // carrying over.
    ScopedRecordingGfxDevice device;
    MeshData mesh(16);
    TestSupport::LogCapture log;
    // Large enough for the good parts used below, so a refusal is not simply down to a full chunk.
    device->BeginDynamicBatching(ChannelAssigns(), 3, 64, 64, primitiveType);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const BatchedMeshPart& part = parts[i];
        device->DynamicBatchMesh(mesh.data, part.firstVertex, part.vertexCount, part.indices.data(), 0,
                                 static_cast<uint32_t>(part.indices.size()));
        // Runs with one good part already in the chunk and another to come, so a call that
        // disturbs the running vertex or index counts changes the part behind it. An empty
        // function is skipped.
        if (i == 0 && between)
            between(*device, mesh);
    }
    device->EndDynamicBatching(0);
    NullDynamicVBO& chunk = device->GetNullDynamicVBO();
    BatchedChunk result;
    // Read after the end call and before the device leaves scope; the vertex bytes below are count
    // times stride, for example 8 * 24 = 192 for two parts of four vertices.
    result.indices.assign(chunk.GetChunkIndices(), chunk.GetChunkIndices() + chunk.GetChunkIndexCount());
    result.vertices.assign(chunk.GetChunkVertices(),
                           chunk.GetChunkVertices() + chunk.GetChunkVertexCount() * chunk.GetChunkStride());
    result.batchedDrawCalls = device->GetStats().batchedDrawCalls;
    result.errors = log.CountErrorsStartingWith(error);
    return result;
}
} // namespace

// A mesh whose index names a vertex outside its own range would name another mesh's vertex in the chunk,
// or one past those the chunk holds: it is left out with one error, and the batch is the one built without it.
TEST(DynamicBatching, AMeshWhoseIndexLeavesItsOwnVerticesIsLeftOut)
{
    // The stray part goes between two copies of the good one.
    struct StrayMeshCase
    {
        const char* name;
        int primitiveType;
        BatchedMeshPart good, stray;
    };
    // The good part owns vertices 4 to 7, so 8 is one past the end and 3 one before the start.
    // With no vertices even index 4 is outside. In the last strip the first four indices are valid
    // and the fifth is not, so a mesh that fails at its very end must not leave its beginning in
    // the chunk.
    const StrayMeshCase cases[] = {
        {"one past its last vertex", kPrimitiveTriangles, {4, 4, {4, 5, 6}}, {4, 4, {4, 5, 8}}},
        {"below its first vertex", kPrimitiveTriangles, {4, 4, {4, 5, 6}}, {4, 4, {3, 4, 5}}},
        {"no vertices", kPrimitiveTriangles, {4, 4, {4, 5, 6}}, {4, 0, {4, 4, 4}}},
        {"a quad's last index", kPrimitiveQuads, {4, 4, {4, 5, 6, 7}}, {4, 4, {4, 5, 6, 9}}},
        {"a strip's first index", kPrimitiveTriangleStrip, {4, 4, {4, 5, 6, 7}}, {4, 4, {12, 5, 6}}},
        {"a strip's last index", kPrimitiveTriangleStrip, {4, 4, {4, 5, 6, 7}}, {4, 4, {4, 5, 6, 7, 8}}},
    };
    for (const StrayMeshCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The batch as it should look, without the stray part.
        const BatchedChunk expected = BatchMeshParts(c.primitiveType, {c.good, c.good});
        const BatchedChunk batched = BatchMeshParts(c.primitiveType, {c.good, c.stray, c.good});
        EXPECT_EQ(batched.errors, 1u);
        EXPECT_EQ(expected.errors, 0u);
        // Equal indices mean that no join to the stray strip is left behind; equal vertices mean
        // that its vertices took no room.
        EXPECT_EQ(batched.indices, expected.indices);
        EXPECT_EQ(batched.vertices, expected.vertices);
        EXPECT_EQ(batched.batchedDrawCalls, 2);
    }
}

// The same for sprites, whose indices count from their first vertex.
TEST(DynamicBatching, ASpriteWhoseIndexIsPastItsVerticesIsLeftOut)
{
    // Position and uv0 (tinted), or position, colour and uv0 as the chunk lays them out.
    const float sprite[4][5] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}};
    // The fourth float fills the place of the four colour bytes, which brings the vertex to 24
    // bytes; the tinted form has 20 and gets its colour from the call.
    const float laidOut[4][6] = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0}, {1, 1, 0, 0, 1, 1}, {0, 1, 0, 0, 0, 1}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Index 4 is one past the last of the sprite's four vertices. It comes last, after five valid
    // ones.
    const uint16_t stray[6] = {0, 1, 2, 0, 2, 4};
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    const auto* tintedVertices = reinterpret_cast<const uint8_t*>(sprite);
    const auto* vertices = reinterpret_cast<const uint8_t*>(laidOut);
    for (bool tinted : {false, true})
    {
        SCOPED_TRACE(tinted ? "tinted" : "copied as they are");
        std::vector<uint16_t> expectedIndices;
        std::vector<uint8_t> expectedVertices;
        // The run without the stray must come first, since it fills the expected values that the
        // second run is compared with.
        for (bool withStray : {false, true})
        {
            ScopedRecordingGfxDevice device;
            TestSupport::LogCapture log;
            Matrix4x4f m;
            m.MakeTranslation(Vector3f(0.0F, 5.0F, 0.0F));
            // Exactly room for three sprites, 3 * 4 vertices and 3 * 6 indices, so the stray one
            // fails on its index and not for want of space.
            device->BeginDynamicBatching(ChannelAssigns(), mask, 12, 18, kPrimitiveTriangles);
            // A null entry marks the place where the run without the stray has nothing to batch.
            for (const uint16_t* batched : {indices, withStray ? stray : nullptr, indices})
            {
                if (batched == nullptr)
                    continue;
                if (tinted)
                    device->DynamicBatchSprite(m, tintedVertices, 4, batched, 6, 0xFF00FF00u);
                else
                    device->DynamicBatchSprite(m, vertices, 4, 24, batched, 6);
            }
            device->EndDynamicBatching(0);
            NullDynamicVBO& chunk = device->GetNullDynamicVBO();
            const std::vector<uint16_t> chunkIndices(chunk.GetChunkIndices(),
                                                     chunk.GetChunkIndices() + chunk.GetChunkIndexCount());
            const std::vector<uint8_t> chunkVertices(
                chunk.GetChunkVertices(), chunk.GetChunkVertices() + chunk.GetChunkVertexCount() * chunk.GetChunkStride());
            EXPECT_EQ(log.CountErrorsStartingWith("Dynamic batch sprite has an index past its vertices"),
                      withStray ? 1u : 0u);
            EXPECT_EQ(device->GetStats().batchedDrawCalls, 2);
            if (!withStray)
            {
                expectedIndices = chunkIndices;
                expectedVertices = chunkVertices;
                continue;
            }
            EXPECT_EQ(chunkIndices, expectedIndices);
            EXPECT_EQ(chunkVertices, expectedVertices);
        }
    }
}

// Counts that would wrap the chunk's room check, vertices past the source's data and counts without data
// are refused with one error each; the batch is the one built without the call.
TEST(DynamicBatching, HostileCountsAndMissingDataAreRefused)
{
    using Call = std::function<void(GfxDevice&, const MeshData&)>;
    struct HostileBatchCase
    {
        const char* name;
        int primitiveType;
        const char* error;
        // Called once, after the first good mesh, when the chunk already holds some vertices and
        // indices. The cases where sums wrap depend on that.
        Call call;
    };
    // Positions and normals as the chunk lays them out; sprite indices count from the sprite's first vertex.
    static const float kSprite[4][6] = {};
    // Static, so the lambdas below can use it without a capture.
    static const uint16_t kSpriteIndices[3] = {0, 1, 2};
    static const uint16_t kIndices[3] = {4, 5, 6};
    const HostileBatchCase cases[] = {
        {"vertices past the mesh data", kPrimitiveTriangles, "Dynamic batch mesh vertices lie past its vertex data",
         [](GfxDevice& d, const MeshData& m) {
             // Ten vertices from vertex 10 reach vertex 19, while the mesh has 16. The indices
             // themselves are inside the requested range, so the vertex data is what decides.
             const uint16_t indices[3] = {10, 11, 12};
             d.DynamicBatchMesh(m.data, 10, 10, indices, 0, 3);
         }},
        {"a vertex count that wraps the room check", kPrimitiveTriangles, "Dynamic batch exceeds its chunk",
         [](GfxDevice& d, const MeshData&) {
             VertexBufferData zeros; // no buffer: read as zeros
             // Four vertices are in the chunk by now, and 4 + 0xFFFFFFFF is 3 in 32 bits, which
             // would seem to fit into 64.
             d.DynamicBatchMesh(zeros, 0, 0xFFFFFFFFu, kIndices, 0, 3);
         }},
        {"quads of a huge index count", kPrimitiveQuads, "Dynamic batch exceeds its chunk",
         [](GfxDevice& d, const MeshData& m) { d.DynamicBatchMesh(m.data, 4, 4, kIndices, 0, 0xFFFFFFF0u); }},
        {"mesh indices without index data", kPrimitiveTriangles,
         "Dynamic batch mesh has indices but no index data",
         [](GfxDevice& d, const MeshData& m) { d.DynamicBatchMesh(m.data, 4, 4, nullptr, 0, 3); }},
        {"sprite vertices without vertex data", kPrimitiveTriangles, "Dynamic batch sprite has counts but no data",
         [](GfxDevice& d, const MeshData&) { d.DynamicBatchSprite(Matrix4x4f(), nullptr, 4, 24, kSpriteIndices, 3); }},
        {"a sprite index count that wraps the room check", kPrimitiveTriangles, "Dynamic batch exceeds its chunk",
         [](GfxDevice& d, const MeshData&) {
             // The chunk holds three indices at this point, and 3 + 0xFFFFFFFD is 0 in 32 bits, so
             // a plain sum would pass the room check.
             d.DynamicBatchSprite(Matrix4x4f(), reinterpret_cast<const uint8_t*>(kSprite), 4, 24, kSpriteIndices,
                                  0xFFFFFFFFu - 2);
         }},
    };
    for (const HostileBatchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Quads need four indices for one whole primitive, triangles three; both use the same four
        // vertices.
        const BatchedMeshPart good = {4, 4, c.primitiveType == kPrimitiveQuads ? std::vector<uint16_t>{4, 5, 6, 7}
                                                                              : std::vector<uint16_t>{4, 5, 6}};
        const BatchedChunk expected = BatchMeshParts(c.primitiveType, {good, good}, c.error);
        // The same two good parts, with the refused call in between.
        const BatchedChunk batched = BatchMeshParts(c.primitiveType, {good, good}, c.error, c.call);
        EXPECT_EQ(batched.errors, 1u);
        EXPECT_EQ(batched.indices, expected.indices);
        EXPECT_EQ(batched.vertices, expected.vertices);
        EXPECT_EQ(batched.batchedDrawCalls, 2);
    }
}

// A chunk larger than a chunk's 32-bit sizes is not reserved by the null device, as by the others: its
// batch takes nothing and draws nothing.
TEST(DynamicBatching, AChunkPastWhatItsCountsHoldIsNotReserved)
{
    ScopedRecordingGfxDevice device;
    MeshData mesh(8);
    const uint16_t indices[3] = {0, 1, 2};
    TestSupport::LogCapture log;
    // With this vertex count the chunk's byte size no longer fits in 32 bits, whatever the stride
    // is above 1.
    device->BeginDynamicBatching(ChannelAssigns(), 0x3F, 0xFFFFFFFFu, 64, kPrimitiveTriangles);
    // Refused for lack of room because nothing was reserved, which gives the second of the two
    // errors.
    device->DynamicBatchMesh(mesh.data, 0, 3, indices, 0, 3);
    device->EndDynamicBatching(0);
    EXPECT_EQ(log.CountErrorsStartingWith("Dynamic geometry chunk of 4294967295 vertices and 64 indices"), 1u);
    EXPECT_EQ(log.CountErrorsStartingWith("Dynamic batch exceeds its chunk"), 1u);
    EXPECT_EQ(device->GetStats().drawCalls, 0);
    EXPECT_EQ(device->GetStats().batchedDrawCalls, 0);
}

TEST(BatchCopy, OffsetIndicesJoinStripsAfterWrittenIndices)
{
    uint16_t out[16] = {9, 8, 7};
    const uint16_t source[5] = {0, 1, 2, 3, 4};
    // Two indices skipped at the source, the four vertices from vertex 1 moved to vertex 10.
    const size_t written = AppendIndicesWithOffset(out, 3, source, 4, 3, 1, 4, 10, true);
    const uint16_t expected[9] = {9, 8, 7, 7, 11, 11, 12, 13, 13};
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(std::memcmp(out, expected, sizeof(expected)), 0);
    // Without the strip flag there is no join and no padding, just the two moved indices.
    EXPECT_EQ(AppendIndicesWithOffset(out, 0, source, 0, 2, 0, 2, 5, false), 2u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
}

// The copy takes an index only inside [firstVertex, firstVertex + vertexCount), as far as 16-bit indices
// reach; an index it takes is written moved by (baseVertex - firstVertex), in 16 bits.
TEST(BatchCopy, CheckedOffsetIndicesStayInsideTheSourceVertices)
{
    struct CheckedIndexCase
    {
        uint16_t index;
        uint32_t firstVertex, vertexCount;
        bool taken;
    };
    // Some ranges mislead arithmetic that is too narrow: 65536 is 0 in 16 bits, so index 0 would
    // seem to belong to it, and 1 + 0xFFFFFFFF is 0 in 32 bits. A count of 70000 is still fine for
    // index 65535, which lies inside the range.
    const CheckedIndexCase cases[] = {
        {10, 10, 1, true},         {9, 10, 1, false},      {11, 10, 1, false},   {0, 0, 0, false},
        {65535, 65535, 1, true},   {65535, 0, 70000, true}, {0, 65536, 4, false}, {4, 70000, 4, false},
        {65535, 65534, 1, false},  {0, 1, 0xFFFFFFFFu, false},
    };
    for (const CheckedIndexCase& c : cases)
    {
        uint16_t checked[2] = {};
        const uint16_t source[1] = {c.index};
        const size_t written = AppendIndicesWithOffset(checked, 0, source, 0, 1, c.firstVertex, c.vertexCount, 3, false);
        // A refused index is reported through the special return value in place of a count, so
        // callers have to compare with it before adding the result to a position.
        EXPECT_EQ(written, c.taken ? 1u : static_cast<size_t>(kBatchIndexOutOfRange))
            << c.index << " of " << c.vertexCount << " from " << c.firstVertex;
        if (c.taken)
        {
            // The sum is cut to 16 bits: 65535 + 3 from first vertex 0 is 65538, written as 2.
            EXPECT_EQ(checked[0], static_cast<uint16_t>(c.index + 3u - c.firstVertex)) << c.index;
        }
    }
}

TEST(BatchCopy, QuadConversionStopsAtTheDestination)
{
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint16_t out[12] = {};
    // The 12 is a size in bytes, six 16-bit indices. One quad needs all six, so the second quad is
    // not converted although the array has space for it.
    uint16_t* end = QuadIndicesToTriangles(out, 12, quads, 2); // room for one quad
    EXPECT_EQ(end - out, 6);
    const uint16_t expected[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(std::memcmp(out, expected, sizeof(expected)), 0);
    // The array started zeroed, so a 0 here shows that nothing was written past the stated room;
    // the second quad would have put its 4 in this place.
    EXPECT_EQ(out[6], 0);
}
