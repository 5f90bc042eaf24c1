/*
 * Pins how built-in parameter names and channel names resolve to slots, and how the tables behind
 * those slots start out and change. A lookup either yields an index or reports failure, and a
 * failed one must leave the tables as they were. ChannelAssigns is checked as two bit maps, one of
 * targets and one of sources, which Bind and Unbind must keep in step. No test uses an object made
 * by another, so their order does not matter.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"

TEST(BuiltinShaderParams, NamesFindTheirSlots)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam("glstate_light2_position", &index));
    EXPECT_EQ(index, 10);
    EXPECT_TRUE(FindBuiltinMatrixParam("orvel_World2Shadow", &index));
    EXPECT_EQ(index, 5);
    // Reset because the alias must write 5 itself; the value left by the lookup before would hide
    // a miss.
    index = -1;
    EXPECT_TRUE(FindBuiltinMatrixParam("orvel_World2Shadow0", &index));
    EXPECT_EQ(index, 5);
    // Matching is case-sensitive, and a null index is allowed when only the answer is wanted.
    EXPECT_FALSE(FindBuiltinScaleParam("ORVEL_SCALE", nullptr));
    EXPECT_TRUE(FindBuiltinScaleParam("orvel_Scale", nullptr));
    // Property names carry the tags of their kind.
    EXPECT_EQ(static_cast<uint32_t>(FastPropertyName("_ProjectionParams").index), 0x40000000u | 36u);
    // The top two bits hold the kind and the low bits the slot, so 0x80000000 | 1 is matrix slot
    // 1.
    EXPECT_EQ(static_cast<uint32_t>(FastPropertyName("glstate_matrix_projection").index), 0x80000000u | 1u);
    EXPECT_EQ(static_cast<uint32_t>(FastPropertyName("bump").index), 0xC0000000u | 7u);
}

TEST(BuiltinShaderParams, BlockResetsLightsAndTextures)
{
    RecordingGfxDevice device;
    BuiltinShaderParams& block = device.GetBuiltinParamValues();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(block.GetVector(kShaderVecLightPosition0 + i), Vector4f(1.0F, 0.0F, 0.0F, 0.0F));
    EXPECT_EQ(block.GetVector(kShaderVecLightColor0), Vector4f(0.0F, 0.0F, 0.0F, 0.0F));
    EXPECT_EQ(block.GetTexEnv(13).dimension, kTexDimAny);
    EXPECT_TRUE(block.GetTexEnv(0).identityMatrix);
    EXPECT_FLOAT_EQ(block.GetTexEnv(0).uvScale[1], 1.0F);
    // The block was taken by reference, so this later change shows through it; the value lands in
    // w only.
    device.SetInverseScale(0.5F);
    EXPECT_EQ(block.GetScale(), Vector4f(0.0F, 0.0F, 0.0F, 0.5F));
}

TEST(BuiltinParamIndices, StateMatricesAndScale)
{
    BuiltinParamIndices indices;
    for (const BuiltinParamIndices::MatrixParamData& data : indices.mat)
    {
        EXPECT_EQ(data.gpuIndex, -1);
        EXPECT_EQ(data.cbID, -1);
        EXPECT_EQ(data.rows, 0);
    }
    EXPECT_TRUE(indices.SetStateMatrix("_World2Object", 7, 4, 4, -1));
    EXPECT_EQ(indices.mat[3].gpuIndex, 7);
    EXPECT_EQ(indices.mat[3].cols, 4);
    EXPECT_FALSE(indices.SetStateMatrix("_Object2world", 8, 4, 4, -1));
    // One wrong letter case is a miss, and the entry must keep its unset -1.
    EXPECT_FALSE(indices.SetScale("orvel_scale", 1, 4, -1));
    EXPECT_EQ(indices.vec.gpuIndex, -1);
    EXPECT_TRUE(indices.SetScale("orvel_Scale", 2, 4, 3));
    EXPECT_EQ(indices.vec.gpuIndex, 2);
    EXPECT_EQ(indices.vec.cbID, 3);
}

TEST(ChannelAssigns, ChannelNames)
{
    EXPECT_EQ(ShaderChannelFromName("tangent"), kShaderChannelTangent);
    EXPECT_EQ(ShaderChannelFromName("Vertex"), kShaderChannelVertex);
    EXPECT_EQ(ShaderChannelFromName("texcoord1"), kShaderChannelTexCoord1);
    EXPECT_EQ(ShaderChannelFromName("TexCoord2"), kShaderChannelNone);
    EXPECT_EQ(ShaderChannelFromName(""), kShaderChannelNone);
}

TEST(ChannelAssigns, DirectWiring)
{
    ChannelAssigns assigns;
    EXPECT_TRUE(assigns.IsDirectlyWired());
    assigns.Bind(kShaderChannelVertex, kVertexCompVertex);
    assigns.Bind(kShaderChannelTangent, kVertexCompTexCoord2);
    EXPECT_TRUE(assigns.IsDirectlyWired());
    // The tangent now feeds two targets, and this second one is what breaks the direct wiring.
    assigns.Bind(kShaderChannelTangent, kVertexCompTexCoord3);
    EXPECT_FALSE(assigns.IsDirectlyWired());
    EXPECT_EQ(assigns.GetSourceForTarget(kVertexCompTexCoord3), kShaderChannelTangent);
    assigns.Unbind(kVertexCompTexCoord3);
    EXPECT_TRUE(assigns.IsDirectlyWired());
    EXPECT_EQ(assigns.GetSourceForTarget(kVertexCompTexCoord3), kShaderChannelNone);
    EXPECT_EQ(assigns.GetTargetMap(), (1u << kVertexCompVertex) | (1u << kVertexCompTexCoord2));
    // Unbinding one target keeps the tangent's source bit, since texture coordinate 2 still reads
    // it.
    EXPECT_EQ(assigns.GetSourceMap(), (1u << kShaderChannelVertex) | (1u << kShaderChannelTangent));
}

TEST(ChannelAssigns, UnknownChannelsBindNothing)
{
    ChannelAssigns assigns;
    assigns.Bind(ShaderChannelFromName("TexCoord2"), kVertexCompTexCoord0);
    assigns.Bind(kShaderChannelNormal, static_cast<VertexComponent>(29));
    // 40 exceeds the width of a 32-bit map, so it must be rejected before any shift by it.
    assigns.Unbind(static_cast<VertexComponent>(40));
    EXPECT_EQ(assigns.GetTargetMap(), 0u);
    EXPECT_EQ(assigns.GetSourceMap(), 0u);
    EXPECT_TRUE(assigns.IsDirectlyWired());
}

TEST(ChannelAssigns, TargetNoneSetsOnlyTheSourceBit)
{
    ChannelAssigns assigns;
    assigns.Bind(kShaderChannelColor, kVertexCompNone);
    EXPECT_EQ(assigns.GetTargetMap(), 0u);
    EXPECT_EQ(assigns.GetSourceMap(), 1u << kShaderChannelColor);
    EXPECT_EQ(assigns.GetSourceForTarget(kVertexCompNone), kShaderChannelNone);
}
