#pragma once
// Avatar constants for tests, built in an avatar's own allocator as a tool
// would store them: a generic rig with a root-motion bone, and a humanoid
// whose human skeleton maps onto the avatar skeleton by node id (one human
// node, id 99, has no avatar node).
#include <cstdint>
#include <vector>
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/HumanBody.h"

namespace palvictest
{
inline palvic::Skeleton* SkeletonWithIds(const std::vector<int32_t>& parents, const std::vector<uint32_t>& ids,
                                         palvic::memory::Allocator& allocator)
{
    const uint32_t count = static_cast<uint32_t>(ids.size());
    palvic::Skeleton* skeleton = palvic::CreateSkeleton(count, count > 0 ? count - 1 : 0, allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_Node[i].m_ParentId = parents[i];
        skeleton->m_Node[i].m_AxesId = i > 0 ? static_cast<int32_t>(i - 1) : -1;
        skeleton->m_ID[i] = ids[i];
        if (i > 0)
        {
            skeleton->m_AxesArray[i - 1].m_Length = 0.1F * static_cast<float>(i);
            skeleton->m_AxesArray[i - 1].m_Limit.m_Max = palvic::float4(0.5F, 1, 1.5F, 0);
        }
    }
    return skeleton;
}

// A pose whose node i stands at (i, 2i, 0).
inline palvic::SkeletonPose* PoseOf(const palvic::Skeleton& skeleton, palvic::memory::Allocator& allocator)
{
    palvic::SkeletonPose* pose = palvic::CreateSkeletonPose(skeleton, allocator);
    for (uint32_t i = 0; i < pose->m_X.Size(); ++i)
        pose->m_X[i].t = palvic::float4(static_cast<float>(i), 2.0F * static_cast<float>(i), 0, 0);
    return pose;
}

// Six avatar nodes (ids 10 to 60) with name ids, and a root-motion bone (node 1).
inline palvic::AvatarConstant* BuildGenericAvatarConstant(Avatar& avatar)
{
    palvic::memory::Allocator& allocator = avatar.GetAllocator();
    palvic::Skeleton* skeleton = SkeletonWithIds({-1, 0, 1, 1, 3, 4}, {10, 20, 30, 40, 50, 60}, allocator);
    palvic::Skeleton* rootMotion = SkeletonWithIds({-1, 0}, {10, 20}, allocator);
    palvic::xform rootX;
    rootX.t = palvic::float4(0, 1, 0, 0);
    palvic::AvatarConstant* constant = palvic::CreateAvatarConstant(
        skeleton, PoseOf(*skeleton, allocator), PoseOf(*skeleton, allocator), nullptr, rootMotion, 1, rootX, allocator);
    constant->m_RootMotionSkeletonPose.Set(PoseOf(*rootMotion, allocator));
    constant->m_SkeletonNameIDArray.m_Count = skeleton->m_Count;
    uint32_t* names = static_cast<uint32_t*>(allocator.Allocate(4 * skeleton->m_Count, 4));
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        names[i] = 0xABC00 + i;
    constant->m_SkeletonNameIDArray.m_Data.Set(names);
    return constant;
}

// The generic rig's skeleton with a human of five nodes (ids 10, 20, 30,
// 40, 99), mapped bones, masses of its own, both hands, a handle and a collider.
inline palvic::AvatarConstant* BuildHumanoidAvatarConstant(Avatar& avatar)
{
    palvic::memory::Allocator& allocator = avatar.GetAllocator();
    palvic::Skeleton* skeleton = SkeletonWithIds({-1, 0, 1, 1, 3, 4}, {10, 20, 30, 40, 50, 60}, allocator);
    palvic::Skeleton* humanSkeleton = SkeletonWithIds({-1, 0, 1, 1, 3}, {10, 20, 30, 40, 99}, allocator);
    palvic::Human* human = allocator.Construct<palvic::Human>(16);
    human->m_Skeleton.Set(humanSkeleton);
    human->m_SkeletonPose.Set(PoseOf(*humanSkeleton, allocator));
    for (int bone = 0; bone < 5; ++bone)
        human->m_HumanBoneIndex[bone] = bone;
    for (int bone = 0; bone < palvic::Human::kBoneCount; ++bone)
        human->m_HumanBoneMass[bone] = 0.01F * static_cast<float>(bone + 1);
    human->m_ColliderIndex[palvic::kHips] = 0;
    human->m_Scale = 1.25F;
    human->m_ArmStretch = 0.07F;
    palvic::Hand* hands[2] = {allocator.Construct<palvic::Hand>(), allocator.Construct<palvic::Hand>()};
    for (int side = 0; side < 2; ++side)
    {
        for (int b = 0; b < palvic::Hand::kBoneCount; b += 4)
            hands[side]->m_HandBoneIndex[b] = side * 100 + b;
    }
    human->m_LeftHand.Set(hands[0]);
    human->m_RightHand.Set(hands[1]);
    human->m_HasLeftHand = true;
    human->m_HasRightHand = true;
    human->m_Handles.m_Count = 1;
    palvic::Handle* handle = allocator.Construct<palvic::Handle>(16);
    handle->m_ParentHumanIndex = 2;
    handle->m_ID = 0x51;
    human->m_Handles.m_Data.Set(handle);
    human->m_ColliderArray.m_Count = 1;
    palvic::Collider* collider = allocator.Construct<palvic::Collider>(16);
    collider->m_Type = 2;
    collider->m_MaxLimitZ = 0.75F;
    human->m_ColliderArray.m_Data.Set(collider);
    return palvic::CreateAvatarConstant(skeleton, PoseOf(*skeleton, allocator), PoseOf(*skeleton, allocator), human,
                                        nullptr, -1, palvic::xform(), allocator);
}
} // namespace palvictest
