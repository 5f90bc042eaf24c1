// Conversions between bone rotations and their degrees of freedom.
#include "Runtime/Animation/Palvic/BoneDoF.h"
#include <cmath>

namespace palvic
{
namespace bonedof
{
// EulerAngles compares this with half the sine of the Y angle, which reaches 0.5 at a quarter
// turn; 0.499999 lies about 0.11 degrees short of that.
constexpr float kGimbalBand = 0.4999990F;
constexpr float kHalfPi = 1.57079632679F;

float Lane(const float4& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w));
}

// A sign of 0 counts as positive. Each factor is its own inverse, so AxesGetDoF and AxesSetDoF can
// apply the same vector.
float4 Signs(const Axes& axes)
{
    return {axes.m_Sgn.x < 0 ? -1.0F : 1.0F, axes.m_Sgn.y < 0 ? -1.0F : 1.0F, axes.m_Sgn.z < 0 ? -1.0F : 1.0F, 1};
}

// Half-angle tangents (x / w, y / w, z / w); w of exactly 0 counts as 1e-6.
float4 HalfTangents(const float4& q)
{
    // Dividing by w gives q and -q, the same rotation, the same tangents. A half turn about x has
    // w 0 and x 1 and yields 1e6, which AxesGetDoF still turns into an angle just short of π.
    const float w = q.w == 0 ? 1e-6F : q.w;
    return {q.x / w, q.y / w, q.z / w, 0};
}

// tan(h) by the rational form the solvers are tuned to, h clamped to just
// inside ±π/2.
float RationalTan(float angle)
{
    float h = angle * 0.5F;
    // The denominator below falls to about 0.0003 at h = π/2 and turns negative soon after, which
    // would flip the tangent's sign. An angle of π/2 gives h = 0.7854 and a result of 1.
    h = h < -1.5707954F ? -1.5707954F : (h > 1.5707973F ? 1.5707973F : h);
    const float h2 = h * h;
    return h * (1.0F - 0.0957823F * h2) / (1.0F - 0.42911619F * h2 + 0.0097099366F * h2 * h2);
}

float4 Frame(const Axes& axes, const float4& q)
{
    return QuatNormalize(QuatMul(QuatMul(QuatConj(axes.m_PreQ), q), axes.m_PostQ));
}

// Undoes Frame: with unit m_PreQ and m_PostQ the conjugates cancel, so q comes back up to
// rounding.
float4 Unframe(const Axes& axes, const float4& qa)
{
    return QuatNormalize(QuatMul(QuatMul(axes.m_PreQ, qa), QuatConj(axes.m_PostQ)));
}

float4 HalfAngleRotation(float angle, int axis)
{
    float s = 0;
    float c = 0;
    sincosf(angle * 0.5F, &s, &c);
    return {axis == 0 ? s : 0.0F, axis == 1 ? s : 0.0F, axis == 2 ? s : 0.0F, c};
}

float4 EulerAngles(const float4& qa)
{
    const float x = qa.x, y = qa.y, z = qa.z, w = qa.w;
    const float s = x * z - y * w;
    // Near a quarter turn both arguments of each atan2f below shrink to 0 with the cosine of Y.
    // Leaving here also keeps 2 * s inside the domain of asin.
    if (s >= kGimbalBand || s <= -kGimbalBand)
    {
        // Y at ±π/2: X and Z turn about one axis; X takes all of it.
        return {2.0F * atan2f(x, w), s > 0 ? -kHalfPi : kHalfPi, 0, 0};
    }
    const float angleX = atan2f(2 * (w * x + y * z), 1 - 2 * (x * x + y * y));
    const float angleY = -static_cast<float>(std::asin(static_cast<double>(2 * s)));
    const float angleZ = atan2f(2 * (w * z + x * y), 1 - 2 * (y * y + z * z));
    return {angleX, angleY, angleZ, 0};
}
} // namespace bonedof
using namespace bonedof;

// The angle's sign picks the limit and is kept: with a minimum of -1.5, -0.75 becomes -0.5.
// Nothing is clamped, so an angle past its limit exceeds 1 in size. A limit of 0 gives 0, and one
// of the opposite sign passes the angle through in radians.
float AxesNormalizeAngle(const Axes& axes, int component, float angle)
{
    if (angle < 0)
    {
        const float limit = Lane(axes.m_Limit.m_Min, component);
        return limit < 0 ? angle / -limit : (limit > 0 ? angle : 0.0F);
    }
    const float limit = Lane(axes.m_Limit.m_Max, component);
    return limit > 0 ? angle / limit : (limit < 0 ? angle : 0.0F);
}

// Inverts AxesNormalizeAngle; an angle that a limit of 0 removed stays 0.
float AxesAngleOf(const Axes& axes, int component, float value)
{
    if (value < 0)
    {
        const float limit = Lane(axes.m_Limit.m_Min, component);
        return limit < 0 ? value * -limit : (limit > 0 ? value : 0.0F);
    }
    const float limit = Lane(axes.m_Limit.m_Max, component);
    return limit > 0 ? value * limit : (limit < 0 ? value : 0.0F);
}

float4 AxesGetDoF(const Axes& axes, const float4& q)
{
    const float4 qa = Frame(axes, q);
    float4 angles;
    // Euler axes take no part of m_Sgn, here or in AxesSetDoF.
    if (axes.m_Type == kAxesEuler)
    {
        angles = EulerAngles(qa);
    }
    else
    {
        float4 t = HalfTangents(qa);
        if (axes.m_Type == kAxesSwingTwist || axes.m_Type == kAxesTwistSwing)
        {
            // Solves the products of AxesSetDoF for the swing. With twist tangent 1 and swing
            // (0.5, 0), kAxesSwingTwist composes y = 0.5 and z = -0.5; here d = 0.5 brings back
            // (0.5 + 0.5) * 0.5 = 0.5 and (-0.5 + 0.5) * 0.5 = 0.
            const float d = 1.0F / (1.0F + t.x * t.x);
            const float sign = axes.m_Type == kAxesSwingTwist ? 1.0F : -1.0F;
            t = float4(t.x, (t.y - sign * t.x * t.z) * d, (t.z + sign * t.x * t.y) * d, 0);
        }
        t = t * Signs(axes);
        angles = float4(2.0F * atanf(t.x), 2.0F * atanf(t.y), 2.0F * atanf(t.z), 0);
    }
    return {AxesNormalizeAngle(axes, 0, angles.x), AxesNormalizeAngle(axes, 1, angles.y),
            AxesNormalizeAngle(axes, 2, angles.z), 0};
}

float4 AxesSetDoF(const Axes& axes, const float4& dof)
{
    const float4 angles(AxesAngleOf(axes, 0, dof.x), AxesAngleOf(axes, 1, dof.y), AxesAngleOf(axes, 2, dof.z), 0);
    float4 qa;
    if (axes.m_Type == kAxesEuler)
    {
        qa = QuatMul(QuatMul(HalfAngleRotation(angles.z, 2), HalfAngleRotation(angles.y, 1)),
                     HalfAngleRotation(angles.x, 0));
    }
    else
    {
        const float4 t =
            float4(RationalTan(angles.x), RationalTan(angles.y), RationalTan(angles.z), 0) * Signs(axes);
        if (axes.m_Type == kAxesSwingTwist)
            qa = float4(t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1);
        else if (axes.m_Type == kAxesTwistSwing)
            qa = float4(t.x, t.y - t.x * t.z, t.z + t.x * t.y, 1);
        else
            qa = float4(t.x, t.y, t.z, 1);
        qa = QuatNormalize(qa);
    }
    return Unframe(axes, qa);
}

const Axes* SkeletonNodeAxes(const Skeleton& skeleton, int32_t node)
{
    if (node < 0 || static_cast<uint32_t>(node) >= skeleton.m_Count)
        return nullptr;
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId < 0 || static_cast<uint32_t>(axesId) >= skeleton.m_AxesArray.Size())
        return nullptr;
    return &skeleton.m_AxesArray[axesId];
}

float4 SkeletonGetDoF(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const float4& q = local.m_X[node].q;
    if (const Axes* axes = SkeletonNodeAxes(skeleton, node))
        return AxesGetDoF(*axes, q);
    // No limits or signs apply here; SkeletonSetDoF reverses this by putting w = 1 back and
    // normalizing.
    return HalfTangents(q);
}

void SkeletonSetDoF(const Skeleton& skeleton, SkeletonPose& local, const float4& dof, int32_t node)
{
    float4& q = local.m_X[node].q;
    if (const Axes* axes = SkeletonNodeAxes(skeleton, node))
        q = AxesSetDoF(*axes, dof);
    else
        q = QuatNormalize(float4(dof.x, dof.y, dof.z, 1));
}

void SkeletonAlignBoneAxis(const Skeleton& skeleton, const float4& p, float4& q, int32_t node)
{
    const Axes* axes = SkeletonNodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    const float4 unitX(1, 0, 0, 0);
    // As q is m_PreQ ⊗ qa ⊗ conj(m_PostQ), the product q ⊗ m_PostQ carries the decomposition's x
    // axis into the space q rotates into. Both directions lie there, so the arc between them
    // multiplies q from the left.
    const float4 from = QuatRotate(QuatMul(q, axes->m_PostQ), unitX);
    const float4 to = QuatRotate(QuatMul(p, axes->m_PostQ), unitX);
    q = QuatNormalize(QuatMul(QuatFromTo(from, to), q));
}
} // namespace palvic
