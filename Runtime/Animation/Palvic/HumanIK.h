#pragma once
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/Float4.h"
#include "Runtime/Animation/Palvic/HumanPose.h"

// The human IK pass: a pose placed on the human's own skeleton in avatar
// space, then the look-at and the four limb goals solved on it.
namespace palvic
{
// The output pose becomes the pose with its root and goals in avatar space
// (goals from the second pose when one is given); the local skeleton pose is
// driven from its muscles with the hips placed so the body's centre of mass
// and orientation stand at the root; the global pose follows.
void PrepareHumanIK(const Human& human, const HumanPose& pose, const HumanPose* secondPose, const xform& avatarX,
                    HumanPose& output, SkeletonPose& local, SkeletonPose& global);
// Look-at (clamp, body, head, eyes weights in m_LookAtWeight), then the
// goals' positions and rotations. The global pose must match the local one on
// entry and is kept up to date along the chains touched. A human without its
// core bones is left alone; a target or goal that is not a number leaves its
// step out (both reported once per human).
void HumanSolveIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch);
// The rotation, to apply on the left of the bone's global rotation, that
// turns the look point (F - rotate(R, v × |T - F|)) toward the target T,
// scaled by weight. Identity when the look point or the target lies on the
// bone's pivot.
float4 LookAtBoneRotation(const xform& bone, const float4& lookFrom, const float4& frame, const float4& axis,
                          const float4& target, float weight);
} // namespace palvic
