/*
 * Checks how a mesh stores bone weights and what it derives from them. The tests set weights
 * through SetBoneWeights and read back the skin records, the two-bone and one-bone forms, the
 * largest bone index and the bounds per bone. All of these depend on the skin, so they must follow
 * when the weights, the vertex count or the blend shapes change. The vertex positions come from
 * LineOfVertices, so expected values can be worked out by hand.
 */
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/Graphics/Tests/MeshTestSupport.h"

namespace
{
using namespace meshtest;

class MeshSkin : public MeshTest
{
};

// Slots that are not given still name bones 1, 2 and 3, even at weight 0. This matters wherever a
// test looks at bone indices without regard to weight. The weights are taken as they are and need
// not add up to 1.
BoneInfluence Influence(float w0, float w1, float w2, float w3, int b0 = 0, int b1 = 1, int b2 = 2, int b3 = 3)
{
    BoneInfluence influence;
    const float weights[4] = {w0, w1, w2, w3};
    const int bones[4] = {b0, b1, b2, b3};
    for (int i = 0; i < 4; ++i)
    {
        influence.weight[i] = weights[i];
        influence.boneIndex[i] = bones[i];
    }
    return influence;
}

TEST_F(MeshSkin, WeightsMustBeOnePerVertexAndSwitchTheStreamLayout)
{
    Mesh& mesh = LineOfVertices(12);
    std::vector<BoneInfluence> ten(10);
    // Ten records for twelve vertices are refused as a whole: an error is logged and the skin
    // stays empty instead of being filled in part.
    EXPECT_FALSE(mesh.SetBoneWeights(ten.data(), ten.size()));
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{"Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."});
    EXPECT_TRUE(mesh.GetSkin().empty());

    std::vector<BoneInfluence> twelve(12, Influence(1, 0, 0, 0));
    const Vector3f normal(0, 0, 1);
    std::vector<Vector3f> normals(12, normal);
    const std::vector<ColorRGBA> colors(12, ColorRGBA(1, 1, 1, 1));
    // Normals and colours are set before the weights, so that the change of layout has existing
    // data to move. The checks below read it back from its new place.
    mesh.SetNormals(normals.data(), 12);
    mesh.SetColors(colors.data(), 12);
    ASSERT_TRUE(mesh.SetBoneWeights(twelve.data(), twelve.size()));
    EXPECT_TRUE(mesh.GetVertexData().ConformsToStreamLayout(kVertexStreamsSplit));
    // The mask has a single bit set, so stream 1 holds one channel alone.
    EXPECT_EQ(mesh.GetVertexData().GetStream(1).channelMask, 0x04u);
    EXPECT_EQ(mesh.GetVertexData().ChannelPointer<Vector3f>(kShaderChannelVertex)[11], Vector3f(11, 22, -11));
    EXPECT_EQ(mesh.GetVertexData().ChannelPointer<Vector3f>(kShaderChannelNormal)[3], normal);

    // The skin follows the vertex count.
    std::vector<Vector3f> fourteen(14, Vector3f(0, 0, 0));
    // Growing from 12 to 14 vertices grows the skin too, and the added records have zero weights.
    mesh.SetVertices(fourteen.data(), 14);
    EXPECT_EQ(mesh.GetSkin().size(), 14u);
    EXPECT_EQ(mesh.GetSkin()[13].weight[0], 0.0F);

    // Null with a count of 0 removes the skin. It is accepted although 0 differs from the vertex
    // count, and the streams go back to the single layout.
    EXPECT_TRUE(mesh.SetBoneWeights(nullptr, 0));
    EXPECT_TRUE(mesh.GetSkin().empty());
    EXPECT_TRUE(mesh.GetVertexData().ConformsToStreamLayout(kVertexStreamsAllInOne));
}

TEST_F(MeshSkin, DerivedWeightsByQuality)
{
    Mesh& mesh = LineOfVertices(2);
    EXPECT_EQ(mesh.GetBoneWeights(4), nullptr);
    const BoneInfluence weights[2] = {Influence(0.6F, 0.2F, 0.2F, 0, 4, 5, 6, 7), Influence(0, 0, 0.5F, 0.5F, 8, 9)};
    ASSERT_TRUE(mesh.SetBoneWeights(weights, 2));
    const auto* two = static_cast<const BoneInfluence2*>(mesh.GetBoneWeights(2));
    ASSERT_NE(two, nullptr);
    // The two-bone form drops the third and fourth slots and scales the rest back to a sum of 1:
    // 0.6 / 0.8 = 0.75 and 0.2 / 0.8 = 0.25.
    EXPECT_FLOAT_EQ(two[0].weight0, 0.75F);
    EXPECT_FLOAT_EQ(two[0].weight1, 0.25F);
    EXPECT_EQ(two[0].boneIndex1, 5);
    // No weight on the first two bones: the first takes the vertex rather than a division by zero.
    EXPECT_EQ(two[1].weight0, 1.0F);
    EXPECT_EQ(two[1].weight1, 0.0F);
    const auto* one = static_cast<const int32_t*>(mesh.GetBoneWeights(1));
    // The one-bone form is one plain index per vertex. It takes the first slot, bone 8, although
    // this vertex has its weight on the third and fourth.
    EXPECT_EQ(one[1], 8);
    // Three bones is not a form the mesh offers, so the result is null. Four returns the skin
    // records themselves, without a copy.
    EXPECT_EQ(mesh.GetBoneWeights(3), nullptr);
    EXPECT_EQ(mesh.GetBoneWeights(4), mesh.GetSkin().data());
}

// Dropping vertices and adding them back leaves the skin records of the new
// vertices all zero; the derived forms must follow and not keep the old ones.
TEST_F(MeshSkin, DerivedWeightsForgetVerticesThatWentAndCameBack)
{
    Mesh& mesh = LineOfVertices(4);
    const BoneInfluence weights[4] = {Influence(1, 0, 0, 0, 0, 0, 0, 0), Influence(1, 0, 0, 0, 0, 0, 0, 0),
                                      Influence(0.5F, 0.5F, 0, 0, 5, 4, 0, 0), Influence(0.5F, 0.5F, 0, 0, 5, 4, 0, 0)};
    ASSERT_TRUE(mesh.SetBoneWeights(weights, 4));
    // Every derived form computed once, as a skinning pass does.
    ASSERT_EQ(mesh.GetMaxBoneIndex(), 5);
    // These reads are needed: a derived form that was never computed could not go stale, and the
    // test would prove nothing.
    ASSERT_NE(mesh.GetBoneWeights(1), nullptr);
    ASSERT_NE(mesh.GetBoneWeights(2), nullptr);

    std::vector<Vector3f> positions(4, Vector3f(1, 1, 1));
    mesh.SetVertices(positions.data(), 2);
    mesh.SetVertices(positions.data(), 4);
    ASSERT_EQ(mesh.GetSkin().size(), 4u);
    // Confirms that the skin itself was zeroed, so that a wrong value below can only come from a
    // derived form.
    ASSERT_EQ(mesh.GetSkin()[2].boneIndex[0], 0);

    EXPECT_EQ(mesh.GetMaxBoneIndex(), 0);
    const auto* one = static_cast<const int32_t*>(mesh.GetBoneWeights(1));
    ASSERT_NE(one, nullptr);
    const auto* two = static_cast<const BoneInfluence2*>(mesh.GetBoneWeights(2));
    ASSERT_NE(two, nullptr);
    for (int v = 2; v < 4; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(one[v], 0);
        EXPECT_EQ(two[v].boneIndex0, 0);
        EXPECT_EQ(two[v].boneIndex1, 0);
        // An all-zero record has no weight to scale, so the first bone gets the full 1.0.
        EXPECT_EQ(two[v].weight0, 1.0F);
        EXPECT_EQ(two[v].weight1, 0.0F);
    }
    // The vertices that stayed keep their weights.
    EXPECT_EQ(two[0].weight0, 1.0F);
    EXPECT_EQ(one[1], 0);
}

TEST_F(MeshSkin, TheLargestBoneIndexCountsZeroWeightSlots)
{
    Mesh& mesh = LineOfVertices(2);
    EXPECT_EQ(mesh.GetMaxBoneIndex(), 0);
    mesh.GetBoneNameHashes();
    // Bone 9 sits in a slot of weight 0, and the largest bone with any weight is 4. The expected 9
    // shows that weights are not looked at.
    const BoneInfluence weights[2] = {Influence(1, 0, 0, 0, 1, 2, 3, 9), Influence(1, 0, 0, 0, 4)};
    mesh.SetBoneWeights(weights, 2);
    EXPECT_EQ(mesh.GetMaxBoneIndex(), 9);
}

TEST_F(MeshSkin, BoneBoundsCoverWeightedVerticesAndTheirBlendShapes)
{
    Mesh& mesh = LineOfVertices(3);
    // The vertices are (0, 0, 0), (1, 2, -1) and (2, 4, -2). Bone 0 has weight on all three, bone
    // 1 only on the middle one, and bone 2 on none.
    const BoneInfluence weights[3] = {Influence(1, 0, 0, 0, 0), Influence(0.5F, 0.5F, 0, 0, 0, 1), Influence(1, 0, 0, 0, 0)};
    mesh.SetBoneWeights(weights, 3);
    Matrix4x4f poses[3];
    poses[1].Get(0, 3) = 100; // moves x by 100
    mesh.SetBindposes(poses, 3);
    const std::vector<MinMaxBox>& bounds = mesh.GetCachedBoneBounds();
    ASSERT_EQ(bounds.size(), 3u);
    EXPECT_EQ(bounds[0].GetMin(), Vector3f(0, 0, -2));
    EXPECT_EQ(bounds[0].GetMax(), Vector3f(2, 4, 0));
    // The bounds are in the bone's space: the middle vertex (1, 2, -1) moved by the bind pose to x
    // = 101.
    EXPECT_EQ(bounds[1].GetMin(), Vector3f(101, 2, -1));
    EXPECT_TRUE(bounds[2].IsEmpty());
    // An empty box starts at plus infinity, so the first point added would replace its minimum.
    EXPECT_EQ(bounds[2].GetMin().x, std::numeric_limits<float>::infinity());

    BlendShapeData shapes;
    BlendShapeVertex lift;
    lift.vertex = Vector3f(0, 2, 0);
    // Lifts vertex 2 by 2, from y = 4 to y = 6, the new maximum of both the mesh bounds and those
    // of bone 0.
    lift.index = 2;
    shapes.vertices.push_back(lift);
    MeshBlendShape frame;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100);
    MeshBlendShapeChannel channel;
    channel.name = "Lift";
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    mesh.SetBlendShapeData(shapes);
    mesh.RecalculateBounds();
    EXPECT_EQ(mesh.GetBounds().GetMax(), Vector3f(2, 6, 0));
    // The bone bounds were already computed above, so this also shows that new blend shapes make
    // the mesh compute them again.
    EXPECT_EQ(mesh.GetCachedBoneBounds()[0].GetMax(), Vector3f(2, 6, 0));
    EXPECT_EQ(mesh.FindBlendShapeChannel("Lift"), 0);
    EXPECT_EQ(mesh.FindBlendShapeChannel("lift"), -1);
    // There is one channel, so index 3 is out of range and gives an empty name.
    EXPECT_STREQ(mesh.GetBlendShapeData().GetChannelName(3), "");
    // Blend shapes alone choose the split layout too.
    mesh.SetBoneWeights(nullptr, 0);
    EXPECT_TRUE(mesh.GetVertexData().ConformsToStreamLayout(kVertexStreamsSplit));
}
} // namespace
