#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace
{
// Two streams of 100 vertices: positions (stride 12) and texture coordinates (stride 8).
VertexBufferData TwoStreams(std::vector<uint8_t>& bytes)
{
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    data.channels[kShaderChannelTexCoord0] = {1, 0, 0, 2};
    data.streams[0].channelMask = 1u << kShaderChannelVertex;
    data.streams[0].stride = 12;
    data.streams[1].channelMask = 1u << kShaderChannelTexCoord0;
    data.streams[1].offset = 1200;
    data.streams[1].stride = 8;
    data.vertexCount = 100;
    bytes.resize(2000);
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
    EXPECT_EQ(vbo.GetBufferMemoryBytes(), 2016);
    EXPECT_EQ(std::memcmp(vbo.GetVertexData(), bytes.data(), 2000), 0);

    // Fifty vertices: 600 bytes round up to 608 before the second stream.
    data.vertexCount = 50;
    vbo.UpdateVertexData(data);
    EXPECT_EQ(vbo.GetStream(1).offset, 608u);
    EXPECT_EQ(vbo.GetPackedSize(), 608 + 400);
    EXPECT_EQ(std::memcmp(vbo.GetVertexData() + 608, bytes.data() + 1200, 400), 0);

    void* addresses[kShaderChannelCount];
    int strides[kShaderChannelCount];
    vbo.GetAllChannelData(addresses, strides);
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
    EXPECT_EQ(vbo.GetBufferMemoryBytes(), 0);
    EXPECT_FALSE(vbo.MapVertexStream(mapped, 1));
}
