// Twist sharing, limb stretch, two-bone IK and goal rotations of limbs.
#include "Runtime/Animation/Palvic/HumanLimbs.h"
#include <initializer_list>
#include <cmath>
#include "Runtime/Animation/Palvic/BoneDoF.h"
#include "Runtime/Animation/Palvic/HumanBody.h"

namespace palvic
{
namespace humanlimbs
{
// Moves twist between neighbouring bones of the arms and legs, lengthens limbs, and bends them so
// that a hand or foot meets its goal. Twist changes run between TwistFrame's Open and Close, which
// bring back the upper bone's direction and the lower bone's orientation. LimbStretch and LimbIK
// work on the caller's local and global poses and need the limb's globals current on entry. The
// table is indexed by goal with the legs first; the IK pass relies on that when it takes g < 2 for
// a leg.
const HumanLimb kLimbs[4] = {{kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                             {kRightUpperLeg, kRightLowerLeg, kRightFoot},
                             {kLeftUpperArm, kLeftLowerArm, kLeftHand},
                             {kRightUpperArm, kRightLowerArm, kRightHand}};

bool ValidNode(const Skeleton& skeleton, int32_t node)
{
    return node >= 0 && static_cast<uint32_t>(node) < skeleton.m_Count;
}

int32_t Parent(const Skeleton& skeleton, int32_t node)
{
    return SkeletonNodeParent(skeleton, node);
}

// The common frame of twist moves: the scratch rotations of the chain from
// the upper bone down to the lower one, relative to the upper bone's parent,
// and what the move must give back at its end.
struct TwistFrame
{
    const Skeleton* skeleton = nullptr;
    int32_t upper = -1;
    int32_t lower = -1;
    float4 upperBefore;
    float4 lowerOrientation;

    // False (and nothing touched) when the human lacks either bone.
    bool Open(const Human& human, const SkeletonPose& local, SkeletonPose& scratch, int upperBone, int lowerBone)
    {
        skeleton = human.m_Skeleton.Get();
        if (skeleton == nullptr)
            return false;
        upper = human.m_HumanBoneIndex[upperBone];
        lower = human.m_HumanBoneIndex[lowerBone];
        if (!ValidNode(*skeleton, upper) || !ValidNode(*skeleton, lower))
            return false;
        const int32_t parent = Parent(*skeleton, upper);
        // An identity parent makes the chain's scratch rotations relative to it, so a twist move
        // needs no global pose.
        if (parent >= 0)
            scratch.m_X[parent].q = float4(0, 0, 0, 1);
        SkeletonPoseComputeGlobalQChain(*skeleton, local, scratch, lower, upper);
        upperBefore = local.m_X[upper].q;
        lowerOrientation = scratch.m_X[lower].q;
        return true;
    }

    // The upper bone points as it did before; the lower bone takes back its
    // former orientation and so absorbs the twist the upper bone changed.
    void Close(SkeletonPose& local, SkeletonPose& scratch) const
    {
        // The order matters: the upper bone's direction must be back before the chain is
        // recomputed, and the lower bone's saved orientation goes in afterwards, or the
        // recomputation would overwrite it. The last call turns that orientation into a local
        // rotation.
        SkeletonAlignBoneAxis(*skeleton, upperBefore, local.m_X[upper].q, upper);
        SkeletonPoseComputeGlobalQChain(*skeleton, local, scratch, lower, upper);
        scratch.m_X[lower].q = lowerOrientation;
        SkeletonPoseComputeLocalQChain(*skeleton, scratch, local, lower, lower);
    }
};

// The rotation of a node's zero DoF vector.
float4 ZeroDoFRotation(const Skeleton& skeleton, int32_t node)
{
    const Axes* axes = SkeletonNodeAxes(skeleton, node);
    return axes != nullptr ? AxesSetDoF(*axes, float4(0, 0, 0, 0)) : float4(0, 0, 0, 1);
}

// A twist by `angle` about the bone axis as the node's DoF vector.
float4 TwistDoF(const Skeleton& skeleton, int32_t node, float angle)
{
    const Axes* axes = SkeletonNodeAxes(skeleton, node);
    if (axes == nullptr)
        return {std::tan(angle * 0.5F), 0, 0, 0};
    const float sign = axes->m_Type != kAxesEuler && axes->m_Sgn.x < 0 ? -1.0F : 1.0F;
    return {AxesNormalizeAngle(*axes, 0, angle * sign), 0, 0, 0};
}

float4 RotationAbout(const float4& axis, float angle)
{
    float s = 0;
    float c = 0;
    sincosf(angle * 0.5F, &s, &c);
    return {axis.x * s, axis.y * s, axis.z * s, c};
}

// normalize(from + (to - from) × w), `to` taken on from's side.
float4 QuatLerp(const float4& from, const float4& to, float w)
{
    const float4 near = to * QuatSign(from, to);
    return QuatNormalize(from + (near - from) * w);
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace humanlimbs
using namespace humanlimbs;

const HumanLimb& GetHumanLimb(int goal)
{
    return kLimbs[goal];
}

void HumanTwistPair(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int upperBone, int lowerBone,
                    float weight)
{
    TwistFrame frame;
    if (!frame.Open(human, local, scratch, upperBone, lowerBone))
        return;
    float4 dof = SkeletonGetDoF(*frame.skeleton, local, frame.upper);
    // x is the twist: weight 1 keeps it, 0 hands all of it to the lower bone. A value of 0.6 at
    // weight 0.5 leaves 0.3 here, and Close lets the lower bone make up the rest.
    dof.x *= weight;
    SkeletonSetDoF(*frame.skeleton, local, dof, frame.upper);
    frame.Close(local, scratch);
}

void HumanFixTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch)
{
    struct Pair
    {
        int upper;
        int lower;
        float Human::*weight;
    };
    // Within each limb the outer pair comes first. In the other order, the twist an upper arm or
    // leg hands down would be passed on in part to the hand or foot by the next pair.
    static const Pair kPairs[] = {{kLeftLowerArm, kLeftHand, &Human::m_ForeArmTwist},
                                  {kLeftUpperArm, kLeftLowerArm, &Human::m_ArmTwist},
                                  {kRightLowerArm, kRightHand, &Human::m_ForeArmTwist},
                                  {kRightUpperArm, kRightLowerArm, &Human::m_ArmTwist},
                                  {kLeftLowerLeg, kLeftFoot, &Human::m_LegTwist},
                                  {kLeftUpperLeg, kLeftLowerLeg, &Human::m_UpperLegTwist},
                                  {kRightLowerLeg, kRightFoot, &Human::m_LegTwist},
                                  {kRightUpperLeg, kRightLowerLeg, &Human::m_UpperLegTwist}};
    for (const Pair& pair : kPairs)
        HumanTwistPair(human, local, scratch, pair.upper, pair.lower, human.*pair.weight);
}

void HumanFixEndTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int middleBone, int endBone)
{
    TwistFrame frame;
    if (!frame.Open(human, local, scratch, middleBone, endBone))
        return;
    const Skeleton& skeleton = *frame.skeleton;
    const int32_t middle = frame.upper;
    const int32_t end = frame.lower;
    // Zeroing both bones gives the reference the end's orientation is measured against. The middle
    // bone's direction is not lost: Close restores it from the rotation Open saved.
    local.m_X[middle].q = ZeroDoFRotation(skeleton, middle);
    local.m_X[end].q = ZeroDoFRotation(skeleton, end);
    SkeletonPoseComputeGlobalQChain(skeleton, local, scratch, end, middle);
    // The twist of the end bone's orientation over its zero pose, about its axis.
    const float4 offset = QuatMul(QuatConj(scratch.m_X[end].q), frame.lowerOrientation);
    const Axes* endAxes = SkeletonNodeAxes(skeleton, end);
    const float4 axis = QuatRotate(endAxes != nullptr ? endAxes->m_PostQ : float4(0, 0, 0, 1), float4(1, 0, 0, 0));
    // Takes only the part of the offset about the end bone's axis: a 60° turn about it has 0.5
    // along the axis and w = 0.866, giving 2 × 30°. A pure swing gives 0.
    const float twist = 2.0F * atan2f(Dot3(offset, axis), offset.w);
    SkeletonSetDoF(skeleton, local, TwistDoF(skeleton, middle, twist), middle);
    frame.Close(local, scratch);
}

void HumanSetGoalRotation(const Human& human, const float4& rotation, int goal, SkeletonPose& local,
                          SkeletonPose& global, SkeletonPose& scratch)
{
    if (human.m_Skeleton.IsNull())
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    const HumanLimb& limb = kLimbs[goal];
    const int32_t end = human.m_HumanBoneIndex[limb.end];
    const int32_t middle = human.m_HumanBoneIndex[limb.middle];
    if (!ValidNode(skeleton, end) || !ValidNode(skeleton, middle))
        return;
    const int32_t parent = Parent(skeleton, end);
    const float4 parentRotation = parent >= 0 ? global.m_X[parent].q : float4(0, 0, 0, 1);
    // `rotation` is global, so the global of the end's parent must be current. HumanFixEndTwist
    // then moves twist into the middle bone while the end keeps this orientation.
    local.m_X[end].q = QuatNormalize(QuatMul(QuatConj(parentRotation), rotation));
    HumanFixEndTwist(human, local, scratch, limb.middle, limb.end);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, middle);
}

void LimbStretch(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& target,
                 float stretch, SkeletonPose& local, SkeletonPose& global)
{
    // A zero or NaN stretch stops here, which also keeps the division by 2 × stretch defined.
    if (!(stretch > 0))
        return;
    const float4 T = global.m_X[top].t;
    const float4 M = global.m_X[middle].t;
    const float4 E = global.m_X[end].t;
    const float length = Length3(M - T) + Length3(E - M);
    if (!(length > 0))
        return;
    const float reach = Length3(target - T) / length;
    if (!(reach > 1 - stretch))
        return;
    // Stretch 0.1 sets in at 90 % of the limb's length: at 100 % x = 0.5 and the factor is 1.025;
    // from 110 % on it stays at 1.1. Up to there the factor does not fall below the reach, so the
    // limb straightens fully only at the end of the range.
    const float x = Clamp((reach - (1 - stretch)) / (2 * stretch), 0, 1);
    const float factor = 1 + stretch * x * x;
    for (int32_t node : {middle, end})
    {
        float4& t = local.m_X[node].t;
        t = float4(t.x * factor, t.y * factor, t.z * factor, t.w);
    }
}

void LimbIK(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal,
            SkeletonPose& local, SkeletonPose& global, float weight)
{
    if (!std::isfinite(goal.x) || !std::isfinite(goal.y) || !std::isfinite(goal.z))
        return;
    // Saved before the pre-bend, so the blends by weight lead back to the caller's pose.
    const float4 topBefore = local.m_X[top].q;
    const float4 middleBefore = local.m_X[middle].q;

    // Pre-bend: twist kept, the y swing dropped, the z swing at 90 %.
    const float4 dof = SkeletonGetDoF(skeleton, local, middle);
    SkeletonSetDoF(skeleton, local, float4(dof.x, 0, dof.z * 0.9F, 0), middle);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, middle);

    const float4 T = global.m_X[top].t;
    const float4 M = global.m_X[middle].t;
    const float4 E = global.m_X[end].t;
    const float4 h = goal - T;
    const float a = Length3(M - T);
    const float b = Length3(E - M);
    const float c = Length3(E - T);
    const float4 bend = Cross3(M - T, E - M);
    const float bendLength = Length3(bend);
    // Collinear segments have no bend axis (and no length, no angle): the
    // middle bone is left as it is and only the top bone aims.
    if (a > 0 && b > 0 && bendLength > 1e-6F * a * b)
    {
        const float h2 = Dot3(h, h);
        const float current = std::acos(Clamp((a * a + b * b - c * c) / (2 * a * b), -1, 1));
        // Law of cosines for the angle at the middle joint. With a = b = 0.5 and a goal 0.5 away
        // it is 60°; a goal beyond a + b clamps to 180°, a straight limb, and one nearer than |a -
        // b| to 0°.
        const float wanted = std::acos(Clamp((a * a + b * b - h2) / (2 * a * b), -1, 1));
        // The axis is that of the present bend, so a positive difference folds the joint further
        // and a negative one opens it.
        const float4 r = RotationAbout(bend * (1.0F / bendLength), current - wanted);
        global.m_X[middle].q = QuatNormalize(QuatMul(r, global.m_X[middle].q));
        SkeletonPoseComputeLocalChain(skeleton, global, local, middle, middle);
    }
    local.m_X[middle].q = QuatLerp(middleBefore, local.m_X[middle].q, weight);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, middle);

    const float4 reached = global.m_X[end].t - T;
    // Aims from where the blended middle bone left the end. Only the direction counts, so a goal
    // out of reach is still pointed at.
    global.m_X[top].q = QuatNormalize(QuatMul(QuatFromTo(reached, h), global.m_X[top].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, top, top);
    // The old top rotation's share falls fast: weight 0.5 keeps 0.0625 of it, weight 1 nothing.
    const float keep = (1 - weight) * (1 - weight) * (1 - weight) * (1 - weight);
    local.m_X[top].q = QuatLerp(local.m_X[top].q, topBefore, keep);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, top);
}
} // namespace palvic
