// GPU skinning by transform feedback on a real ES 3.0 context, driven the
// way the skinned-mesh renderer drives it: describe the source, hand in
// vertices and influences, then the bone matrices, then skin.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/Tests/GLES30CallLog.h"
#include "Runtime/GfxDevice/Tests/GLES30DeviceFixture.h"
#include "Runtime/GfxDevice/opengles30/TransformFeedbackSkinningGLES30.h"
#include "Runtime/GfxDevice/opengles30/VertexBuffersGLES30.h"

using namespace GLES30TestSupport;

namespace
{
// Runs transform feedback skinning on the device and compares the vertices it writes with a CPU
// reference that blends the same bone matrices. The fixture creates destination buffers and
// skinning infos, maps result buffers back to floats, and deletes the infos before the base
// teardown. A skin always follows one path: describe the info, upload the source, upload the bone
// poses, which settles method and program, then skin and read the destination's current stream
// buffer. The tests change the shared graphics capabilities to steer the palette between uniforms,
// a uniform buffer and a texture. Others cover program sharing, batching, failed programs and
// infos that change layout.
struct SkinVertex
{
    float position[3];
    float normal[3];
};

// Matches the influence record for four bones per vertex, weights first and then indices, 32 bytes
// in all. Sources with fewer bones need a tighter record, which SkinThroughInfo packs by hand.
struct Influence4
{
    float weights[4];
    int32_t indices[4];
};

// A bone: rotation about an axis, a scale and a translation.
Matrix4x4f BoneMatrix(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
    // The calls on the generator run in a fixed order (angle, scale, x, y, z), so a given seed
    // reproduces the same bones. Reordering them changes every palette.
    const float angle = unit(random) * 3.0F;
    const float c = std::cos(angle), s = std::sin(angle);
    // The draw from -1 to 1 becomes a scale between 0.5 and 1, so a bone never collapses its
    // vertices. The scale is equal on all three axes, which lets the same matrix turn normals
    // without an inverse transpose.
    const float scale = 0.5F + 0.25F * (unit(random) + 1.0F);
    Matrix4x4f m;
    // Storage is column-major: elements 0, 1, 4 and 5 rotate in the xy plane, 10 scales z, and 12
    // to 14 hold the translation. The elements not written here keep the identity values of a
    // default matrix.
    m.m_Data[0] = c * scale;
    m.m_Data[1] = s * scale;
    m.m_Data[4] = -s * scale;
    m.m_Data[5] = c * scale;
    m.m_Data[10] = scale;
    m.m_Data[12] = unit(random);
    m.m_Data[13] = unit(random);
    m.m_Data[14] = unit(random);
    return m;
}

// What the generated shader computes: the weighted sum of the bone
// matrices applied to the position, and to the normal, normalised.
void SkinOnCPU(const SkinVertex& in, const float* weights, const int32_t* indices, int bones,
               const std::vector<Matrix4x4f>& matrices, float outPosition[3], float outNormal[3])
{
    float blended[16] = {};
    for (int b = 0; b < bones; ++b)
    {
        // A single influence counts in full and its weight is not read, just as the one-bone
        // source carries no weights at all.
        const float w = bones == 1 ? 1.0F : weights[b];
        // The first bone is always taken. Later ones with no weight are skipped, so their index is
        // not used to look up a matrix.
        if (b > 0 && w <= 0.0F)
            continue;
        // Blending the matrices first and transforming once gives the same point as summing the
        // transformed points, because the transform is linear.
        for (int i = 0; i < 16; ++i)
            blended[i] += matrices[static_cast<size_t>(indices[b])].m_Data[i] * w;
    }
    for (int r = 0; r < 3; ++r)
    {
        // Row r of a column-major matrix is found at r, r + 4, r + 8 and r + 12. For y (r = 1)
        // that is elements 1, 5, 9 and the translation in 13.
        outPosition[r] = blended[r] * in.position[0] + blended[r + 4] * in.position[1] + blended[r + 8] * in.position[2] +
                         blended[r + 12];
        // Element r + 12 is left out because a direction must not be moved by the translation.
        outNormal[r] = blended[r] * in.normal[0] + blended[r + 4] * in.normal[1] + blended[r + 8] * in.normal[2];
    }
    // Blended scales and rotations change the length of the normal, so it is brought back to one.
    // The blended normal must not be zero, or the division has no meaning.
    const float length = std::sqrt(outNormal[0] * outNormal[0] + outNormal[1] * outNormal[1] + outNormal[2] * outNormal[2]);
    for (int r = 0; r < 3; ++r)
        outNormal[r] /= length;
}

class GLES30SkinningTest : public GfxDeviceGLES30Test
{
protected:
    void TearDown() override
    {
        // Deleting an info goes through m_Device, so this must come before the base class tears
        // the fixture down.
        for (GPUSkinningInfo* info : m_Infos)
            m_Device->DeleteGPUSkinningInfo(info);
        GfxDeviceGLES30Test::TearDown();
    }

    // A destination VBO for count vertices of position and normal.
    GLES3VBO& Destination(int count)
    {
        auto& vbo = static_cast<GLES3VBO&>(NewVBO());
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
        // The normal starts 12 bytes in, after three position floats, and another 12 bytes
        // complete the stride of 24. Only layout and count are described here; no source pointer
        // is set, as skinning supplies the contents.
        data.channels[kShaderChannelNormal] = ChannelInfo{0, 12, 0, 3};
        data.streams[0].channelMask = (1U << kShaderChannelVertex) | (1U << kShaderChannelNormal);
        data.streams[0].stride = 24;
        data.vertexCount = count;
        vbo.UpdateVertexData(data);
        return vbo;
    }
    // The renderer's description of its source.
    GPUSkinningInfo* Info(VBO& destination, int vertexCount, int bonesPerVertex, uint32_t channels = 3, int stride = 24)
    {
        GPUSkinningInfo* info = m_Device->CreateGPUSkinningInfo();
        // This is an EXPECT because gtest's ASSERT macros return without a value and so cannot be
        // used in a function that returns a pointer.
        EXPECT_NE(info, nullptr);
        // TearDown deletes whatever is listed here, so tests must not delete an info they got from
        // this helper.
        m_Infos.push_back(info);
        info->SetVertexCount(vertexCount);
        // The default mask 3 is position plus normal, which goes with the default stride of 24. A
        // position-only source passes 1 and 12 instead.
        info->SetChannelMask(channels);
        info->SetStride(stride);
        info->SetDestVBO(&destination);
        info->SetBonesPerVertex(bonesPerVertex);
        return info;
    }
    // Being static, this can be handed as a plain function pointer to SkinThroughInfo, which is
    // not a member of the fixture.
    static std::vector<float> ReadBuffer(unsigned name, size_t floats)
    {
        GLESFunctions& gl = GetGL();
        // The filler lies far outside any value the tests expect, so a map that fails shows up as
        // a mismatch in the caller's comparison rather than as plausible data.
        std::vector<float> out(floats, -1000.0F);
        gl.BindBuffer(GL_ARRAY_BUFFER, name);
        const void* mapped = gl.MapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(floats * 4), GL_MAP_READ_BIT);
        if (mapped != nullptr)
        {
            std::memcpy(out.data(), mapped, floats * 4);
            gl.UnmapBuffer(GL_ARRAY_BUFFER);
        }
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        return out;
    }
    // The cast is unchecked: it holds only for infos created by this device, whose skinning infos
    // are of the transform feedback kind.
    static const TransformFeedbackSkinningInfo& TF(GPUSkinningInfo* info)
    {
        return *static_cast<TransformFeedbackSkinningInfo*>(info);
    }

    // Skins count vertices by `bones` of boneCount random matrices and
    // compares with the reference.
    void SkinAndCompare(int boneCount, int expectedMethod)
    {
        // The seed depends on the bone count alone, so two runs with 100 bones skin identical
        // input even when the palette method differs.
        std::mt19937 random(1234 + boneCount);
        std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
        const int count = 37;
        std::vector<SkinVertex> vertices(count);
        std::vector<Influence4> influences(count);
        for (int v = 0; v < count; ++v)
        {
            SkinVertex& vertex = vertices[static_cast<size_t>(v)];
            for (int i = 0; i < 3; ++i)
            {
                vertex.position[i] = unit(random);
                vertex.normal[i] = unit(random);
            }
            Influence4& influence = influences[static_cast<size_t>(v)];
            // The weights drawn below lie between 0.1 and 2.1. Every fifth vertex keeps just its
            // first two, so the total is at least 0.2 and the later division is sound.
            float total = 0.0F;
            for (int b = 0; b < 4; ++b)
            {
                // Some vertices have fewer than four bones.
                influence.weights[b] = (v % 5 == 0 && b >= 2) ? 0.0F : 0.1F + (unit(random) + 1.0F);
                // The remainder keeps each index within 0 to boneCount - 1, so boneCount must be
                // positive. The same bone may occur twice in one vertex.
                influence.indices[b] = static_cast<int32_t>(random() % static_cast<unsigned>(boneCount));
                total += influence.weights[b];
            }
            for (float& weight : influence.weights)
                weight /= total;
        }
        std::vector<Matrix4x4f> matrices;
        for (int b = 0; b < boneCount; ++b)
            matrices.push_back(BoneMatrix(random));

        GLES3VBO& destination = Destination(count);
        GPUSkinningInfo* info = Info(destination, count, 4);
        m_Device->UpdateSkinSourceData(info, vertices.data(), influences.data(), true);
        m_Device->UpdateSkinBonePoses(info, boneCount, matrices.data());
        // The method is settled by the bone pose update, so it is looked at only after that call.
        // A fatal check is needed because the next line dereferences the pointer.
        ASSERT_NE(TF(info).GetMethod(), nullptr);
        EXPECT_EQ(TF(info).GetMethod()->GetKind(), expectedMethod) << boneCount;
        ASSERT_NE(TF(info).GetProgram(), nullptr);
        // Passing true marks this as the last skin of the batch, so the draw is issued at once and
        // the result can be read below.
        m_Device->SkinOnGPU(info, true);
        EXPECT_EQ(destination.GetCurrentStreamBuffer(0)->GetKind(), kDataBufferTransformFeedback);

        // The buffer is asked for after the skin because stream 0 now refers to the transform
        // feedback buffer. It holds six floats a vertex, 37 * 6 = 222 in all.
        const std::vector<float> skinned = ReadBuffer(destination.GetCurrentStreamBuffer(0)->GetName(), count * 6);
        for (int v = 0; v < count; ++v)
        {
            float position[3], normal[3];
            const Influence4& influence = influences[static_cast<size_t>(v)];
            SkinOnCPU(vertices[static_cast<size_t>(v)], influence.weights, influence.indices, 4, matrices, position,
                      normal);
            for (int i = 0; i < 3; ++i)
            {
                // Positions and normals are interleaved: vertex 2 has its position in floats 12 to
                // 14 and its normal in 15 to 17.
                EXPECT_NEAR(skinned[static_cast<size_t>(v) * 6 + i], position[i], 1e-4F) << "vertex " << v;
                EXPECT_NEAR(skinned[static_cast<size_t>(v) * 6 + 3 + i], normal[i], 1e-4F) << "vertex " << v;
            }
        }
    }

    std::vector<GPUSkinningInfo*> m_Infos;
};
} // namespace

TEST_F(GLES30SkinningTest, FourInfluencesWithNormalsMatchTheCPUReferenceByEveryPaletteMethod)
{
    // The second step expects a uniform buffer palette, so the test stops here on a context that
    // does not offer one.
    ASSERT_TRUE(GetGraphicsCaps().uniformBufferSkinning);
    ASSERT_NO_FATAL_FAILURE(SkinAndCompare(20, TFMethod::kUniforms));
    // Limits as a small device has them push larger palettes to a uniform buffer, then to a texture.
    GetGraphicsCaps().maxVertexUniformComponents = 1024;
    // 100 bones round up to 104, more than the 81 that 1024 uniform components hold.
    // ASSERT_NO_FATAL_FAILURE is needed because a fatal check inside the helper returns from the
    // helper alone.
    ASSERT_NO_FATAL_FAILURE(SkinAndCompare(100, TFMethod::kUniformBuffer));
    // The lowered uniform limit is still in force, so with uniform buffers gone too, the texture
    // is the method left for the same 104 bones.
    GetGraphicsCaps().uniformBufferSkinning = false;
    ASSERT_NO_FATAL_FAILURE(SkinAndCompare(100, TFMethod::kTexture));
}

TEST_F(GLES30SkinningTest, ThePaletteMethodFollowsTheBoneCountAndTheDeviceLimits)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.maxVertexUniformComponents = 1024;
    caps.uniformBufferSkinning = true;
    struct Case
    {
        int bones;
        int blockSize;
        int method;
    };
    // 100 bones round up to 104, and 104 * 48 bytes is 4992. A block of exactly that size is
    // enough, while one byte less moves the palette to a texture.
    for (const Case& c : {Case{20, 65536, TFMethod::kUniforms}, Case{100, 4992, TFMethod::kUniformBuffer},
                          Case{100, 4991, TFMethod::kTexture}})
    {
        caps.maxUniformBlockSize = c.blockSize;
        // Adding 7 and clearing the low three bits rounds up to a multiple of 8: 20 becomes 24 and
        // 100 becomes 104. The chooser is given the rounded count.
        EXPECT_EQ(ChooseTFMethodKind((c.bones + 7) & ~7), c.method) << c.bones << " " << c.blockSize;
    }
    // These two counts pin the exact edge for the 1024 components set above.
    EXPECT_TRUE(UniformMethodHolds(81));
    EXPECT_FALSE(UniformMethodHolds(82));
    caps.uniformBufferSkinning = false;
    // The block size is made ample again so that only the cleared capability can be what rules out
    // the uniform buffer.
    caps.maxUniformBlockSize = 65536;
    EXPECT_EQ(ChooseTFMethodKind(104), TFMethod::kTexture) << "no uniform buffers where the driver is not trusted";
}

TEST_F(GLES30SkinningTest, GrowingTheBonesWithinTheMethodKeepsItAndBuildsAProgramForTheRoundedCount)
{
    GetGraphicsCaps().maxVertexUniformComponents = 1024;
    // Thirty matrices cover the largest count handed in below.
    std::vector<Matrix4x4f> matrices(30);
    std::vector<SkinVertex> vertices(3, SkinVertex{{0, 0, 0}, {0, 0, 1}});
    std::vector<Influence4> influences(3, Influence4{{1, 0, 0, 0}, {0, 0, 0, 0}});
    GLES3VBO& destination = Destination(3);
    GPUSkinningInfo* info = Info(destination, 3, 4);
    m_Device->UpdateSkinSourceData(info, vertices.data(), influences.data(), true);
    // The program count is not assumed to start at zero, so the checks compare against this value,
    // taken before the first bone pose update.
    const size_t programs = TransformFeedbackProgramCount();
    m_Device->UpdateSkinBonePoses(info, 20, matrices.data());
    // The info reports the rounded count, (20 + 7) & ~7 = 24, not the 20 that were passed.
    EXPECT_EQ(TF(info).GetBoneCount(), 24);
    const TFMethod* method = TF(info).GetMethod();
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->GetKind(), TFMethod::kUniforms);
    const TFProgramGLES30* first = TF(info).GetProgram();
    const unsigned firstArray = TF(info).GetVertexArray();
    m_Device->UpdateSkinBonePoses(info, 24, matrices.data());
    EXPECT_EQ(TF(info).GetProgram(), first) << "24 is already a multiple of 8";
    m_Device->UpdateSkinBonePoses(info, 30, matrices.data());
    EXPECT_EQ(TF(info).GetBoneCount(), 32);
    // Comparing pointers shows that the method object itself was kept, not replaced by another of
    // the same kind.
    EXPECT_EQ(TF(info).GetMethod(), method) << "the uniforms still hold 32 bones";
    ASSERT_NE(TF(info).GetProgram(), nullptr);
    EXPECT_NE(TF(info).GetProgram(), first);
    // Zero is GL's name for no vertex array object, so this shows that the info has one for the
    // new program.
    EXPECT_NE(TF(info).GetVertexArray(), 0u);
    (void)firstArray;
    // One program was built for 24 bones and one for 32. The repeated update with 24 added none.
    EXPECT_EQ(TransformFeedbackProgramCount(), programs + 2);

    // A second mesh of the same layout and rounded count shares the program.
    GLES3VBO& other = Destination(3);
    GPUSkinningInfo* twin = Info(other, 3, 4);
    m_Device->UpdateSkinSourceData(twin, vertices.data(), influences.data(), true);
    // 27 also rounds up to 32, so the twin asks for the same layout, method and count as the first
    // info.
    m_Device->UpdateSkinBonePoses(twin, 27, matrices.data());
    EXPECT_EQ(TF(twin).GetProgram(), TF(info).GetProgram());
    EXPECT_EQ(TransformFeedbackProgramCount(), programs + 2);
}

TEST_F(GLES30SkinningTest, SkinsWaitForTheLastOfTheBatchAndThenDrawByProgram)
{
    std::vector<Matrix4x4f> matrices(8);
    // Bone 0 moves vertices right by 0.5 and the other seven stay at identity. Every vertex below
    // follows bone 0 with full weight.
    matrices[0].MakeTranslation(Vector3f(0.5F, 0, 0));
    std::vector<SkinVertex> vertices(4, SkinVertex{{0.25F, 0.5F, 0}, {0, 0, 1}});
    std::vector<Influence4> influences(4, Influence4{{1, 0, 0, 0}, {0, 0, 0, 0}});
    GLES3VBO& first = Destination(4);
    GLES3VBO& second = Destination(4);
    GPUSkinningInfo* a = Info(first, 4, 4);
    GPUSkinningInfo* b = Info(second, 4, 4);
    for (GPUSkinningInfo* info : {a, b})
    {
        m_Device->UpdateSkinSourceData(info, vertices.data(), influences.data(), true);
        m_Device->UpdateSkinBonePoses(info, 8, matrices.data());
    }
    // The log is created after the uploads, so its counts start with the skins themselves.
    GLES30CallLog log;
    m_Device->SkinOnGPU(a, false);
    EXPECT_EQ(log.Count("BeginTransformFeedback"), 0) << "not the last skin: nothing drawn yet";
    EXPECT_EQ(PendingTransformFeedbackSkins(), 1u);
    m_Device->SkinOnGPU(a, false);
    EXPECT_EQ(PendingTransformFeedbackSkins(), 1u) << "queued once";
    // The last skin releases the whole queue: one draw for the info that was queued twice and one
    // for this info.
    m_Device->SkinOnGPU(b, true);
    EXPECT_EQ(log.Count("BeginTransformFeedback"), 2);
    EXPECT_EQ(PendingTransformFeedbackSkins(), 0u);
    GLboolean discard = GL_TRUE;
    auto isEnabled = reinterpret_cast<PFNGLISENABLEDPROC>(GetGLProcAddress("glIsEnabled"));
    // Transform feedback runs with rasterization discarded. If that state stayed on, every later
    // draw in the frame would produce no pixels.
    discard = isEnabled(GL_RASTERIZER_DISCARD);
    EXPECT_EQ(discard, GL_FALSE);
    const std::vector<float> skinned = ReadBuffer(second.GetCurrentStreamBuffer(0)->GetName(), 6);
    // The source x of 0.25 plus the bone's 0.5 gives 0.75, while y passes through unchanged.
    EXPECT_NEAR(skinned[0], 0.75F, 1e-6F);
    EXPECT_NEAR(skinned[1], 0.5F, 1e-6F);

    // The skinned vertices draw from the destination.
    m_Device->BeginFrame();
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    const float white[4] = {1, 1, 1, 1};
    ASSERT_NO_FATAL_FAILURE(UseSolidColor(white));
    const std::vector<uint16_t> points = {0};
    ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, kVertexCompVertex);
    IndexBufferData indices;
    indices.indices = points.data();
    indices.count = 1;
    // No draw uses this single index; the six triangle indices replace it before DrawVBO.
    second.UpdateIndexData(indices);
    // Four corners at plus and minus 0.1 around the origin, each a position followed by a normal,
    // in the 24-byte layout the info was described with.
    std::vector<float> quad = {-0.1F, -0.1F, 0, 0, 0, 1, 0.1F, -0.1F, 0, 0, 0, 1, 0.1F, 0.1F, 0, 0, 0, 1, -0.1F, 0.1F, 0, 0, 0, 1};
    const std::vector<Influence4> moved(4, Influence4{{1, 0, 0, 0}, {0, 0, 0, 0}});
    m_Device->UpdateSkinSourceData(b, quad.data(), moved.data(), true);
    m_Device->UpdateSkinBonePoses(b, 8, matrices.data());
    // This skin runs in the middle of a frame, after the solid colour was set up, so the draw
    // below also depends on skinning leaving the device able to draw with it.
    m_Device->SkinOnGPU(b, true);
    const std::vector<uint16_t> triangles = {0, 1, 2, 0, 2, 3};
    indices.indices = triangles.data();
    indices.count = 6;
    second.UpdateIndexData(indices);
    second.DrawVBO(assigns, 0, 6, kPrimitiveTriangles, 0, 4);
    const std::vector<uint8_t> pixels = ReadAll();
    m_Device->EndFrame();
    // The quad's centre moves to x = 0.5, which on a 64-pixel-wide target is (0.5 + 1) / 2 * 64 =
    // 48. Pixel 32 is the old centre and must show the background.
    EXPECT_EQ(PixelAt(pixels, 48, 32), (Pixel{255, 255, 255, 255})) << "the quad moved right by the bone";
    EXPECT_EQ(PixelAt(pixels, 32, 32), (Pixel{0, 0, 0, 255}));
}

TEST_F(GLES30SkinningTest, OneInfluenceReadsTheIntegerIndexDirectly)
{
    const std::string text = GenerateSkinningVertexShader(1, 1, TFMethod::kUniforms, 8);
    // With one bone the weight is implicitly one, so the shader must not declare an attribute that
    // the source does not supply.
    EXPECT_EQ(text.find("in_boneWeights"), std::string::npos);
    EXPECT_NE(text.find("in int in_boneIndices;\n"), std::string::npos);
    EXPECT_NE(text.find(" mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n"), std::string::npos);
    EXPECT_EQ(text.find("out_normal"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. GLSL ES requires the version directive to come first.
    EXPECT_EQ(text.rfind("#version 300 es\n\nconst int max_bone_count = 8;\n", 0), 0u);

    std::vector<Matrix4x4f> matrices(3);
    matrices[2].MakeTranslation(Vector3f(0, 0, 2));
    const std::vector<float> positions = {1, 2, 3, 4, 5, 6};
    // The influence record is a single integer per vertex: vertex 0 follows bone 2, which adds 2
    // to z, and vertex 1 follows bone 0, which is identity.
    const std::vector<int32_t> bones = {2, 0};
    auto& destination = static_cast<GLES3VBO&>(NewVBO());
    VertexBufferData data;
    // The layout is built by hand because Destination would add a normal channel that this source
    // does not have.
    data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    data.streams[0].channelMask = 1U << kShaderChannelVertex;
    data.streams[0].stride = 12;
    data.vertexCount = 2;
    destination.UpdateVertexData(data);
    GPUSkinningInfo* info = Info(destination, 2, 1, 1, 12);
    // Three position floats and one bone index make four 32-bit words.
    EXPECT_EQ(TF(info).SourceWordsPerVertex(), 4);
    m_Device->UpdateSkinSourceData(info, positions.data(), bones.data(), true);
    m_Device->UpdateSkinBonePoses(info, 3, matrices.data());
    m_Device->SkinOnGPU(info, true);
    // Exact comparison works because all values are small integers, which floats represent without
    // rounding. Only the first z changes, 3 + 2 = 5.
    EXPECT_EQ(ReadBuffer(destination.GetCurrentStreamBuffer(0)->GetName(), 6), (std::vector<float>{1, 2, 5, 4, 5, 6}));
}

TEST_F(GLES30SkinningTest, AnInfoWhoseProgramFailedNeverDraws)
{
    // Limits no driver has: the uniform palette is chosen and cannot be compiled.
    GetGraphicsCaps().maxVertexUniformComponents = 1 << 24;
    // 4000 is already a multiple of 8, so rounding leaves the count as it is.
    const int bones = 4000;
    std::vector<Matrix4x4f> matrices(bones);
    std::vector<SkinVertex> vertices(3, SkinVertex{{0, 0, 0}, {0, 0, 1}});
    std::vector<Influence4> influences(3, Influence4{{1, 0, 0, 0}, {0, 0, 0, 0}});
    GLES3VBO& destination = Destination(3);
    GPUSkinningInfo* info = Info(destination, 3, 4);
    TestSupport::LogCapture capture;
    GLES30CallLog log;
    m_Device->UpdateSkinSourceData(info, vertices.data(), influences.data(), true);
    m_Device->UpdateSkinBonePoses(info, bones, matrices.data());
    // The method is kept even though its program failed, so a method that is set does not mean the
    // info can be skinned.
    EXPECT_EQ(TF(info).GetMethod()->GetKind(), TFMethod::kUniforms);
    EXPECT_EQ(TF(info).GetProgram(), nullptr);
    // Drivers differ in where they reject an oversized uniform array, so either the compile or the
    // link message is accepted.
    EXPECT_TRUE(capture.ConsoleContains("ERROR: Unable to compile Transform Feedback vertex shader!") ||
                capture.ConsoleContains("ERROR: Unable to link Transform Feedback shader!"));
    m_Device->SkinOnGPU(info, true);
    EXPECT_EQ(log.Count("BeginTransformFeedback"), 0);
    // The info is not left in the queue either, where a later batch would meet it without a
    // program.
    EXPECT_EQ(PendingTransformFeedbackSkins(), 0u);
    // The failure is remembered: the next frame does not compile again.
    const int compiles = log.Count("CompileShader");
    // The same count is passed again, so nothing in the request has changed that would call for
    // another attempt.
    m_Device->UpdateSkinBonePoses(info, bones, matrices.data());
    m_Device->SkinOnGPU(info, true);
    EXPECT_EQ(log.Count("CompileShader"), compiles);
    EXPECT_EQ(log.Count("BeginTransformFeedback"), 0);
}

TEST_F(GLES30SkinningTest, WithoutTheCapabilityThereIsNoSkinningInfo)
{
    GetGraphicsCaps().gpuSkinning = false;
    // The device is called directly, as the Info helper would go on to use the pointer and list it
    // for deletion.
    EXPECT_EQ(m_Device->CreateGPUSkinningInfo(), nullptr);
}

namespace
{
// A skin of count random vertices by boneCount random bones, on the GPU and
// by the reference, through an info that may already hold another layout.
struct RedescribedSkin
{
    // Must be 1 to 4, since Influence4 has four slots.
    int bonesPerVertex;
    bool normals;
    int boneCount;
};

// Skins through info into destination and returns the largest difference
// from the reference.
float SkinThroughInfo(GfxDeviceGLES30& device, GPUSkinningInfo* info, GLES3VBO& destination,
                      const RedescribedSkin& skin, int count, unsigned seed, std::vector<float> (*read)(unsigned, size_t))
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
    const int floatsPerVertex = skin.normals ? 6 : 3;
    // Every vertex gets a normal even when the source leaves it out, so the reference can always
    // normalise one without dividing by zero.
    std::vector<SkinVertex> vertices(static_cast<size_t>(count));
    std::vector<float> source;
    std::vector<uint8_t> influenceBytes;
    std::vector<Influence4> influences(static_cast<size_t>(count));
    for (int v = 0; v < count; ++v)
    {
        SkinVertex& vertex = vertices[static_cast<size_t>(v)];
        for (int i = 0; i < 3; ++i)
        {
            vertex.position[i] = unit(random);
            vertex.normal[i] = unit(random);
        }
        source.insert(source.end(), vertex.position, vertex.position + 3);
        if (skin.normals)
            source.insert(source.end(), vertex.normal, vertex.normal + 3);
        Influence4& influence = influences[static_cast<size_t>(v)];
        float total = 0.0F;
        for (int b = 0; b < skin.bonesPerVertex; ++b)
        {
            influence.weights[b] = 0.1F + (unit(random) + 1.0F);
            influence.indices[b] = static_cast<int32_t>(random() % static_cast<unsigned>(skin.boneCount));
            total += influence.weights[b];
        }
        // The weights are made to sum to one over the used slots only. With a single bone this
        // gives exactly 1.
        for (int b = 0; b < skin.bonesPerVertex; ++b)
            influence.weights[b] /= total;
        // The renderer's records: {weights[n], indices[n]}, or one index alone.
        const size_t n = static_cast<size_t>(skin.bonesPerVertex);
        const auto* weights = reinterpret_cast<const uint8_t*>(influence.weights);
        const auto* indices = reinterpret_cast<const uint8_t*>(influence.indices);
        // Two bones take 8 bytes of weights and 8 of indices, 16 a vertex. One bone takes just the
        // 4 bytes of its index.
        if (skin.bonesPerVertex > 1)
            influenceBytes.insert(influenceBytes.end(), weights, weights + n * 4);
        influenceBytes.insert(influenceBytes.end(), indices, indices + n * 4);
    }
    std::vector<Matrix4x4f> matrices;
    for (int b = 0; b < skin.boneCount; ++b)
        matrices.push_back(BoneMatrix(random));

    // The info may still hold an older layout, so every property is set again before the new
    // source is uploaded against it.
    info->SetVertexCount(count);
    info->SetChannelMask(skin.normals ? 3U : 1U);
    info->SetStride(floatsPerVertex * 4);
    info->SetDestVBO(&destination);
    info->SetBonesPerVertex(skin.bonesPerVertex);
    device.UpdateSkinSourceData(info, source.data(), influenceBytes.data(), true);
    device.UpdateSkinBonePoses(info, skin.boneCount, matrices.data());
    device.SkinOnGPU(info, true);

    const std::vector<float> skinned =
        read(destination.GetCurrentStreamBuffer(0)->GetName(), static_cast<size_t>(count * floatsPerVertex));
    float worst = 0.0F;
    for (int v = 0; v < count; ++v)
    {
        float position[3], normal[3];
        const Influence4& influence = influences[static_cast<size_t>(v)];
        SkinOnCPU(vertices[static_cast<size_t>(v)], influence.weights, influence.indices, skin.bonesPerVertex, matrices,
                  position, normal);
        for (int i = 0; i < 3; ++i)
        {
            // The stride in floats follows the layout. With normals, vertex 2 starts at 12 and its
            // normal at 15; without them it starts at 6.
            const size_t at = static_cast<size_t>(v * floatsPerVertex + i);
            worst = std::max(worst, std::fabs(skinned[at] - position[i]));
            if (skin.normals)
                worst = std::max(worst, std::fabs(skinned[at + 3] - normal[i]));
        }
    }
    return worst;
}
} // namespace

TEST_F(GLES30SkinningTest, ANewSourceLayoutIsSkinnedByItsOwnProgramAndVertexArray)
{
    // The renderer redescribes its info when its mesh or its bones per
    // vertex change; the rounded bone count may stay the same.
    const RedescribedSkin first{4, true, 20};
    // The counts 22, 21, 23 and 24 all round up to 24, as does the first layout's 20. The bone
    // count therefore cannot trigger a new program, and only the changed layout can.
    const RedescribedSkin changes[] = {{2, true, 22}, {4, false, 21}, {1, false, 23}, {2, false, 24}};
    for (const RedescribedSkin& next : changes)
    {
        const int count = 29;
        // The explicit return type keeps this a reference; a deduced one would try to return the
        // buffer by value.
        auto layout = [&](bool normals) -> GLES3VBO& {
            if (normals)
                return Destination(count);
            auto& vbo = static_cast<GLES3VBO&>(NewVBO());
            VertexBufferData data;
            data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
            data.streams[0].channelMask = 1U << kShaderChannelVertex;
            data.streams[0].stride = 12;
            data.vertexCount = count;
            vbo.UpdateVertexData(data);
            return vbo;
        };
        GLES3VBO& before = layout(first.normals);
        // A new info each time means every change starts from the same first layout instead of
        // from the previous change.
        GPUSkinningInfo* info = Info(before, count, first.bonesPerVertex);
        EXPECT_LT(SkinThroughInfo(*m_Device, info, before, first, count, 11, &ReadBuffer), 1e-4F);
        GLES3VBO& after = layout(next.normals);
        // Another seed gives other vertices and bones, so output left over from the first skin
        // would not pass.
        EXPECT_LT(SkinThroughInfo(*m_Device, info, after, next, count, 12, &ReadBuffer), 1e-4F)
            << next.bonesPerVertex << " bones per vertex, normals " << next.normals;
    }
}

TEST_F(GLES30SkinningTest, ATexturePaletteFollowsABoneCountThatShrinks)
{
    GetGraphicsCaps().maxVertexUniformComponents = 1024;
    GetGraphicsCaps().uniformBufferSkinning = false;
    const int count = 31;
    GLES3VBO& destination = Destination(count);
    GPUSkinningInfo* info = Info(destination, count, 4);
    // Every one of the palette textures is used once at each count.
    for (int boneCount : {100, 100, 100, 60, 60, 60})
    {
        // The seed is the bone count, so the three runs of one count skin the same data. Matrices
        // left from the 100-bone runs would differ from the reference at 60.
        EXPECT_LT(SkinThroughInfo(*m_Device, info, destination, RedescribedSkin{4, true, boneCount}, count,
                                  static_cast<unsigned>(boneCount), &ReadBuffer),
                  1e-4F)
            << boneCount << " bones";
        ASSERT_NE(TF(info).GetMethod(), nullptr);
        // 60 rounds up to 64, which the uniforms could hold (their limit is 81 here), yet the info
        // keeps the texture method it already has.
        EXPECT_EQ(TF(info).GetMethod()->GetKind(), TFMethod::kTexture);
    }
}
