#pragma once
#include "Runtime/Animation/Palvic/AvatarBlocks.h"
#include "Runtime/Animation/Palvic/Float4.h"

// Root motion outside the clip evaluators: the root-motion bone of a generic
// rig turned into the leaf's motion frames (and compensated so that it does
// not move twice), and the body delta of an evaluation added to the
// Animator's accumulated transform.
struct AnimatorValueBindings;

namespace palvic
{
struct AvatarConstant;
struct SkeletonPose;
struct ValueArray;
typedef ::AnimatorValueBindings ControllerBindingSet;

// The bone of the avatar's root-motion chain re-expressed against the motion
// frame `motionX` in place of the chain's root: the chain is read from the
// values (the avatar pose where a channel is not bound), and the bound
// channels of the chain get their recomputed local transforms back. A chain
// of one node rewrites nothing.
void ComputeRootMotionBoneX(const ControllerBindingSet& bindings, const xform& motionX, ValueArray& values,
                            SkeletonPose& local, SkeletonPose& global);
// The three motion frames of a leaf (start, stop, now) against the clip's
// start values, stop values and the leaf's values, in that order.
void ExtractRootMotionBone(const ControllerBindingSet& bindings, const MotionOutput& motion, ValueArray& values,
                           AvatarWorkspace& workspace);
// The output skeleton pose of an Animator without a transform hierarchy:
// from node 1 on the bound values (the avatar pose where a channel is not
// bound), past the human's nodes that the retargeting wrote; node 0 at
// m_AvatarX for a rig without a human; then made global, every node kept a
// number (SkeletonPoseComputeGlobalFinite), and marked ready. Returns how
// many nodes could not be placed as evaluated.
uint32_t WriteSkeletonPoseOutput(const ControllerBindingSet& bindings, AvatarOutput& output, AvatarMemory& memory);
// m_AvatarX · m_DX (its translation scaled by the human's scale), for a
// humanoid rig or generic root motion; nothing otherwise.
void AccumulateAvatarX(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                       AvatarMemory& memory, AvatarWorkspace& workspace);
} // namespace palvic
