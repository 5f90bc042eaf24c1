#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/Float4.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"

// The per-Animator blocks made when an Animator binds its avatar: what it
// sets before each evaluation (input), what persists and is saved with it
// (memory), the scratch of one evaluation (workspace) and the result
// (output), with the root-motion record they share.
namespace palvic
{
struct AvatarConstant;
struct ControllerMemory;
struct ControllerWorkspace;
struct GotoStateInfo;
struct HumanPose;
struct SkeletonPose;
struct ValueArray;

// Eight transforms and the gravity weight; reset: identities and 0.
struct alignas(16) MotionOutput
{
    xform m_DX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PrevRootX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    xform m_TargetX;
    float m_GravityWeight = 0;
};

struct AvatarInput
{
    // One per controller layer, zero-filled when the controller is bound.
    GotoStateInfo* m_GotoStateInfoArray = nullptr;
    float m_DeltaTime = 0;
    // Clamped to 0..5 by the evaluation (root, body, feet, hands).
    int32_t m_TargetIndex = -1;
    float m_TargetNormalizedTime = 1;
    float m_FeetPivotWeight = 1;
    bool m_StabilizeFeet = false;
    bool m_AllLayersMoveBody = false;
};

// Saved with the Animator in this order.
struct AvatarMemory
{
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot{0, 0, 0, 0};
    float m_PivotWeight = 0.5F;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};

struct AvatarWorkspace
{
    // Humanoid rigs only.
    SkeletonPose* m_HumanSkeletonPoseA = nullptr;
    SkeletonPose* m_HumanSkeletonPoseB = nullptr;
    SkeletonPose* m_HumanSkeletonPoseC = nullptr;
    // Generic root motion only.
    SkeletonPose* m_RootMotionSkeletonPoseA = nullptr;
    SkeletonPose* m_RootMotionSkeletonPoseB = nullptr;
    HumanPose* m_HumanPose = nullptr;
    // Set when the controller is bound; not owned by the workspace.
    ControllerWorkspace* m_ControllerWorkspace = nullptr;
    xform m_BodyX;
    float m_LeftFootSpeedT = 0;
    float m_LeftFootSpeedQ = 0;
    float m_RightFootSpeedT = 0;
    float m_RightFootSpeedQ = 0;
    bool m_IKOnFeet = false;
};

struct AvatarOutput
{
    ValueArray* m_OutputValues = nullptr;
    SkeletonPose* m_OutputSkeletonPose = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    HumanPose* m_BodyPose = nullptr;
    HumanPose* m_GoalPose = nullptr;
};

// Generic root motion: a root-motion bone is named.
bool HasGenericRootMotion(const AvatarConstant& avatar);

void ResetMotionOutput(MotionOutput& motion);
// A reset motion output; null without memory.
MotionOutput* CreateMotionOutput(memory::Allocator& allocator);
// An initialised human pose (alignment 16); null without memory.
HumanPose* CreateHumanPoseBlock(memory::Allocator& allocator);

// Creators give null when the record cannot be had and leave a part whose
// memory ran out null; destroyers accept null and free parts before records.
AvatarInput* CreateAvatarInput(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(const AvatarConstant& avatar, memory::Allocator& allocator);
// The record alone; the controller memory goes first, on its own.
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
// Humanoid: the three human-skeleton poses and a human pose, unless the
// avatar skeleton is missing; otherwise, with generic root motion and its
// skeleton, the two root-motion poses.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator);
// Leaves m_ControllerWorkspace to its own destroyer.
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
// The avatar-skeleton pose when the Animator has no transform hierarchy or
// the avatar has a human; the motion output for a human or a root-motion
// bone; the body and goal poses for a human.
AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hasTransformHierarchy,
                                 memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);
} // namespace palvic
