// Per-mesh buffers and the streaming buffer of the OpenGL ES 3.0 device,
// drawn on a real ES 3.0 context.
#include <cstring>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/Tests/GLES30CallLog.h"
#include "Runtime/GfxDevice/Tests/GLES30DeviceFixture.h"
#include "Runtime/GfxDevice/opengles30/VertexBuffersGLES30.h"
#include "Runtime/GfxDevice/TestSupport/PositionChannelAssigns.h"

using namespace GLES30TestSupport;
using TestSupport::PositionAssigns;

namespace
{
// Four xyz corners, counter-clockwise from the bottom left, at z = 0. The index lists 0, 1, 2, 0,
// 2, 3 used below depend on this order.
std::vector<float> Quad(float left, float bottom, float right, float top)
{
    return {left, bottom, 0, right, bottom, 0, right, top, 0, left, top, 0};
}

// Describes the caller's floats without copying them: the result points into the vector, which
// must stay alive and must not be resized while the description is in use. One quad gives 4
// vertices in 48 bytes.
VertexBufferData PositionData(std::vector<float>& positions)
{
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    data.streams[0].channelMask = 1U << kShaderChannelVertex;
    // Three floats of four bytes, tightly packed. The byte counts in the tests below are multiples
    // of this 12.
    data.streams[0].stride = 12;
    data.buffer = reinterpret_cast<uint8_t*>(positions.data());
    data.bufferSize = static_cast<int32_t>(positions.size() * sizeof(float));
    data.vertexCount = static_cast<int32_t>(positions.size() / 3);
    return data;
}

// A logged DrawElements call starts with three arguments of its own, among them the mode at 0 and
// the count at 1; the index values GL was given follow, so a test can compare them directly.
std::vector<long long> IndicesOf(const GLCall& call)
{
    return std::vector<long long>(call.args.begin() + 3, call.args.end());
}

// The count is in indices, not bytes. Some callers pass a temporary list, so the pointer handed
// over is good only during this call.
void GLES30PutIndices(GLES3VBO& vbo, const std::vector<uint16_t>& indices)
{
    IndexBufferData indexData;
    indexData.indices = indices.data();
    indexData.count = static_cast<int32_t>(indices.size());
    vbo.UpdateIndexData(indexData);
}

// Each test starts inside an open frame with the viewport set and a solid green material, so a
// covered pixel reads as green and an untouched one as black.
class GLES30VertexBufferTest : public GfxDeviceGLES30Test
{
protected:
    void SetUp() override
    {
        GfxDeviceGLES30Test::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the code below would go on with a fixture that is not set up.
        if (HasFatalFailure())
            return;
        // Two frames in: a buffer never drawn counts as idle from then on.
        for (int frame = 0; frame < 2; ++frame)
        {
            m_Device->BeginFrame();
            m_Device->EndFrame();
        }
        // This frame stays open for the test body. A test that needs it closed, such as the one
        // for a lost context, ends it itself.
        m_Device->BeginFrame();
        m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
        const float green[4] = {0, 1, 0, 1};
        ASSERT_NO_FATAL_FAILURE(UseSolidColor(green));
    }
    DynamicGLES3VBO& Dynamic() { return static_cast<DynamicGLES3VBO&>(m_Device->GetDynamicVBO()); }
    // Builds a mesh with default stream modes. Despite its name it takes any positions and 16-bit
    // indices; the topology is chosen later, at the draw.
    GLES3VBO& QuadVBO(std::vector<float>& positions, const std::vector<uint16_t>& indices)
    {
        auto& vbo = static_cast<GLES3VBO&>(NewVBO());
        vbo.UpdateVertexData(PositionData(positions));
        GLES30PutIndices(vbo, indices);
        return vbo;
    }
    // One quad of two triangles whose vertex stream is rewritten through a
    // map: its buffers go round a ring while the GPU reads the one drawn.
    GLES3VBO& MappedQuadVBO(std::vector<float>& positions)
    {
        auto& vbo = static_cast<GLES3VBO&>(NewVBO());
        // The mode is set before the data arrives, so the first buffer is already of the dynamic
        // kind, which the ring test checks.
        vbo.SetVertexStreamMode(0, 2);
        vbo.UpdateVertexData(PositionData(positions));
        GLES30PutIndices(vbo, {0, 1, 2, 0, 2, 3});
        return vbo;
    }
};
} // namespace

// ES has no quad primitive, so each group of four indices has to be rewritten as two triangles
// before the draw. The test follows that from the logged indices to the pixels, the statistics and
// the buffers touched.
TEST_F(GLES30VertexBufferTest, QuadsBecomeTwoTrianglesEachAndDrawFromTheMeshBuffers)
{
    std::vector<float> positions = Quad(-0.9F, -0.9F, -0.1F, -0.1F);
    const std::vector<float> second = Quad(0.1F, 0.1F, 0.9F, 0.9F);
    positions.insert(positions.end(), second.begin(), second.end());
    GLES3VBO& vbo = QuadVBO(positions, {0, 1, 2, 3, 4, 5, 6, 7});
    GLES30CallLog log;
    // The statistics keep adding up, so tests take a value before the draw and compare the
    // difference.
    const int drawCalls = m_Device->GetStats().drawCalls;
    vbo.DrawVBO(PositionAssigns(), 0, 8, kPrimitiveQuads, 0, 8);
    ASSERT_EQ(log.Named("DrawElements").size(), 1u);
    // A quad a, b, c, d becomes a, b, c and a, c, d, so 4, 5, 6, 7 turns into 4, 5, 6, 4, 6, 7.
    EXPECT_EQ(IndicesOf(log.Named("DrawElements")[0]), (std::vector<long long>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(log.Named("DrawElements")[0].args[0], GL_TRIANGLES);
    EXPECT_EQ(m_Device->GetStats().drawCalls, drawCalls + 1);
    const std::vector<uint8_t> pixels = ReadAll();
    EXPECT_EQ(PixelAt(pixels, 16, 16), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 48, 48), (Pixel{0, 255, 0, 255}));
    // This pixel lies in neither quad; it would turn green if indices of the two quads were mixed.
    EXPECT_EQ(PixelAt(pixels, 16, 48), (Pixel{0, 0, 0, 255}));
    EXPECT_FALSE(vbo.GetIndexBuffer()->UsedRecently()) << "quads draw from converted indices";
    EXPECT_TRUE(vbo.GetCurrentStreamBuffer(0)->UsedRecently());
    // Eight vertices of 12 bytes and eight indices of 2 make 112 bytes. The twelve converted
    // indices are not counted as the mesh's memory.
    EXPECT_EQ(vbo.GetBufferMemoryBytes(), 8 * 12 + 8 * 2);
}

// Writing into a buffer the GPU may still read would stall or change an earlier draw. Mapping a
// stream that has been drawn therefore moves on to another buffer, and the test follows the
// pointers round the ring.
TEST_F(GLES30VertexBufferTest, MappingAStreamTheGPUReadsMovesThroughARingOfThree)
{
    std::vector<float> positions = Quad(-0.9F, -0.9F, -0.5F, -0.5F);
    GLES3VBO& vbo = MappedQuadVBO(positions);
    DataBufferGLES30* first = vbo.GetCurrentStreamBuffer(0);
    EXPECT_EQ(first->GetKind(), kDataBufferArrayDynamic);

    // Not drawn yet: mapping writes the same buffer.
    VertexStreamData mapped;
    ASSERT_TRUE(vbo.MapVertexStream(mapped, 0));
    vbo.UnmapVertexStream(0);
    EXPECT_EQ(vbo.GetCurrentStreamBuffer(0), first);

    std::vector<DataBufferGLES30*> handedOut;
    // Bottom right, top right and top left. With the bottom left quad the mesh starts with, each
    // corner is covered once.
    const float steps[3][4] = {{0.5F, -0.9F, 0.9F, -0.5F}, {0.5F, 0.5F, 0.9F, 0.9F}, {-0.9F, 0.5F, -0.5F, 0.9F}};
    for (const auto& step : steps)
    {
        // The draw marks the current buffer as in use, and this is what makes the following map
        // take the next one. It also puts the previous step's quad on screen before the positions
        // change.
        vbo.DrawVBO(PositionAssigns(), 0, 6, kPrimitiveTriangles, 0, 4);
        ASSERT_TRUE(vbo.MapVertexStream(mapped, 0));
        EXPECT_EQ(mapped.vertexCount, 4u);
        EXPECT_EQ(mapped.stride, 12u);
        // All 48 bytes are rewritten, so nothing depends on what the newly taken buffer held
        // before.
        const std::vector<float> moved = Quad(step[0], step[1], step[2], step[3]);
        std::memcpy(mapped.buffer, moved.data(), moved.size() * sizeof(float));
        // The stream is unmapped before the next draw, since ES 3.0 raises an error when a draw
        // reads from a mapped buffer.
        vbo.UnmapVertexStream(0);
        handedOut.push_back(vbo.GetCurrentStreamBuffer(0));
    }
    EXPECT_NE(handedOut[0], first);
    EXPECT_NE(handedOut[1], handedOut[0]);
    EXPECT_EQ(handedOut[2], first) << "the fourth buffer in use is the first again";
    // Three moves from slot 0 go through 1 and 2 and back to 0.
    EXPECT_EQ(vbo.GetRingIndex(0), 0);
    // The loop draws before it moves the quad, so the position written last still needs a draw of
    // its own.
    vbo.DrawVBO(PositionAssigns(), 0, 6, kPrimitiveTriangles, 0, 4);
    const std::vector<uint8_t> pixels = ReadAll();
    // Every quad drawn stays: the ring kept each draw's bytes.
    for (const auto& at : {std::pair<int, int>{11, 11}, std::pair<int, int>{52, 11}, std::pair<int, int>{52, 52},
                           std::pair<int, int>{11, 52}})
        EXPECT_EQ(PixelAt(pixels, at.first, at.second), (Pixel{0, 255, 0, 255})) << at.first << "," << at.second;
    EXPECT_EQ(PixelAt(pixels, 32, 32), (Pixel{0, 0, 0, 255}));
}

// The streaming buffer chooses its storage by the size of the chunk. A null chunk vertex buffer
// means that the vertices stayed in client memory. Both the mapping path and the one without
// mapping must make the same choice.
TEST_F(GLES30VertexBufferTest, SmallChunksStayInClientMemoryAndLargerOnesTakePooledBuffersInStepsOf64)
{
    for (bool mapping : {true, false})
    {
        GetGraphicsCaps().bufferMappingUsable = mapping;
        DynamicGLES3VBO& dynamic = Dynamic();
        void* vertices = nullptr;
        void* indices = nullptr;
        // 80 vertices of 12 bytes are 960 bytes, which still counts as small. The 86 vertices
        // further down are 1032, which no longer does.
        ASSERT_TRUE(dynamic.GetChunk(1, 80, 0, kDynamicVBOTriangleStripNoIndices, &vertices, &indices));
        ASSERT_NE(vertices, nullptr);
        std::memset(vertices, 0, 960);
        dynamic.ReleaseChunk(80, 0);
        EXPECT_EQ(dynamic.GetChunkVertexBuffer(), nullptr) << "960 bytes, mapping " << mapping;

        ASSERT_TRUE(dynamic.GetChunk(1, 86, 0, kDynamicVBOTriangleStripNoIndices, &vertices, &indices));
        std::memset(vertices, 0, 1032);
        dynamic.ReleaseChunk(86, 0);
        ASSERT_NE(dynamic.GetChunkVertexBuffer(), nullptr) << "1032 bytes, mapping " << mapping;
        // 1032 bytes are rounded up to the next multiple of 64: 17 * 64 = 1088.
        EXPECT_EQ(dynamic.GetChunkVertexBuffer()->GetSize(), 1088);
        EXPECT_EQ(dynamic.GetChunkVertexBuffer()->GetKind(), kDataBufferArrayDynamic);
    }
}

// A chunk is asked for, written, released with the counts really used, and then drawn. Those
// released counts, not the ones asked for, decide what is drawn.
TEST_F(GLES30VertexBufferTest, ChunksDrawByTopologyAndCountTheirPrimitives)
{
    DynamicGLES3VBO& dynamic = Dynamic();
    GLES30CallLog log;
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(1, 4, 6, kDynamicVBOTriangles, &vertices, &indices));
    // Room for 4 vertices and 6 indices was asked for, but none are handed back. The draw must
    // cope with a chunk that holds nothing.
    dynamic.ReleaseChunk(0, 0);
    dynamic.DrawChunk(PositionAssigns());
    EXPECT_EQ(log.Count("DrawElements") + log.Count("DrawArrays"), 0) << "an empty chunk draws nothing";

    struct Case
    {
        int topology;
        // How much the triangles statistic grows. It counts primitives of the topology drawn, so
        // ten indices add 5 as lines and 10 as points.
        int primitives;
        GLenum mode;
    };
    for (const Case& c : {Case{kDynamicVBOLines, 5, GL_LINES}, Case{kDynamicVBOPoints, 10, GL_POINTS},
                          Case{kDynamicVBOTriangles, 3, GL_TRIANGLES}})
    {
        ASSERT_TRUE(dynamic.GetChunk(1, 10, 10, c.topology, &vertices, &indices));
        std::memset(vertices, 0, 120);
        auto* written = static_cast<uint16_t*>(indices);
        for (uint16_t i = 0; i < 10; ++i)
            written[i] = i;
        // Ten is not a multiple of three, so triangles release nine indices and give 9 / 3 = 3
        // primitives.
        const int c9 = c.topology == kDynamicVBOTriangles ? 9 : 10;
        dynamic.ReleaseChunk(10, static_cast<uint32_t>(c9));
        const int before = m_Device->GetStats().triangles;
        // The log spans the whole test and is cleared here, so the single call expected below
        // belongs to this topology.
        log.Clear();
        dynamic.DrawChunk(PositionAssigns());
        EXPECT_EQ(m_Device->GetStats().triangles - before, c.primitives) << c.topology;
        ASSERT_EQ(log.Named("DrawElements").size(), 1u);
        EXPECT_EQ(log.Named("DrawElements")[0].args[0], c.mode);
    }

    // Quads without indices go through the shared quad indices.
    ASSERT_TRUE(dynamic.GetChunk(1, 8, 0, kDynamicVBOQuadsNoIndices, &vertices, &indices));
    std::vector<float> quads = Quad(-0.9F, -0.9F, -0.1F, -0.1F);
    const std::vector<float> second = Quad(0.1F, 0.1F, 0.9F, 0.9F);
    quads.insert(quads.end(), second.begin(), second.end());
    std::memcpy(vertices, quads.data(), quads.size() * sizeof(float));
    dynamic.ReleaseChunk(8, 0);
    log.Clear();
    dynamic.DrawChunk(PositionAssigns());
    ASSERT_EQ(log.Named("DrawElements").size(), 1u);
    // The shared quad indices run b, c, a and c, d, a where converted mesh indices run a, b, c and
    // a, c, d. These are the same triangles with the same winding, each started at another corner.
    EXPECT_EQ(IndicesOf(log.Named("DrawElements")[0]), (std::vector<long long>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    const std::vector<uint8_t> pixels = ReadAll();
    EXPECT_EQ(PixelAt(pixels, 16, 16), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 48, 48), (Pixel{0, 255, 0, 255}));
}

// Simulates a lost context while a mesh and a large streaming chunk both own GL buffers. The reset
// must drop the old names without deleting them and create the mesh's buffers again without new
// data from the caller.
TEST_F(GLES30VertexBufferTest, AfterAContextLossBuffersAreForgottenAndMeshesRebuiltFromTheirCopies)
{
    std::vector<float> positions = Quad(-0.5F, -0.5F, 0.5F, 0.5F);
    GLES3VBO& vbo = QuadVBO(positions, {0, 1, 2, 0, 2, 3});
    vbo.DrawVBO(PositionAssigns(), 0, 6, kPrimitiveTriangles, 0, 4);
    void* vertices = nullptr;
    void* indices = nullptr;
    // 100 vertices are 1200 bytes, enough to take a pooled GL buffer, so the pool has something to
    // forget.
    ASSERT_TRUE(Dynamic().GetChunk(1, 100, 0, kDynamicVBOTriangleStripNoIndices, &vertices, &indices));
    Dynamic().ReleaseChunk(100, 0);
    const unsigned oldVertices = vbo.GetCurrentStreamBuffer(0)->GetName();
    // Closes the frame opened in SetUp before the device is reset. A new one is begun further
    // down.
    m_Device->EndFrame();
    GLES30CallLog log;
    m_Device->ResetDeviceObjects();
    EXPECT_EQ(log.Count("DeleteBuffers"), 0) << "the lost context's buffers are not deleted";
    EXPECT_EQ(log.Count("DeleteFramebuffers"), 0);
    // Neither waiting nor free buffers may remain in the pool, or a name from the lost context
    // could be handed out again.
    EXPECT_EQ(DataBufferPoolGLES30::Get().PendingCount(), 0u);
    EXPECT_EQ(DataBufferPoolGLES30::Get().FreeCount(kDataBufferArrayDynamic), 0u);
    EXPECT_EQ(Dynamic().GetChunkVertexBuffer(), nullptr);
    // The mesh has its buffer back as soon as the reset is over, before any draw asks for it.
    ASSERT_NE(vbo.GetCurrentStreamBuffer(0), nullptr);
    EXPECT_NE(vbo.GetCurrentStreamBuffer(0)->GetName(), oldVertices);
    EXPECT_EQ(GetBackBufferFramebufferGLES30(), nullptr) << "the display's object is forgotten too";

    // The shell hands its display in again, as it does every frame.
    m_Platform->HandInDisplay();
    m_Device->BeginFrame();
    // The viewport and material are set again as in SetUp, since the new frame cannot count on
    // state from before the reset.
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    const float green[4] = {0, 1, 0, 1};
    ASSERT_NO_FATAL_FAILURE(UseSolidColor(green));
    vbo.DrawVBO(PositionAssigns(), 0, 6, kPrimitiveTriangles, 0, 4);
    const std::vector<uint8_t> pixels = ReadAll();
    EXPECT_EQ(PixelAt(pixels, 32, 32), (Pixel{0, 255, 0, 255})) << "rebuilt from the CPU copies";
}

// The first half gives fewer bytes than the vertex count needs and reads the GL buffer back. The
// second half asks for a stream too large to create and checks that the mesh can still be drawn
// without reading it.
TEST_F(GLES30VertexBufferTest, VertexDataShorterThanItsLayoutOrTooLargeForABufferIsNotReadPastItsEnd)
{
    // Eight vertices of bytes 7, of which the data says only two are there.
    std::vector<float> positions(24);
    // The memory really holds 96 bytes of 7. A copy that ran past the stated 24 would bring in
    // more sevens and not the expected zeros.
    std::memset(positions.data(), 7, positions.size() * sizeof(float));
    VertexBufferData data = PositionData(positions);
    // Four vertices of 12 bytes need 48 bytes, twice what bufferSize states.
    data.vertexCount = 4;
    data.bufferSize = 24;
    auto& vbo = static_cast<GLES3VBO&>(NewVBO());
    vbo.UpdateVertexData(data);
    ASSERT_NE(vbo.GetCurrentStreamBuffer(0), nullptr);
    // Filled with a value that is neither 7 nor 0, so if the mapping fails the comparison below
    // fails too.
    std::vector<uint8_t> held(48, 0xFF);
    GLESFunctions& gl = GetGL();
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo.GetCurrentStreamBuffer(0)->GetName());
    if (const void* mapped = gl.MapBufferRange(GL_ARRAY_BUFFER, 0, 48, GL_MAP_READ_BIT))
    {
        std::memcpy(held.data(), mapped, held.size());
        gl.UnmapBuffer(GL_ARRAY_BUFFER);
    }
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    std::vector<uint8_t> expected(48, 0);
    std::fill(expected.begin(), expected.begin() + 24, 7);
    EXPECT_EQ(held, expected) << "what the source lacks reads as zero";

    // 255 bytes times ten million vertices does not fit a 32-bit size.
    TestSupport::LogCapture capture;
    // The product is 2,550,000,000. An unsigned 32-bit value could still hold it, but it is past
    // 2,147,483,647, the largest signed one.
    VertexBufferData huge;
    huge.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    huge.streams[0].channelMask = 1U << kShaderChannelVertex;
    huge.streams[0].stride = 255;
    huge.vertexCount = 10000000;
    vbo.UpdateVertexData(huge);
    // The refused update also lets go of the buffer from the first half, so no old vertices are
    // drawn in place of the new ones.
    EXPECT_EQ(vbo.GetCurrentStreamBuffer(0), nullptr);
    EXPECT_EQ(capture.CountErrorsStartingWith("Vertex stream 0 of 10000000 vertices"), 1u);
    // These indices are within the vertex count, so the missing stream is the only thing wrong
    // with the draw.
    GLES30PutIndices(vbo, {0, 1, 2});
    GLES30CallLog log;
    vbo.DrawVBO(PositionAssigns(), 0, 3, 0, 0, 3);
    EXPECT_EQ(GetEnabledVertexAttributesGLES30(), 0u) << "the refused stream feeds no attribute";
}

// Covers both ends of a chunk's life: a request too large to be sized in 32 bits, and a release
// that claims more than was requested.
TEST_F(GLES30VertexBufferTest, ChunksAreRefusedBeyond32BitSizesAndDrawNoMoreThanTheyWereAskedFor)
{
    DynamicGLES3VBO& dynamic = Dynamic();
    TestSupport::LogCapture capture;
    void* vertices = nullptr;
    void* indices = nullptr;
    // 0x7FFFFFFF vertices of 12 bytes are far past 32 bits. The same number of 2-byte indices in
    // the next request is 4,294,967,294 bytes, which is past the signed range.
    EXPECT_FALSE(dynamic.GetChunk(1, 0x7FFFFFFFU, 0, kDynamicVBOTriangleStripNoIndices, &vertices, &indices));
    EXPECT_FALSE(dynamic.GetChunk(1, 4, 0x7FFFFFFFU, kDynamicVBOTriangles, &vertices, &indices));
    EXPECT_EQ(capture.CountErrorsStartingWith("Dynamic geometry chunk of "), 2u);

    for (bool mapping : {true, false})
    {
        GetGraphicsCaps().bufferMappingUsable = mapping;
        ASSERT_TRUE(dynamic.GetChunk(1, 100, 600, kDynamicVBOTriangles, &vertices, &indices));
        std::memset(vertices, 0, 1200);
        // The indices are all zero, so they name a vertex the chunk holds and the draw is not
        // refused for its indices.
        std::memset(indices, 0, 1200);
        // Only 100 vertices and 600 indices were asked for. The larger counts are cut back to
        // those, with one error, and the chunk is still drawn.
        dynamic.ReleaseChunk(4000, 6000);
        GLES30CallLog log;
        const int before = m_Device->GetStats().vertices;
        dynamic.DrawChunk(PositionAssigns());
        ASSERT_EQ(log.Named("DrawElements").size(), 1u) << "mapping " << mapping;
        EXPECT_EQ(log.Named("DrawElements")[0].args[1], 600) << "mapping " << mapping;
        EXPECT_EQ(m_Device->GetStats().vertices - before, 100) << "mapping " << mapping;
    }
    // One error for each mapping setting, as the capture spans both passes. The two earlier
    // refusals begin with different words and are not counted.
    EXPECT_EQ(capture.CountErrorsStartingWith("Dynamic geometry chunk released with 4000 vertices"), 2u);
}

// A draw reads only the indices the mesh holds and names only the vertices it holds, whatever the
// index buffer's kind: ES 3.0 does not promise that GL stops at either end, so such a draw is refused
// with one error and nothing reaches GL. The ranges around the bad index still draw as before.
TEST_F(GLES30VertexBufferTest, ADrawPastTheIndicesOrVerticesTheMeshHoldsIsRefused)
{
    struct IndexRangeDraw
    {
        int topology;
        // The start is in bytes and the length in indices, so byte 18 means index 9.
        uint32_t firstByte, count;
        const char* error; // null: drawn
        std::vector<long long> drawn;
    };
    // Errors name the start as firstByte / 2 and the largest index in the range. From byte 1 the
    // little-endian pairs read 256, 512 and 0, hence index 512. Byte 19 also starts at index 9,
    // but its three indices would end at byte 25 of 24. In the last row, adding the 4 bytes to be
    // read to 0xFFFFFFFE in 32 bits would wrap to 2 and look valid.
    const IndexRangeDraw draws[] = {
        {kPrimitiveTriangles, 0, 6, nullptr, {0, 1, 2, 0, 2, 3}},
        {kPrimitiveTriangles, 18, 3, nullptr, {3, 2, 1}},
        {kPrimitiveLines, 18, 2, nullptr, {3, 2}},
        {kPrimitiveQuads, 0, 4, nullptr, {0, 1, 2, 0, 2, 0}},
        {kPrimitiveTriangles, 12, 6,
         "Cannot draw 6 indices from index 6: index 5 is past the 4 vertices the buffer holds", {}},
        {kPrimitiveQuads, 12, 4, "Cannot draw 4 indices from index 6: index 5 is past the 4 vertices the buffer holds",
         {}},
        {kPrimitiveTriangles, 1, 3,
         "Cannot draw 3 indices from index 0: index 512 is past the 4 vertices the buffer holds", {}},
        {kPrimitiveTriangles, 18, 8, "Cannot draw 8 indices from index 9: the buffer holds 12", {}},
        {kPrimitiveTriangles, 19, 3, "Cannot draw 3 indices from index 9: the buffer holds 12", {}},
        {kPrimitiveQuads, 16, 8, "Cannot draw 8 indices from index 8: the buffer holds 12", {}},
        {kPrimitiveTriangles, 0xFFFFFFFEu, 2, "Cannot draw 2 indices from index 2147483647: the buffer holds 12", {}},
    };
    std::vector<float> positions = Quad(-0.5F, -0.5F, 0.5F, 0.5F);
    // Only the 5 at position 8 is past the four vertices. Ranges that miss it must still be drawn.
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3, 0, 2, 5, 3, 2, 1};
    for (bool dynamicIndices : {false, true})
    {
        auto& vbo = static_cast<GLES3VBO&>(NewVBO());
        // Set before the indices are uploaded, so they go into a buffer of the kind being tested.
        vbo.SetIndicesDynamic(dynamicIndices);
        vbo.UpdateVertexData(PositionData(positions));
        GLES30PutIndices(vbo, indices);
        for (const IndexRangeDraw& d : draws)
        {
            SCOPED_TRACE(testing::Message() << (dynamicIndices ? "dynamic" : "static") << " indices, " << d.count
                                            << " from byte " << d.firstByte);
            TestSupport::LogCapture capture;
            GLES30CallLog log;
            const int drawCalls = m_Device->GetStats().drawCalls;
            vbo.DrawVBO(PositionAssigns(), d.firstByte, d.count, d.topology, 0, 4);
            if (d.error == nullptr)
            {
                ASSERT_EQ(log.Named("DrawElements").size(), 1u);
                EXPECT_EQ(IndicesOf(log.Named("DrawElements")[0]), d.drawn);
                EXPECT_EQ(m_Device->GetStats().drawCalls, drawCalls + 1);
                EXPECT_TRUE(capture.Errors().empty());
            }
            else
            {
                EXPECT_EQ(log.Count("DrawElements"), 0) << "nothing reaches GL";
                // A refused draw must not be counted as a draw call either.
                EXPECT_EQ(m_Device->GetStats().drawCalls, drawCalls);
                EXPECT_EQ(capture.Errors(), std::vector<std::string>{d.error});
            }
        }
    }
    // A mesh given more vertices later draws the range it refused before.
    auto& vbo = static_cast<GLES3VBO&>(NewVBO());
    // The indices go in before the mesh has any vertices, so whether they are in range can only be
    // judged against the vertices held at the time of the draw.
    GLES30PutIndices(vbo, indices);
    vbo.UpdateVertexData(PositionData(positions));
    TestSupport::LogCapture capture;
    vbo.DrawVBO(PositionAssigns(), 12, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(capture.Errors().size(), 1u);
    std::vector<float> more = positions;
    // Two more vertices make six, so index 5 is now held. The index data is not uploaded again.
    more.resize(6 * 3, 0.0F);
    vbo.UpdateVertexData(PositionData(more));
    GLES30CallLog log;
    vbo.DrawVBO(PositionAssigns(), 12, 6, kPrimitiveTriangles, 0, 6);
    ASSERT_EQ(log.Named("DrawElements").size(), 1u);
    EXPECT_EQ(IndicesOf(log.Named("DrawElements")[0]), (std::vector<long long>{0, 2, 5, 3, 2, 1}));
    // Still just the error from the first attempt; the second draw added none.
    EXPECT_EQ(capture.Errors().size(), 1u);
}

// A stream past the last is refused with one error before any state changes: nothing mapped, the
// ring where it was, and the next real stream maps as before.
TEST_F(GLES30VertexBufferTest, MappingAStreamPastTheLastMapsNothingAndKeepsTheRing)
{
    std::vector<float> positions = Quad(-0.9F, -0.9F, -0.5F, -0.5F);
    GLES3VBO& vbo = MappedQuadVBO(positions);
    // After this draw the buffer counts as in use, so a valid map would move the ring. That makes
    // an unwanted move by the refused call visible.
    vbo.DrawVBO(PositionAssigns(), 0, 6, kPrimitiveTriangles, 0, 4);
    DataBufferGLES30* drawn = vbo.GetCurrentStreamBuffer(0);
    TestSupport::LogCapture capture;
    VertexStreamData mapped;
    // The first index past the end: with four streams the valid ones are 0 to 3.
    EXPECT_FALSE(vbo.MapVertexStream(mapped, kMaxVertexStreams));
    EXPECT_EQ(mapped.buffer, nullptr);
    vbo.UnmapVertexStream(kMaxVertexStreams);
    EXPECT_EQ(vbo.GetRingIndex(0), 0);
    EXPECT_EQ(vbo.GetCurrentStreamBuffer(0), drawn);
    EXPECT_EQ(capture.Errors(), (std::vector<std::string>{"Cannot map vertex stream 4: a buffer has 4 streams",
                                                          "Cannot unmap vertex stream 4: a buffer has 4 streams"}));
    ASSERT_TRUE(vbo.MapVertexStream(mapped, 0));
    vbo.UnmapVertexStream(0);
    // The real map moves from slot 0 to 1, just as it would have without the refused calls in
    // between.
    EXPECT_EQ(vbo.GetRingIndex(0), 1) << "the drawn buffer is not written";
    EXPECT_EQ(capture.Errors().size(), 2u);
}

// Quads from an odd byte are converted from the bytes the vertex check read, as GL would read an
// index buffer there: those name vertices 256 to 1024, drawn only when the mesh holds them.
TEST_F(GLES30VertexBufferTest, QuadsFromAnOddByteDrawTheIndicesTheVertexCheckRead)
{
    // The bytes are 00 00 01 00 02 00 03 00 04 00. Read in pairs from byte 1 they give 256, 512,
    // 768 and 1024; rounding down to a whole index would give 0, 1, 2 and 3.
    const std::vector<uint16_t> indices = {0, 1, 2, 3, 4};
    // Index 1024 is held by a mesh of 1100 vertices but not by one of 1000.
    for (int vertexCount : {1100, 1000})
    {
        SCOPED_TRACE(testing::Message() << vertexCount << " vertices");
        // All vertices share one point, so nothing shows on screen. This test judges the logged
        // indices only.
        std::vector<float> positions(static_cast<size_t>(vertexCount) * 3, 0.0F);
        GLES3VBO& vbo = QuadVBO(positions, indices);
        TestSupport::LogCapture capture;
        GLES30CallLog log;
        vbo.DrawVBO(PositionAssigns(), 1, 4, kPrimitiveQuads, 0, static_cast<uint32_t>(vertexCount));
        if (vertexCount > 1024)
        {
            ASSERT_EQ(log.Named("DrawElements").size(), 1u);
            EXPECT_EQ(IndicesOf(log.Named("DrawElements")[0]), (std::vector<long long>{256, 512, 768, 256, 768, 1024}));
            EXPECT_TRUE(capture.Errors().empty());
        }
        else
        {
            EXPECT_EQ(log.Count("DrawElements"), 0);
            const char* refused =
                "Cannot draw 4 indices from index 0: index 1024 is past the 1000 vertices the buffer holds";
            EXPECT_EQ(capture.Errors(), std::vector<std::string>{refused});
        }
    }
}

// The device's batching, into a streaming chunk large enough (94 or 100 positions) to be uploaded to a GL
// buffer of only the vertices released. A mesh whose index names a vertex outside its own would name the
// next mesh's vertex in the chunk, or one past the buffer: it is left out of the batch with one error and
// the rest of the batch draws as it would without it.
TEST_F(GLES30VertexBufferTest, ABatchedMeshWhoseIndexLeavesItsOwnVerticesIsLeftOut)
{
    struct StrayIndexCase
    {
        const char* name;
        uint16_t strayIndex;     // of the 90-vertex mesh, its third index
        // May be more than the meshes supply. Only the vertices actually added are released, so
        // the rest of the chunk holds nothing to draw from.
        uint32_t reserved;       // vertices the batch asks for
        bool secondMesh;         // a quad at the top right follows
    };
    // In the first case 90 + 4 = 94 vertices are used, and index 90 would be the quad's first
    // corner. In the second, 95 lies inside the 100 reserved but past the 90 released.
    const StrayIndexCase cases[] = {
        {"names the next mesh's first vertex", 90, 94, true},
        {"past the vertices released", 95, 100, false},
    };
    for (bool mapping : {false, true})
    {
        for (const StrayIndexCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (mapping ? ", mapping" : ", no mapping"));
            GetGraphicsCaps().bufferMappingUsable = mapping;
            // The passes share one render target, so a quad left from an earlier one would hide a
            // wrong result here.
            m_Device->Clear(7, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
            // A bottom-left triangle, then the same edge to the stray vertex.
            std::vector<float> first(90 * 3, -0.9F);
            const float corners[9] = {-0.9F, -0.9F, 0, -0.1F, -0.9F, 0, -0.9F, -0.1F, 0};
            // Replaces the first three vertices only. The other 87 stay at one point and are there
            // to make the chunk large.
            std::memcpy(first.data(), corners, sizeof(corners));
            std::vector<float> second = Quad(0.1F, 0.1F, 0.9F, 0.9F);
            // The first triangle is valid and only the second uses the stray index. The mesh is
            // expected to be dropped whole, not just the bad triangle.
            const uint16_t firstIndices[6] = {0, 1, 2, 0, 1, c.strayIndex};
            const uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
            TestSupport::LogCapture capture;
            const int batchedBefore = m_Device->GetStats().batchedDrawCalls;
            m_Device->BeginDynamicBatching(PositionAssigns(), 1, c.reserved, 12, kPrimitiveTriangles);
            m_Device->DynamicBatchMesh(PositionData(first), 0, 90, firstIndices, 0, 6);
            if (c.secondMesh)
                m_Device->DynamicBatchMesh(PositionData(second), 0, 4, quadIndices, 0, 6);
            m_Device->EndDynamicBatching(0);
            EXPECT_EQ(capture.CountErrorsStartingWith("Dynamic batch mesh has an index outside its own vertices"), 1u);
            // Without the second mesh nothing is left in the batch, so no batched draw is counted
            // at all.
            EXPECT_EQ(m_Device->GetStats().batchedDrawCalls - batchedBefore, c.secondMesh ? 1 : 0);
            const std::vector<uint8_t> pixels = ReadAll();
            EXPECT_EQ(PixelAt(pixels, 22, 12), (Pixel{0, 0, 0, 255})) << "the stray triangle is not drawn";
            EXPECT_EQ(PixelAt(pixels, 8, 8), (Pixel{0, 0, 0, 255})) << "nor the rest of its mesh";
            EXPECT_EQ(PixelAt(pixels, 48, 48), c.secondMesh ? (Pixel{0, 255, 0, 255}) : (Pixel{0, 0, 0, 255}));
        }
    }
}

// Indices written straight into a streaming chunk are handed to GL as they are, from client memory or a
// buffer: one past the vertices released would have GL read past the chunk's vertices, so such a chunk is
// refused at its release with one error and draws nothing, not even when drawn again, small or large
// (600 indices go into a GL buffer), with or without mapping. The next chunk draws as before.
TEST_F(GLES30VertexBufferTest, AChunkWhoseIndexIsPastItsVerticesDrawsNothing)
{
    struct StrayChunkIndexCase
    {
        int topology;
        // Decides where the indices live: 6 or 10 stay small, while 600 take 1200 bytes.
        uint32_t indexCount; // 0, 1, 2, ... of a chunk of 100 vertices, but for the last
        uint16_t lastIndex;
        const char* error; // null: drawn
    };
    // A chunk of 100 vertices has valid indices 0 to 99, so 100 is the first one refused and 99
    // the last one drawn. 65535 is the largest value a 16-bit index can have.
    const StrayChunkIndexCase cases[] = {
        {kDynamicVBOTriangles, 6, 100,
         "Cannot draw 6 indices from index 0: index 100 is past the 100 vertices the buffer holds"},
        {kDynamicVBOTriangles, 600, 65535,
         "Cannot draw 600 indices from index 0: index 65535 is past the 100 vertices the buffer holds"},
        {kDynamicVBOPoints, 10, 7000,
         "Cannot draw 10 indices from index 0: index 7000 is past the 100 vertices the buffer holds"},
        {kDynamicVBOTriangles, 600, 99, nullptr},
        {kDynamicVBOLines, 10, 99, nullptr},
    };
    DynamicGLES3VBO& dynamic = Dynamic();
    for (bool mapping : {true, false})
    {
        GetGraphicsCaps().bufferMappingUsable = mapping;
        for (const StrayChunkIndexCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.indexCount << " indices to " << c.lastIndex << ", mapping "
                                            << mapping);
            void* vertices = nullptr;
            void* indices = nullptr;
            ASSERT_TRUE(dynamic.GetChunk(1, 100, c.indexCount, c.topology, &vertices, &indices));
            std::memset(vertices, 0, 100 * 12);
            auto* written = static_cast<uint16_t*>(indices);
            // The remainder keeps the values within 0 to 99, so the last index, overwritten below,
            // is the only one that can be out of range.
            for (uint32_t i = 0; i < c.indexCount; ++i)
                written[i] = static_cast<uint16_t>(i % 100);
            written[c.indexCount - 1] = c.lastIndex;
            // Capturing starts before the release, because that is where the error is logged.
            TestSupport::LogCapture capture;
            GLES30CallLog log;
            dynamic.ReleaseChunk(100, c.indexCount);
            dynamic.DrawChunk(PositionAssigns());
            // The second draw shows that the chunk stays refused without a further error, and that
            // a valid chunk can be drawn more than once.
            dynamic.DrawChunk(PositionAssigns());
            if (c.error == nullptr)
            {
                ASSERT_EQ(log.Named("DrawElements").size(), 2u);
                EXPECT_EQ(log.Named("DrawElements")[0].args[1], static_cast<long long>(c.indexCount));
                EXPECT_TRUE(capture.Errors().empty());
            }
            else
            {
                EXPECT_EQ(log.Count("DrawElements"), 0) << "nothing reaches GL";
                EXPECT_EQ(capture.Errors(), std::vector<std::string>{c.error});
            }
        }
    }
}

// A static batch hands its meshes' indices to the buffer's custom-indexed draw as they are: one naming a
// vertex the buffer does not hold would have GL read past it, so the batch is refused with one error and
// draws nothing. A batch whose indices all name held vertices draws them.
TEST_F(GLES30VertexBufferTest, AStaticBatchWhoseIndexIsPastTheBuffersVerticesDrawsNothing)
{
    std::vector<float> positions = Quad(-0.5F, -0.5F, 0.5F, 0.5F);
    auto& vbo = static_cast<GLES3VBO&>(NewVBO());
    vbo.UpdateVertexData(PositionData(positions));
    const uint16_t inside[6] = {0, 1, 2, 0, 2, 3};
    // Vertex 4 is one past the quad's 0 to 3; the other two indices are valid.
    const uint16_t stray[3] = {1, 2, 4};
    // The refused batch comes first, so the valid one after it also shows that none of the refused
    // indices are left over.
    for (bool withStray : {true, false})
    {
        SCOPED_TRACE(withStray);
        TestSupport::LogCapture capture;
        GLES30CallLog log;
        m_Device->BeginStaticBatching(PositionAssigns(), kPrimitiveTriangles);
        m_Device->StaticBatchMesh(0, 4, inside, 0, 6);
        if (withStray)
        {
            m_Device->StaticBatchMesh(1, 3, stray, 0, 3);
        }
        // The draw happens here, with the indices of both meshes joined: 6 + 3 = 9, the count in
        // the error. One stray index therefore also stops the valid first mesh.
        m_Device->EndStaticBatching(vbo, Matrix4x4f::Identity(), 0);
        if (withStray)
        {
            EXPECT_EQ(log.Count("DrawElements"), 0) << "nothing reaches GL";
            EXPECT_EQ(capture.Errors(), std::vector<std::string>{"Cannot draw 9 indices from index 0: index 4 is "
                                                                 "past the 4 vertices the buffer holds"});
        }
        else
        {
            ASSERT_EQ(log.Named("DrawElements").size(), 1u);
            EXPECT_EQ(IndicesOf(log.Named("DrawElements")[0]), (std::vector<long long>{0, 1, 2, 0, 2, 3}));
            EXPECT_TRUE(capture.Errors().empty());
        }
    }
}

// A stream index past the last names none of the buffer's streams: asking its mode or whether it is mapped,
// or setting its mode, logs an error each and touches no stream the buffer has.
TEST_F(GLES30VertexBufferTest, AStreamPastTheLastHasNoModeAndIsNeverMapped)
{
    std::vector<float> positions = Quad(-0.5F, -0.5F, 0.5F, 0.5F);
    GLES3VBO& vbo = QuadVBO(positions, {0, 1, 2, 0, 2, 3});
    TestSupport::LogCapture capture;
    // The first index past the end, one a little further, and one above the signed range, which a
    // comparison made on a signed int would see as negative and let through.
    for (unsigned stream : {unsigned(kMaxVertexStreams), unsigned(kMaxVertexStreams) + 3, 4000000000U})
    {
        vbo.SetVertexStreamMode(stream, 1);
        // Zero is also the mode of a stream that was never changed, so the error log is what tells
        // the two apart.
        EXPECT_EQ(vbo.GetVertexStreamMode(stream), 0) << stream;
        EXPECT_FALSE(vbo.IsVertexStreamMapped(stream)) << stream;
    }
    EXPECT_EQ(capture.CountErrorsStartingWith("Cannot set the mode of vertex stream "), 3u);
    EXPECT_EQ(capture.CountErrorsStartingWith("Cannot read the mode of vertex stream "), 3u);
    EXPECT_EQ(capture.CountErrorsStartingWith("Cannot query the mapping of vertex stream "), 3u);
    // Had mode 1 been written to a stream by wrapping or clamping the index, it would show up
    // here.
    for (unsigned stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        EXPECT_EQ(vbo.GetVertexStreamMode(stream), 0) << stream;
        EXPECT_FALSE(vbo.IsVertexStreamMapped(stream)) << stream;
    }
    // The mesh still draws after the refused calls, so its own stream was left usable.
    vbo.DrawVBO(PositionAssigns(), 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(PixelAt(ReadAll(), 32, 32), (Pixel{0, 255, 0, 255}));
}
