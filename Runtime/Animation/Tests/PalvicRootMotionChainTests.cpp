// The root-motion bone re-expressed against the motion frame on chains of
// any depth: every node above the bone is posed before the bone is moved.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/RootMotion.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"
#include "Runtime/Animation/TestSupport/PalvicMotionClip.h"

namespace palvicrootmotionchaintest
{
using palvic::float4;
using palvic::xform;

// A straight chain of `count` nodes that is both the avatar skeleton and its
// root-motion skeleton, the last node the bone. Every node below the root
// stands a little up and turned from its parent; only the bone is animated
// (its position and rotation are values 0).
struct ChainRig
{
    palvictest::CountingAllocator allocator;
    palvic::Skeleton* skeleton = nullptr;
    palvic::SkeletonPose* avatarPose = nullptr;
    palvic::AvatarConstant* avatar = nullptr;
    palvic::SkeletonPose* local = nullptr;
    palvic::SkeletonPose* global = nullptr;
    std::vector<SkeletonNodeValueIndices> nodes;
    AnimatorValueBindings bindings;
    alignas(16) float4 position[1];
    alignas(16) float4 rotation[1];
    palvic::ValueArray values;

    explicit ChainRig(uint32_t count)
    {
        skeleton = palvic::CreateSkeleton(count, 0, allocator);
        avatarPose = palvic::CreateSkeletonPose(*skeleton, allocator);
        for (uint32_t j = 0; j < count; ++j)
        {
            skeleton->m_Node[j].m_ParentId = static_cast<int32_t>(j) - 1;
            skeleton->m_ID[j] = 100 + j;
            if (j > 0)
                avatarPose->m_X[j] = palvictest::MakeX(0, 0.05F, 0.02F, palvictest::QuatAboutY(0.1F));
        }
        const int32_t bone = static_cast<int32_t>(count) - 1;
        avatar = palvic::CreateAvatarConstant(skeleton, avatarPose, nullptr, nullptr, skeleton, bone, xform(),
                                              allocator);
        local = palvic::CreateSkeletonPose(*skeleton, allocator);
        global = palvic::CreateSkeletonPose(*skeleton, allocator);
        nodes.assign(count, SkeletonNodeValueIndices{-1, -1, -1});
        nodes[bone] = SkeletonNodeValueIndices{0, 0, -1};
        bindings.nodeCount = count;
        bindings.nodeIndices = nodes.data();
        bindings.avatar = avatar;
        position[0] = avatarPose->m_X[bone].t;
        rotation[0] = avatarPose->m_X[bone].q;
        values.m_PositionCount = 1;
        values.m_PositionValues.Set(position);
        values.m_QuaternionCount = 1;
        values.m_QuaternionValues.Set(rotation);
    }
    ~ChainRig()
    {
        palvic::DestroySkeletonPose(global, allocator);
        palvic::DestroySkeletonPose(local, allocator);
        palvic::DestroyAvatarConstant(avatar, allocator);
        palvic::DestroySkeletonPose(avatarPose, allocator);
        palvic::DestroySkeleton(skeleton, allocator);
    }
    ChainRig(const ChainRig&) = delete;
    ChainRig& operator=(const ChainRig&) = delete;
};

TEST(PalvicRootMotionChain, EveryNodeAboveTheBoneCountsHoweverDeepTheChain)
{
    const xform frame = palvictest::MakeX(1, 0, -0.5F, palvictest::QuatAboutY(0.3F));
    for (uint32_t count : {2u, 3u, 65u, 66u, 80u})
    {
        ChainRig rig(count);
        ASSERT_NE(rig.avatar, nullptr);
        const uint32_t bone = count - 1;
        // The bone's parent in the avatar's pose, under the chain's root.
        xform parent;
        for (uint32_t j = 1; j < bone; ++j)
            parent = palvic::XformMul(parent, rig.avatarPose->m_X[j]);
        const xform oldGlobal = palvic::XformMul(parent, rig.avatarPose->m_X[bone]);
        const xform newParent = palvic::XformMul(frame, parent);

        palvic::ComputeRootMotionBoneX(rig.bindings, frame, rig.values, *rig.local, *rig.global);

        xform moved;
        moved.t = rig.position[0];
        moved.q = rig.rotation[0];
        EXPECT_TRUE(palvictest::NearXform(moved, palvic::XformInvMul(newParent, oldGlobal, oldGlobal)))
            << "a chain of " << count << " nodes";
        EXPECT_TRUE(palvictest::NearXform(palvic::XformMul(newParent, moved), oldGlobal))
            << "the bone keeps its place on a chain of " << count << " nodes";
    }
}
} // namespace palvicrootmotionchaintest
