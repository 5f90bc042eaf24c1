// Bone degrees of freedom: rotations to normalised twist and swings through
// each kind of axes, limits and signs, and back.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Animation/Palvic/BoneDoF.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/TestSupport/PalvicHumanFixture.h"

using namespace palvic;
using palvictest::RotationAbout;

namespace
{
// A root and one bone; the bone has axes unless told otherwise.
struct BoneDoFRig
{
    // Node 1 hangs from node 0. One axes record is requested whether or not the node uses it, so
    // axes() still has a target on a bare rig; an m_AxesId of -1 is what marks the node as having
    // no axes.
    explicit BoneDoFRig(bool withAxes = true) : allocator(4096)
    {
        skeleton = CreateSkeleton(2, 1, allocator);
        skeleton->m_Node[1].m_ParentId = 0;
        skeleton->m_Node[1].m_AxesId = withAxes ? 0 : -1;
        pose = CreateSkeletonPose(*skeleton, allocator);
    }
    Axes& axes() { return skeleton->m_AxesArray[0]; }
    // With limits of -1 and 1 the division by the limit changes nothing, so a test can compare the
    // degrees of freedom with plain angles in radians.
    void SetUnitLimits()
    {
        axes().m_Limit.m_Min = float4(-1, -1, -1, 0);
        axes().m_Limit.m_Max = float4(1, 1, 1, 0);
    }
    // Only the rotation of node 1 is overwritten. Its translation stays as the caller left it,
    // which the round-trip test relies on.
    float4 GetDoF(const float4& q)
    {
        pose->m_X[1].q = q;
        return SkeletonGetDoF(*skeleton, *pose, 1);
    }

    // The skeleton and the pose are built from this allocator and are not freed one by one here,
    // so the two pointers are good only while the rig lives.
    memory::ChainedAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;
};

// The angle of the rotation between a and b; exact near 0, where acos of
// the dot product is not.
float BoneDoFAngleBetween(const float4& a, const float4& b)
{
    // For a turn of angle t the vector part of d has length |sin(t/2)| and w is cos(t/2), so atan2
    // gives half the angle. Taking |w| makes q and -q, which are the same rotation, compare as 0
    // apart.
    const float4 d = QuatMul(QuatConj(a), b);
    return 2 * std::atan2(Length3(d), std::fabs(d.w));
}

// The w lane is compared exactly, since it carries no angle and has to come back as 0 rather than
// as a small remainder.
void ExpectBoneDoFNear(const float4& actual, const float4& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_EQ(actual.w, 0.0F);
}
} // namespace

TEST(PalvicBoneDoF, LimitsNormaliseEachSignOfAngleOnItsOwn)
{
    struct Case
    {
        float angle;
        float min;
        float max;
        float expected;
    };
    const Case cases[] = {{0.3F, -2, 0.5F, 0.6F},   {-0.3F, -2, 0.5F, -0.15F}, {0.3F, -2, -1, 0.3F},
                          {-0.3F, 2, 0.5F, -0.3F},  {0.3F, -2, 0, 0},          {-0.3F, 0, 0.5F, 0}};
    for (uint32_t kind : {kAxesSwingTwist, kAxesTwistSwing, kAxesEuler, 0u})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " angle " << c.angle << " limits " << c.min << ", "
                                            << c.max);
            BoneDoFRig rig;
            rig.axes().m_Type = kind;
            // Y and Z get wrong-sided limits, and only X is compared below.
            rig.axes().m_Limit.m_Min = float4(c.min, 1, 1, 0);
            rig.axes().m_Limit.m_Max = float4(c.max, -1, -1, 0);
            EXPECT_NEAR(rig.GetDoF(RotationAbout(0, c.angle)).x, c.expected, 1e-5F);
        }
    }
}

TEST(PalvicBoneDoF, ANegativeSignTurnsEveryKindButTheEulerKind)
{
    for (uint32_t kind : {kAxesSwingTwist, kAxesTwistSwing, kAxesEuler, 7u})
    {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        BoneDoFRig rig;
        rig.SetUnitLimits();
        rig.axes().m_Type = kind;
        // Only the X lane is negated. With unit limits the expected value is then the angle
        // itself, turned or not.
        rig.axes().m_Sgn = float4(-1, 1, 1, 1);
        EXPECT_NEAR(rig.GetDoF(RotationAbout(0, 0.6F)).x, kind == kAxesEuler ? 0.6F : -0.6F, 1e-5F);
    }
}

TEST(PalvicBoneDoF, TheEulerKindGivesItsAnglesAndTakesTheWholeRollInTheGimbalBand)
{
    BoneDoFRig rig;
    rig.SetUnitLimits();
    rig.axes().m_Type = kAxesEuler;
    // The product is Z, then Y, then X, so X acts on a vector first. Each expected lane is the
    // angle given to its own axis, which also catches swapped axes.
    const float4 zyx = QuatMul(QuatMul(RotationAbout(2, 0.5F), RotationAbout(1, 0.2F)), RotationAbout(0, 0.3F));
    ExpectBoneDoFNear(rig.GetDoF(zyx), float4(0.3F, 0.2F, 0.5F, 0), 1e-5F);
    const float nearlyQuarter = 89.99F * 3.14159265F / 180;
    const float4 banded = QuatMul(RotationAbout(1, nearlyQuarter), RotationAbout(0, 0.3F));
    // At 89.99° the exact pitch is about 1.57062, some 1.8e-4 below 1.5708. The tolerance of 1e-4
    // therefore passes only if the pitch snaps to the quarter turn. X takes the whole 0.3 of roll
    // and Z stays 0.
    ExpectBoneDoFNear(rig.GetDoF(banded), float4(0.3F, 1.5708F, 0, 0), 1e-4F);
    const float4 bandedDown = QuatMul(RotationAbout(1, -nearlyQuarter), RotationAbout(0, 0.3F));
    ExpectBoneDoFNear(rig.GetDoF(bandedDown), float4(0.3F, -1.5708F, 0, 0), 1e-4F);
    // 89.9° is still inside the band: a quarter turn, not asin's 89.9°.
    const float4 bandEdge = QuatMul(RotationAbout(1, 89.9F * 3.14159265F / 180), RotationAbout(0, 0.3F));
    ExpectBoneDoFNear(rig.GetDoF(bandEdge), float4(0.3F, 1.5708F, 0, 0), 1e-4F);
    // Outside it the angles are the Euler angles again.
    const float4 outside = QuatMul(RotationAbout(1, 89.5F * 3.14159265F / 180), RotationAbout(0, 0.3F));
    // The tolerance is wider because the slope of asin at 89.5° is about 115, which magnifies
    // rounding. It is still far below the 0.0087 that separates this pitch from a quarter turn.
    ExpectBoneDoFNear(rig.GetDoF(outside), float4(0.3F, 89.5F * 3.14159265F / 180, 0, 0), 1e-3F);
}

TEST(PalvicBoneDoF, ANodeWithoutAxesUsesHalfAngleTangents)
{
    BoneDoFRig rig(false);
    const float4 q = QuatNormalize(float4(0.1F, 0.2F, 0.3F, 0.9F));
    // Each lane is the vector part divided by w, so the normalising factor cancels: 0.1 / 0.9 =
    // 0.1111.
    ExpectBoneDoFNear(rig.GetDoF(q), float4(0.1111F, 0.2222F, 0.3333F, 0), 1e-4F);
    SkeletonSetDoF(*rig.skeleton, *rig.pose, float4(0.1111111F, 0.2222222F, 0.3333333F, 0), 1);
    EXPECT_LT(BoneDoFAngleBetween(rig.pose->m_X[1].q, q), 1e-5F);
    // A w of exactly 0 stands for 1e-6 rather than dividing by zero.
    EXPECT_TRUE(std::isfinite(rig.GetDoF(float4(1, 0, 0, 0)).x));
}

TEST(PalvicBoneDoF, GetThenSetGivesBackTheRotationForEveryKindAndLimit)
{
    const float4 rotations[] = {
        QuatMul(QuatMul(RotationAbout(2, 0.5F), RotationAbout(1, -0.4F)), RotationAbout(0, 0.7F)),
        QuatMul(RotationAbout(1, 0.9F), RotationAbout(0, -1.1F)), RotationAbout(2, -1.3F),
        QuatNormalize(float4(0.3F, -0.2F, 0.4F, 0.8F)), float4(0, 0, 0, 1)};
    struct Limits
    {
        float4 min;
        float4 max;
    };
    // The three sets are unit limits, uneven limits that scale each side differently, and
    // wrong-sided limits that leave the angles unscaled. All of them have to be undone by the
    // setter.
    const Limits limits[] = {{{-1, -1, -1, 0}, {1, 1, 1, 0}},
                             {{-2, -0.5F, -1.5F, 0}, {0.5F, 2, 0.75F, 0}},
                             {{1, 1, 1, 1}, {-1, -1, -1, -1}}};
    const float4 frames[] = {float4(0, 0, 0, 1), QuatNormalize(float4(0.2F, 0.5F, -0.1F, 0.8F))};
    for (uint32_t kind : {kAxesSwingTwist, kAxesTwistSwing, kAxesEuler, 0u})
    {
        for (const Limits& limit : limits)
        {
            for (const float4& frame : frames)
            {
                for (float sign : {1.0F, -1.0F})
                {
                    BoneDoFRig rig;
                    rig.axes().m_Type = kind;
                    rig.axes().m_Limit.m_Min = limit.min;
                    rig.axes().m_Limit.m_Max = limit.max;
                    rig.axes().m_PreQ = frame;
                    rig.axes().m_PostQ = QuatConj(frame);
                    // X and Y carry opposite signs, so each pass has one negated lane beside a
                    // plain one.
                    rig.axes().m_Sgn = float4(sign, -sign, 1, 1);
                    for (const float4& q : rotations)
                    {
                        SCOPED_TRACE(testing::Message() << "kind " << kind << " sign " << sign << " q " << q.x << " "
                                                        << q.y << " " << q.z << " " << q.w);
                        rig.pose->m_X[1].t = float4(1, 2, 3, 0);
                        const float4 dof = rig.GetDoF(q);
                        // GetDoF left q in the pose. Resetting it makes sure the comparison sees
                        // what the setter wrote and not the input.
                        rig.pose->m_X[1].q = float4(0, 0, 0, 1);
                        SkeletonSetDoF(*rig.skeleton, *rig.pose, dof, 1);
                        // The rational tangent of the setter is good to about 1e-4 per component.
                        EXPECT_LT(BoneDoFAngleBetween(rig.pose->m_X[1].q, q), 5e-4F);
                        EXPECT_EQ(rig.pose->m_X[1].t, float4(1, 2, 3, 0)) << "translation left alone";
                    }
                }
            }
        }
    }
}

TEST(PalvicBoneDoF, AligningABoneAxisKeepsItsTwist)
{
    BoneDoFRig rig;
    float4 q = RotationAbout(0, 0.7F);
    const float4 p = RotationAbout(2, 0.5F);
    SkeletonAlignBoneAxis(*rig.skeleton, p, q, 1);
    // The bone's X axis takes the direction it has under p, while the turn of 0.7 about that axis
    // survives, which makes the result p ⊗ q.
    const float4 expected = QuatMul(RotationAbout(2, 0.5F), RotationAbout(0, 0.7F));
    EXPECT_LT(BoneDoFAngleBetween(q, expected), 1e-5F);

    // Through a post rotation: the bone axis is X of q ⊗ m_PostQ.
    rig.axes().m_PostQ = RotationAbout(2, 1.57079632679F);
    float4 turned = RotationAbout(0, 0.4F);
    SkeletonAlignBoneAxis(*rig.skeleton, float4(0, 0, 0, 1), turned, 1);
    const float4 axis = QuatRotate(QuatMul(turned, rig.axes().m_PostQ), float4(1, 0, 0, 0));
    EXPECT_NEAR(axis.y, 1, 1e-5F) << "the bone points along +Y again";

    // A node without axes has no bone axis to align, so the rotation must come back bit for bit.
    BoneDoFRig bare(false);
    float4 untouched = RotationAbout(0, 0.7F);
    SkeletonAlignBoneAxis(*bare.skeleton, p, untouched, 1);
    EXPECT_EQ(untouched, RotationAbout(0, 0.7F));
}

TEST(PalvicBoneDoF, TheSetterUsesTheRationalTangentWithItsHalfAngleClamp)
{
    BoneDoFRig rig;
    rig.SetUnitLimits();
    rig.axes().m_Type = 0;
    // For a turn about X, q.x / q.w is the tangent of half the angle. That exposes the setter's
    // own tangent, whatever scale the quaternion has.
    auto tangentOf = [&](float angle) {
        SkeletonSetDoF(*rig.skeleton, *rig.pose, float4(angle, 0, 0, 0), 1);
        const float4& q = rig.pose->m_X[1].q;
        return q.x / q.w;
    };
    // h (1 - 0.0957823 h²) / (1 - 0.42911619 h² + 0.0097099366 h⁴) at h = 1.5, not tan(1.5) = 14.1014.
    auto rational = [](float h) {
        return h * (1 - 0.0957823F * h * h) / (1 - 0.42911619F * h * h + 0.0097099366F * h * h * h * h);
    };
    EXPECT_NEAR(tangentOf(3), rational(1.5F), 1e-3F);
    // The rational form gives about 14.068 at 1.5, some 0.033 below the true tangent. This check
    // fails if the setter is changed to use std::tan.
    EXPECT_GT(std::fabs(tangentOf(3) - std::tan(1.5F)), 0.02F);
    // Half angles beyond the clamp act as the clamp's ends.
    EXPECT_NEAR(tangentOf(6) / rational(1.5707973F), 1, 0.01F);
    // Half of 6 is 3, well past the clamp. The tangent at the clamp runs to thousands, so the
    // check compares a ratio within 1% instead of a difference.
    EXPECT_NEAR(tangentOf(-6) / rational(-1.5707954F), 1, 0.01F);
    EXPECT_TRUE(std::isfinite(tangentOf(100)));
}
