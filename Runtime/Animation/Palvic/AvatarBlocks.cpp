/*
 * Makes and frees the blocks an Animator needs to evaluate one avatar: input, memory, workspace,
 * output and the motion record. Each creator constructs the record first, gives up if that fails,
 * and then attaches the parts the avatar calls for, so a record can exist with some part pointers
 * null. The kind of rig steers this: a humanoid gets human poses, a generic rig with a root-motion
 * bone gets root-motion poses. A destroyer must get the allocator that made the block, because
 * parts and record go back to it separately.
 */
#include "Runtime/Animation/Palvic/AvatarBlocks.h"
#include <cstddef>
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/HumanPose.h"
#include "Runtime/Animation/Palvic/RecordArrays.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"

namespace palvic
{
// The saved layout of the avatar memory and the motion record: a link is
// two 64-bit words, and the vector types start on 16 bytes.
static_assert(sizeof(OffsetPtr<ControllerMemory>) == 16);
static_assert(offsetof(AvatarMemory, m_ControllerMemory) == 0);
// The 16-byte link ends where the first transform starts, and three transforms of 48 bytes follow
// without a gap: 16, 64, 112, then the pivot at 160.
static_assert(offsetof(AvatarMemory, m_AvatarX) == 16);
static_assert(offsetof(AvatarMemory, m_LeftFootX) == 64);
static_assert(offsetof(AvatarMemory, m_RightFootX) == 112);
static_assert(offsetof(AvatarMemory, m_Pivot) == 160);
// The pivot takes 16 bytes (160 to 176), the weight 4 (to 180), and the two flags one byte each. A
// field put in between moves what follows and stops the build here.
static_assert(offsetof(AvatarMemory, m_PivotWeight) == 176);
static_assert(offsetof(AvatarMemory, m_FirstEval) == 180);
static_assert(offsetof(AvatarMemory, m_SkeletonPoseOutputReady) == 181);
static_assert(alignof(AvatarMemory) == 16);
static_assert(offsetof(MotionOutput, m_DX) == 0);
static_assert(offsetof(MotionOutput, m_MotionX) == 48);
static_assert(offsetof(MotionOutput, m_MotionStartX) == 96);
static_assert(offsetof(MotionOutput, m_MotionStopX) == 144);
static_assert(offsetof(MotionOutput, m_PrevRootX) == 192);
static_assert(offsetof(MotionOutput, m_PrevLeftFootX) == 240);
static_assert(offsetof(MotionOutput, m_PrevRightFootX) == 288);
static_assert(offsetof(MotionOutput, m_TargetX) == 336);
// Eight transforms 48 bytes apart fill 0 to 384, the last starting at 7 * 48 = 336, so the weight
// comes directly after them.
static_assert(offsetof(MotionOutput, m_GravityWeight) == 384);
static_assert(alignof(MotionOutput) == 16);

namespace avatarblocks
{

// A missing skeleton and one without nodes both give null, so callers pass a link on without
// testing it first.
SkeletonPose* PoseOf(const Skeleton* skeleton, memory::Allocator& allocator)
{
    return skeleton != nullptr && skeleton->m_Count > 0 ? CreateSkeletonPose(*skeleton, allocator) : nullptr;
}
} // namespace avatarblocks
using namespace avatarblocks;

// Looks at the index alone, so it is also true for a humanoid that names a bone; where the two
// cases exclude each other, the caller has to test for the humanoid first.
bool HasGenericRootMotion(const AvatarConstant& avatar) { return avatar.m_RootMotionBoneIndex != -1; }

// Takes its values from the member initialisers, the same ones CreateMotionOutput relies on, so a
// reset record and a new one cannot drift apart.
void ResetMotionOutput(MotionOutput& motion) { motion = MotionOutput(); }

MotionOutput* CreateMotionOutput(memory::Allocator& allocator) { return allocator.Construct<MotionOutput>(16); }

HumanPose* CreateHumanPoseBlock(memory::Allocator& allocator)
{
    HumanPose* pose = allocator.Construct<HumanPose>(16);
    if (pose != nullptr)
        InitHumanPose(*pose);
    return pose;
}

// The avatar is not read: the record has one size for any rig, and its layer array stays null
// until a controller is bound.
AvatarInput* CreateAvatarInput(const AvatarConstant&, memory::Allocator& allocator)
{
    return allocator.Construct<AvatarInput>(8);
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    // The array is owned by the input although the input's creator does not make it; its pointer
    // is read from the record, so the record must go last.
    FreeRecordBlock(allocator, input->m_GotoStateInfoArray);
    allocator.Deallocate(input);
}

AvatarMemory* CreateAvatarMemory(const AvatarConstant&, memory::Allocator& allocator)
{
    return allocator.Construct<AvatarMemory>(16);
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator) { FreeRecordBlock(allocator, memory); }

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    AvatarWorkspace* workspace = allocator.Construct<AvatarWorkspace>(16);
    if (workspace == nullptr)
        return nullptr;
    // The humanoid test comes first, so a humanoid that also names a root-motion bone gets no
    // root-motion poses.
    if (IsHumanoid(avatar))
    {
        // Not a failure: the caller gets a usable record whose pose pointers are null.
        if (avatar.m_AvatarSkeleton.IsNull())
            return workspace;
        const Skeleton* humanSkeleton = avatar.m_Human->m_Skeleton.Get();
        // IsHumanoid has already shown that the human and its skeleton are linked and have nodes,
        // so neither needs a test here. The three poses are separate blocks over one skeleton.
        workspace->m_HumanSkeletonPoseA = PoseOf(humanSkeleton, allocator);
        workspace->m_HumanSkeletonPoseB = PoseOf(humanSkeleton, allocator);
        workspace->m_HumanSkeletonPoseC = PoseOf(humanSkeleton, allocator);
        workspace->m_HumanPose = CreateHumanPoseBlock(allocator);
    }
    else if (HasGenericRootMotion(avatar) && !avatar.m_RootMotionSkeleton.IsNull())
    {
        workspace->m_RootMotionSkeletonPoseA = PoseOf(avatar.m_RootMotionSkeleton.Get(), allocator);
        workspace->m_RootMotionSkeletonPoseB = PoseOf(avatar.m_RootMotionSkeleton.Get(), allocator);
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroySkeletonPose(workspace->m_HumanSkeletonPoseC, allocator);
    DestroySkeletonPose(workspace->m_HumanSkeletonPoseB, allocator);
    DestroySkeletonPose(workspace->m_HumanSkeletonPoseA, allocator);
    DestroySkeletonPose(workspace->m_RootMotionSkeletonPoseB, allocator);
    DestroySkeletonPose(workspace->m_RootMotionSkeletonPoseA, allocator);
    FreeRecordBlock(allocator, workspace->m_HumanPose);
    // The controller workspace pointer disappears with the record, so whoever destroys that
    // workspace must do it before this call or hold its own copy of the pointer.
    allocator.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hasTransformHierarchy,
                                 memory::Allocator& allocator)
{
    AvatarOutput* output = allocator.Construct<AvatarOutput>(8);
    if (output == nullptr)
        return nullptr;
    // Asks only whether a human is linked, which is weaker than IsHumanoid: a human with an empty
    // skeleton still gets the motion, body and goal blocks here, while CreateAvatarWorkspace
    // treats the rig as not humanoid.
    const bool hasHuman = !avatar.m_Human.IsNull();
    // For example, a generic avatar with a transform hierarchy and no root-motion bone passes none
    // of the three tests and gets a record with only null parts.
    if (!hasTransformHierarchy || hasHuman)
        output->m_OutputSkeletonPose = PoseOf(avatar.m_AvatarSkeleton.Get(), allocator);
    if (hasHuman || HasGenericRootMotion(avatar))
        output->m_MotionOutput = CreateMotionOutput(allocator);
    if (hasHuman)
    {
        output->m_BodyPose = CreateHumanPoseBlock(allocator);
        output->m_GoalPose = CreateHumanPoseBlock(allocator);
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // The values are not made by CreateAvatarOutput; they are attached later, but the output owns
    // them from then on.
    DestroyValueArray(output->m_OutputValues, allocator);
    DestroySkeletonPose(output->m_OutputSkeletonPose, allocator);
    FreeRecordBlock(allocator, output->m_MotionOutput);
    FreeRecordBlock(allocator, output->m_GoalPose);
    FreeRecordBlock(allocator, output->m_BodyPose);
    allocator.Deallocate(output);
}
} // namespace palvic
