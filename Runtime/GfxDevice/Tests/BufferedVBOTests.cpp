/*
 * Checks how a buffered VBO packs vertex streams into its own copy, when a stream can be mapped,
 * and what happens with bad stream numbers and vertex counts. It also covers the helpers that turn
 * quads into triangles and lay out dynamic chunks. The VBO tests share one two-stream source and
 * mostly compare the copy with it byte by byte, using the null device's classes so that no
 * graphics context is needed. Expected sizes follow from rounding each stream up to 16 bytes, plus
 * 16 bytes for the block.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace
{
// Two streams of 100 vertices: positions (stride 12) and texture coordinates (stride 8).
VertexBufferData TwoStreams(std::vector<uint8_t>& bytes)
{
    // The first number of a channel is its stream and the last its component count: 3 floats make
    // the stride of 12, 2 floats the stride of 8.
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    data.channels[kShaderChannelTexCoord0] = {1, 0, 0, 2};
    data.streams[0].channelMask = 1u << kShaderChannelVertex;
    data.streams[0].stride = 12;
    data.streams[1].channelMask = 1u << kShaderChannelTexCoord0;
    // The second stream follows the first: 100 x 12 = 1200 bytes, then 100 x 8 = 800, which makes
    // 2000 in total.
    data.streams[1].offset = 1200;
    data.streams[1].stride = 8;
    data.vertexCount = 100;
    // The bytes belong to the caller because data.buffer points into them; the vector must outlive
    // the returned data and must not be resized while it is in use.
    bytes.resize(2000);
    // The pattern repeats after 256 bytes, so a copy taken from a slightly wrong place fails the
    // memcmp.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    data.buffer = bytes.data();
    data.bufferSize = 2000;
    return data;
}
} // namespace

TEST(BufferedVBO, StreamsArePackedAtSixteenByteSteps)
{
    std::vector<uint8_t> bytes;
    VertexBufferData data = TwoStreams(bytes);
    NullVBO vbo;
    vbo.UpdateVertexData(data);
    EXPECT_EQ(vbo.GetStream(0).offset, 0u);
    EXPECT_EQ(vbo.GetStream(1).offset, 1200u);
    EXPECT_EQ(vbo.GetPackedSize(), 2000);
    // 1200 and 800 are multiples of 16 and need no padding; the block is 16 bytes larger than the
    // packed data.
    EXPECT_EQ(vbo.GetBufferMemoryBytes(), 2016);
    EXPECT_EQ(std::memcmp(vbo.GetVertexData(), bytes.data(), 2000), 0);

    // Fifty vertices: 600 bytes round up to 608 before the second stream.
    data.vertexCount = 50;
    vbo.UpdateVertexData(data);
    EXPECT_EQ(vbo.GetStream(1).offset, 608u);
    EXPECT_EQ(vbo.GetPackedSize(), 608 + 400);
    // The source offset stays 1200 though fewer vertices are taken; just the place in the copy
    // moves to 608.
    EXPECT_EQ(std::memcmp(vbo.GetVertexData() + 608, bytes.data() + 1200, 400), 0);

    void* addresses[kShaderChannelCount];
    int strides[kShaderChannelCount];
    vbo.GetAllChannelData(addresses, strides);
    // These are addresses inside the VBO's copy, while the offsets further down count from the
    // start of that copy.
    EXPECT_EQ(addresses[kShaderChannelTexCoord0], vbo.GetVertexData() + 608);
    EXPECT_EQ(strides[kShaderChannelTexCoord0], 8);
    EXPECT_EQ(addresses[kShaderChannelNormal], nullptr);
    size_t offsets[kShaderChannelCount];
    vbo.GetChannelOffsetsAndStrides(offsets, strides);
    EXPECT_EQ(offsets[kShaderChannelTexCoord0], 608u);
}

TEST(BufferedVBO, MappingNeedsAStreamModeAndACopy)
{
    std::vector<uint8_t> bytes;
    NullVBO vbo;
    vbo.UpdateVertexData(TwoStreams(bytes));
    VertexStreamData mapped;
    // There is a copy but the stream still has mode 0, so mapping is refused and the stream is not
    // marked as mapped.
    EXPECT_FALSE(vbo.MapVertexStream(mapped, 1));
    EXPECT_FALSE(vbo.IsVertexStreamMapped(1));
    vbo.SetVertexStreamMode(1, 2);
    EXPECT_TRUE(vbo.HasStreamInMode(2));
    ASSERT_TRUE(vbo.MapVertexStream(mapped, 1));
    EXPECT_EQ(mapped.buffer, vbo.GetVertexData() + 1200);
    EXPECT_EQ(mapped.stride, 8u);
    EXPECT_EQ(mapped.vertexCount, 100u);
    EXPECT_TRUE(vbo.IsVertexStreamMapped(1));
    vbo.UnmapVertexStream(1);
    EXPECT_FALSE(vbo.IsVertexStreamMapped(1));
    vbo.UnloadSourceVertices();
    // No block is left at all, unlike an empty copy, which still takes 16 bytes. The stream keeps
    // its mode, so the missing copy is what makes the last map fail.
    EXPECT_EQ(vbo.GetBufferMemoryBytes(), 0);
    EXPECT_FALSE(vbo.MapVertexStream(mapped, 1));
}

TEST(BufferedVBO, AStreamIndexPastTheLastMapsNothingAndIsLogged)
{
    std::vector<uint8_t> bytes;
    NullVBO vbo;
    vbo.SetVertexStreamMode(1, 2);
    vbo.UpdateVertexData(TwoStreams(bytes));
    // Set so that a write past the per-stream state has a neighbouring flag to disturb; it is
    // checked again after the loop.
    vbo.SetIndicesDynamic(true);
    VertexStreamData mapped;
    ASSERT_TRUE(vbo.MapVertexStream(mapped, 1));
    TestSupport::LogCapture log;
    // Valid streams are 0 to 3, so 4 is the first one outside and 0xFFFFFFFF the largest an
    // unsigned can hold.
    for (unsigned stream : {4u, 5u, 0xFFFFFFFFu})
    {
        VertexStreamData outside;
        EXPECT_FALSE(vbo.MapVertexStream(outside, stream)) << stream;
        EXPECT_EQ(outside.buffer, nullptr) << stream;
        vbo.UnmapVertexStream(stream);
    }
    // Each index logs twice, first for the map and then for the unmap, in the order of the loop.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                                "Cannot map vertex stream 4: a buffer has 4 streams",
                                "Cannot unmap vertex stream 4: a buffer has 4 streams",
                                "Cannot map vertex stream 5: a buffer has 4 streams",
                                "Cannot unmap vertex stream 5: a buffer has 4 streams",
                                "Cannot map vertex stream 4294967295: a buffer has 4 streams",
                                "Cannot unmap vertex stream 4294967295: a buffer has 4 streams",
                            }));
    // What lies beside the per-stream state is untouched, and the mapped stream stays mapped.
    EXPECT_TRUE(vbo.AreIndicesDynamic());
    EXPECT_TRUE(vbo.IsVertexStreamMapped(1));
    vbo.UnmapVertexStream(1);
    EXPECT_FALSE(vbo.IsVertexStreamMapped(1));
}

TEST(BufferedVBO, AVertexCountBelowZeroOrPastWhatTheCopyHoldsCopiesNoVerticesAndIsLogged)
{
    struct UncopiedCount
    {
        int32_t vertexCount;
        uint8_t stride;
    };
    // -1 x 12 bytes wraps to a 16-byte copy the 2000 source bytes would have been written into.
    const UncopiedCount cases[] = {{-1, 12}, {-100, 8}, {std::numeric_limits<int32_t>::min(), 12},
                                   {std::numeric_limits<int32_t>::max(), 12}, {200000000, 12}};
    // At the other end, 200000000 x 12 is 2400000000 bytes, more than the 2147483647 a signed
    // 32-bit size can hold.
    for (const UncopiedCount& c : cases)
    {
        std::vector<uint8_t> bytes;
        VertexBufferData data = TwoStreams(bytes);
        data.vertexCount = c.vertexCount;
        data.streams[0].stride = c.stride;
        NullVBO vbo;
        // Without a mode the map below would be refused for that reason, and the test could not
        // see the empty stream.
        vbo.SetVertexStreamMode(0, 2);
        TestSupport::LogCapture log;
        vbo.UpdateVertexData(data);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"Vertex data of " + std::to_string(c.vertexCount) +
                                                         " vertices cannot be copied: the buffer holds no vertices"})
            << c.vertexCount;
        EXPECT_EQ(vbo.GetVertexCount(), 0) << c.vertexCount;
        EXPECT_EQ(vbo.GetPackedSize(), 0) << c.vertexCount;
        // A refused count still leaves an empty block of 16 bytes, which is why mapping works and
        // reports 0 vertices.
        EXPECT_EQ(vbo.GetBufferMemoryBytes(), 16) << c.vertexCount;
        VertexStreamData mapped;
        ASSERT_TRUE(vbo.MapVertexStream(mapped, 0)) << c.vertexCount;
        EXPECT_EQ(mapped.vertexCount, 0u) << c.vertexCount;
        EXPECT_EQ(mapped.stride, c.stride) << "the layout stays";
        vbo.UnmapVertexStream(0);
        // The next valid update copies as before.
        data.vertexCount = 100;
        vbo.UpdateVertexData(data);
        EXPECT_EQ(vbo.GetVertexCount(), 100);
        // The second stream's offset is asked for because it depends on the case: 1200 with a
        // stride of 12, but 800 with a stride of 8. In the source it stays at 1200.
        EXPECT_EQ(std::memcmp(vbo.GetVertexData() + vbo.GetStream(1).offset, bytes.data() + 1200, 800), 0);
        // Still the one error from the refused update; the valid one logged nothing.
        EXPECT_EQ(log.Errors().size(), 1u);
    }
}

namespace
{
// Exposes the stream copies of the buffered base.
class CopyingVBO : public NullVBO
{
public:
    using BufferedVBO::CopyAllStreams;
    using BufferedVBO::CopyDynamicStreams;
    using BufferedVBO::GetChannelData;
};
} // namespace

TEST(BufferedVBO, AnEqualPaddedSizeReusesTheBlock)
{
    std::vector<uint8_t> bytes;
    VertexBufferData data = TwoStreams(bytes);
    CopyingVBO vbo;
    vbo.CopyAllStreams(data);
    // Kept to compare addresses: an equal pointer after the next copy shows that the block was
    // used again.
    const uint8_t* block = vbo.GetVertexData();
    vbo.CopyAllStreams(data);
    EXPECT_EQ(vbo.GetVertexData(), block);
    // 99 vertices: 1188 and 792 bytes pad to the same 1200 and 800.
    data.vertexCount = 99;
    vbo.CopyAllStreams(data);
    EXPECT_EQ(vbo.GetVertexData(), block);
    EXPECT_EQ(vbo.GetBufferMemoryBytes(), 2016);
    // One vertex more crosses the step: 1212 rounds up to 1216 and 808 to 816, so the size changes
    // and the old block no longer fits.
    data.vertexCount = 101;
    vbo.CopyAllStreams(data);
    EXPECT_EQ(vbo.GetBufferMemoryBytes(), 1216 + 816 + 16);
}

TEST(BufferedVBO, DynamicCopiesTakeOnlyStreamedStreamsAndAbsentChannelsHaveNoData)
{
    std::vector<uint8_t> bytes;
    const VertexBufferData data = TwoStreams(bytes);
    CopyingVBO vbo;
    // No stream has a mode yet, so nothing is taken: the channel masks are 0 and the empty block
    // of 16 bytes remains.
    vbo.CopyDynamicStreams(data);
    EXPECT_EQ(vbo.GetPackedSize(), 0);
    EXPECT_EQ(vbo.GetBufferMemoryBytes(), 16);
    EXPECT_EQ(vbo.GetStream(0).channelMask, 0u);
    EXPECT_EQ(vbo.GetStream(1).channelMask, 0u);
    vbo.SetVertexStreamMode(1, 1);
    vbo.CopyDynamicStreams(data);
    // Stream 0 is left out and takes no room, so stream 1 starts the block although it lies at
    // 1200 in the source.
    EXPECT_EQ(vbo.GetStream(1).offset, 0u);
    EXPECT_EQ(std::memcmp(vbo.GetVertexData(), bytes.data() + 1200, 800), 0);
    // Starts at -1 so that the 0 expected below shows the call wrote it.
    int stride = -1;
    EXPECT_EQ(vbo.GetChannelData(kShaderChannelNormal, stride), nullptr);
    EXPECT_EQ(stride, 0);
    size_t offsets[kShaderChannelCount];
    int strides[kShaderChannelCount];
    vbo.GetChannelOffsetsAndStrides(offsets, strides);
    EXPECT_EQ(strides[kShaderChannelNormal], 0);
}

TEST(BufferBases, QuadIndicesToTrianglesWritesOnlyWhatFits)
{
    const uint16_t quads[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    uint16_t out[30] = {};
    // The limit counts bytes: 24 bytes hold 12 indices of 2 bytes, enough for two of the five
    // quads at 6 indices each. The return value points just past the last index written.
    uint16_t* end = QuadIndicesToTriangles(out, 24, quads, 5);
    EXPECT_EQ(end - out, 12);
    // A quad a b c d becomes the triangles a b c and a c d, so 4 5 6 7 gives 4 5 6 and 4 6 7.
    EXPECT_EQ(std::vector<uint16_t>(out, out + 12), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(out[12], 0);
    // One quad needs 12 bytes, so with 11 nothing is written and the start comes back; a quad is
    // not split.
    EXPECT_EQ(QuadIndicesToTriangles(out, 11, quads, 5), out);
}

TEST(BufferBases, DefaultLayoutOfAChunk)
{
    // Where the format is 0 the size is 4 bytes per component, as in 3 x 4 = 12. The third channel
    // has format 2 and one component of 4 bytes in all.
    const int sizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};
    const int formats[kShaderChannelCount] = {0, 0, 2, 0, 0, 0};
    const int dimensions[kShaderChannelCount] = {3, 3, 1, 2, 2, 4};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        EXPECT_EQ(DefaultChannelByteSize(c), sizes[c]);
        EXPECT_EQ(DefaultChannelFormat(c), formats[c]);
        EXPECT_EQ(DefaultChannelDimension(c), dimensions[c]);
    }
}

TEST(BufferBases, QuadChunksCountTwoTrianglesPerQuadAndAnEmptyMaximumStillReservesEight)
{
    NullGfxDevice device;
    GfxDevice* previous = GetActiveGfxDevice();
    SetActiveGfxDevice(&device);
    NullDynamicVBO& dynamic = device.GetNullDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(0x05, 0, 0, kDynamicVBOTriangles, &vertices, &indices));
    // Mask 0x05 selects channels 0 and 2, 12 + 4 = 16 bytes a vertex by the default layout, and a
    // maximum of 0 vertices reserves 8.
    EXPECT_EQ(dynamic.GetReservedVertexBytes(), 8u * 16u);
    dynamic.ReleaseChunk(0, 0);
    for (uint32_t n : {1u, 3u, 10u})
    {
        // Counters add up over draws, so they are cleared to let each n be checked alone.
        device.GetStats().ClearCounters();
        indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(1, 4 * n, 6 * n, kDynamicVBOQuadsNoIndices, &vertices, &indices));
        EXPECT_EQ(indices, nullptr);
        dynamic.ReleaseChunk(4 * n, 0);
        dynamic.DrawChunk(ChannelAssigns());
        // 4n vertices make n quads of two triangles: n = 3 uses 12 vertices and counts 6
        // triangles. The index count released is 0, so the triangles come from the vertices.
        EXPECT_EQ(device.GetStats().triangles, static_cast<int>(2 * n)) << n;
    }
    device.GetStats().ClearCounters();
    dynamic.GetChunk(1, 4, 0, kDynamicVBOQuadsNoIndices, &vertices, &indices);
    // The draw follows the vertex count given on release, not the 4 asked for in GetChunk, so
    // nothing is drawn.
    dynamic.ReleaseChunk(0, 0);
    dynamic.DrawChunk(ChannelAssigns());
    EXPECT_EQ(device.GetStats().triangles, 0);
    // The device is local to this test, so the previous one must be active again before it is
    // destroyed.
    SetActiveGfxDevice(previous);
}
