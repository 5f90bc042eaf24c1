#pragma once
#include <cstdint>
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/Float4.h"

// Solvers on single limbs of a human's skeleton: twist shared between the
// bones of a limb, the two-bone limb IK with its stretch, and an end bone
// placed at a goal rotation. Bones are human bone numbers; skeleton
// arguments are node indices.
namespace palvic
{
// The human bones of IK goal g's limb (left foot, right foot, left hand, right hand).
struct HumanLimb
{
    int top;
    int middle;
    int end;
};
const HumanLimb& GetHumanLimb(int goal);

// The upper bone keeps weight × its twist and hands the rest to the lower
// bone, whose orientation stays as it was.
void HumanTwistPair(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int upperBone, int lowerBone,
                    float weight);
// The twist pairs of both arms and both legs, with the human's twist weights.
void HumanFixTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch);
// The end bone's whole twist moves into the middle bone; the end bone keeps its orientation.
void HumanFixEndTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int middleBone, int endBone);
// The goal's end bone takes the global rotation, its twist going to the
// middle bone; the global pose follows along the limb.
void HumanSetGoalRotation(const Human& human, const float4& rotation, int goal, SkeletonPose& local,
                          SkeletonPose& global, SkeletonPose& scratch);

// Lengthens the limb's two lower segments, by up to 1 + stretch, when the
// target is nearly out of reach.
void LimbStretch(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& target,
                 float stretch, SkeletonPose& local, SkeletonPose& global);
// Two-bone IK: bends the middle node and aims the top node so the end node
// reaches the goal, both blended by the weight. The global pose follows
// along the limb.
void LimbIK(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal,
            SkeletonPose& local, SkeletonPose& global, float weight);
} // namespace palvic
