/*
 * Checks how VertexData places channels in streams, converts them on Resize and comes through
 * serialization. The layout tests compare strides and offsets with tables worked out by hand, and
 * the resize tests write through ChannelPointer, resize, and fetch the pointer again before
 * reading. The transfer tests turn a block into bytes with Written, patch bytes at known places in
 * the record and hand them to Read. Channel masks hold one bit per channel: position, normal,
 * colour, two UV sets and tangent, from bit 0 to bit 5.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Tests/MeshTestSupport.h"

namespace
{
// The layout expected for one vertex count and stream layout. offset1 is where the second stream
// starts in the block, while channelOffsets count from the start of a vertex within the channel's
// own stream.
struct VertexLayoutCase
{
    const char* name;
    uint32_t vertexCount;
    const VertexStreamLayout* layout;
    uint32_t stride0;
    uint32_t stride1;
    uint32_t offset1;
    uint8_t channelOffsets[kShaderChannelCount];
    uint32_t dataSize;
};

TEST(VertexDataLayout, FollowsTheLayoutRuleForBothStreamLayouts)
{
    // The channels take 12, 12, 4, 8, 8 and 16 bytes, 60 in all. The split layout keeps position,
    // normal and tangent (40 bytes) in stream 0 and colour and both UV sets (20 bytes) in stream
    // 1, so ten vertices put the second stream at 400. With three vertices it starts at 128, and
    // the data ends at 128 + 3 x 20 = 188.
    const VertexLayoutCase cases[] = {
        {"all in one", 10, &kVertexStreamsAllInOne, 60, 0, 0, {0, 12, 24, 28, 36, 44}, 600},
        {"split", 10, &kVertexStreamsSplit, 40, 20, 400, {0, 12, 0, 4, 12, 24}, 600},
        // 3 x 40 = 120 bytes: the second stream starts on the next 16-byte step.
        {"split, 3 vertices", 3, &kVertexStreamsSplit, 40, 20, 128, {0, 12, 0, 4, 12, 24}, 188},
    };
    for (const VertexLayoutCase& c : cases)
    {
        VertexData data;
        data.Resize(c.vertexCount, kAllVertexChannelsMask, *c.layout, GetVertexFormatSet(0));
        EXPECT_EQ(data.GetStream(0).stride, c.stride0) << c.name;
        EXPECT_EQ(data.GetStream(1).stride, c.stride1) << c.name;
        EXPECT_EQ(data.GetStream(1).offset, c.offset1) << c.name;
        for (int ch = 0; ch < kShaderChannelCount; ++ch)
            EXPECT_EQ(data.GetChannel(ch).offset, c.channelOffsets[ch]) << c.name << " channel " << ch;
        EXPECT_EQ(data.GetDataSize(), c.dataSize) << c.name;
        // The vertex size sums over the streams, so 40 + 20 gives the same 60 as the single
        // stream.
        EXPECT_EQ(data.GetVertexSize(), 60u) << c.name;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32, 0u) << c.name;
        // The block is zeroed, 16 bytes of slack included.
        for (uint32_t i = 0; i < c.dataSize + 16; ++i)
            ASSERT_EQ(data.GetDataPtr()[i], 0) << c.name << " byte " << i;
    }
}

TEST(VertexDataLayout, AnEmptyMaskHasNoChannelsAndAZeroedSlackBlock)
{
    VertexData data;
    data.Resize(5, 0, kVertexStreamsAllInOne, GetVertexFormatSet(0));
    EXPECT_EQ(data.GetChannelMask(), 0u);
    EXPECT_EQ(data.GetDataSize(), 0u);
    EXPECT_EQ(data.GetVertexSize(), 0u);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        EXPECT_EQ(data.GetStream(s).channelMask, 0u);
    // No channels means no data bytes, but the slack block is still allocated. A refused read, by
    // contrast, leaves this pointer null.
    ASSERT_NE(data.GetDataPtr(), nullptr);
    EXPECT_FALSE(data.ChannelPointer<Vector3f>(kShaderChannelVertex));
}

TEST(VertexDataLayout, ConformanceAndFormatChecks)
{
    VertexData single;
    // 0x0b is position, normal and the first UV set. The UV set is what tells the layouts apart,
    // since the split one moves it to stream 1.
    single.Resize(4, 0x0b, kVertexStreamsAllInOne, GetVertexFormatSet(0));
    VertexData split;
    split.Resize(4, 0x0b, kVertexStreamsSplit, GetVertexFormatSet(0));
    EXPECT_TRUE(single.ConformsToStreamLayout(kVertexStreamsAllInOne));
    EXPECT_FALSE(single.ConformsToStreamLayout(kVertexStreamsSplit));
    EXPECT_FALSE(split.ConformsToStreamLayout(kVertexStreamsAllInOne));
    EXPECT_TRUE(split.ConformsToStreamLayout(kVertexStreamsSplit));
    // No tangent: set 0 and set 1 differ in the normal, which is present.
    EXPECT_TRUE(single.HasChannelFormats(GetVertexFormatSet(0)));
    EXPECT_FALSE(single.HasChannelFormats(GetVertexFormatSet(1)));
    VertexData positionsAndColours;
    positionsAndColours.Resize(4, 0x05, kVertexStreamsAllInOne, GetVertexFormatSet(0));
    // Only absent channels differ between the sets: every set fits.
    EXPECT_TRUE(positionsAndColours.HasChannelFormats(GetVertexFormatSet(1)));
    EXPECT_TRUE(positionsAndColours.HasChannelFormats(GetVertexFormatSet(2)));
}

TEST(VertexDataResize, GrowingKeepsTheOldVerticesAndZeroesTheNewOnes)
{
    VertexData data;
    data.Resize(4, 0x01, kVertexStreamsAllInOne, GetVertexFormatSet(0));
    StridedPointer<Vector3f> positions = data.ChannelPointer<Vector3f>(kShaderChannelVertex);
    for (int i = 0; i < 4; ++i)
        positions[i] = Vector3f(float(i + 1), 2, 3);
    data.Resize(8, 0x01, kVertexStreamsAllInOne, GetVertexFormatSet(0));
    // Resize may have replaced the block, so a pointer taken before it must not be used again.
    positions = data.ChannelPointer<Vector3f>(kShaderChannelVertex);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(positions[i].x, float(i + 1));
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(positions[i], Vector3f(0, 0, 0));
    // Eight positions of 12 bytes end at byte 96, and the 16 bytes of slack follow.
    for (int i = 96; i < 96 + 16; ++i)
        EXPECT_EQ(data.GetDataPtr()[i], 0);
    // Moving the layout converts channel by channel.
    data.Resize(8, 0x03, kVertexStreamsSplit, GetVertexFormatSet(0));
    // Vertex 3 was given x = 3 + 1. It keeps that although the added normal widens its stride from
    // 12 to 24 bytes.
    EXPECT_EQ(data.ChannelPointer<Vector3f>(kShaderChannelVertex)[3].x, 4.0F);
}

TEST(VertexDataResize, ConvertsHalfAndByteToFloatAndRefusesTheReverse)
{
    // Normals of format set 1 (Half x4) into set 0 (Float x3): x, y, z kept, w dropped.
    VertexData half;
    half.Resize(2, 0x03, kVertexStreamsAllInOne, GetVertexFormatSet(1));
    uint16_t* normal = reinterpret_cast<uint16_t*>(half.ChannelPointer<uint8_t>(kShaderChannelNormal).address);
    const uint16_t halves[4] = {0x3C00, 0xC000, 0x3800, 0x4400}; // 1, -2, 0.5, 4
    std::memcpy(normal, halves, sizeof(halves));
    half.Resize(2, 0x03, kVertexStreamsAllInOne, GetVertexFormatSet(0));
    // Only vertex 0 was filled. The fourth half, 4, has no place in a three-component normal.
    EXPECT_EQ(half.ChannelPointer<Vector3f>(kShaderChannelNormal)[0], Vector3f(1, -2, 0.5F));
    EXPECT_EQ(half.GetChannel(kShaderChannelNormal).dimension, 3);

    // Bytes of set 2 widen to -1..1.
    VertexData bytes;
    bytes.Resize(1, 0x03, kVertexStreamsAllInOne, GetVertexFormatSet(2));
    uint8_t* packed = bytes.ChannelPointer<uint8_t>(kShaderChannelNormal).address;
    packed[0] = 0;
    packed[1] = 128;
    packed[2] = 255;
    bytes.Resize(1, 0x03, kVertexStreamsAllInOne, GetVertexFormatSet(0));
    // A byte b becomes 2b / 255 - 1, so 0 gives -1, 255 gives 1, and 128 lands just above zero at
    // 1 / 255 = 0.0039.
    const Vector3f widened = bytes.ChannelPointer<Vector3f>(kShaderChannelNormal)[0];
    EXPECT_FLOAT_EQ(widened.x, -1.0F);
    EXPECT_NEAR(widened.y, 0.0039F, 1e-4F);
    EXPECT_FLOAT_EQ(widened.z, 1.0F);

    // Float to Half is not a conversion: logged, channel zero, others copied.
    TestSupport::LogCapture log;
    VertexData floats;
    floats.Resize(1, 0x03, kVertexStreamsAllInOne, GetVertexFormatSet(0));
    floats.ChannelPointer<Vector3f>(kShaderChannelVertex)[0] = Vector3f(7, 8, 9);
    floats.ChannelPointer<Vector3f>(kShaderChannelNormal)[0] = Vector3f(1, 1, 1);
    floats.Resize(1, 0x03, kVertexStreamsAllInOne, GetVertexFormatSet(1));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Unsupported conversion of vertex formats"});
    const uint8_t* converted = floats.ChannelPointer<uint8_t>(kShaderChannelNormal).address;
    // Four halves of two bytes each make up the normal, and all eight bytes must be zero rather
    // than left over from the floats.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(converted[i], 0);
    EXPECT_EQ(floats.ChannelPointer<Vector3f>(kShaderChannelVertex)[0], Vector3f(7, 8, 9));
}

TEST(VertexDataResize, HalfConversionKeepsSpecialValues)
{
    EXPECT_EQ(HalfToFloat(0x0000), 0.0F);
    // Negative zero compares equal to zero, so only the sign bit can show that it was kept.
    EXPECT_TRUE(std::signbit(HalfToFloat(0x8000)));
    // The smallest subnormal half is 2^-10 x 2^-14 = 2^-24. It has no implicit leading one, so it
    // needs a path of its own.
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0F, -24));
    EXPECT_EQ(HalfToFloat(0x7C00), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
    EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0F);
}

std::vector<uint8_t> Written(VertexData& data)
{
    return WriteBytes(0, [&](BinaryWriteTransfer& transfer) { transfer.Transfer(data, "m_VertexData"); });
}

// A refused record does not show here. The caller has to ask GetReadProblem afterwards.
void Read(VertexData& data, const std::vector<uint8_t>& bytes)
{
    ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { transfer.Transfer(data, "m_VertexData"); });
}

TEST(VertexDataTransfer, RoundTripsAndRecomputesOffsetsAndStrides)
{
    VertexData data;
    data.Resize(3, 0x0d, kVertexStreamsSplit, GetVertexFormatSet(0));
    data.ChannelPointer<Vector3f>(kShaderChannelVertex)[2] = Vector3f(1, 2, 3);
    data.ChannelPointer<Vector2f>(kShaderChannelTexCoord0)[1] = Vector2f(4, 5);
    std::vector<uint8_t> bytes = Written(data);
    // Damage the stored offsets and strides: reading recomputes them.
    const size_t streamsAt = 4 + 4 + 4 + 6 * 4 + 4;
    // The stream records start at byte 40: 12 bytes of header, six channel records of 4 bytes and
    // 4 bytes more. Each stream record takes 12 bytes with its channel mask first, so these two
    // writes hit the offset and stride of stream 0.
    bytes[streamsAt + 4] = 99;
    bytes[streamsAt + 8] = 77;
    VertexData read;
    Read(read, bytes);
    ASSERT_EQ(read.GetReadProblem(), nullptr);
    EXPECT_EQ(read.GetChannelMask(), 0x0du);
    // Mask 0x0d leaves only positions in stream 0. Three of them take 36 bytes, so the second
    // stream starts at 48.
    EXPECT_EQ(read.GetStream(1).offset, data.GetStream(1).offset);
    EXPECT_EQ(read.GetStream(0).stride, 12);
    EXPECT_EQ(read.ChannelPointer<Vector3f>(kShaderChannelVertex)[2], Vector3f(1, 2, 3));
    EXPECT_EQ(read.ChannelPointer<Vector2f>(kShaderChannelTexCoord0)[1], Vector2f(4, 5));
    // Writing again gives identical bytes, so the damaged values were replaced and not just
    // ignored.
    EXPECT_EQ(Written(read), Written(data));
}

TEST(VertexDataTransfer, ZeroStreamsMeanEverythingInStreamZeroWithFullFloats)
{
    VertexData data;
    data.Resize(2, 0x09, kVertexStreamsAllInOne, GetVertexFormatSet(0));
    std::vector<uint8_t> bytes = Written(data);
    const size_t streamsAt = 4 + 4 + 4 + 6 * 4 + 4;
    // Clears all four stream records of 12 bytes, their channel masks included.
    std::memset(bytes.data() + streamsAt, 0, 4 * 12);
    // Channel records of another format set do not matter then.
    bytes[12 + 4 * 3 + 2] = 1;
    VertexData read;
    Read(read, bytes);
    ASSERT_EQ(read.GetReadProblem(), nullptr);
    EXPECT_EQ(read.GetStream(0).channelMask, 0x09u);
    EXPECT_EQ(read.GetStream(0).stride, 20);
    // The record of channel 3 was given format 1 above, yet the channels come out in set 0.
    EXPECT_TRUE(read.HasChannelFormats(GetVertexFormatSet(0)));
}

TEST(VertexDataTransfer, RefusesInconsistentRecords)
{
    struct Damage
    {
        const char* name;
        size_t offset;
        uint8_t value;
        uint32_t channelMask = 0x09;
    };
    // Offsets inside the written record of 4 vertices of positions and uv
    // (or of no channels at all).
    const size_t channels = 12;
    // A channel record holds the stream in byte 0, the format in byte 2 and the dimension in byte
    // 3. The vertex count is little-endian at byte 4, so byte 7 is its top byte: 0xff there makes
    // 4,278,190,084 vertices, whose size at 20 bytes each overflows 32 bits. A count of 200 needs
    // 4000 bytes where 80 are stored. Mask 0x49 is 0x09 with bit 6 added.
    const Damage damages[] = {
        {"stream above 3", channels + 0 * 4 + 0, 4},
        {"format above 3", channels + 3 * 4 + 2, 4},
        {"dimension above 4", channels + 0 * 4 + 3, 5},
        {"vertex count beyond the data", 4, 200},
        {"vertex count beyond 32 bits of data", 7, 0xff},
        {"channel mask above channel 5", channels + 6 * 4 + 4 + 0, 0x49},
        // 67,108,868 vertices of stride 0 fit an empty data block.
        {"vertex count above the mesh limit without channels", 7, 0x04, 0x00},
    };
    for (const Damage& damage : damages)
    {
        VertexData data;
        data.Resize(4, damage.channelMask, kVertexStreamsAllInOne, GetVertexFormatSet(0));
        std::vector<uint8_t> bytes = Written(data);
        bytes[damage.offset] = damage.value;
        VertexData read;
        Read(read, bytes);
        EXPECT_NE(read.GetReadProblem(), nullptr) << damage.name;
        // A refused record must leave the object empty, not half filled with the values read
        // before the problem was found.
        EXPECT_EQ(read.GetVertexCount(), 0u) << damage.name;
        EXPECT_EQ(read.GetChannelMask(), 0u) << damage.name;
        EXPECT_EQ(read.GetDataPtr(), nullptr) << damage.name;
    }
}
} // namespace
