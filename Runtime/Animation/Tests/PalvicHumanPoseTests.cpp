// Human pose operations: sums and differences, weights and blends, masked
// copies and lerps, and the mirror image.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Animation/Palvic/HumanPose.h"

using namespace palvic;

namespace
{
// Axis and angle to a unit quaternion (x, y, z, w), the angle in radians. The axis may have any
// length but zero: dividing by length inside s normalises it, and a zero axis would divide by
// zero. Axis (0, 1, 0) with angle 0.2 gives s = sin(0.1), about (0, 0.0998, 0, 0.995).
float4 HumanPoseRotation(float ax, float ay, float az, float angle)
{
    const float length = std::sqrt(ax * ax + ay * ay + az * az);
    const float s = std::sin(angle * 0.5F) / length;
    return {ax * s, ay * s, az * s, std::cos(angle * 0.5F)};
}

xform HumanPoseXform(float x, float y, float z, const float4& q, float scale = 1)
{
    xform result;
    // The spare lanes matter because the tests compare whole float4s: w is 0 in a translation and
    // 1 in a scale, so a scale of 1 equals float4(1, 1, 1, 1).
    result.t = float4(x, y, z, 0);
    result.q = q;
    result.s = float4(scale, scale, scale, 1);
    return result;
}

// A pose with every field set to a value of its own.
HumanPose HumanPoseSample()
{
    HumanPose pose;
    pose.m_RootX = HumanPoseXform(0.5F, 1, -0.25F, HumanPoseRotation(0.2F, 1, 0.1F, 0.6F));
    pose.m_LookAtPosition = float4(1, 2, 3, 0);
    pose.m_LookAtWeight = float4(0.1F, 0.2F, 0.3F, 0.4F);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
    {
        HumanGoal& goal = pose.m_GoalArray[g];
        // Position, axis and angle all change with g, so a goal taken from the wrong index shows.
        // Goal 0 sits at x 0.1 turned by 0.4, goal 3 at x 0.4 turned by 1.3.
        goal.m_X = HumanPoseXform(0.1F * (g + 1), -0.2F * g, 0.3F, HumanPoseRotation(1, 0.5F * g, 0.3F, 0.4F + 0.3F * g));
        // The translation weight rises from 0 while the rotation weight falls from 1, so the two
        // differ for goals 0, 1 and 3; at goal 2 both are 0.5.
        goal.m_WeightT = 0.25F * g;
        goal.m_WeightR = 1 - 0.25F * g;
    }
    // The sine of a whole number plus a half is never 0, so a muscle whose sign is flipped, or
    // that is reset to 0, differs from the sample.
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        pose.m_DoFArray[m] = std::sin(static_cast<float>(m) + 0.5F);
    HandPose* hands[] = {&pose.m_LeftHandPose, &pose.m_RightHandPose};
    for (int h = 0; h < 2; ++h)
    {
        hands[h]->m_GrabX = HumanPoseXform(h, 1, 2, HumanPoseRotation(0, 1, 0, 0.2F));
        // The left hand holds cos(2m) and the right cos(3m). At m = 0 both are 1, so a test that
        // tells the hands apart has to look at a later muscle.
        for (int m = 0; m < HandPose::kDoFCount; ++m)
            hands[h]->m_DoFArray[m] = std::cos(static_cast<float>(m * (h + 2)));
        hands[h]->m_Override = 0.5F + h;
        hands[h]->m_CloseOpen = 0.25F;
        hands[h]->m_InOut = -0.25F;
        hands[h]->m_Grab = 0.75F;
    }
    return pose;
}

void ExpectHumanPoseFloat4Near(const float4& a, const float4& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
    EXPECT_NEAR(a.w, b.w, tolerance) << what;
}

// Rotations are compared lane by lane, so q and -q count as different although they turn alike. A
// result has to come out with the expected sign, not just as the same rotation.
void ExpectHumanPoseXformNear(const xform& a, const xform& b, float tolerance, const char* what)
{
    ExpectHumanPoseFloat4Near(a.t, b.t, tolerance, what);
    ExpectHumanPoseFloat4Near(a.q, b.q, tolerance, what);
    ExpectHumanPoseFloat4Near(a.s, b.s, tolerance, what);
}

// Root, goal transforms and every muscle of the two poses agree.
void ExpectHumanPosesNear(const HumanPose& a, const HumanPose& b, float tolerance)
{
    // A tolerance of 0 turns all these checks into exact equality, which the tests use where
    // values must be copied rather than computed.
    ExpectHumanPoseXformNear(a.m_RootX, b.m_RootX, tolerance, "root");
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
        ExpectHumanPoseXformNear(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X, tolerance, "goal");
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        EXPECT_NEAR(a.m_DoFArray[m], b.m_DoFArray[m], tolerance) << "muscle " << m;
    for (int m = 0; m < HandPose::kDoFCount; ++m)
    {
        EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[m], b.m_LeftHandPose.m_DoFArray[m], tolerance) << "left " << m;
        EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[m], b.m_RightHandPose.m_DoFArray[m], tolerance) << "right " << m;
    }
}

// The fields no operation but a whole-pose copy writes.
void ExpectHumanPoseUntouchedFields(const HumanPose& pose, const HumanPose& before)
{
    // Compared exactly, because these fields must be left alone or copied whole; no rounding is
    // allowed for.
    EXPECT_EQ(pose.m_LookAtPosition, before.m_LookAtPosition);
    EXPECT_EQ(pose.m_LookAtWeight, before.m_LookAtWeight);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
    {
        EXPECT_EQ(pose.m_GoalArray[g].m_WeightT, before.m_GoalArray[g].m_WeightT);
        EXPECT_EQ(pose.m_GoalArray[g].m_WeightR, before.m_GoalArray[g].m_WeightR);
    }
    const HandPose* hands[] = {&pose.m_LeftHandPose, &pose.m_RightHandPose};
    const HandPose* was[] = {&before.m_LeftHandPose, &before.m_RightHandPose};
    for (int h = 0; h < 2; ++h)
    {
        EXPECT_EQ(hands[h]->m_GrabX, was[h]->m_GrabX);
        EXPECT_EQ(hands[h]->m_Override, was[h]->m_Override);
        EXPECT_EQ(hands[h]->m_Grab, was[h]->m_Grab);
    }
}

// Exact comparison, fit for transforms that were set to identity or never written. A computed
// identity, such as a pose less itself, carries rounding and goes through ExpectHumanPosesNear
// instead.
bool HumanPoseIsIdentity(const xform& x)
{
    return x == xform();
}
} // namespace

TEST(PalvicHumanPose, ANewPoseAndTheInitialisersGiveIdentityTransformsAndZeroNumbers)
{
    // Starting from the sample gives the initialiser something to clear: a field it skipped would
    // still hold the sample's number and differ from the fresh pose.
    HumanPose pose = HumanPoseSample();
    InitHumanPose(pose);
    const HumanPose fresh;
    ExpectHumanPosesNear(pose, fresh, 0);
    ExpectHumanPoseUntouchedFields(pose, fresh);
    EXPECT_TRUE(HumanPoseIsIdentity(pose.m_RootX));
    EXPECT_EQ(pose.m_LookAtWeight, float4(0, 0, 0, 0));
    HandPose hand = HumanPoseSample().m_LeftHandPose;
    InitHandPose(hand);
    EXPECT_TRUE(HumanPoseIsIdentity(hand.m_GrabX));
    EXPECT_EQ(hand.m_Grab, 0.0F);
    // The sample held cos(38), about 0.955, at this index.
    EXPECT_EQ(hand.m_DoFArray[19], 0.0F);
}

TEST(PalvicHumanPose, AddingAResetPoseChangesNothingAndResetKeepsLookAtAndWeights)
{
    const HumanPose sample = HumanPoseSample();
    // The copy starts with the sample's look-at and goal weights, so the check against the sample
    // below proves that a reset keeps them, where InitHumanPose clears them.
    HumanPose reset = sample;
    ResetHumanPose(reset);
    EXPECT_TRUE(HumanPoseIsIdentity(reset.m_RootX));
    EXPECT_TRUE(HumanPoseIsIdentity(reset.m_GoalArray[2].m_X));
    EXPECT_EQ(reset.m_DoFArray[7], 0.0F);
    EXPECT_EQ(reset.m_RightHandPose.m_DoFArray[3], 0.0F);
    ExpectHumanPoseUntouchedFields(reset, sample);

    HumanPose sum;
    AddHumanPose(sum, sample, reset);
    ExpectHumanPosesNear(sum, sample, 1e-6F);
    // Both orders are tried because composing transforms is not commutative; the identity has to
    // be neutral on the left and on the right.
    AddHumanPose(sum, reset, sample);
    ExpectHumanPosesNear(sum, sample, 1e-6F);
}

TEST(PalvicHumanPose, CopiesTakeMusclesAlwaysAndTransformsUnlessSkipped)
{
    const HumanPose source = HumanPoseSample();
    // Bit 0 alone decides about the transforms: skip 0 and 2 copy them, 1 and 3 leave them. Bit 1
    // changes nothing that is checked here.
    for (uint32_t skip : {0u, 1u, 3u, 2u})
    {
        SCOPED_TRACE(testing::Message() << "skip " << skip);
        HumanPose copy;
        // A root that is neither the source's nor the identity, so a skipped root can be told from
        // one that was copied or reset.
        copy.m_RootX.t = float4(7, 7, 7, 0);
        const HumanPose before = copy;
        CopyHumanPose(copy, source, skip);
        const bool transforms = (skip & 1u) == 0;
        EXPECT_EQ(copy.m_RootX, transforms ? source.m_RootX : before.m_RootX);
        EXPECT_EQ(copy.m_GoalArray[3].m_X, transforms ? source.m_GoalArray[3].m_X : before.m_GoalArray[3].m_X);
        EXPECT_EQ(copy.m_DoFArray[51], source.m_DoFArray[51]);
        EXPECT_EQ(copy.m_LeftHandPose.m_DoFArray[19], source.m_LeftHandPose.m_DoFArray[19]);
        ExpectHumanPoseUntouchedFields(copy, before);
    }
}

TEST(PalvicHumanPose, APoseLessItselfIsIdentityAndAddingTheDifferenceBack)
{
    const HumanPose a = HumanPoseSample();
    HumanPose difference;
    SubtractHumanPose(difference, a, a);
    HumanPose identity;
    ExpectHumanPosesNear(difference, identity, 1e-6F);

    // b · (a - b) is a again (unit scales, so the difference's unit scale fits).
    HumanPose b = a;
    // Mirroring is a cheap way to a second pose whose rotations and muscles differ from a's.
    MirrorHumanPose(b);
    HumanPose unitScaled = a;
    unitScaled.m_RootX.s = b.m_RootX.s = float4(1, 1, 1, 1);
    SubtractHumanPose(difference, unitScaled, b);
    HumanPose back;
    // The base goes first and the difference second, as b · (a - b). Swapped, the rotations would
    // compose the other way round and not give a back.
    AddHumanPose(back, b, difference);
    ExpectHumanPosesNear(back, unitScaled, 1e-5F);
}

TEST(PalvicHumanPose, WeightingScalesMusclesAndTranslationsAndTurnsRotationsTowardIdentity)
{
    const HumanPose sample = HumanPoseSample();
    HumanPose weighted;
    WeightHumanPose(weighted, sample, 0.5F);
    EXPECT_NEAR(weighted.m_DoFArray[3], sample.m_DoFArray[3] * 0.5F, 1e-7F);
    EXPECT_NEAR(weighted.m_RightHandPose.m_DoFArray[5], sample.m_RightHandPose.m_DoFArray[5] * 0.5F, 1e-7F);
    EXPECT_NEAR(weighted.m_RootX.t.y, 0.5F, 1e-7F);
    // The scale stays 1 under a weight of 0.5, unlike in BlendHumanPoses, where it becomes 0.5.
    EXPECT_EQ(weighted.m_RootX.s, float4(1, 1, 1, 1));
    // Scaling x, y and z but not w, then normalising, halves the tangent of the half angle and not
    // the angle itself. The root's 0.6 becomes 2 · atan(0.5 · tan(0.3)), about 0.307 rather than
    // 0.3.
    const float4 expected = QuatNormalize({sample.m_RootX.q.x * 0.5F, sample.m_RootX.q.y * 0.5F,
                                           sample.m_RootX.q.z * 0.5F, sample.m_RootX.q.w});
    ExpectHumanPoseFloat4Near(weighted.m_RootX.q, expected, 1e-6F, "root rotation");
}

TEST(PalvicHumanPose, MirroringTwiceRestoresThePoseGoalRotationsIncluded)
{
    const HumanPose sample = HumanPoseSample();
    HumanPose pose = sample;
    MirrorHumanPose(pose);
    // Once: sides exchanged and the centre's sideways muscles negated.
    EXPECT_EQ(pose.m_DoFArray[18], sample.m_DoFArray[26]);
    // Partners are a fixed distance apart within a limb: 8 for the pair 18 and 26, 9 for the pair
    // 42 and 51.
    EXPECT_EQ(pose.m_DoFArray[51], sample.m_DoFArray[42]);
    EXPECT_EQ(pose.m_DoFArray[0], sample.m_DoFArray[0]);
    EXPECT_EQ(pose.m_DoFArray[1], -sample.m_DoFArray[1]);
    // Muscles 12 and 13 are expected from their own indices, so this pair is not exchanged with
    // another; 13 just changes its sign.
    EXPECT_EQ(pose.m_DoFArray[12], sample.m_DoFArray[12]) << "the left eye keeps its down-up muscle";
    EXPECT_EQ(pose.m_DoFArray[13], -sample.m_DoFArray[13]);
    EXPECT_EQ(pose.m_DoFArray[16], sample.m_DoFArray[16]);
    EXPECT_EQ(pose.m_DoFArray[17], -sample.m_DoFArray[17]);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[4], sample.m_RightHandPose.m_DoFArray[4]);
    // Goals 0 and 1 trade transforms and x is negated: goal 1's x of 0.2 arrives in goal 0 as
    // -0.2.
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t.x, -sample.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, sample.m_GoalArray[0].m_WeightT) << "weights stay in place";
    // A mirror across x turns a rotation (x, y, z, w) into (x, -y, -z, w). The root has no partner
    // and gets no extra half turn.
    EXPECT_EQ(pose.m_RootX.q.y, -sample.m_RootX.q.y);
    // Each goal's rotation seen in the mirror, then a half turn about y
    // (feet) or z (hands): (x, -y, -z, w) ⊗ (0, 1, 0, 0) = (z, w, x, y) and
    // (x, -y, -z, w) ⊗ (0, 0, 1, 0) = (-y, -x, w, z).
    const float4 foot = sample.m_GoalArray[1].m_X.q;
    ExpectHumanPoseFloat4Near(pose.m_GoalArray[0].m_X.q, float4(foot.z, foot.w, foot.x, foot.y), 1e-6F, "left foot");
    const float4 hand = sample.m_GoalArray[2].m_X.q;
    ExpectHumanPoseFloat4Near(pose.m_GoalArray[3].m_X.q, float4(-hand.y, -hand.x, hand.w, hand.z), 1e-6F, "right hand");
    ExpectHumanPoseUntouchedFields(pose, sample);
    // The goal formulas undo themselves with the sign intact: (z, w, x, y) applied twice is (x, y,
    // z, w), and so is (-y, -x, w, z). That is why the lane by lane comparison can hold after the
    // second mirror.
    MirrorHumanPose(pose);
    ExpectHumanPosesNear(pose, sample, 1e-6F);
}

TEST(PalvicHumanPose, BlendingOnePoseAtHalfWeightHalvesNumbersAndTurnsHalfWayToIdentity)
{
    const HumanPose sample = HumanPoseSample();
    // The target starts as the sample so that the fields a blend does not write have known values
    // to be checked at the end.
    HumanPose blended = sample;
    const float weight = 0.5F;
    BlendHumanPoses(blended, &sample, &weight, 1);
    EXPECT_NEAR(blended.m_DoFArray[10], sample.m_DoFArray[10] * 0.5F, 1e-7F);
    EXPECT_NEAR(blended.m_LeftHandPose.m_DoFArray[10], sample.m_LeftHandPose.m_DoFArray[10] * 0.5F, 1e-7F);
    EXPECT_NEAR(blended.m_GoalArray[3].m_X.t.x, sample.m_GoalArray[3].m_X.t.x * 0.5F, 1e-7F);
    // The missing half of the weight is not made up for: 0.5 · 1 leaves a scale of 0.5.
    EXPECT_NEAR(blended.m_RootX.s.x, 0.5F, 1e-7F) << "scales are not renormalised";
    // Half way to identity: the angle of the blended rotation is half the pose's.
    for (int g = -1; g < HumanPose::kGoalCount; ++g)
    {
        // Index -1 stands for the root, so one loop covers the root and the goals.
        const float4& q = g < 0 ? sample.m_RootX.q : sample.m_GoalArray[g].m_X.q;
        const float4& r = g < 0 ? blended.m_RootX.q : blended.m_GoalArray[g].m_X.q;
        // acos(w) is half the rotation's angle. For the root, turned by 0.6, acos(q.w) is 0.3 and
        // acos(r.w) has to be 0.15.
        EXPECT_NEAR(2 * std::acos(r.w), std::acos(q.w), 1e-5F) << "transform " << g;
    }
    ExpectHumanPoseUntouchedFields(blended, sample);

    // Two poses whose weights add to 1: nothing goes to identity; opposite
    // signs of one rotation count as the same rotation.
    HumanPose poses[2] = {sample, sample};
    // Summed as they stand, 0.5 · q and 0.5 · -q would cancel to zero, so the blend has to bring
    // both to one sign first.
    poses[1].m_RootX.q = sample.m_RootX.q * -1.0F;
    const float halves[2] = {0.5F, 0.5F};
    BlendHumanPoses(blended, poses, halves, 2);
    ExpectHumanPoseFloat4Near(blended.m_RootX.q, sample.m_RootX.q, 1e-6F, "root rotation");
    EXPECT_NEAR(blended.m_DoFArray[20], sample.m_DoFArray[20], 1e-6F);
}

TEST(PalvicHumanPose, MaskedCopiesAndLerpsTouchExactlyTheSelectedParts)
{
    const HumanPose source = HumanPoseSample();
    HumanPose destination;
    // No sine or cosine gives -2, so a muscle left alone, one reset to 0 and one copied from the
    // source can all be told apart.
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        destination.m_DoFArray[m] = -2;
    destination.m_RootX.t = float4(9, 9, 9, 0);

    // Root only.
    HumanPose copy = destination;
    HumanPoseMask rootOnly;
    // Bit 0 of the first word is the root's.
    rootOnly.m_Words[0] = 1;
    CopyHumanPoseMasked(copy, source, rootOnly);
    EXPECT_EQ(copy.m_RootX, source.m_RootX);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
        EXPECT_TRUE(HumanPoseIsIdentity(copy.m_GoalArray[g].m_X));
    // A masked copy does not keep what the mask leaves out: the muscles were -2 and become 0.
    // LerpHumanPoseMasked below does keep its unselected parts.
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        EXPECT_EQ(copy.m_DoFArray[m], 0.0F);
    EXPECT_EQ(copy.m_LeftHandPose.m_DoFArray[0], 0.0F);

    // The full mask is a plain copy.
    const HumanPoseMask full = HumanPoseMask::Full();
    EXPECT_EQ(full.m_Words[0], 0xFFFFFFFFu);
    // 32 bits in the first word and 27 in the second: 59 are in use and the top five stay clear.
    EXPECT_EQ(full.m_Words[1], 0x07FFFFFFu);
    copy = destination;
    CopyHumanPoseMasked(copy, source, full);
    ExpectHumanPosesNear(copy, source, 0);

    // A mask of goal 2, muscle 7, the right hand and not the root.
    HumanPoseMask some;
    some.Set(HumanPoseMask::kFirstGoalBit + 2, true);
    some.Set(HumanPoseMask::kFirstMuscleBit + 7, true);
    some.Set(HumanPoseMask::kRightHandBit, true);
    struct Case
    {
        float weight;
        bool changes;
    };
    // A weight above 1 counts as 1; 0, a negative weight and NaN leave the destination as it was.
    // NaN fails every ordered comparison, so a guard written as weight <= 0 would let it through.
    const Case cases[] = {{1, true}, {2, true}, {0.25F, true}, {0, false}, {-1, false}, {std::nanf(""), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight);
        HumanPose lerped = destination;
        LerpHumanPoseMasked(lerped, source, some, c.weight);
        // Muscle 6, goal 1 and the left hand border on the selected parts, so a mask bit that is
        // off by one shows here.
        EXPECT_EQ(lerped.m_RootX, destination.m_RootX);
        EXPECT_EQ(lerped.m_DoFArray[6], destination.m_DoFArray[6]);
        EXPECT_EQ(lerped.m_LeftHandPose.m_DoFArray[3], destination.m_LeftHandPose.m_DoFArray[3]);
        EXPECT_EQ(lerped.m_GoalArray[1].m_X, destination.m_GoalArray[1].m_X);
        if (!c.changes)
        {
            ExpectHumanPosesNear(lerped, destination, 0);
            continue;
        }
        const float w = c.weight >= 1 ? 1 : c.weight;
        // At weight 0.25 the muscle goes from -2 to 0.75 · -2 + 0.25 · sin(7.5), about -1.27. The
        // hand muscle below starts at 0, so its first term drops out.
        EXPECT_NEAR(lerped.m_DoFArray[7], (1 - w) * -2 + w * source.m_DoFArray[7], 1e-6F);
        EXPECT_NEAR(lerped.m_RightHandPose.m_DoFArray[3], w * source.m_RightHandPose.m_DoFArray[3], 1e-6F);
        if (w == 1)
        {
            // At full weight the transform has to match bit for bit, which a lerp with its
            // rounding need not give.
            EXPECT_EQ(lerped.m_GoalArray[2].m_X, source.m_GoalArray[2].m_X) << "copied exactly";
        }
        else
        {
            EXPECT_NEAR(lerped.m_GoalArray[2].m_X.t.x, w * source.m_GoalArray[2].m_X.t.x, 1e-6F);
        }
    }
}

TEST(PalvicHumanPose, AMaskedAddAppliesTheWeightedSourceOnTheSelectedParts)
{
    const HumanPose source = HumanPoseSample();
    HumanPose destination;
    destination.m_RootX.s = float4(2, 2, 2, 1);
    HumanPoseMask mask;
    mask.Set(HumanPoseMask::kRootBit, true);
    mask.Set(HumanPoseMask::kFirstMuscleBit + 40, true);
    HumanPose sum = destination;
    AddHumanPoseMasked(sum, source, mask, 0.5F);
    EXPECT_NEAR(sum.m_DoFArray[40], 0.5F * source.m_DoFArray[40], 1e-7F);
    EXPECT_EQ(sum.m_DoFArray[41], 0.0F);
    EXPECT_EQ(sum.m_RootX.s, float4(2, 2, 2, 1)) << "the destination keeps its scale";
    // The added translation passes through the destination's scale: half of the source's 1 is 0.5,
    // and a scale of 2 makes it 1.
    EXPECT_NEAR(sum.m_RootX.t.y, 2 * 0.5F * source.m_RootX.t.y, 1e-6F);
    EXPECT_TRUE(HumanPoseIsIdentity(sum.m_GoalArray[0].m_X));
    HumanPose unchanged = destination;
    AddHumanPoseMasked(unchanged, source, mask, 0);
    ExpectHumanPosesNear(unchanged, destination, 0);
}

TEST(PalvicHumanPose, AMaskHasLegsOnlyWithEveryLegMuscle)
{
    HumanPoseMask legs;
    for (int m = 18; m <= 33; ++m)
        legs.Set(HumanPoseMask::kFirstMuscleBit + m, true);
    EXPECT_TRUE(HumanPoseMaskHasLegs(legs));
    // Extra bits do no harm; the question is whether all of 18 to 33 are there.
    EXPECT_TRUE(HumanPoseMaskHasLegs(HumanPoseMask::Full()));
    for (int m = 18; m <= 33; ++m)
    {
        // Taking one muscle away from a fresh copy each time proves that each of the sixteen is
        // looked at.
        HumanPoseMask lacking = legs;
        lacking.Set(HumanPoseMask::kFirstMuscleBit + m, false);
        EXPECT_FALSE(HumanPoseMaskHasLegs(lacking)) << "without muscle " << m;
    }
    EXPECT_FALSE(HumanPoseMaskHasLegs(HumanPoseMask()));
}
