#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/Float4.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"
#include "Runtime/Animation/Palvic/Skeleton.h"

namespace palvic
{
// The human skeleton node of each phalanx: five fingers (thumb, index,
// middle, ring, little) of three phalanges each; -1 when missing (as in a
// new hand, InitHand's).
struct Hand
{
    static const char* TypeName() { return "Hand"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    static constexpr int kBoneCount = 15;
    Hand();
    int32_t m_HandBoneIndex[kBoneCount];

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct Handle
{
    static const char* TypeName() { return "Handle"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 56;

    xform m_X;
    uint32_t m_ParentHumanIndex = 0;
    uint32_t m_ID = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct Collider
{
    static const char* TypeName() { return "Collider"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 80;

    xform m_X;
    uint32_t m_Type = 0;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0;
    float m_MaxLimitX = 0;
    float m_MaxLimitY = 0;
    float m_MaxLimitZ = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The humanoid description over its own skeleton (the human bones and
// their ancestors). A new human has InitHuman's values: bone and collider
// indices -1 (none), the default masses, twist and stretch.
struct Human
{
    static const char* TypeName() { return "Human"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 128;

    static constexpr int kBoneCount = 24;
    Human();

    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    OffsetArray<Handle> m_Handles;
    OffsetArray<Collider> m_ColliderArray;
    int32_t m_HumanBoneIndex[kBoneCount];
    float m_HumanBoneMass[kBoneCount];
    int32_t m_ColliderIndex[kBoneCount];
    float m_Scale;
    float m_ArmTwist;
    float m_ForeArmTwist;
    float m_UpperLegTwist;
    float m_LegTwist;
    float m_ArmStretch;
    float m_LegStretch;
    float m_FeetSpacing;
    bool m_HasLeftHand;
    bool m_HasRightHand;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The scale the evaluation uses: a stored one that is no finite number
// (reported when the avatar loads) counts as 1, so that it spreads into no
// pose, goal or root motion.
inline float HumanScale(const Human& human)
{
    return std::isfinite(human.m_Scale) ? human.m_Scale : 1.0F;
}

// The rig an Animator drives: the avatar skeleton with its poses, an
// optional human, an optional root-motion bone, and the index maps between
// these skeletons.
struct AvatarConstant
{
    static const char* TypeName() { return "AvatarConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 232;

    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    OffsetArray<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    OffsetArray<int32_t> m_HumanSkeletonIndexArray;
    OffsetArray<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    OffsetArray<int32_t> m_RootMotionSkeletonIndexArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Humanoid when it has a human whose skeleton has at least one node.
bool IsHumanoid(const AvatarConstant& avatar);
// What is damaged in a stored constant, or null when nothing is: a skeleton
// node whose parent does not come before it (evaluated as a root), a pose
// or table whose size is not its skeleton's node count, a root-motion bone
// outside the skeleton, a human bone mapped past the human skeleton
// (evaluated as missing), two human bones mapped onto one node. The
// constant is not changed.
const char* FindAvatarConstantFault(const AvatarConstant& avatar);

// Links the given records (any may be null; the caller keeps owning them)
// and builds the index maps. Null, with nothing left allocated, when a
// block cannot be had.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator);
// Frees the index arrays and the record, never the linked records.
void DestroyAvatarConstant(AvatarConstant* avatar, memory::Allocator& allocator);

// A constant with nothing linked: no skeletons, poses or human, empty index
// arrays, no root-motion bone and an identity root-motion transform. Null
// when the allocator has no memory.
AvatarConstant* CreateDefaultAvatarConstant(memory::Allocator& allocator, size_t alignment);
} // namespace palvic
