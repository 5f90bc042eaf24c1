// Operations on human poses: copies, sums, differences, weights, blends and
// the mirror image.
#include "Runtime/Animation/Palvic/HumanPose.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"

namespace palvic
{
namespace humanposeops
{
const xform kIdentityXform;

// Calls f(destination transform, source transforms...) for the root and the four goals.
template<class F>
void ForEachTransform(HumanPose& destination, F f)
{
    f(destination.m_RootX, -1);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
        f(destination.m_GoalArray[g].m_X, g);
}

const xform& TransformOf(const HumanPose& pose, int goal)
{
    return goal < 0 ? pose.m_RootX : pose.m_GoalArray[goal].m_X;
}

int TransformBit(int goal)
{
    return goal < 0 ? HumanPoseMask::kRootBit : HumanPoseMask::kFirstGoalBit + goal;
}

float Muscle(const HumanPose& pose, int hand, int m)
{
    if (hand < 0)
        return pose.m_DoFArray[m];
    return (hand == 0 ? pose.m_LeftHandPose : pose.m_RightHandPose).m_DoFArray[m];
}

// hand -1 is the body, 0 the left hand, 1 the right.
template<class F>
void ForEachMuscleOf(HumanPose& destination, F f)
{
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        f(destination.m_DoFArray[m], -1, m, HumanPoseMask::kFirstMuscleBit + m);
    for (int m = 0; m < HandPose::kDoFCount; ++m)
    {
        f(destination.m_LeftHandPose.m_DoFArray[m], 0, m, HumanPoseMask::kLeftHandBit);
        f(destination.m_RightHandPose.m_DoFArray[m], 1, m, HumanPoseMask::kRightHandBit);
    }
}

xform Subtract(const xform& a, const xform& b)
{
    xform result;
    const float4 inverse = QuatConj(b.q);
    result.t = QuatRotate(inverse, a.t - b.t);
    result.q = QuatNormalize(QuatMul(inverse, a.q));
    result.s = float4(1, 1, 1, 1);
    return result;
}

// (x, -y, -z, w): a rotation seen in the mirror across the x = 0 plane.
float4 MirrorRotation(const float4& q)
{
    return {q.x, -q.y, -q.z, q.w};
}

xform Weighted(const xform& x, float w)
{
    return WeightXform(x, float4(w, w, w, w));
}

// value + weight * added, as the float steps give it; where they overflow
// although all three are finite (an additive layer weighted near the
// largest float) it is worked out in double, and a sum past the float range
// is the largest float of its sign.
float AddWeightedMuscle(float value, float added, float weight)
{
    const float fast = value + weight * added;
    if (std::isfinite(fast) || !std::isfinite(value) || !std::isfinite(added) || !std::isfinite(weight))
        return fast;
    const double exact = static_cast<double>(value) + static_cast<double>(weight) * added;
    return static_cast<float>(std::clamp(exact, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// x ⊗ (added weighted by weight): Weighted's rotation, its position scaled
// by the weight with XformMulScaled, so it stays finite the same way.
xform AddWeightedTransform(const xform& x, const xform& added, float weight)
{
    xform weighted = Weighted(added, weight);
    weighted.t = added.t;
    return XformMulScaled(x, weighted, weight);
}
} // namespace humanposeops
using namespace humanposeops;

void InitHandPose(HandPose& hand)
{
    hand = HandPose();
}

void InitHumanPose(HumanPose& pose)
{
    pose = HumanPose();
}

void ResetHumanPose(HumanPose& pose)
{
    ForEachTransform(pose, [](xform& x, int) { x = kIdentityXform; });
    ForEachMuscleOf(pose, [](float& value, int, int, int) { value = 0; });
}

void CopyHumanPose(HumanPose& destination, const HumanPose& source, uint32_t skipTransforms)
{
    if ((skipTransforms & 1u) == 0)
        ForEachTransform(destination, [&](xform& x, int goal) { x = TransformOf(source, goal); });
    ForEachMuscleOf(destination, [&](float& value, int hand, int m, int) { value = Muscle(source, hand, m); });
}

void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (mask.IsFull())
    {
        CopyHumanPose(destination, source, 0);
        return;
    }
    ForEachMuscleOf(destination, [&](float& value, int hand, int m, int bit) {
        value = mask.Test(bit) ? Muscle(source, hand, m) : 0.0F;
    });
    ForEachTransform(destination, [&](xform& x, int goal) {
        x = mask.Test(TransformBit(goal)) ? TransformOf(source, goal) : kIdentityXform;
    });
}

void AddHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(destination, [&](xform& x, int goal) { x = XformMul(TransformOf(a, goal), TransformOf(b, goal)); });
    ForEachMuscleOf(destination, [&](float& value, int hand, int m, int) {
        value = Muscle(a, hand, m) + Muscle(b, hand, m);
    });
}

void SubtractHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(destination, [&](xform& x, int goal) { x = Subtract(TransformOf(a, goal), TransformOf(b, goal)); });
    ForEachMuscleOf(destination, [&](float& value, int hand, int m, int) {
        value = Muscle(a, hand, m) - Muscle(b, hand, m);
    });
}

void WeightHumanPose(HumanPose& destination, const HumanPose& source, float weight)
{
    ForEachTransform(destination, [&](xform& x, int goal) { x = Weighted(TransformOf(source, goal), weight); });
    ForEachMuscleOf(destination, [&](float& value, int hand, int m, int) { value = Muscle(source, hand, m) * weight; });
}

void MirrorHumanPose(HumanPose& pose)
{
    // Front-back, nod, down-up and close keep their sign; left-right, tilt,
    // turn, twist and in-out change it. Each eye keeps its own muscles.
    static const float kCentreSigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int m = 0; m < 18; ++m)
        pose.m_DoFArray[m] *= kCentreSigns[m];
    std::swap_ranges(pose.m_DoFArray + 18, pose.m_DoFArray + 26, pose.m_DoFArray + 26);
    std::swap_ranges(pose.m_DoFArray + 34, pose.m_DoFArray + 43, pose.m_DoFArray + 43);
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        x.t.x = -x.t.x;
        // A half turn about y for the feet, about z for the hands, keeps each
        // goal's frame right-handed on its new side.
        const float4 halfTurn = g < 2 ? float4(0, 1, 0, 0) : float4(0, 0, 1, 0);
        x.q = QuatNormalize(QuatMul(MirrorRotation(x.q), halfTurn));
    }
    pose.m_RootX.t.x = -pose.m_RootX.t.x;
    pose.m_RootX.q = MirrorRotation(pose.m_RootX.q);
    std::swap_ranges(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + HandPose::kDoFCount,
                     pose.m_RightHandPose.m_DoFArray);
}

namespace humanposeblend
{
// The blend over poses that `poseAt(i)` hands out.
template<class PoseAt>
void BlendHumanPosesOf(HumanPose& destination, PoseAt&& poseAt, const float* weights, int count)
{
    const float4 zero(0, 0, 0, 0);
    ForEachTransform(destination, [&](xform& x, int) { x.t = x.q = x.s = zero; });
    ForEachMuscleOf(destination, [](float& value, int, int, int) { value = 0; });
    float sum = 0;
    for (int i = 0; i < count; ++i)
    {
        const float w = weights[i];
        const HumanPose& pose = poseAt(i);
        ForEachMuscleOf(destination, [&](float& value, int hand, int m, int) { value += w * Muscle(pose, hand, m); });
        ForEachTransform(destination, [&](xform& x, int goal) {
            const xform& source = TransformOf(pose, goal);
            x.t += source.t * w;
            x.q += source.q * (w * QuatSign(x.q, source.q));
            x.s += source.s * w;
        });
        sum += w;
    }
    const float free = std::min(1.0F, std::max(0.0F, 1.0F - sum));
    ForEachTransform(destination, [&](xform& x, int) { x.q = QuatNormalize(x.q + float4(0, 0, 0, free)); });
}
} // namespace humanposeblend
using humanposeblend::BlendHumanPosesOf;

void BlendHumanPoses(HumanPose& destination, const HumanPose* poses, const float* weights, int count)
{
    BlendHumanPosesOf(destination, [poses](int i) -> const HumanPose& { return poses[i]; }, weights, count);
}

void BlendHumanPoses(HumanPose& destination, const HumanPose* const* poses, const float* weights, int count)
{
    BlendHumanPosesOf(destination, [poses](int i) -> const HumanPose& { return *poses[i]; }, weights, count);
}

void LerpHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    if (!(weight > 0))
        return;
    const bool full = weight >= 1;
    ForEachMuscleOf(destination, [&](float& value, int hand, int m, int bit) {
        if (mask.Test(bit))
            value = full ? Muscle(source, hand, m) : (1 - weight) * value + weight * Muscle(source, hand, m);
    });
    const float4 w(weight, weight, weight, weight);
    ForEachTransform(destination, [&](xform& x, int goal) {
        if (mask.Test(TransformBit(goal)))
            x = full ? TransformOf(source, goal) : LerpXform(x, TransformOf(source, goal), w);
    });
}

void AddHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    if (!(weight > 0))
        return;
    ForEachMuscleOf(destination, [&](float& value, int hand, int m, int bit) {
        if (mask.Test(bit))
            value = AddWeightedMuscle(value, Muscle(source, hand, m), weight);
    });
    ForEachTransform(destination, [&](xform& x, int goal) {
        if (mask.Test(TransformBit(goal)))
            x = AddWeightedTransform(x, TransformOf(source, goal), weight);
    });
}

bool HumanPoseMaskHasLegs(const HumanPoseMask& mask)
{
    for (int m = 18; m <= 33; ++m)
    {
        if (!mask.Test(HumanPoseMask::kFirstMuscleBit + m))
            return false;
    }
    return true;
}
} // namespace palvic
