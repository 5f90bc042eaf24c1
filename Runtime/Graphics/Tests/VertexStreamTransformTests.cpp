/*
 * Runs TransformVertexStreams over a small block of known vertices and checks its packed output,
 * against TransformVertexStreamsGeneric or against values worked out by hand. Filled builds the
 * vertices and Sources picks the channels named by a mask. The output holds just those channels,
 * in channel order and without gaps, so the byte offsets in the tests follow from the channel
 * sizes.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/VertexStreamTransform.h"

namespace
{
// 5 vertices of every channel, all in one stream, with distinct values.
VertexData& Filled(VertexData& data)
{
    data.Resize(5, kAllVertexChannelsMask, kVertexStreamsAllInOne, GetVertexFormatSet(0));
    for (uint32_t v = 0; v < 5; ++v)
    {
        const float f = float(v);
        data.ChannelPointer<Vector3f>(kShaderChannelVertex)[v] = Vector3f(f, 2 * f, 3 - f);
        data.ChannelPointer<Vector3f>(kShaderChannelNormal)[v] = Normalize(Vector3f(1, f, 2));
        data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor)[v] = PackedColorRGBA(uint8_t(v), 2, 3, 4);
        data.ChannelPointer<Vector2f>(kShaderChannelTexCoord0)[v] = Vector2f(f, -f);
        data.ChannelPointer<Vector2f>(kShaderChannelTexCoord1)[v] = Vector2f(10 + f, 20);
        data.ChannelPointer<Vector4f>(kShaderChannelTangent)[v] = Vector4f(0, 1, f, -1);
    }
    return data;
}

// Channels outside the mask keep the source that VertexStreamSources starts with. The pointers
// lead into data's own block, so data must outlive the result and must not be resized meanwhile.
VertexStreamSources Sources(const VertexData& data, uint32_t mask)
{
    VertexStreamSources sources;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        StridedPointer<uint8_t> pointer = data.ChannelPointer<uint8_t>(c);
        sources.channels[c].address = pointer.address;
        sources.channels[c].stride = pointer.stride;
    }
    return sources;
}

// A turn of 0.5 radians about z and a move by (5, 0, -1). The entries not set here rely on a new
// Matrix4x4f being the identity. There is no scale, so normals keep their length.
Matrix4x4f RotationAndMove()
{
    Matrix4x4f m;
    const float c = std::cos(0.5F), s = std::sin(0.5F);
    m.Get(0, 0) = c;
    m.Get(0, 1) = -s;
    m.Get(1, 0) = s;
    m.Get(1, 1) = c;
    m.Get(0, 3) = 5;
    m.Get(2, 3) = -1;
    return m;
}

TEST(VertexStreamTransform, KernelsAgreeWithTheGenericPathWhereBothApply)
{
    VertexData data;
    Filled(data);
    const uint32_t masks[] = {0x01, 0x05, 0x0d, 0x1d, 0x19, 0x03, 0x07, 0x1f, 0x23, 0x2f, 0x3f};
    for (uint32_t mask : masks)
    {
        const VertexStreamSources sources = Sources(data, mask);
        const int stride = GetTransformedVertexStride(sources);
        // The 16 spare bytes lie past the fifth vertex and are left out of the comparison.
        std::vector<uint8_t> fast(static_cast<size_t>(stride) * 5 + 16), generic(fast.size());
        TransformVertexStreams(sources, fast.data(), RotationAndMove(), 5, false);
        TransformVertexStreamsGeneric(sources, generic.data(), RotationAndMove(), 5);
        for (size_t i = 0; i < static_cast<size_t>(stride) * 5; i += 4)
        {
            float a, b;
            std::memcpy(&a, &fast[i], 4);
            std::memcpy(&b, &generic[i], 4);
            if (a != b)
            {
                EXPECT_NEAR(a, b, 1e-5F) << "mask " << mask << " byte " << i;
            }
        }
    }
}

TEST(VertexStreamTransform, ColourWithTheSecondSetOnlyWritesThemSideBySide)
{
    VertexData data;
    Filled(data);
    // 0x15 is position, colour and the second UV set, which pack to 12 + 4 + 8 = 24 bytes.
    const VertexStreamSources sources = Sources(data, 0x15);
    ASSERT_EQ(GetTransformedVertexStride(sources), 24);
    std::vector<uint8_t> out(24 * 5);
    Matrix4x4f scale;
    scale.Get(0, 0) = 2;
    TransformVertexStreams(sources, out.data(), scale, 5, false);
    Vector3f position;
    PackedColorRGBA colour;
    Vector2f uv;
    std::memcpy(&position, &out[24 * 3], 12);
    std::memcpy(&colour, &out[24 * 3 + 12], 4);
    std::memcpy(&uv, &out[24 * 3 + 16], 8);
    // Vertex 3 starts as (3, 6, 0), and only x is doubled.
    EXPECT_EQ(position, Vector3f(6, 6, 0));
    EXPECT_EQ(colour, PackedColorRGBA(3, 2, 3, 4));
    EXPECT_EQ(uv, Vector2f(13, 20));
}

TEST(VertexStreamTransform, TheGenericPathTakesTheScaleOutOfNormals)
{
    VertexData data;
    Filled(data);
    const VertexStreamSources sources = Sources(data, 0x23 | 0x02);
    std::vector<uint8_t> out(40 * 5);
    Matrix4x4f scale;
    for (int i = 0; i < 3; ++i)
        scale.Get(i, i) = 3;
    // Mask 0x23 is position, normal and tangent, 40 bytes in all, and the last argument is true
    // here because the matrix scales.
    TransformVertexStreams(sources, out.data(), scale, 5, true);
    Vector3f normal;
    float tangent[4];
    std::memcpy(&normal, &out[40 * 2 + 12], 12);
    std::memcpy(tangent, &out[40 * 2 + 24], 16);
    EXPECT_TRUE(CompareApproximately(normal, Normalize(Vector3f(1, 2, 2))));
    // Vertex 2 has the tangent (0, 1, 2). A z of 2 shows that the factor 3 was divided out: a
    // scale left in would give 6, and normalizing would give less than 1.
    EXPECT_FLOAT_EQ(tangent[2], 2.0F);
    EXPECT_EQ(tangent[3], -1.0F);
}
} // namespace
