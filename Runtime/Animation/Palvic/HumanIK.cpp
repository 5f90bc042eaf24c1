// The human IK pass: preparation on the human's skeleton, look-at and the
// limb goals.
#include "Runtime/Animation/Palvic/HumanIK.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Animation/Palvic/BoneDoF.h"
#include "Runtime/Animation/Palvic/HumanBody.h"
#include "Runtime/Animation/Palvic/HumanLimbs.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace palvic
{
namespace humanik
{
// Puts a human pose on the human's own skeleton, then bends that skeleton toward a look-at target
// and the four limb goals. PrepareHumanIK fills the local and global poses that HumanSolveIK works
// on. The solve runs outward: spine, chest, neck, head, eyes, then goal positions, then goal
// rotations, each starting from what the earlier steps left. A look-at turn renews only its own
// node, so the chain below must be recomputed before its globals are read again.
constexpr float kHalfPi = 1.57079632679F;

// NaN fails the first comparison and comes out as 0, so such a weight switches its step off.
float Clamp01(float v)
{
    return v > 0 ? (v < 1 ? v : 1.0F) : 0.0F;
}

float4 Point(const float4& v)
{
    return {v.x, v.y, v.z, 0};
}

bool Finite(const float4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// A look-at target or goal that is not a number leaves its step out; the
// first one met on a human is reported.
bool UsableTarget(const Human& human, const float4& value, const char* what)
{
    if (Finite(value))
        return true;
    if (FirstHumanReport(human, kHumanTargetNotFinite))
        ErrorString(FormatString("The humanoid's IK %s is not a finite value; that step of the IK is skipped.", what));
    return false;
}

// The nodes and poses one solve works on.
struct IKSolve
{
    const Human& human;
    const Skeleton& skeleton;
    SkeletonPose& local;
    SkeletonPose& global;
    int32_t spine, chest, neck, head, leftEye, rightEye;

    int32_t Node(int bone) const { return human.m_HumanBoneIndex[bone]; }
    float4 Frame(int32_t node) const { return ApplyPostRotation(human, node, global.m_X[node].q); }

    // The head's position, or the midpoint of the eyes when it has both.
    float4 LookFrom() const
    {
        const xform& headX = global.m_X[head];
        const SkeletonPose* defaults = human.m_SkeletonPose.Get();
        // A stored default pose shorter than the skeleton may not reach the eyes.
        if (leftEye < 0 || rightEye < 0 || defaults == nullptr ||
            static_cast<uint32_t>(std::max(leftEye, rightEye)) >= defaults->m_X.Size())
            return Point(headX.t);
        // The eyes' default translations serve as offsets in the head's space, so the point
        // follows the head without reading the eyes' globals, which go stale as it turns.
        const float4 eyes = (defaults->m_X[leftEye].t + defaults->m_X[rightEye].t) * 0.5F;
        return Point(headX.t + QuatRotate(headX.q, headX.s * eyes));
    }

    // Turns the node by a look-at rotation and brings its local rotation along.
    void Turn(int32_t node, const float4& from, const float4& frame, const float4& axis, const float4& target,
              float weight)
    {
        // The local rotation is derived from the new global one, so the parent's global must be
        // current. Nodes below keep their old globals until the caller recomputes the chain.
        const float4 r = LookAtBoneRotation(global.m_X[node], from, frame, axis, target, weight);
        global.m_X[node].q = QuatNormalize(QuatMul(r, global.m_X[node].q));
        SkeletonPoseComputeLocalQChain(skeleton, global, local, node, node);
    }

    // A target further than (1 - K) × 180° from the look direction is pulled toward it.
    float4 ClampTarget(const float4& target, float clamp) const
    {
        const float4 from = LookFrom();
        const float4 e = target - from;
        const float4 look = QuatRotate(Frame(head), float4(0, -1, 0, 0)) * Length3(e);
        float4 u = QuatFromTo(look, e);
        if (u.w < 0)
            u = u * -1.0F;
        const float c = std::cos((1 - clamp) * kHalfPi);
        if (!(c > u.w))
            return target;
        // With clamp 0.5 the limit is 90° and c = 0.707. A target at 120° has u.w = 0.5, so t =
        // 0.293, v has length 0.612, w = 0.793, and the point lands at about 75°. At the limit t =
        // 0 and nothing moves; straight behind, t = 1 gives straight ahead, so the gaze does not
        // jump between sides. Here c > u.w >= 0, so c is not 0.
        const float t = (c - u.w) / c;
        const float4 v(u.x * (1 - t), u.y * (1 - t), u.z * (1 - t), 0);
        const float w = c + (1 - c) * t;
        return Point(from + look * (2 * w * w - 1) + Cross3(v, look) * (2 * w) + v * (2 * Dot3(v, look)));
    }
};
} // namespace humanik
using namespace humanik;

float4 LookAtBoneRotation(const xform& bone, const float4& lookFrom, const float4& frame, const float4& axis,
                          const float4& target, float weight)
{
    const float4 pivot = Point(bone.t);
    const float distance = Length3(target - lookFrom);
    // The gaze runs against `axis`: (0, 1, 0) means -Y of the frame, as for the head, and (-1, 0,
    // 0) means +X, as for the eyes.
    const float4 lookPoint = Point(lookFrom) - QuatRotate(frame, Point(axis) * distance);
    const float4 r = QuatFromTo(lookPoint - pivot, Point(target) - pivot);
    // Leaving w unscaled scales the tangent of the half angle: weight 0.5 makes about 53° of a 90°
    // turn, not 45°. Weight 1 keeps the whole turn.
    return QuatNormalize(float4(r.x * weight, r.y * weight, r.z * weight, r.w));
}

void PrepareHumanIK(const Human& human, const HumanPose& pose, const HumanPose* secondPose, const xform& avatarX,
                    HumanPose& output, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    CopyHumanPose(output, pose, 0);
    // Scaled and placed so that a root or goal near the largest float (an
    // additive layer of a huge weight) stays a number.
    output.m_RootX = XformMulScaled(avatarX, output.m_RootX, HumanScale(human));
    const HumanPose& goals = secondPose != nullptr ? *secondPose : pose;
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
    {
        xform goal = XformMulScaled(avatarX, goals.m_GoalArray[g].m_X, HumanScale(human));
        const int32_t foot = human.m_HumanBoneIndex[GetHumanLimb(g).end];
        const Axes* axes = g < 2 && skeleton != nullptr && foot >= 0 && static_cast<uint32_t>(foot) < skeleton->m_Count
                               ? SkeletonNodeAxes(*skeleton, foot)
                               : nullptr;
        // The solve puts the foot node itself on the goal, so a foot goal steps back along its own
        // X by the foot's axis length: 0.1 at avatar scale 2 moves it 0.2.
        if (axes != nullptr)
            goal.t += QuatRotate(goal.q, float4(-axes->m_Length * avatarX.s.x, 0, 0, 0));
        output.m_GoalArray[g].m_X = goal;
    }
    if (skeleton == nullptr || human.m_SkeletonPose.IsNull())
        return;
    SkeletonPoseCopy(*human.m_SkeletonPose, local);
    FoldMissingBoneMuscles(human, output);
    SetSkeletonFromMuscles(human, output, local);
    SkeletonPoseComputeGlobal(*skeleton, local, global);
    if (HumanHasCoreBones(human))
    {
        const float4 center = ComputeCenterOfMass(human, global);
        // The hips are rewritten relative to the body's centre and orientation, so that once node
        // 0 takes the root below, the body rather than the hips stands there.
        const float4 inverse = QuatConj(ComputeBodyOrientation(human, global));
        const int32_t hips = human.m_HumanBoneIndex[kHips];
        const xform hipsX = global.m_X[hips];
        local.m_X[hips].t = Point(QuatRotate(inverse, hipsX.t - center));
        local.m_X[hips].q = QuatNormalize(QuatMul(inverse, hipsX.q));
        local.m_X[hips].s = hipsX.s;
    }
    if (secondPose != nullptr)
    {
        // Laid on after the hips were placed, so the centre of mass is the first pose's; muscles
        // never drive the hips, so the placement survives.
        CopyHumanPose(output, *secondPose, 1);
        FoldMissingBoneMuscles(human, output);
        SetSkeletonFromMuscles(human, output, local);
    }
    if (skeleton->m_Count != 0)
        local.m_X[0] = output.m_RootX;
    SkeletonPoseComputeGlobal(*skeleton, local, global);
}

void HumanSolveIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch)
{
    if (!HumanHasCoreBones(human))
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t* bones = human.m_HumanBoneIndex;
    auto optional = [&](int bone) {
        const int32_t node = bones[bone];
        return node >= 0 && static_cast<uint32_t>(node) < skeleton.m_Count ? node : -1;
    };
    IKSolve solve{human,           skeleton,       local,        global, bones[kSpine], optional(kChest),
                  optional(kNeck), bones[kHead], optional(kLeftEye), optional(kRightEye)};
    const float clamp = Clamp01(pose.m_LookAtWeight.x);
    float body = Clamp01(pose.m_LookAtWeight.y);
    float headWeight = Clamp01(pose.m_LookAtWeight.z);
    float eyes = Clamp01(pose.m_LookAtWeight.w);
    const float4 up(0, 1, 0, 0);
    float4 target = Point(pose.m_LookAtPosition);
    // Tested only when some look-at weight is above 0, so an unused target is not reported. Zeroed
    // weights skip the look-at but not the limb goals.
    if ((body > 0 || headWeight > 0 || eyes > 0) && !UsableTarget(human, target, "look-at target"))
        body = headWeight = eyes = 0;
    if (clamp > 0)
        target = solve.ClampTarget(target, clamp);
    const int32_t head = solve.head;
    if (body > 0)
    {
        const float4 from = Point(global.m_X[head].t);
        // With a chest, the spine takes half the weight and the chest then turns at full weight on
        // what is left. The head moves with the spine, so its globals are renewed in between.
        solve.Turn(solve.spine, from, solve.Frame(head), up, target, solve.chest >= 0 ? body * 0.5F : body);
        if (solve.chest >= 0)
        {
            SkeletonPoseComputeGlobalChain(skeleton, local, global, head, solve.spine);
            solve.Turn(solve.chest, Point(global.m_X[head].t), solve.Frame(head), up, target, body);
        }
    }
    if (headWeight > 0)
    {
        SkeletonPoseComputeGlobalChain(skeleton, local, global, head, solve.spine);
        if (solve.neck >= 0)
        {
            // The neck takes half the head's weight. Each head pass below uses the squared weight
            // (0.5 gives 0.25) and needs no recomputation, since LookFrom and Frame read only the
            // head's global, which Turn renews.
            solve.Turn(solve.neck, solve.LookFrom(), solve.Frame(head), up, target, headWeight * 0.5F);
            SkeletonPoseComputeGlobalChain(skeleton, local, global, head, solve.neck);
        }
        // Three turns: each brings the eyes, off the head's pivot, closer on.
        for (int pass = 0; pass < 3; ++pass)
            solve.Turn(head, solve.LookFrom(), solve.Frame(head), up, target, headWeight * headWeight);
    }
    if (eyes > 0)
    {
        for (int32_t eye : {solve.leftEye, solve.rightEye})
        {
            if (eye < 0)
                continue;
            // Carries the head's turns down to the eye. The eye looks from its own pivot, so a
            // single turn at weight 1 lands on the target.
            SkeletonPoseComputeGlobalChain(skeleton, local, global, eye, solve.spine);
            solve.Turn(eye, Point(global.m_X[eye].t), solve.Frame(eye), float4(-1, 0, 0, 0), target, eyes);
        }
    }
    const int32_t hips = bones[kHips];
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (!(goal.m_WeightT > 0) || !UsableTarget(human, Point(goal.m_X.t), "goal position"))
            continue;
        const float w = Clamp01(goal.m_WeightT);
        const HumanLimb& limb = GetHumanLimb(g);
        const int32_t top = bones[limb.top], middle = bones[limb.middle], end = bones[limb.end];
        SkeletonPoseComputeGlobalChain(skeleton, local, global, end, hips);
        const float4 endPosition = global.m_X[end].t;
        const float4 goalPosition = Point(goal.m_X.t);
        // The stretch sees the weighted target, while LimbIK takes the full goal and applies the
        // weight itself. LimbStretch writes only local translations, hence the recomputation
        // between the two.
        const float4 target = endPosition + (goalPosition - endPosition) * w;
        const float stretch = w * (g < 2 ? human.m_LegStretch : human.m_ArmStretch);
        LimbStretch(skeleton, top, middle, end, target, stretch, local, global);
        SkeletonPoseComputeGlobalChain(skeleton, local, global, end, top);
        LimbIK(skeleton, top, middle, end, goalPosition, local, global, w);
    }
    // Rotations follow the positions because LimbIK turns the hand or foot along with its limb.
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (!(goal.m_WeightR > 0) || !UsableTarget(human, goal.m_X.q, "goal rotation"))
            continue;
        const float w = Clamp01(goal.m_WeightR);
        const int32_t end = bones[GetHumanLimb(g).end];
        SkeletonPoseComputeGlobalChain(skeleton, local, global, end, hips);
        const float4 frame = solve.Frame(end);
        // The goal is brought to the frame's side, so one stored as -q does not cause a long turn.
        // The blend happens with the post rotation applied, and it is taken off again for the
        // node.
        const float4 wanted = goal.m_X.q * QuatSign(goal.m_X.q, frame);
        const float4 turned = QuatNormalize(frame + (wanted - frame) * w);
        HumanSetGoalRotation(human, RemovePostRotation(human, end, turned), g, local, global, scratch);
    }
}
} // namespace palvic
