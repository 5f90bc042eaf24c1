/*
 * Drives the GLES 2.0 device's draw paths (vertex and index buffers, dynamic chunks, static
 * batches, immediate mode and whole shader programs) and checks what reaches GL. DrawRecorder
 * swaps the draw entries of the GL function table for hooks that note each call and its indices
 * before the driver runs it; other tests look at log text, counters, uniforms or pixels read back.
 * GLES20DrawTest owns the vertex buffers a test makes, and GLES20ProgramDrawTest adds one program
 * with its parameter values. Data is uploaded, or a chunk is taken and released, before it is
 * drawn. The hooks find their recorder through static state, so one recorder may live at a time.
 */
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/LoadingShaderName.h"
#include "Runtime/GfxDevice/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles20/DynamicGLES2VBO.h"
#include "Runtime/GfxDevice/opengles20/GLES2VBO.h"
#include "Runtime/GfxDevice/TestSupport/PositionChannelAssigns.h"
#include "Runtime/GfxDevice/TestSupport/RepeatedStateCalls.h"

using namespace GLES20TestSupport;
using TestSupport::PositionAssigns;

namespace
{
// Records every draw call with the indices it reads (from client memory or
// from the bound element buffer), passing each on to the driver.
class DrawRecorder
{
public:
    // One draw as GL was asked for it. For quads, count and indices are those after conversion to
    // triangles, so 8 quad indices show up here as 12.
    struct Draw
    {
        GLenum mode;
        int count;
        std::vector<uint16_t> indices; // empty for glDrawArrays
    };

    // Saves the whole function table, then replaces two entries. The hooks are plain function
    // pointers and can capture nothing, so they reach the recorder through Instance() and the
    // driver through Real(). A second recorder made while one lives would save the hooks as the
    // real functions, and the first draw would then call itself without end.
    DrawRecorder()
    {
        GLESFunctions& gl = GetGL();
        Real() = gl;
        Instance() = this;
        gl.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
            Instance()->m_Draws.push_back({mode, count, {}});
            Real().DrawArrays(mode, first, count);
        };
        gl.DrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
            // The indices are copied during the call, because the client memory or buffer they
            // come from can be overwritten by the time a test looks at them.
            Draw draw{mode, count, ReadIndices(count, indices)};
            Instance()->m_Draws.push_back(draw);
            Real().DrawElements(mode, count, type, indices);
        };
    }
    // Puts back the whole saved table, not just the two draw entries, so any other entry changed
    // while the recorder lived is reverted too.
    ~DrawRecorder()
    {
        GetGL() = Real();
        Instance() = nullptr;
    }
    DrawRecorder(const DrawRecorder&) = delete;
    DrawRecorder& operator=(const DrawRecorder&) = delete;

    const std::vector<Draw>& Draws() const { return m_Draws; }

private:
    // Returns the count indices a DrawElements call is about to read, taking each as 16 bits wide
    // whatever type the call names. The element buffer bound at that moment decides what the
    // pointer means, so this has to run before the draw is passed on and must leave the binding as
    // it is.
    static std::vector<uint16_t> ReadIndices(GLsizei count, const void* indices)
    {
        GLint buffer = 0;
        Real().GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
        std::vector<uint16_t> out(static_cast<size_t>(count));
        // GL refuses to map an empty range: a draw of no indices reads nothing.
        if (count <= 0)
            return out;
        // With no element buffer bound, the pointer is a real address in client memory. Copying
        // bytes also works when that address is odd.
        if (buffer == 0)
        {
            std::memcpy(out.data(), indices, out.size() * 2);
            return out;
        }
        // The context is ES 3: its core mapping reads the buffer back.
        static auto map = reinterpret_cast<PFNGLMAPBUFFERRANGEPROC>(GetGLProcAddress("glMapBufferRange"));
        static auto unmap = reinterpret_cast<PFNGLUNMAPBUFFERPROC>(GetGLProcAddress("glUnmapBuffer"));
        // With an element buffer bound, GL takes the pointer argument as a byte offset into it, so
        // it is turned back into a number here.
        const auto offset = reinterpret_cast<GLintptr>(indices);
        const void* mapped = map(GL_ELEMENT_ARRAY_BUFFER, offset, static_cast<GLsizeiptr>(out.size() * 2), GL_MAP_READ_BIT);
        // A failed mapping leaves the result as count zeros. A mapped buffer has to be unmapped
        // before returning, since GL refuses to draw from a buffer that is still mapped and the
        // real draw comes next.
        if (mapped != nullptr)
        {
            std::memcpy(out.data(), mapped, out.size() * 2);
            unmap(GL_ELEMENT_ARRAY_BUFFER);
        }
        return out;
    }
    static DrawRecorder*& Instance()
    {
        static DrawRecorder* instance = nullptr;
        return instance;
    }
    static GLESFunctions& Real()
    {
        static GLESFunctions real;
        return real;
    }
    std::vector<Draw> m_Draws;
};

// Describes tightly packed positions of three floats, 12 bytes a vertex, in stream 0 alone: 24
// floats give 96 bytes and 8 vertices. The result points into the vector and copies nothing, so
// the vector must stay alive and keep its size until the upload is done.
VertexBufferData PositionOnlyData(std::vector<float>& positions)
{
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    data.streams[0].channelMask = 1U << kShaderChannelVertex;
    data.streams[0].stride = 12;
    data.buffer = reinterpret_cast<uint8_t*>(positions.data());
    data.bufferSize = static_cast<int32_t>(positions.size() * sizeof(float));
    data.vertexCount = static_cast<int32_t>(positions.size() / 3);
    return data;
}

// Uploads through a description that points at the caller's vector. The description is gone when
// this returns, and the tests below go on to change or free the vector as well, so the buffer has
// to keep a copy for later draws.
void GLES20PutIndices(GLES2VBO& vbo, const std::vector<uint16_t>& indices)
{
    IndexBufferData data;
    data.indices = indices.data();
    data.count = static_cast<int32_t>(indices.size());
    vbo.UpdateIndexData(data);
}

// Gives tests vertex buffers made by the device and deletes them at the end, so a test that stops
// at a failed ASSERT leaves none behind.
class GLES20DrawTest : public GfxDeviceGLES20Test
{
protected:
    // The buffers are deleted through m_Device, so this comes before the base fixture's own
    // teardown.
    void TearDown() override
    {
        for (VBO* vbo : m_VBOs)
            m_Device->DeleteVBO(vbo);
        GfxDeviceGLES20Test::TearDown();
    }
    // The reference stays valid when further buffers are made: m_VBOs holds pointers, so its
    // growth moves those and not the objects. The cast is unchecked and relies on the GLES 2.0
    // device creating this type.
    GLES2VBO& NewVBO()
    {
        m_VBOs.push_back(m_Device->CreateVBO());
        return static_cast<GLES2VBO&>(*m_VBOs.back());
    }
    // A mesh's buffer of positions and 16-bit indices, uploaded as the mesh does.
    GLES2VBO& IndexedVBO(std::vector<float>& positions, const std::vector<uint16_t>& indices)
    {
        GLES2VBO& vbo = NewVBO();
        vbo.UpdateVertexData(PositionOnlyData(positions));
        GLES20PutIndices(vbo, indices);
        return vbo;
    }
    DynamicGLES2VBO& Dynamic() { return static_cast<DynamicGLES2VBO&>(m_Device->GetDynamicVBO()); }
    std::vector<VBO*> m_VBOs;
};
} // namespace

// 100 positions of 12 bytes fill bytes 0 to 1199 and 100 texture coordinates of 8 bytes follow up
// to 2000. As 1200 is 75 times 16, the second stream already starts on a boundary and its offset
// is kept.
TEST_F(GLES20DrawTest, StreamsArePackedOnSixteenByteBoundaries)
{
    std::vector<uint8_t> bytes(2000, 1);
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    data.channels[kShaderChannelTexCoord0] = ChannelInfo{1, 0, 0, 2};
    data.streams[0] = StreamInfo{1U << kShaderChannelVertex, 0, 0, 12, 0};
    data.streams[1] = StreamInfo{1U << kShaderChannelTexCoord0, 1200, 0, 8, 0};
    data.buffer = bytes.data();
    data.bufferSize = 2000;
    data.vertexCount = 100;
    GLES2VBO& vbo = NewVBO();
    vbo.SetVertexStreamMode(0, 1); // mapped streams keep the copy
    vbo.UpdateVertexData(data);
    EXPECT_EQ(vbo.GetStream(0).offset, 0U);
    EXPECT_EQ(vbo.GetStream(1).offset, 1200U);
    EXPECT_EQ(vbo.GetPackedSize(), 2000);
    // The call names the base class, so its own memory figure is read even if a derived class
    // overrides it. That figure is expected 16 bytes above the packed size of 2000.
    EXPECT_EQ(vbo.BufferedVBO::GetBufferMemoryBytes(), 2016);
    EXPECT_TRUE(vbo.UsesVertexBuffers());
    EXPECT_NE(vbo.GetVertexBuffer(0), 0U);
    // One upload in this mode fills a single buffer; the second slot stays empty, unlike in the
    // ring tested next.
    EXPECT_EQ(vbo.GetVertexBuffer(1), 0U);
}

TEST_F(GLES20DrawTest, SmallDynamicDataStaysInClientMemoryLargerGetsARingOfStreamBuffers)
{
    struct Case
    {
        int vertices;
        bool buffers;
    };
    // The two sizes lie on either side of the limit for client memory: 80 vertices take 960 bytes
    // and get no buffer, 86 take 1032 and get three.
    for (const Case& c : {Case{80, false}, Case{86, true}}) // 960 and 1032 bytes
    {
        std::vector<float> positions(static_cast<size_t>(c.vertices) * 3, 0.0F);
        GLES2VBO& vbo = NewVBO();
        vbo.SetVertexStreamMode(0, 2);
        vbo.UpdateVertexData(PositionOnlyData(positions));
        EXPECT_EQ(vbo.UsesVertexBuffers(), c.buffers) << c.vertices * 12 << " bytes";
        EXPECT_FALSE(vbo.IsVertexBufferLost());
        if (!c.buffers)
            continue;
        EXPECT_EQ(vbo.GetVertexUsage(), static_cast<unsigned>(GL_STREAM_DRAW));
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(vbo.GetVertexBuffer(i), 0U) << "buffer " << i;
        // Each mapping moves on to the next buffer of the three, so data GL may still be reading
        // is not the data being written. The upload leaves buffer 0 current; three mappings then
        // give 1, 2 and back to 0.
        VertexStreamData mapped;
        std::vector<int> ring;
        for (int i = 0; i < 3; ++i)
        {
            if (vbo.MapVertexStream(mapped, 0))
                vbo.UnmapVertexStream(0);
            ring.push_back(vbo.GetCurrentVertexBuffer());
        }
        EXPECT_EQ(ring, (std::vector<int>{1, 2, 0}));
        // The mode is changed first and the data uploaded again, and only then are the buffers
        // checked: the new upload has to give up the rest of the ring.
        vbo.SetVertexStreamMode(0, 0);
        vbo.UpdateVertexData(PositionOnlyData(positions));
        EXPECT_EQ(vbo.GetVertexBuffer(1), 0U) << "a static VBO keeps one buffer";
    }
}

TEST_F(GLES20DrawTest, DynamicIndicesUpTo512StayClientSide)
{
    // 512 is the last count kept in client memory and 513 the first to get an index buffer, so an
    // off-by-one in the limit fails one of the two. The index values don't matter, as nothing is
    // drawn.
    for (int count : {512, 513})
    {
        std::vector<uint16_t> indices(static_cast<size_t>(count), 0);
        GLES2VBO& vbo = NewVBO();
        vbo.SetIndicesDynamic(true);
        GLES20PutIndices(vbo, indices);
        EXPECT_EQ(vbo.UsesIndexBuffer(), count > 512) << count;
        if (count > 512)
        {
            EXPECT_EQ(vbo.GetIndexUsage(), static_cast<unsigned>(GL_STREAM_DRAW));
        }
    }
}

// Each quad a, b, c, d becomes the triangles a, b, c and a, c, d, so 8 indices turn into 12 and
// count as 4 triangles. A strip of 10 indices counts as 9 lines and 10 points as 10. The counters
// are cleared before each draw so that each figure belongs to one draw.
TEST_F(GLES20DrawTest, VBODrawsConvertQuadsAndCountPrimitives)
{
    std::vector<float> positions(8 * 3, 0.0F);
    std::vector<uint16_t> indices = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1};
    GLES2VBO& vbo = IndexedVBO(positions, indices);
    const ChannelAssigns assigns = PositionAssigns();

    DrawRecorder draws;
    GfxDeviceStats& stats = m_Device->GetStats();
    stats.ClearCounters();
    vbo.DrawVBO(assigns, 0, 8, kPrimitiveQuads, 0, 8);
    ASSERT_EQ(draws.Draws().size(), 1U);
    EXPECT_EQ(draws.Draws()[0].count, 12);
    EXPECT_EQ(draws.Draws()[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(stats.triangles, 4);

    stats.ClearCounters();
    vbo.DrawVBO(assigns, 0, 10, kPrimitiveLineStrip, 0, 8);
    EXPECT_EQ(stats.primitives, 9);
    EXPECT_EQ(draws.Draws().back().mode, static_cast<GLenum>(GL_LINE_STRIP));
    stats.ClearCounters();
    vbo.DrawVBO(assigns, 0, 10, kPrimitivePoints, 0, 8);
    EXPECT_EQ(stats.primitives, 10);
}

// The buffer draws the indices it was given after their source changed or went away, as a mesh that
// keeps no indices of its own (or the render thread's reused scratch) leaves them: quads, small dynamic
// indices drawn from client memory and an index buffer rebuilt after the context was lost.
TEST_F(GLES20DrawTest, IndicesAreDrawnAsUploadedAfterTheirSourceChangesOrIsFreed)
{
    // One way of drawing the same eight indices 0 to 7. The drawn list is what GL must receive
    // both after the source vector is overwritten and after it is emptied.
    struct SourcelessDraw
    {
        const char* what;
        bool dynamic;
        int topology;
        std::vector<uint16_t> drawn;
    };
    const SourcelessDraw cases[] = {
        {"static quads", false, kPrimitiveQuads, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"dynamic quads", true, kPrimitiveQuads, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"dynamic triangles from client memory", true, kPrimitiveTriangles, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"static triangles from the index buffer", false, kPrimitiveTriangles, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    std::vector<float> positions(8 * 3, 0.0F);
    const ChannelAssigns assigns = PositionAssigns();
    for (const SourcelessDraw& c : cases)
    {
        SCOPED_TRACE(c.what);
        GLES2VBO& vbo = NewVBO();
        vbo.SetIndicesDynamic(c.dynamic);
        vbo.UpdateVertexData(PositionOnlyData(positions));
        std::vector<uint16_t> source = {0, 1, 2, 3, 4, 5, 6, 7};
        GLES20PutIndices(vbo, source);
        // Eight indices are far below the limit of 512, so the dynamic cases stay in client memory
        // while the static ones have an index buffer.
        EXPECT_EQ(vbo.UsesIndexBuffer(), !c.dynamic);
        // Overwriting the source with 7 exposes a buffer that kept only the pointer: it would draw
        // nothing but sevens.
        std::fill(source.begin(), source.end(), uint16_t{7});
        DrawRecorder draws;
        vbo.DrawVBO(assigns, 0, 8, c.topology, 0, 8);
        ASSERT_EQ(draws.Draws().size(), 1U);
        EXPECT_EQ(draws.Draws()[0].indices, c.drawn) << "after the source changed";

        // Emptying the vector and asking it to release its storage leaves nothing to reread, so
        // Recreate has to rebuild the index buffer from the copy the VBO holds.
        source.clear();
        source.shrink_to_fit();
        vbo.MarkBuffersLost();
        vbo.Recreate();
        EXPECT_FALSE(vbo.IsIndexBufferLost());
        vbo.DrawVBO(assigns, 0, 8, c.topology, 0, 8);
        ASSERT_EQ(draws.Draws().size(), 2U);
        EXPECT_EQ(draws.Draws()[1].indices, c.drawn) << "after the source was freed and the context lost";

        // A range past the indices read from client memory draws nothing.
        if (c.dynamic || c.topology == kPrimitiveQuads)
        {
            // The offset is in bytes: byte 8 is index 4, and 4 + 8 = 12 runs past the 8 indices
            // held. The recorder still holds the two earlier draws, so an unchanged size of 2
            // means this one was refused.
            TestSupport::LogCapture log;
            vbo.DrawVBO(assigns, 8, 8, c.topology, 0, 8);
            EXPECT_EQ(draws.Draws().size(), 2U);
            EXPECT_EQ(log.Errors(), std::vector<std::string>{"Cannot draw 8 indices from index 4: the buffer holds 8"});
        }
    }
}

// A draw reads only the indices the buffer holds and names only the vertices it holds, whether its
// indices come from the index buffer or from client memory: on ES 2.0 nothing stops GL from reading
// past either, so such a draw is refused with one error. The ranges around the bad index still draw.
TEST_F(GLES20DrawTest, ADrawPastTheIndicesOrVerticesTheBufferHoldsIsRefused)
{
    // One draw from the twelve indices below against four vertices. The start is in bytes, two to
    // an index, while the error text counts in whole indices.
    struct IndexRangeDraw
    {
        int topology;
        uint32_t firstByte, count;
        const char* error; // null: drawn
        std::vector<uint16_t> drawn;
    };
    // The only bad index is the 5 at position 8. Bytes 0 and 18 start ranges that stop before it
    // or begin after it; byte 12 is position 6, and its range runs over it. Byte 19 also rounds
    // down to index 9, but three indices from there end at byte 25 of 24. The last case guards
    // against overflow: 0xFFFFFFFE plus 4 bytes wraps round to 2 in 32 bits, which would look in
    // range.
    const IndexRangeDraw draws[] = {
        {kPrimitiveTriangles, 0, 6, nullptr, {0, 1, 2, 0, 2, 3}},
        {kPrimitiveTriangles, 18, 3, nullptr, {3, 2, 1}},
        {kPrimitiveQuads, 0, 4, nullptr, {0, 1, 2, 0, 2, 0}},
        {kPrimitiveTriangles, 12, 6,
         "Cannot draw 6 indices from index 6: index 5 is past the 4 vertices the buffer holds", {}},
        {kPrimitiveQuads, 12, 4, "Cannot draw 4 indices from index 6: index 5 is past the 4 vertices the buffer holds",
         {}},
        {kPrimitiveTriangles, 18, 8, "Cannot draw 8 indices from index 9: the buffer holds 12", {}},
        {kPrimitiveTriangles, 19, 3, "Cannot draw 3 indices from index 9: the buffer holds 12", {}},
        {kPrimitiveTriangles, 0xFFFFFFFEu, 2, "Cannot draw 2 indices from index 2147483647: the buffer holds 12", {}},
    };
    std::vector<float> positions(4 * 3, 0.0F);
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3, 0, 2, 5, 3, 2, 1};
    const ChannelAssigns assigns = PositionAssigns();
    // Both sources of indices go through the same cases and must give the same errors. Twelve
    // dynamic indices are few enough to stay in client memory.
    for (bool dynamicIndices : {false, true})
    {
        GLES2VBO& vbo = NewVBO();
        vbo.SetIndicesDynamic(dynamicIndices);
        vbo.UpdateVertexData(PositionOnlyData(positions));
        GLES20PutIndices(vbo, indices);
        ASSERT_EQ(vbo.UsesIndexBuffer(), !dynamicIndices);
        for (const IndexRangeDraw& d : draws)
        {
            SCOPED_TRACE(testing::Message() << (dynamicIndices ? "client memory" : "index buffer") << ", "
                                            << d.count << " from byte " << d.firstByte);
            TestSupport::LogCapture log;
            // A recorder and a log made anew for each draw keep one case's draws and errors out of
            // the next.
            DrawRecorder recorder;
            vbo.DrawVBO(assigns, d.firstByte, d.count, d.topology, 0, 4);
            if (d.error == nullptr)
            {
                ASSERT_EQ(recorder.Draws().size(), 1U);
                EXPECT_EQ(recorder.Draws()[0].indices, d.drawn);
                EXPECT_TRUE(log.Errors().empty());
            }
            else
            {
                EXPECT_TRUE(recorder.Draws().empty()) << "nothing reaches GL";
                EXPECT_EQ(log.Errors(), std::vector<std::string>{d.error});
            }
        }
    }
}

// A stream past the last is refused before the ring of buffers turns: one error, nothing mapped, and
// the next stream mapped takes the next buffer as before.
TEST_F(GLES20DrawTest, MappingAStreamPastTheLastMapsNothingAndKeepsTheRing)
{
    // 86 vertices make 1032 bytes, enough for mode 2 to use buffers. Smaller data would stay in
    // client memory and there would be no ring to check.
    std::vector<float> positions(86 * 3, 0.0F);
    GLES2VBO& vbo = NewVBO();
    vbo.SetVertexStreamMode(0, 2);
    vbo.UpdateVertexData(PositionOnlyData(positions));
    ASSERT_TRUE(vbo.UsesVertexBuffers());
    TestSupport::LogCapture log;
    VertexStreamData mapped;
    // Streams are numbered from 0, so the number of streams is itself the first one out of range.
    // The refusal has to leave the output's buffer pointer null and, as checked below, the current
    // buffer at 0.
    EXPECT_FALSE(vbo.MapVertexStream(mapped, kMaxVertexStreams));
    EXPECT_EQ(mapped.buffer, nullptr);
    vbo.UnmapVertexStream(kMaxVertexStreams);
    EXPECT_EQ(vbo.GetCurrentVertexBuffer(), 0);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Cannot map vertex stream 4: a buffer has 4 streams",
                                                      "Cannot unmap vertex stream 4: a buffer has 4 streams"}));
    // A valid mapping after the refusal moves from buffer 0 to 1. Had the refused call turned the
    // ring, this would give 2.
    ASSERT_TRUE(vbo.MapVertexStream(mapped, 0));
    vbo.UnmapVertexStream(0);
    EXPECT_EQ(vbo.GetCurrentVertexBuffer(), 1);
    EXPECT_EQ(log.Errors().size(), 2U);
}

// Quads from an odd byte are converted from the bytes the vertex check read, as GL would read indices
// there: those name vertices 256 to 1024, drawn only when the buffer holds them.
TEST_F(GLES20DrawTest, QuadsFromAnOddByteDrawTheIndicesTheVertexCheckRead)
{
    // In memory the low byte comes first: 00 00 01 00 02 00 03 00 04 00. Read from byte 1, the
    // pairs are 00 01, 00 02, 00 03 and 00 04, which are 256, 512, 768 and 1024. The four end at
    // byte 8, inside the ten bytes held, so the range itself is allowed and only the vertex count
    // decides.
    const std::vector<uint16_t> indices = {0, 1, 2, 3, 4};
    for (int vertexCount : {1100, 1000})
    {
        SCOPED_TRACE(testing::Message() << vertexCount << " vertices");
        std::vector<float> positions(static_cast<size_t>(vertexCount) * 3, 0.0F);
        GLES2VBO& vbo = IndexedVBO(positions, indices);
        TestSupport::LogCapture log;
        DrawRecorder recorder;
        vbo.DrawVBO(PositionAssigns(), 1, 4, kPrimitiveQuads, 0, static_cast<uint32_t>(vertexCount));
        if (vertexCount > 1024)
        {
            ASSERT_EQ(recorder.Draws().size(), 1U);
            EXPECT_EQ(recorder.Draws()[0].indices, (std::vector<uint16_t>{256, 512, 768, 256, 768, 1024}));
            EXPECT_TRUE(log.Errors().empty());
        }
        else
        {
            EXPECT_TRUE(recorder.Draws().empty());
            EXPECT_EQ(log.Errors(), std::vector<std::string>{"Cannot draw 4 indices from index 0: index 1024 is past "
                                                             "the 1000 vertices the buffer holds"});
        }
    }
}

// A chunk is taken with the most it may need, filled, released with what was used and then drawn.
// Position and normal take 24 bytes, so 100 vertices need 2400 and reserve 3072, a multiple of
// 1024; a request for none still reserves 1024.
TEST_F(GLES20DrawTest, ChunksReserveInSteps_DrawQuadsThroughTheSharedIndicesAndSkipEmptyReleases)
{
    DynamicGLES2VBO& dynamic = Dynamic();
    const uint32_t positionNormal = (1U << kShaderChannelVertex) | (1U << kShaderChannelNormal);
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(positionNormal, 100, 0, kDynamicVBOTriangles, &vertices, &indices));
    EXPECT_EQ(dynamic.GetLastChunkVertexBytes(), 3072U);
    dynamic.ReleaseChunk(0, 0);
    ASSERT_TRUE(dynamic.GetChunk(positionNormal, 0, 0, kDynamicVBOTriangles, &vertices, &indices));
    EXPECT_EQ(dynamic.GetLastChunkVertexBytes(), 1024U);
    dynamic.ReleaseChunk(0, 0);
    // Cleared by hand so that a pointer left over from the chunks above can't pass for an answer
    // to this request. The 30 indices asked for are ignored, since quads draw through shared ones.
    indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(1, 8, 30, kDynamicVBOQuadsNoIndices, &vertices, &indices));
    EXPECT_EQ(indices, nullptr) << "quads take no indices";
    std::memset(vertices, 0, 8 * 12);

    const ChannelAssigns assigns = PositionAssigns();
    DrawRecorder draws;
    m_Device->GetStats().ClearCounters();
    dynamic.ReleaseChunk(8, 0);
    dynamic.DrawChunk(assigns);
    ASSERT_EQ(draws.Draws().size(), 1U);
    // The shared indices start each triangle elsewhere than GLES2VBO's conversion does: 1, 2, 0
    // and 2, 3, 0 instead of 0, 1, 2 and 0, 2, 3. They are the same triangles with the same
    // winding.
    EXPECT_EQ(draws.Draws()[0].indices, (std::vector<uint16_t>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    EXPECT_EQ(m_Device->GetStats().triangles, 4);

    // A chunk is empty if either count is zero: first indices without vertices, then vertices
    // without indices. Both are released and drawn like any other, and the number of draws must
    // stay at 1.
    ASSERT_TRUE(dynamic.GetChunk(1, 3, 3, kDynamicVBOTriangles, &vertices, &indices));
    dynamic.ReleaseChunk(0, 3);
    dynamic.DrawChunk(assigns);
    ASSERT_TRUE(dynamic.GetChunk(1, 3, 3, kDynamicVBOTriangles, &vertices, &indices));
    dynamic.ReleaseChunk(3, 0);
    dynamic.DrawChunk(assigns);
    EXPECT_EQ(draws.Draws().size(), 1U) << "empty chunks draw nothing";
}

// One quad more than the shared index buffer covers needs two draws: the first of kMaxQuads * 6
// indices, the second of 6 for the quad left over.
TEST_F(GLES20DrawTest, AQuadChunkLongerThanTheIndexBufferIsDrawnInPieces)
{
    DynamicGLES2VBO& dynamic = Dynamic();
    const uint32_t quads = DynamicGLES2VBO::kMaxQuads + 1;
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(1, quads * 4, 0, kDynamicVBOQuadsNoIndices, &vertices, &indices));
    std::memset(vertices, 0, quads * 4 * 12);
    dynamic.ReleaseChunk(quads * 4, 0);
    DrawRecorder draws;
    dynamic.DrawChunk(PositionAssigns());
    ASSERT_EQ(draws.Draws().size(), 2U);
    EXPECT_EQ(draws.Draws()[0].count, DynamicGLES2VBO::kMaxQuads * 6);
    EXPECT_EQ(draws.Draws()[1].count, 6);
    // The second draw also has to use indices below kMaxQuads * 4, though its quad's vertices lie
    // beyond that in the chunk. The start of the vertex data must therefore move on for it; larger
    // indices would not exist in the shared buffer.
    for (const DrawRecorder::Draw& draw : draws.Draws())
    {
        const auto top = *std::max_element(draw.indices.begin(), draw.indices.end());
        EXPECT_LT(top, DynamicGLES2VBO::kMaxQuads * 4) << "every index stays inside the shared buffer";
    }
}

// A context loss takes the GL buffer away without a normal deletion. The rebuild must then replace
// the old entry in the memory tracking; adding a second one would raise both totals with each lost
// context.
TEST_F(GLES20DrawTest, ALostContextsQuadIndexBufferIsCountedOnceWhenRebuilt)
{
    DynamicGLES2VBO& dynamic = Dynamic();
    // A failed ASSERT in here leaves only the lambda, so the checks after each call are what show
    // whether the quad index buffer was built.
    const auto drawOneQuad = [&dynamic] {
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(1, 4, 0, kDynamicVBOQuadsNoIndices, &vertices, &indices));
        std::memset(vertices, 0, 4 * 12);
        dynamic.ReleaseChunk(4, 0);
        dynamic.DrawChunk(PositionAssigns());
    };
    drawOneQuad();
    ASSERT_NE(dynamic.GetQuadIndexBuffer(), 0U);
    // The totals are taken after the first draw, when the quad index buffer already exists, so
    // that its rebuild has to bring back exactly these figures.
    const uint64_t trackedBefore = GetTrackedGpuMemory();
    const size_t recordsBefore = GetTrackedGpuAllocationCount();

    m_Device->ResetDeviceObjects();
    EXPECT_EQ(dynamic.GetQuadIndexBuffer(), 0U);
    drawOneQuad();
    EXPECT_NE(dynamic.GetQuadIndexBuffer(), 0U) << "the next quad draw builds it again";
    EXPECT_EQ(GetTrackedGpuMemory(), trackedBefore);
    EXPECT_EQ(GetTrackedGpuAllocationCount(), recordsBefore);
}

// The counts given at release are cut to those asked for in GetChunk. For triangles, 300 vertices
// and 1500 indices come down to 3 and 3; for quads, 8 vertices come down to 4, which is one quad
// and so 6 indices. Each such release logs one error, and the chunk is still drawn.
TEST_F(GLES20DrawTest, AChunkReleasedWithMoreThanItWasAskedForDrawsOnlyThatMuch)
{
    DynamicGLES2VBO& dynamic = Dynamic();
    struct Case
    {
        int topology;
        uint32_t maxVertices, maxIndices, releasedVertices, releasedIndices;
        int drawnCount, drawnVertices;
    };
    const Case cases[] = {
        {kDynamicVBOTriangles, 3, 3, 300, 1500, 3, 3},
        {kDynamicVBOLines, 4, 4, 4, 40, 4, 4},
        {kDynamicVBOQuadsNoIndices, 4, 0, 8, 0, 6, 4},
    };
    for (const Case& c : cases)
    {
        TestSupport::LogCapture log;
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(1, c.maxVertices, c.maxIndices, c.topology, &vertices, &indices));
        // Whatever lies beyond the chunk is zero, so an overlong draw stays inside the scratch.
        std::memset(vertices, 0, dynamic.GetScratchVertexCapacity());
        std::memset(dynamic.GetScratchIndices(0), 0, dynamic.GetScratchIndexCapacity());
        dynamic.ReleaseChunk(c.releasedVertices, c.releasedIndices);
        DrawRecorder draws;
        m_Device->GetStats().ClearCounters();
        dynamic.DrawChunk(PositionAssigns());
        ASSERT_EQ(draws.Draws().size(), 1U) << c.topology;
        EXPECT_EQ(draws.Draws()[0].count, c.drawnCount) << c.topology;
        EXPECT_EQ(m_Device->GetStats().vertices, c.drawnVertices) << c.topology;
        EXPECT_EQ(log.CountErrorsStartingWith("Dynamic geometry chunk released with "), 1U) << c.topology;
    }
}

// A request that can't be met must also forget the chunk before it. That one was released with 3
// vertices and never drawn, so if its counts survived the refusal, the next DrawChunk would draw
// from scratch that is no longer there.
TEST_F(GLES20DrawTest, AChunkTheScratchCannotHoldIsRefusedAndDrawsNothing)
{
    DynamicGLES2VBO& dynamic = Dynamic();
    const ChannelAssigns assigns = PositionAssigns();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(1, 3, 3, kDynamicVBOTriangles, &vertices, &indices));
    std::memset(vertices, 0, 3 * 12);
    std::memset(indices, 0, 3 * 2);
    dynamic.ReleaseChunk(3, 3);

    // Every channel for the most vertices a request can name: far beyond
    // what the system can give.
    const uint32_t everyChannel = (1U << kShaderChannelCount) - 1;
    TestSupport::LogCapture log;
    DrawRecorder draws;
    ASSERT_FALSE(dynamic.GetChunk(everyChannel, std::numeric_limits<uint32_t>::max(), 0, kDynamicVBOTriangles,
                                  &vertices, &indices));
    EXPECT_EQ(vertices, nullptr);
    EXPECT_EQ(log.CountErrorsStartingWith("Dynamic geometry chunk of "), 1U);
    // Drawn straight after the refusal and again after a release of nothing: a caller that ignores
    // the failed GetChunk and goes on as usual must have no effect on GL.
    dynamic.DrawChunk(assigns);
    dynamic.ReleaseChunk(0, 0);
    dynamic.DrawChunk(assigns);
    EXPECT_TRUE(draws.Draws().empty()) << "the earlier chunk's scratch was given up";

    // The refusal is not lasting. An ordinary request gets memory for both vertices and indices
    // again and draws once.
    ASSERT_TRUE(dynamic.GetChunk(1, 3, 3, kDynamicVBOTriangles, &vertices, &indices));
    ASSERT_NE(vertices, nullptr);
    std::memset(vertices, 0, 3 * 12);
    std::memset(indices, 0, 3 * 2);
    dynamic.ReleaseChunk(3, 3);
    dynamic.DrawChunk(assigns);
    EXPECT_EQ(draws.Draws().size(), 1U) << "the next chunk gets scratch again";
}

// Indices written straight into a streaming chunk (text, GUI, particles) are drawn from client memory as
// they are: GL would read past the chunk's vertices for one past those released, so such a chunk is
// refused at its release with one error and draws nothing, not even when drawn again. The next chunk
// draws as before.
TEST_F(GLES20DrawTest, AChunkWhoseIndexIsPastItsVerticesDrawsNothing)
{
    // One set of indices for a chunk of four vertices, whose valid indices are 0 to 3. Index 4 is
    // the first one outside and 60000 lies far out; the accepted cases use 3, the last one
    // allowed.
    struct StrayChunkIndexCase
    {
        int topology;
        std::vector<uint16_t> indices; // of a chunk of 4 vertices
        const char* error;             // null: drawn
    };
    const StrayChunkIndexCase cases[] = {
        {kDynamicVBOTriangles, {0, 1, 2, 0, 2, 4},
         "Cannot draw 6 indices from index 0: index 4 is past the 4 vertices the buffer holds"},
        {kDynamicVBOLines, {0, 1, 3, 60000},
         "Cannot draw 4 indices from index 0: index 60000 is past the 4 vertices the buffer holds"},
        {kDynamicVBOTriangleStrip, {0, 1, 2, 3}, nullptr},
        {kDynamicVBOTrianglesAlt, {3, 2, 1}, nullptr},
    };
    DynamicGLES2VBO& dynamic = Dynamic();
    for (const StrayChunkIndexCase& c : cases)
    {
        SCOPED_TRACE(c.topology);
        void* vertices = nullptr;
        void* indices = nullptr;
        const uint32_t count = static_cast<uint32_t>(c.indices.size());
        ASSERT_TRUE(dynamic.GetChunk(1, 4, count, c.topology, &vertices, &indices));
        std::memset(vertices, 0, 4 * 12);
        std::memcpy(indices, c.indices.data(), count * 2);
        TestSupport::LogCapture log;
        DrawRecorder draws;
        // The log and the recorder exist before the release, because that is where the indices are
        // checked. Two draws follow: a good chunk is drawn both times from one release, while a
        // refused one must stay silent both times and leave just the one error.
        dynamic.ReleaseChunk(4, count);
        dynamic.DrawChunk(PositionAssigns());
        dynamic.DrawChunk(PositionAssigns());
        if (c.error == nullptr)
        {
            ASSERT_EQ(draws.Draws().size(), 2U);
            EXPECT_EQ(draws.Draws()[0].indices, c.indices);
            EXPECT_TRUE(log.Errors().empty());
        }
        else
        {
            EXPECT_TRUE(draws.Draws().empty()) << "nothing reaches GL";
            EXPECT_EQ(log.Errors(), std::vector<std::string>{c.error});
        }
    }
}

// A static batch hands its meshes' indices to the buffer's custom-indexed draw as they are: one naming a
// vertex the buffer does not hold would have GL read past it, so the batch is refused with one error and
// draws nothing. A batch whose indices all name held vertices draws them.
TEST_F(GLES20DrawTest, AStaticBatchWhoseIndexIsPastTheBuffersVerticesDrawsNothing)
{
    std::vector<float> positions(4 * 3, 0.0F);
    GLES2VBO& vbo = NewVBO();
    vbo.UpdateVertexData(PositionOnlyData(positions));
    // The buffer gets vertices only; the indices come from the batch. The 3 stray ones join the 6
    // good ones in a single draw, hence the 9 in the error, and the 4 among them stops the good
    // mesh as well.
    const uint16_t inside[6] = {0, 1, 2, 0, 2, 3};
    const uint16_t stray[3] = {1, 2, 4};
    const ChannelAssigns assigns = PositionAssigns();
    // The refused batch comes first, so the second pass also shows that none of its indices are
    // left over: exactly the six of the good mesh are drawn.
    for (bool withStray : {true, false})
    {
        SCOPED_TRACE(withStray);
        TestSupport::LogCapture log;
        DrawRecorder draws;
        m_Device->BeginStaticBatching(assigns, kPrimitiveTriangles);
        m_Device->StaticBatchMesh(0, 4, inside, 0, 6);
        if (withStray)
        {
            m_Device->StaticBatchMesh(1, 3, stray, 0, 3);
        }
        m_Device->EndStaticBatching(vbo, Matrix4x4f::Identity(), 0);
        if (withStray)
        {
            EXPECT_TRUE(draws.Draws().empty()) << "nothing reaches GL";
            EXPECT_EQ(log.Errors(), std::vector<std::string>{"Cannot draw 9 indices from index 0: index 4 is past "
                                                             "the 4 vertices the buffer holds"});
        }
        else
        {
            ASSERT_EQ(draws.Draws().size(), 1U);
            EXPECT_EQ(draws.Draws()[0].indices, std::vector<uint16_t>(inside, inside + 6));
            EXPECT_TRUE(log.Errors().empty());
        }
    }
}

// A full store of vertices may be flushed only between primitives, or one would be torn in two.
// The flush comes with the vertex that starts the next primitive: number 2047 after 2046 vertices,
// a multiple of 3, and number 2045 after 2044, a multiple of 4. Beginning and ending without a
// vertex draws nothing.
TEST_F(GLES20DrawTest, ImmediateModeFlushesOnPrimitiveBoundariesAndPacksColours)
{
    TestSupport::LogCapture log;
    DrawRecorder draws;
    m_Device->ImmediateBegin(0);
    m_Device->ImmediateEnd();
    EXPECT_TRUE(draws.Draws().empty());

    struct Case
    {
        int mode;
        int flushAtVertex;
    };
    for (const Case& c : {Case{0, 2047}, Case{2, 2045}})
    {
        // Read again for each mode, because the recorder still holds the draws of the mode before.
        const size_t before = draws.Draws().size();
        m_Device->ImmediateBegin(c.mode);
        int flushedAt = -1;
        for (int vertex = 1; vertex <= 2100 && flushedAt < 0; ++vertex)
        {
            m_Device->ImmediateVertex(0, 0, 0);
            if (draws.Draws().size() > before)
                flushedAt = vertex;
        }
        EXPECT_EQ(flushedAt, c.flushAtVertex) << "mode " << c.mode;
        m_Device->ImmediateEnd();
    }

    // Channels are clamped to 0 to 1 and then scaled by 255 with the fraction dropped: 1.5 gives
    // 255, -0.2 gives 0, and 0.5 gives 127.5 and so 127.
    m_Device->ImmediateColor(1.5F, -0.2F, 0.5F, 1.0F);
    const uint8_t* color = m_Device->GetStateGLES().immediateCurrent.color;
    EXPECT_EQ(std::vector<int>(color, color + 4), (std::vector<int>{255, 0, 127, 255}));
    EXPECT_EQ(log.CountContaining("OpenGL error"), 0U);
}

// Converting a NaN or an out-of-range float to an integer is undefined in C++, so each channel has
// to be brought into range first. NaN of either sign ends at 0, and infinities and huge values go
// to the end they point to.
TEST_F(GLES20DrawTest, ImmediateColoursOutsideTheUnitRangeOrNaNPackToTheByteEnds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float r, g, b, a;
        std::vector<int> packed;
    } cases[] = {{nan, nan, nan, nan, {0, 0, 0, 0}},
                 {nan, 1.0F, -nan, 0.5F, {0, 255, 0, 127}},
                 {inf, -inf, 1e30F, -1e30F, {255, 0, 255, 0}}};
    for (const auto& c : cases)
    {
        m_Device->ImmediateColor(c.r, c.g, c.b, c.a);
        const uint8_t* color = m_Device->GetStateGLES().immediateCurrent.color;
        EXPECT_EQ(std::vector<int>(color, color + 4), c.packed) << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
}

// Setters only store state; BeforeDrawCall works out the fog values from it. For density 1 in mode
// 2, x is 1 / sqrt(ln 2) = 1.2011 and y is 1 / ln 2 = 1.4427. Those are checked before the fog
// changes, as a reference into the device's values would show the next ones.
TEST_F(GLES20DrawTest, DrawPreparationFillsFogLightsAndBuiltinMatrices)
{
    GfxFogParams fog;
    fog.mode = 2;
    fog.density = 1.0F;
    m_Device->SetFog(fog);
    m_Device->BeforeDrawCall(false);
    const Vector4f& exp = m_Device->GetBuiltinParamValues().GetVector(kShaderVecFogParams);
    EXPECT_FLOAT_EQ(exp.x, 1.2011224F);
    EXPECT_FLOAT_EQ(exp.y, 1.442695F);
    fog.mode = 1;
    // Equal start and end make the range zero, and dividing by it would give infinities. Both
    // linear values are expected to be 0 instead.
    fog.start = fog.end = 5.0F;
    m_Device->SetFog(fog);
    m_Device->BeforeDrawCall(false);
    const Vector4f& linear = m_Device->GetBuiltinParamValues().GetVector(kShaderVecFogParams);
    EXPECT_EQ(linear.z, 0.0F);
    EXPECT_EQ(linear.w, 0.0F);

    GfxVertexLight light;
    light.color = ColorRGBA(1, 1, 1, 1);
    for (int i = 0; i < 4; ++i)
        m_Device->SetLight(i, light);
    // The argument is the number of lights to keep: lights 0 and 1 stay, while 2 and 3 turn black
    // and get a position whose z is 1. All four were set to white first, so the black can't be a
    // leftover default.
    m_Device->DisableLights(2);
    const BuiltinShaderParams& builtins = m_Device->GetBuiltinParamValues();
    EXPECT_EQ(builtins.GetVector(kShaderVecLightColor0 + 1).x, 1.0F) << "light 1 stays";
    EXPECT_EQ(builtins.GetVector(kShaderVecLightColor0 + 2).x, 0.0F);
    EXPECT_EQ(builtins.GetVector(kShaderVecLightColor0 + 3).x, 0.0F);
    EXPECT_EQ(builtins.GetVector(kShaderVecLightPosition0 + 3).z, 1.0F);
    EXPECT_EQ(m_Device->GetStateGLES().enabledLights, 2);
}

// Linear fog passes z = -1 / (end - start) and w = end / (end - start): 10 to 20 gives -0.1 and 2,
// so z * depth + w falls from 1 at depth 10 to 0 at depth 20. With an infinite end, w would be
// infinity over infinity, a NaN; those cases must give z 0 and w 1, which is no fog at any depth.
TEST_F(GLES20DrawTest, LinearFogOfAnEndlessRangeFogsNothingInsteadOfPassingNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // (start, end) -> the fog parameters' z and w.
    const struct
    {
        float start, end, z, w;
    } cases[] = {{0.0F, inf, -0.0F, 1.0F}, {5.0F, -inf, 0.0F, 1.0F}, {-inf, 10.0F, 0.0F, 0.0F},
                 {-inf, inf, 0.0F, 1.0F}, {nan, 10.0F, 0.0F, 1.0F}, {0.0F, nan, 0.0F, 1.0F},
                 {10.0F, 20.0F, -0.1F, 2.0F}};
    for (const auto& c : cases)
    {
        GfxFogParams fog;
        fog.mode = 1;
        fog.start = c.start;
        fog.end = c.end;
        m_Device->SetFog(fog);
        m_Device->BeforeDrawCall(false);
        const Vector4f& params = m_Device->GetBuiltinParamValues().GetVector(kShaderVecFogParams);
        // The float comparison takes -0 and 0 as equal, but a NaN equals nothing, so one that
        // slips through fails here.
        EXPECT_FLOAT_EQ(params.z, c.z) << c.start << " .. " << c.end;
        EXPECT_FLOAT_EQ(params.w, c.w) << c.start << " .. " << c.end;
    }
}

namespace
{
// The output colour depends on both matrices. A GLSL compiler may drop a uniform that has no
// effect, and its values could then not be read back.
const char* kBuiltinMatricesProgram = "!!GLES"
                                      "#ifdef VERTEX\n"
                                      "attribute vec4 _glesVertex;\n"
                                      "uniform highp mat4 glstate_matrix_texture0;\n"
                                      "uniform highp mat3 _glesNormalMatrix;\n"
                                      "varying lowp vec4 c;\n"
                                      "void main() { gl_Position = _glesVertex;\n"
                                      "  c = glstate_matrix_texture0 * vec4(_glesNormalMatrix * vec3(1.0), 1.0); }\n"
                                      "#endif\n"
                                      "#ifdef FRAGMENT\n"
                                      "varying lowp vec4 c;\n"
                                      "void main() { gl_FragColor = c; }\n"
                                      "#endif\n";

const char* const kSolidColorProgram = SolidColorProgramES2();

// Holds one program together with what a draw with it needs: the status describing its parameters
// and the bytes of their values. Build fills the first two, and Use relies on them.
class GLES20ProgramDrawTest : public GLES20DrawTest
{
protected:
    // A failed ASSERT in the base SetUp returns only from that function, so it is asked about here
    // before any state is changed.
    void SetUp() override
    {
        GLES20DrawTest::SetUp();
        if (HasFatalFailure())
            return;
        GetGraphicsCaps().hasProgramBinary = false;
        SetLoadingShaderName("Tests/Program");
    }
    // The program is destroyed before the base teardown, since it was created by the device, and
    // the shader name set for the test is taken back.
    void TearDown() override
    {
        SetLoadingShaderName(nullptr);
        m_Program.reset();
        GLES20DrawTest::TearDown();
    }
    // Replaces any earlier program and its status. It checks with EXPECT, because ASSERT can't be
    // used in a function that returns a value; tests that draw assert IsSupported themselves.
    GlslGpuProgramGLES& Build(const char* text)
    {
        m_Program.reset(m_Device->CreateGpuProgram(text, m_Status));
        EXPECT_NE(m_Program, nullptr);
        return static_cast<GlslGpuProgramGLES&>(*m_Program);
    }
    // Makes the program current with a colour as its first parameter, at byte 0 of the values. The
    // 16 extra bytes leave room for the colour even if the program reports no parameters. The
    // values sit in a member so that the memory outlives this call, as the draws come later. Only
    // the vertex slot is filled, as one program holds both stages.
    void Use(const float color[4])
    {
        std::vector<uint8_t>& values = m_Values;
        values.assign(static_cast<size_t>(m_Status.GetParameters().GetValuesSize()) + 16, 0);
        std::memcpy(values.data(), color, 16);
        GpuShaderPrograms programs;
        programs.programs[kShaderVertex] = m_Program.get();
        programs.params[kShaderVertex] = &m_Status.GetParameters();
        programs.values[kShaderVertex] = values.data();
        m_Device->SetShadersRenderThread(programs);
    }
    // Reads a float uniform back from GL, from variant 0, the program without fog. GL writes the
    // whole uniform, so count must cover it: 9 for a mat3 and 16 for a mat4.
    std::vector<float> ReadUniform(const char* name, int count)
    {
        auto& program = static_cast<GlslGpuProgramGLES&>(*m_Program);
        const GLuint gl = program.GetGLProgram(0);
        std::vector<float> out(static_cast<size_t>(count));
        GetGL().GetUniformfv(gl, GetGL().GetUniformLocation(gl, name), out.data());
        return out;
    }

    GpuProgramCreateStatus m_Status;
    std::unique_ptr<GpuProgram> m_Program;
    std::vector<uint8_t> m_Values;
};
} // namespace

TEST_F(GLES20ProgramDrawTest, NormalMatrixTakesTheInverseScaleAndEyeLinearTexGenTakesWorldView)
{
    Build(kBuiltinMatricesProgram);
    ASSERT_TRUE(m_Program->IsSupported());
    const float white[4] = {1, 1, 1, 1};
    Use(white);
    Matrix4x4f view;
    // The view scales x by 2 and moves y by 3, with columns stored one after another, so element 0
    // is the scale and element 13 the shift. The two uniforms can then be told apart by where
    // these numbers turn up.
    view.m_Data[0] = 2.0F;
    view.m_Data[13] = 3.0F;
    m_Device->SetViewMatrix(view);
    m_Device->GetBuiltinParamValues().GetScale().w = 0.5F;
    m_Device->SetNormalizationAndWinding(1, false);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m_Device->SetTexture(kShaderFragment, 0, 0, TextureID(), kTexDim2D, 0.0F);
    m_Device->SetTextureTransform(0, kTexDim2D, 3, true, identity);
    // Uniforms are written when a draw is prepared, so no actual draw is needed before they are
    // read back.
    m_Device->BeforeDrawCall(false);

    const std::vector<float> normal = ReadUniform("_glesNormalMatrix", 9);
    EXPECT_FLOAT_EQ(normal[0], 1.0F) << "2 x the inverse scale 0.5";
    EXPECT_FLOAT_EQ(normal[4], 0.5F);
    // The texture matrix given was the identity, so the 2 and the 3 found here can only have come
    // from the view.
    const std::vector<float> texture = ReadUniform("glstate_matrix_texture0", 16);
    EXPECT_FLOAT_EQ(texture[0], 2.0F);
    EXPECT_FLOAT_EQ(texture[13], 3.0F);
}

TEST_F(GLES20ProgramDrawTest, ThreeQuadsThroughDynamicBufferVBOAndImmediateModeShowInTheReadBack)
{
    Build(kSolidColorProgram);
    ASSERT_TRUE(m_Program->IsSupported());
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->BeginFrame();
    const ChannelAssigns assigns = m_Status.GetChannelAssigns();

    // Quads in clip space: the left, middle and right third of the lower half.
    auto quad = [](float left, float right) {
        // The corners run from bottom left to bottom right, top right and top left, so the indices
        // 0, 1, 2, 0, 2, 3 used below cut the quad along one diagonal.
        return std::vector<float>{left, -0.75F, 0, right, -0.75F, 0, right, -0.25F, 0, left, -0.25F, 0};
    };
    const float red[4] = {1, 0, 0, 1};
    // The three draws share one program and differ only in the colour set before each. A path that
    // failed to pass on new values would repeat the colour of the quad before it.
    Use(red);
    DynamicGLES2VBO& dynamic = Dynamic();
    void* vertices = nullptr;
    void* unusedIndices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(1, 4, 0, kDynamicVBOQuadsNoIndices, &vertices, &unusedIndices));
    const std::vector<float> first = quad(-0.9F, -0.4F);
    std::memcpy(vertices, first.data(), first.size() * sizeof(float));
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(assigns);

    const float green[4] = {0, 1, 0, 1};
    Use(green);
    std::vector<float> second = quad(-0.25F, 0.25F);
    const std::vector<uint16_t> triangles = {0, 1, 2, 0, 2, 3};
    GLES2VBO& vbo = IndexedVBO(second, triangles);
    vbo.DrawVBO(assigns, 0, 6, kPrimitiveTriangles, 0, 4);

    const float blue[4] = {0, 0, 1, 1};
    Use(blue);
    m_Device->ImmediateBegin(2);
    const std::vector<float> third = quad(0.4F, 0.9F);
    for (int v = 0; v < 4; ++v)
        m_Device->ImmediateVertex(third[v * 3], third[v * 3 + 1], third[v * 3 + 2]);
    m_Device->ImmediateEnd();

    const std::vector<uint8_t> pixels = ReadAll();
    m_Device->EndFrame();
    // Clip x -0.65, 0, 0.65 and y -0.5 map to pixels 11, 32, 52 and 16.
    const std::vector<uint8_t> expected[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    const int columns[] = {11, 32, 52};
    bool allMatch = true;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(PixelAt(pixels, columns[i], 16), expected[i]) << "quad " << i;
        allMatch = allMatch && PixelAt(pixels, columns[i], 16) == expected[i];
    }
    // Points that no quad may touch: the upper half, a corner, and the gap between the first two
    // quads. In a picture 64 wide, the red quad ends at x 19.2 and the green one starts at 24, so
    // column 20 must stay black.
    for (const auto& around : {std::pair<int, int>{32, 48}, std::pair<int, int>{1, 1}, std::pair<int, int>{20, 16}})
    {
        EXPECT_EQ(PixelAt(pixels, around.first, around.second), (std::vector<uint8_t>{0, 0, 0, 255}))
            << around.first << "," << around.second;
        allMatch = allMatch && PixelAt(pixels, around.first, around.second) == (std::vector<uint8_t>{0, 0, 0, 255});
    }
    // The picture is written only when a pixel differs. EXPECT gives back no result, which is why
    // each comparison is made a second time for allMatch.
    if (!allMatch)
        TestSupport::WriteBottomUpRGBAPng(m_CacheFolder.Path() + "/three-quads.png", kWidth, kHeight, pixels);
}

TEST_F(GLES20DrawTest, EndFrameDiscardsTheBackBuffersDepthAndStencil)
{
    GLExtensionTable* table = GetCurrentGLExtensionTable();
    ASSERT_NE(table, nullptr);
    if (!GetGraphicsCaps().hasDiscardFramebuffer)
        GTEST_SKIP() << "the driver cannot discard";
    // Static because the hook is a plain function pointer and can't capture a local. It therefore
    // keeps its contents between runs of the test in one process and is cleared first.
    static std::vector<GLenum> discarded;
    discarded.clear();
    auto real = table->discardFramebuffer;
    // The hook only notes the attachments and does not call the driver. It keeps the list of the
    // last call alone, and the real entry goes back right after EndFrame.
    table->discardFramebuffer = [](GLenum, GLsizei count, const GLenum* attachments) {
        discarded.assign(attachments, attachments + count);
    };
    m_Device->BeginFrame();
    m_Device->Clear(1, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    m_Device->EndFrame();
    table->discardFramebuffer = real;
    // The display is a framebuffer object: its attachments go by their own names.
    EXPECT_EQ(discarded, (std::vector<GLenum>{GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}));
}

// PatchFogIntoProgram returns the mode whose variant can be drawn, with 0 for the program itself.
// Variants are made on request: after asking for modes 0 and -1, none of the slots 1 to 3 may hold
// a GL program.
TEST_F(GLES20ProgramDrawTest, FogVariantsAreBuiltOncePerModeAndDrawTheFogColour)
{
    Build(kSolidColorProgram);
    ASSERT_TRUE(m_Program->IsSupported());
    auto& program = static_cast<GlslGpuProgramGLES&>(*m_Program);
    ChannelAssigns channels = m_Status.GetChannelAssigns();
    GpuProgramParameters fogParams;
    EXPECT_EQ(m_Device->PatchFogIntoProgram(program, 0, fogParams, channels), 0) << "mode 0 is the program itself";
    EXPECT_EQ(m_Device->PatchFogIntoProgram(program, -1, fogParams, channels), 0) << "after a reset: as mode 0";
    for (int mode = 1; mode <= 3; ++mode)
        EXPECT_EQ(program.GetGLProgram(mode), 0u);

    EXPECT_EQ(m_Device->PatchFogIntoProgram(program, 1, fogParams, channels), 1);
    const unsigned linear = program.GetGLProgram(1);
    ASSERT_NE(linear, 0u);
    EXPECT_NE(linear, program.GetGLProgram(0));
    EXPECT_GE(program.GetFogParamsLocation(1), 0);
    EXPECT_GE(program.GetFogColorLocation(1), 0);
    EXPECT_EQ(fogParams.GetStatus(), GpuProgramParameters::kStatusReady);
    // Asking again must return the same GL program. Building another each time would cost a
    // compile and link for every request.
    EXPECT_EQ(m_Device->PatchFogIntoProgram(program, 1, fogParams, channels), 1);
    EXPECT_EQ(program.GetGLProgram(1), linear) << "built once";

    // Linear fog that ends before depth 0 turns the red quad into the fog colour.
    std::vector<uint8_t> values(static_cast<size_t>(fogParams.GetValuesSize()) + 16, 0);
    const float red[4] = {1, 0, 0, 1};
    std::memcpy(values.data(), red, 16);
    GpuShaderPrograms programs;
    programs.programs[kShaderVertex] = m_Program.get();
    // The variant's own parameters are passed here, not those in m_Status, and the values above
    // are sized from them too.
    programs.params[kShaderVertex] = &fogParams;
    programs.values[kShaderVertex] = values.data();
    m_Device->SetShadersRenderThread(programs);
    GfxFogParams fog;
    // With start -2 and end -1 the range is 1, so z and w are both -1. At depth 0 the factor is
    // -1, below 0, which means nothing of the red is left and the pixel is pure blue.
    fog.mode = 1;
    fog.color = ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F);
    fog.start = -2.0F;
    fog.end = -1.0F;
    m_Device->SetFog(fog);
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->BeginFrame();
    m_Device->ImmediateBegin(2);
    m_Device->ImmediateVertex(-1, -1, 0);
    m_Device->ImmediateVertex(1, -1, 0);
    m_Device->ImmediateVertex(1, 1, 0);
    m_Device->ImmediateVertex(-1, 1, 0);
    m_Device->ImmediateEnd();
    const std::vector<uint8_t> pixels = ReadAll();
    m_Device->EndFrame();
    EXPECT_EQ(PixelAt(pixels, 32, 32), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(GLES20ProgramDrawTest, AProgramThatCannotBePatchedFailsOnceAndKeepsNoVariant)
{
    // No statement writes gl_Position: there is nowhere to compute the fog factor.
    Build("!!GLES"
          "#ifdef VERTEX\n"
          "attribute vec4 _glesVertex;\n"
          "void main() { }\n"
          "#endif\n"
          "#ifdef FRAGMENT\n"
          "void main() { gl_FragColor = vec4(1.0); }\n"
          "#endif\n");
    auto& program = static_cast<GlslGpuProgramGLES&>(*m_Program);
    ChannelAssigns channels = m_Status.GetChannelAssigns();
    GpuProgramParameters fogParams;
    // The console hook is in place just for the two requests. Both return 0, so the caller draws
    // without fog, and the text must hold the message once: the failure is remembered for the mode
    // and patching is not tried again.
    ConsoleText().clear();
    SetConsolePrintHook(&CaptureConsole);
    EXPECT_EQ(m_Device->PatchFogIntoProgram(program, 3, fogParams, channels), 0);
    EXPECT_EQ(m_Device->PatchFogIntoProgram(program, 3, fogParams, channels), 0);
    SetConsolePrintHook(nullptr);
    EXPECT_EQ(ConsoleText(), "failed to patch fog code into shader\n") << "reported once";
    EXPECT_TRUE(program.HasFogFailed(3));
    EXPECT_EQ(program.GetGLProgram(3), 0u);
}

TEST_F(GLES20ProgramDrawTest, ARenderersPropertyBlockOverridesTheMaterialForOneDraw)
{
    Build(kSolidColorProgram);
    ASSERT_TRUE(m_Program->IsSupported());
    const float red[4] = {1, 0, 0, 1};
    Use(red);
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->BeginFrame();
    // Covers the whole viewport and reads the middle pixel while the frame is still open, so
    // several draws can be compared within one frame.
    auto drawFullScreen = [this] {
        m_Device->ImmediateBegin(2);
        m_Device->ImmediateVertex(-1, -1, 0);
        m_Device->ImmediateVertex(1, -1, 0);
        m_Device->ImmediateVertex(1, 1, 0);
        m_Device->ImmediateVertex(-1, 1, 0);
        m_Device->ImmediateEnd();
        return PixelAt(ReadAll(), 32, 32);
    };

    DevicePropertyBlock block;
    MaterialPropertyEntry color;
    color.nameIndex = FastPropertyName("_Color").index;
    color.kind = 1;
    color.valueOffset = 0;
    // Two entries that can't be applied stand next to a good one: values 2 to 5 of only four, and
    // a name the program does not have. Each must be passed over without spoiling the entry that
    // is valid.
    MaterialPropertyEntry outside = color;
    outside.valueOffset = 2; // would read past the four values: skipped
    MaterialPropertyEntry unknown = color;
    unknown.nameIndex = FastPropertyName("_NotInTheProgram").index;
    block.entries = {color, outside, unknown};
    block.values = {0, 1, 0, 1};
    m_Device->SetMaterialProperties(block);
    EXPECT_EQ(drawFullScreen(), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_TRUE(m_Device->GetMaterialProperties().entries.empty()) << "used by one draw";
    // Uniform values stay in a GL program until they are written again, so the green would remain
    // by itself. The device has to send the material's red once more, although Use was not called
    // between the two draws.
    EXPECT_EQ(drawFullScreen(), (std::vector<uint8_t>{255, 0, 0, 255})) << "the material's value again";

    // Without a program the block is dropped unused.
    m_Device->SetMaterialProperties(block);
    // With no program there is nothing to apply the block to, but it must still be cleared, or it
    // would colour the first draw of whatever program comes next.
    m_Device->SetShadersRenderThread(GpuShaderPrograms());
    m_Device->BeforeDrawCall(false);
    EXPECT_TRUE(m_Device->GetMaterialProperties().entries.empty());
    m_Device->EndFrame();
}

// A frame as a camera draws it: the clear, the pass states, a texture, and
// three draws (dynamic chunk, buffer, immediate mode), drawn twice, and the
// second time every state call is checked against what GL holds.
TEST_F(GLES20ProgramDrawTest, ARepeatedFrameSetsNoGLStateToTheValueItHolds)
{
    Build(kSolidColorProgram);
    ASSERT_TRUE(m_Program->IsSupported());
    const ChannelAssigns assigns = m_Status.GetChannelAssigns();
    // The state objects, the texture and the buffer are made once, outside the frame, so both
    // frames pass the very same ones and the device has a chance to see that nothing changed.
    GfxBlendState alphaBlend;
    alphaBlend.srcBlend = kBlendSrcAlpha;
    alphaBlend.dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blended = m_Device->CreateBlendState(alphaBlend);
    const DeviceBlendState* opaque = m_Device->CreateBlendState(GfxBlendState());
    GfxDepthState lessEqual;
    lessEqual.depthFunc = kFuncLEqual;
    const DeviceDepthState* depth = m_Device->CreateDepthState(lessEqual);
    GfxRasterState noCull;
    noCull.cullMode = kCullOff;
    const DeviceRasterState* raster = m_Device->CreateRasterState(noCull);
    const DeviceStencilState* stencil = m_Device->CreateStencilState(GfxStencilState());
    TextureID texture = m_Device->CreateTextureID();
    m_Device->SetTextureParams(texture, kTexDim2D, 1, 1, 1, false, false);
    const uint8_t texel[4] = {255, 255, 255, 255};
    m_Device->UploadTexture2D(texture, kTexDim2D, texel, 4, 1, 1, RGBA32, 1, 0, 0, 0, 0);
    std::vector<float> square = {-0.25F, -0.75F, 0, 0.25F, -0.75F, 0, 0.25F, -0.25F, 0, -0.25F, -0.25F, 0};
    GLES2VBO& vbo = IndexedVBO(square, {0, 1, 2, 0, 2, 3});

    // Leaves the frame open: the caller ends it, which lets the second one be read back first.
    // Inside it, the colour changes twice, blending switches from opaque to alpha, and the same
    // texture is set again before the second draw, a repeat the device is expected to drop.
    const auto frame = [&] {
        m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
        m_Device->BeginFrame();
        m_Device->Clear(7, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
        const float red[4] = {1, 0, 0, 1};
        Use(red);
        m_Device->SetBlendState(opaque, 0.0F);
        m_Device->SetDepthState(depth);
        m_Device->SetRasterState(raster);
        m_Device->SetStencilState(stencil, 0);
        m_Device->SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
        DynamicGLES2VBO& dynamic = Dynamic();
        void* vertices = nullptr;
        void* unusedIndices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(1, 4, 0, kDynamicVBOQuadsNoIndices, &vertices, &unusedIndices));
        const float left[] = {-0.9F, -0.75F, 0, -0.4F, -0.75F, 0, -0.4F, -0.25F, 0, -0.9F, -0.25F, 0};
        std::memcpy(vertices, left, sizeof(left));
        dynamic.ReleaseChunk(4, 0);
        dynamic.DrawChunk(assigns);
        const float green[4] = {0, 1, 0, 1};
        Use(green);
        m_Device->SetBlendState(blended, 0.0F);
        m_Device->SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
        vbo.DrawVBO(assigns, 0, 6, kPrimitiveTriangles, 0, 4);
        const float blue[4] = {0, 0, 1, 1};
        Use(blue);
        m_Device->ImmediateBegin(2);
        const float right[] = {0.4F, -0.75F, 0, 0.9F, -0.75F, 0, 0.9F, -0.25F, 0, 0.4F, -0.25F, 0};
        for (int v = 0; v < 4; ++v)
            m_Device->ImmediateVertex(right[v * 3], right[v * 3 + 1], right[v * 3 + 2]);
        m_Device->ImmediateEnd();
    };
    // The first frame only brings GL into the state a frame leaves behind. The macro is needed
    // because a failed ASSERT inside the lambda leaves just the lambda, and the test would
    // otherwise go on with half a frame.
    ASSERT_NO_FATAL_FAILURE(frame());
    m_Device->EndFrame();

    std::vector<uint8_t> pixels;
    {
        // Watches the state calls of the second frame only. The counts are checked before ReadAll,
        // so the calls made for reading back can't change them.
        TestSupport::RepeatedStateCalls calls;
        ASSERT_NO_FATAL_FAILURE(frame());
        // Without this, a watcher that saw no calls at all would pass the check for repeats.
        EXPECT_GT(calls.Calls(), 0);
        std::string listed;
        for (const std::string& call : calls.Sequence())
            listed += "  " + call + "\n";
        EXPECT_EQ(calls.Repeats(), 0) << calls.Summary() << listed;
        pixels = ReadAll();
    }
    m_Device->EndFrame();
    m_Device->DeleteTexture(texture);
    // What the frame draws is what it drew before the shadow skipped anything.
    EXPECT_EQ(PixelAt(pixels, 11, 16), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Skipping calls must not change the picture. The green quad is drawn with alpha blending, but
    // its alpha is 1, so it covers the black fully and the exact colour can be expected.
    EXPECT_EQ(PixelAt(pixels, 32, 16), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 52, 16), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(pixels, 32, 48), (std::vector<uint8_t>{0, 0, 0, 255}));
}
