// Root motion outside the clip evaluators: the root-motion bone against the
// motion frame, the accumulated avatar transform, and values copied onto a
// skeleton pose.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include "Runtime/Animation/Palvic/RootMotion.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"

// Named, so the helpers stay apart from other files compiled in the same unit.
namespace palvicrootmotiontest
{
using palvic::float4;
using palvic::xform;
using palvictest::EvaluationRig;
using palvictest::RigKind;

// The rig's root-motion chain is Root > Hips, Hips the bone at (0, 1, 0).
struct BoneCase
{
    EvaluationRig rig{RigKind::kRootMotion, palvictest::StatesPlayingClips({0}), {palvictest::RigClip()}};
    palvic::ValueArray* values = nullptr;
    palvic::SkeletonPose* local = nullptr;
    palvic::SkeletonPose* global = nullptr;

    explicit BoneCase(SkeletonNodeValueIndices hips)
    {
        // The indices go in before the value array and poses are made and before a test calls into
        // the root-motion code, which sees them through the rig's bindings. Slot 1 is Hips; the
        // triple is position, rotation and scale, with -1 for a channel that is not bound.
        rig.NodeIndices()[1] = hips;
        values = palvic::CreateValueArray(*rig.Bindings().values, rig.Constants());
        const palvic::Skeleton& chain = *rig.Avatar().m_RootMotionSkeleton;
        // Both poses are sized by the root-motion skeleton as it stands here, two nodes. A test
        // that lowers the node count later still holds poses of the larger size.
        local = palvic::CreateSkeletonPose(chain, rig.Constants());
        global = palvic::CreateSkeletonPose(chain, rig.Constants());
    }
};

TEST(PalvicRootMotion, TheBoneIsReexpressedAgainstTheMotionFrame)
{
    BoneCase c({0, 0, -1});
    c.values->m_PositionValues[0] = float4(0, 1, 2, 0);
    c.values->m_QuaternionValues[0] = palvictest::QuatAboutY(0.5F);
    // The frame turns by the same 0.5 as the bone, so the rewritten rotation comes out as
    // identity, while the position has to absorb both the 1 along x and the turn. A result that
    // handled just one of the two would miss the product checked below.
    const xform frame = palvictest::MakeX(1, 0, 0, palvictest::QuatAboutY(0.5F));
    palvic::ComputeRootMotionBoneX(c.rig.Bindings(), frame, *c.values, *c.local, *c.global);
    // The bone keeps its placement: frame · new local = the old global.
    xform bone;
    bone.t = c.values->m_PositionValues[0];
    bone.q = c.values->m_QuaternionValues[0];
    xform old = palvictest::MakeX(0, 1, 2, palvictest::QuatAboutY(0.5F));
    EXPECT_TRUE(palvictest::NearXform(palvic::XformMul(frame, bone), old));
    EXPECT_TRUE(palvictest::NearXform(bone, palvic::XformInvMul(frame, old, old)));
    EXPECT_EQ(c.local->m_X[0], xform()) << "the chain's root is identity again";
}

TEST(PalvicRootMotion, AnUnboundChannelIsReadFromTheAvatarPoseAndNotWrittenBack)
{
    // Position index -1 with rotation index 0: the one call has to mix a position from the avatar
    // pose with a rotation from the value array.
    BoneCase c({-1, 0, -1});
    c.values->m_QuaternionValues[0] = float4(0, 0, 0, 1);
    // The 9s are a marker at the slot a wrong index would most likely hit. Reading it would put
    // the bone at height 9 instead of 1, and writing to it would change the value checked after
    // the call.
    c.values->m_PositionValues[0] = float4(9, 9, 9, 0);
    const xform frame = palvictest::MakeX(0, 0, 0, palvictest::QuatAboutY(1.0F));
    palvic::ComputeRootMotionBoneX(c.rig.Bindings(), frame, *c.values, *c.local, *c.global);
    EXPECT_EQ(c.values->m_PositionValues[0], float4(9, 9, 9, 0)) << "position is not bound to the bone";
    // The bone had no turn and the frame turns by 1, so keeping the bone in place takes a turn of
    // -1. Translations are zero on both sides, which leaves the rotation as the thing compared.
    EXPECT_TRUE(palvictest::NearXform(palvictest::MakeX(0, 0, 0, c.values->m_QuaternionValues[0]),
                                      palvictest::MakeX(0, 0, 0, palvictest::QuatAboutY(-1.0F))));
    // The frame has no translation and turns about y, so it leaves the point (0, 1, 0) where it
    // is; the height is 1 whichever space the local pose is left in.
    EXPECT_NEAR(c.local->m_X[1].t.y, 1, 1e-5F) << "the bone stood at the avatar pose's place";
}

TEST(PalvicRootMotion, AOneNodeChainRewritesNothing)
{
    BoneCase c({0, 0, 0});
    palvic::AvatarConstant& avatar = const_cast<palvic::AvatarConstant&>(c.rig.Avatar());
    // With one node the bone has no parent in the chain to be re-expressed against. Just the count
    // is lowered, in place on the rig's own skeleton, hence the const_cast above and the restored
    // count at the end of the test.
    avatar.m_RootMotionSkeleton->m_Count = 1;
    c.values->m_PositionValues[0] = float4(0, 1, 2, 0);
    c.values->m_QuaternionValues[0] = float4(0, 0, 0, 1);
    palvic::MotionOutput motion;
    palvic::ResetMotionOutput(motion);
    motion.m_MotionX = palvictest::MakeX(3, 0, 0, palvictest::QuatAboutY(1.0F));
    // The frame is passed straight out of the motion output, so a copy is kept to show that the
    // call leaves its input as it was, along with both bound values.
    const palvic::MotionOutput before = motion;
    palvic::ComputeRootMotionBoneX(c.rig.Bindings(), motion.m_MotionX, *c.values, *c.local, *c.global);
    EXPECT_EQ(c.values->m_PositionValues[0], float4(0, 1, 2, 0));
    EXPECT_EQ(c.values->m_QuaternionValues[0], float4(0, 0, 0, 1));
    EXPECT_EQ(motion.m_MotionX, before.m_MotionX);
    avatar.m_RootMotionSkeleton->m_Count = 2;
}

TEST(PalvicRootMotion, TheAvatarTransformAccumulatesTheBodyDelta)
{
    struct Case
    {
        const char* name;
        RigKind kind;
        float scale;
        float4 delta;
        float expectedX;
    };
    // The avatar starts at x = 1 and the expected value is that plus the scaled delta: 1 + 2 · 1 =
    // 3 for the humanoid, 1 + 1 = 2 for generic root motion, and 1 where nothing is added.
    const Case cases[] = {
        {"identity delta", RigKind::kHumanoid, 2, {0, 0, 0, 0}, 1},
        {"humanoid scale 2 doubles a 1 m delta", RigKind::kHumanoid, 2, {1, 0, 0, 0}, 3},
        {"generic root motion is not scaled", RigKind::kRootMotion, 2, {1, 0, 0, 0}, 2},
        {"a plain rig accumulates nothing", RigKind::kPlain, 2, {1, 0, 0, 0}, 1},
    };
    for (const Case& c : cases)
    {
        // A new rig for each row, since the call adds to the transform kept in the rig's memory
        // and a shared one would carry the sum into the next row.
        EvaluationRig rig(c.kind, palvictest::StatesPlayingClips({0}), {palvictest::RigClip()});
        if (rig.Human() != nullptr)
            rig.Human()->GetHuman().m_Scale = c.scale;
        ASSERT_TRUE(rig.Bind());
        palvic::MotionOutput motion;
        palvic::ResetMotionOutput(motion);
        motion.m_DX.t = c.delta;
        palvic::AvatarOutput& output = rig.Output();
        // The rig's own motion output is put aside and put back at the end of the loop body. The
        // local one is declared after the rig and so is destroyed first; without the swap back the
        // rig would be torn down while pointing at a dead object.
        palvic::MotionOutput* own = output.m_MotionOutput;
        output.m_MotionOutput = &motion;
        rig.Memory().m_AvatarX.t = float4(1, 0, 0, 0);
        palvic::AccumulateAvatarX(rig.Avatar(), rig.Input(), output, rig.Memory(), rig.Workspace());
        EXPECT_NEAR(rig.Memory().m_AvatarX.t.x, c.expectedX, 1e-6F) << c.name;
        output.m_MotionOutput = own;
    }
}

TEST(PalvicRootMotion, ValuesGoOntoASkeletonPoseFromTheFirstNodeOnOutsideTheSkipMap)
{
    EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0}), {palvictest::RigClip()});
    const palvic::AvatarConstant& avatar = rig.Avatar();
    palvic::ValueArray* values = palvic::CreateValueArray(*rig.Bindings().values, rig.Constants());
    values->m_PositionValues[0] = float4(7, 7, 7, 0);
    values->m_ScaleValues[0] = float4(2, 2, 2, 1);
    // All three nodes share position slot 0, none has a rotation, and node 2 has no scale either.
    // Written nodes therefore get x = 7, the default rotation, and scale 2 on nodes 0 and 1 but
    // the default 1 on node 2.
    const SkeletonNodeValueIndices nodes[3] = {{0, -1, 0}, {0, -1, 0}, {0, -1, -1}};
    struct Case
    {
        const char* name;
        uint32_t first;
        std::vector<int32_t> skip;
        bool node0;
        bool node1;
        bool node2;
    };
    // In the skip map -1 lets a node through and another entry, here 4 for node 1, holds it back.
    const Case cases[] = {
        {"from node 0", 0, {}, true, true, true},
        {"from node 1 node 0 is never touched", 1, {}, false, true, true},
        {"node 1 skipped", 0, {-1, 4, -1}, true, false, true},
    };
    for (const Case& c : cases)
    {
        palvic::SkeletonPose* pose = palvic::CreateSkeletonPose(*avatar.m_AvatarSkeleton, rig.Constants());
        // No value or default used here is -1, so a node still at -1 was not written.
        for (uint32_t i = 0; i < 3; ++i)
            pose->m_X[i].t = float4(-1, -1, -1, 0);
        // An empty vector may return a non-null data pointer, so the case without a skip map
        // passes null explicitly.
        ValuesToSkeletonPose(*avatar.m_AvatarSkeleton, *avatar.m_AvatarSkeletonPose, *values, nodes, *pose,
                             c.skip.empty() ? nullptr : c.skip.data(), c.first);
        const bool written[3] = {c.node0, c.node1, c.node2};
        for (uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(pose->m_X[i].t.x, written[i] ? 7.0F : -1.0F) << c.name << ", node " << i;
            if (written[i])
            {
                EXPECT_EQ(pose->m_X[i].q, avatar.m_AvatarSkeletonPose->m_X[i].q) << "unbound: the default pose";
                EXPECT_EQ(pose->m_X[i].s.x, i < 2 ? 2.0F : 1.0F) << c.name << ", node " << i;
            }
        }
    }
}

TEST(PalvicRootMotion, WithoutATransformHierarchyTheOutputPoseIsWrittenAndMadeGlobal)
{
    EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0}), {palvictest::RigClip()});
    // Node 1 gets a position and nothing else, and node 2 stays unbound, so one call covers a
    // bound node and a default one below it. The index is set before Bind.
    rig.NodeIndices()[1] = {0, -1, -1};
    ASSERT_TRUE(rig.Bind(false));
    ASSERT_NE(rig.Output().m_OutputSkeletonPose, nullptr);
    rig.OutputValues().m_PositionValues[0] = float4(7, 7, 7, 0);
    rig.Memory().m_AvatarX.t = float4(1, 0, 0, 0);
    palvic::WriteSkeletonPoseOutput(rig.Bindings(), rig.Output(), rig.Memory());
    const palvic::SkeletonPose& pose = *rig.Output().m_OutputSkeletonPose;
    EXPECT_EQ(pose.m_X[0].t, float4(1, 0, 0, 0)) << "the root at the avatar transform";
    EXPECT_EQ(pose.m_X[1].t, float4(8, 7, 7, 0)) << "the bound node below it, global";
    // Globals add up down the chain: root (1, 0, 0), plus the bound (7, 7, 7) gives (8, 7, 7), and
    // node 2 adds its default offset of 0.5 in y.
    EXPECT_EQ(pose.m_X[2].t, float4(8, 7.5F, 7, 0)) << "an unbound node from the avatar pose";
    EXPECT_TRUE(rig.Memory().m_SkeletonPoseOutputReady);
}

TEST(PalvicRootMotion, AHumanoidOutputPoseKeepsTheRetargetedHumanNodes)
{
    EvaluationRig rig(RigKind::kHumanoid, palvictest::StatesPlayingClips({0}), {palvictest::RigClip()});
    ASSERT_TRUE(rig.Bind());
    palvic::SkeletonPose& pose = *rig.Output().m_OutputSkeletonPose;
    // Each node gets its own x, so a node that is reset to a default or swapped with another shows
    // up in the comparison.
    for (uint32_t i = 0; i < pose.m_X.Size(); ++i)
        pose.m_X[i].t = float4(0.1F * static_cast<float>(i), 0, 0, 0);
    palvic::SkeletonPose* expected = rig.Human()->NewPose();
    palvic::SkeletonPoseCopy(pose, *expected);
    // Source and destination are the same pose: the conversion works in place. The expectation is
    // built before the call under test, which overwrites the output pose.
    palvic::SkeletonPoseComputeGlobal(*rig.Avatar().m_AvatarSkeleton, *expected, *expected);
    palvic::WriteSkeletonPoseOutput(rig.Bindings(), rig.Output(), rig.Memory());
    for (uint32_t i = 0; i < pose.m_X.Size(); ++i)
        EXPECT_EQ(pose.m_X[i], expected->m_X[i]) << "node " << i;
}
} // namespace palvicrootmotiontest
