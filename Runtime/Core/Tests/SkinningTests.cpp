/*
 * Checks the skinning kernels bit for bit against a scalar reference, then the function that picks
 * a kernel for a mesh. Random palettes, influences and vertices go through a kernel of the set
 * under test and through ReferenceBlend followed by ReferenceSkinVertex, and the two outputs must
 * agree. Influences travel as raw bytes because their record layout depends on the bones per
 * vertex. The kernel table is indexed [bones column][channels], where channels counts the
 * direction vectors after the position.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Skinning.h"
#include "Runtime/Core/Math/VectorKernelSet.h"
#include "Runtime/Core/Tests/MathTestSupport.h"

using namespace MathTest;

namespace
{
// Indexed by the column of the kernel table, so column 2 means four bones, not two.
const int kBoneCounts[3] = {1, 2, 4};
const int kVertexSizes[3] = {kSkinVertexSizeP, kSkinVertexSizePN, kSkinVertexSizePNT};

// Influences as raw records for 1, 2 or 4 bones per vertex.
std::vector<uint8_t> MakeInfluences(RandomSource& random, int bones, int vertexCount, int boneCount)
{
    std::vector<uint8_t> records;
    for (int v = 0; v < vertexCount; ++v)
    {
        // With 6 bones the index moves on by one per vertex (7 % 6 = 1), giving 3, 4, 5, 0 and so
        // on, so 11 vertices reach all six matrices.
        const int32_t index = int32_t((v * 7 + 3) % boneCount);
        if (bones == 1)
        {
            records.insert(records.end(), reinterpret_cast<const uint8_t*>(&index),
                           reinterpret_cast<const uint8_t*>(&index) + 4);
        }
        else if (bones == 2)
        {
            // Braced initialisers run left to right, so the two weights are drawn in a fixed order
            // and a seed gives the same data again. Nothing scales them to a sum of one.
            const BoneInfluence2 in = {random.Next(1.0F), random.Next(1.0F), index, int32_t((index + 1) % boneCount)};
            records.insert(records.end(), reinterpret_cast<const uint8_t*>(&in),
                           reinterpret_cast<const uint8_t*>(&in) + sizeof(in));
        }
        else
        {
            BoneInfluence in;
            for (int k = 0; k < 4; ++k)
            {
                in.weight[k] = random.Next(1.0F);
                // The step of 2 wraps, so a bone can repeat within a record: index 3 of 6 bones
                // gives 3, 5, 1, 3. Both shares of bone 3 have to be added.
                in.boneIndex[k] = int32_t((index + k * 2) % boneCount);
            }
            records.insert(records.end(), reinterpret_cast<const uint8_t*>(&in),
                           reinterpret_cast<const uint8_t*>(&in) + sizeof(in));
        }
    }
    return records;
}

// The blend and transform orders of the skinning kernels, element by element.
Matrix4x4f ReferenceBlend(const Matrix4x4f* palette, int bones, const uint8_t* record)
{
    Matrix4x4f m;
    if (bones == 1)
    {
        int32_t index;
        // Copied out rather than cast, since a byte vector holds no typed record to point at.
        std::memcpy(&index, record, 4);
        return palette[index];
    }
    if (bones == 2)
    {
        BoneInfluence2 in;
        std::memcpy(&in, record, sizeof(in));
        // The product of bone 0 is rounded first, then bone 1 is added in one fused step. Swapping
        // the bones or using a separate multiply and add can change the last bit, which the
        // comparison would report.
        for (int k = 0; k < 16; ++k)
            m.m_Data[k] = std::fma(palette[in.boneIndex1].m_Data[k], in.weight1, palette[in.boneIndex0].m_Data[k] * in.weight0);
        return m;
    }
    BoneInfluence in;
    std::memcpy(&in, record, sizeof(in));
    for (int k = 0; k < 16; ++k)
    {
        const float p0 = palette[in.boneIndex[0]].m_Data[k], p1 = palette[in.boneIndex[1]].m_Data[k];
        const float p2 = palette[in.boneIndex[2]].m_Data[k], p3 = palette[in.boneIndex[3]].m_Data[k];
        // Read from the inside out: bone 0 is a rounded product, and bones 1, 2 and 3 are fused on
        // in that order.
        m.m_Data[k] = std::fma(p3, in.weight[3], std::fma(p2, in.weight[2], std::fma(p1, in.weight[1], p0 * in.weight[0])));
    }
    return m;
}

// Positions take the whole matrix, the direction vectors just its 3x3 part. Column 0 gives a
// rounded product, columns 1 and 2 are fused onto it, and a position adds the translation last in
// a plain addition. The output needs 3 floats for the position, 3 per channel, and one more with
// two channels.
void ReferenceSkinVertex(const Matrix4x4f& m, int channels, const float* in, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = std::fma(m.Get(i, 2), in[2], std::fma(m.Get(i, 1), in[1], m.Get(i, 0) * in[0])) + m.Get(i, 3);
    for (int c = 1; c <= channels; ++c)
    {
        const float* v = in + 3 * c;
        for (int i = 0; i < 3; ++i)
            out[3 * c + i] = std::fma(m.Get(i, 2), v[2], std::fma(m.Get(i, 1), v[1], m.Get(i, 0) * v[0]));
    }
    // The float after the tangent is passed through; the matrix has no part in it.
    if (channels == 2)
        out[9] = in[9];
}

// Runs the tests below once per kernel variant. The fixture borrows the kernel set through the
// parameter's pointer.
class SkinningTest : public ::testing::TestWithParam<KernelVariant>
{
protected:
    const VectorKernelSet& Kernels() const { return *GetParam().set; }
};
} // namespace

TEST_P(SkinningTest, EveryKernelBlendsAndTransformsInItsEvaluationOrder)
{
    RandomSource random(21);
    const int kBones = 6;
    // An odd count leaves a remainder for any kernel that takes vertices in groups of 2, 4 or 8.
    const int kCount = 11;
    std::vector<Matrix4x4f> palette;
    for (int b = 0; b < kBones; ++b)
        palette.push_back(random.NextMatrix());
    for (int bonesColumn = 0; bonesColumn < 3; ++bonesColumn)
    {
        const int bones = kBoneCounts[bonesColumn];
        const std::vector<uint8_t> influences = MakeInfluences(random, bones, kCount, kBones);
        // Derived from the data, so it follows the record type: 44 bytes for 11 one-bone vertices
        // give 4.
        const int recordSize = int(influences.size()) / kCount;
        for (int channels = 0; channels < 3; ++channels)
        {
            const int floats = kVertexSizes[channels] / 4;
            std::vector<float> source(size_t(kCount * floats));
            for (float& f : source)
                f = random.Next();
            // Eight marker floats follow the last vertex, so a store that runs past the end shows
            // up below.
            std::vector<float> out(source.size() + 8, 12345.0F);
            // The kernel gets no vertex count; the end pointer of the source tells it where to
            // stop.
            Kernels().skin[bonesColumn][channels](palette.data(), source.data(), source.data() + kCount * floats,
                                                  influences.data(), out.data());
            for (int v = 0; v < kCount; ++v)
            {
                const Matrix4x4f m = ReferenceBlend(palette.data(), bones, influences.data() + v * recordSize);
                float expected[10];
                ReferenceSkinVertex(m, channels, source.data() + v * floats, expected);
                ASSERT_TRUE(SameBits(expected, out.data() + v * floats, floats))
                    << bones << " bones, channels " << channels << ", vertex " << v;
            }
            for (size_t i = source.size(); i < out.size(); ++i)
                EXPECT_EQ(12345.0F, out[i]) << "written past the last vertex";
        }
    }
}

TEST_P(SkinningTest, WeightsAreUsedAsStoredNotRenormalised)
{
    // Weights 0.5 and 0.25 on two equal bones give three quarters of the
    // one-bone result, translation included.
    Matrix4x4f bone;
    // Doubles and then shifts: (1, 2, 3) becomes (2 + 4, 4 - 8, 6 + 12) = (6, -4, 18).
    bone.MakePositionRotationScale(Vector3f(4.0F, -8.0F, 12.0F), Quaternionf(0.0F, 0.0F, 0.0F, 1.0F),
                                   Vector3f(2.0F, 2.0F, 2.0F));
    const Matrix4x4f palette[2] = {bone, bone};
    const float vertex[6] = {1.0F, 2.0F, 3.0F, 0.0F, 0.0F, 1.0F};
    const int32_t oneBone = 1;
    const BoneInfluence2 twoBones = {0.5F, 0.25F, 0, 1};
    float single[6], blended[6];
    Kernels().skin[0][1](palette, vertex, vertex + 6, &oneBone, single);
    Kernels().skin[1][1](palette, vertex, vertex + 6, &twoBones, blended);
    EXPECT_EQ(Vector3f(6.0F, -4.0F, 18.0F), Vector3f(single));
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(0.75F * single[i], blended[i]) << i;
    // The normal keeps the bone's scale: nothing is renormalised.
    EXPECT_EQ(Vector3f(0.0F, 0.0F, 1.5F), Vector3f(blended + 3));
}

TEST_P(SkinningTest, AZeroWeightStillReadsItsBone)
{
    // The fourth bone is not a number; its weight of 0 does not skip it.
    Matrix4x4f palette[2];
    // Zero times NaN is NaN, so a kernel that left out zero weights would return a finite position
    // here.
    for (float& e : palette[1].m_Data)
        e = std::numeric_limits<float>::quiet_NaN();
    BoneInfluence in = {{1.0F, 0.0F, 0.0F, 0.0F}, {0, 0, 0, 1}};
    const float vertex[3] = {1.0F, 2.0F, 3.0F};
    float out[3];
    Kernels().skin[2][0](palette, vertex, vertex + 3, &in, out);
    EXPECT_TRUE(std::isnan(out[0]));

    // The same record without the NaN bone. The default-built matrix has to act as the identity
    // for the vertex to come back unchanged.
    in.boneIndex[3] = 0;
    Kernels().skin[2][0](palette, vertex, vertex + 3, &in, out);
    EXPECT_EQ(Vector3f(vertex), Vector3f(out));
}

TEST_P(SkinningTest, TangentWIsCopied)
{
    Matrix4x4f bone;
    bone.MakeScale(Vector3f(3.0F, 3.0F, 3.0F));
    // Position, normal, tangent, then w. The scale of 3 would turn w into -3 if it were treated as
    // part of the vector.
    const float vertex[10] = {1, 1, 1, 0, 1, 0, 1, 0, 0, -1};
    const int32_t index = 0;
    float out[10];
    Kernels().skin[0][2](&bone, vertex, vertex + 10, &index, out);
    EXPECT_EQ(Vector3f(3.0F, 0.0F, 0.0F), Vector3f(out + 6));
    EXPECT_EQ(-1.0F, out[9]);
}

INSTANTIATE_TEST_SUITE_P(KernelSets, SkinningTest, ::testing::ValuesIn(AvailableKernelVariants()), KernelVariantName());

TEST(SkinMeshVerticesTest, ChoosesTheKernelFromBonesAndChannels)
{
    RandomSource random(22);
    std::vector<Matrix4x4f> palette;
    for (int b = 0; b < 4; ++b)
        palette.push_back(random.NextMatrix());
    const int kCount = 3;
    struct Case
    {
        int bones;
        bool normals, tangents;
        SkinningFunction kernel;
        int vertexSize;
    };
    const Case cases[] = {
        {1, false, false, Skin1BoneP, 12},  {1, true, false, Skin1BonePN, 24},   {1, true, true, Skin1BonePNT, 40},
        {2, false, false, Skin2BonesP, 12}, {2, true, false, Skin2BonesPN, 24},  {2, true, true, Skin2BonesPNT, 40},
        {4, false, false, Skin4BonesP, 12}, {4, true, false, Skin4BonesPN, 24},  {4, true, true, Skin4BonesPNT, 40},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> influences = MakeInfluences(random, c.bones, kCount, 4);
        // Ten floats per vertex fit the largest layout. With smaller ones the tail stays 0 in both
        // outputs, and comparing whole buffers also catches writes past the vertices.
        std::vector<float> source(size_t(kCount * 10));
        for (float& f : source)
            f = random.Next();
        std::vector<float> expected(source.size(), 0.0F), actual(source.size(), 0.0F);
        c.kernel(palette.data(), source.data(), reinterpret_cast<const uint8_t*>(source.data()) + kCount * c.vertexSize,
                 influences.data(), expected.data());
        const SkinMeshInfo info = {palette.data(), source.data(), influences.data(), actual.data(),
                                   kCount,         c.bones,       c.normals,         c.tangents};
        EXPECT_TRUE(SkinMeshVertices(info));
        EXPECT_TRUE(SameBits(expected.data(), actual.data(), int(expected.size())))
            << c.bones << " bones, normals " << c.normals << ", tangents " << c.tangents;
    }
}

// The two outcomes differ: tangents without normals return false, while a bone count other than 1,
// 2 or 4 returns true and still writes nothing. A true result therefore does not prove that
// vertices were skinned.
TEST(SkinMeshVerticesTest, RefusesTangentsWithoutNormalsAndSkipsOtherBoneCounts)
{
    const Matrix4x4f palette[1];
    const float vertex[10] = {1, 2, 3, 0, 1, 0, 1, 0, 0, 1};
    const BoneInfluence influence = {{1, 0, 0, 0}, {0, 0, 0, 0}};
    struct Case
    {
        int bones;
        bool normals, tangents;
        bool result;
    };
    const Case cases[] = {
        {4, false, true, false},
        {1, false, true, false},
        {3, true, true, true},
        {0, false, false, true},
        {8, true, false, true},
    };
    for (const Case& c : cases)
    {
        float out[10];
        for (float& f : out)
            f = -7.0F;
        const SkinMeshInfo info = {palette, vertex, &influence, out, 1, c.bones, c.normals, c.tangents};
        EXPECT_EQ(c.result, SkinMeshVertices(info)) << c.bones << " bones";
        for (float f : out)
            EXPECT_EQ(-7.0F, f) << "nothing is skinned for " << c.bones << " bones";
    }
}
