// Human body tables and skeleton driving: names, defaults, muscles folded
// from missing bones, the skeleton driven from muscles, body measures, and
// the muscle curve names built at the module's start.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Palvic/BoneDoF.h"
#include "Runtime/Animation/Palvic/HumanBody.h"
#include "Runtime/Animation/Palvic/MuscleCurveNames.h"
#include "Runtime/Animation/TestSupport/PalvicHumanFixture.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using namespace palvic;
using palvictest::RotationAbout;
using palvictest::TestHuman;

namespace
{
// Checks the palvic human functions against written-out constants, formulas recomputed from node
// positions, or a second rig built without the bone in question. A TestHuman supplies the human,
// its skeleton and new skeleton poses. Where positions are compared, the pose is first turned from
// local to global in place, and only then measured. Tests that damage a human do so on a rig of
// their own, so no test depends on what another one left behind. The muscle curve name test alone
// needs a fixture, for the class registration it relies on.
uint32_t HumanBodyBits(float value)
{
    uint32_t bits = 0;
    // Copying the bytes gives the float's exact representation; reading it through a uint32_t
    // pointer would be undefined behaviour.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

class PalvicMuscleNamesTest : public SceneTest
{
protected:
    // The name table test never builds the table itself, so it depends on what this registration
    // sets off.
    void RegisterExtraClassCallbacks() override { Animator::RegisterClassCallbacks(); }
};
} // namespace

TEST(PalvicHumanBody, NameAccessorsReadTheirPartsOfTheOneTable)
{
    struct Case
    {
        const char* actual;
        const char* expected;
    };
    const Case cases[] = {{GetFingerName(0), "Thumb"},         {GetFingerName(4), "Little"},
                          {GetPhalanxName(0), "Proximal"},     {GetPhalanxName(2), "Distal"},
                          {GetFingerMuscleName(0), "1 Stretched"}, {GetFingerMuscleName(3), "3 Stretched"},
                          {GetBoneName(0), "Hips"},            {GetBoneName(10), "Head"},
                          {GetBoneName(23), "Jaw"},            {GetMuscleName(0), "Spine Front-Back"},
                          {GetMuscleName(25), "Left Toes Up-Down"}, {GetMuscleName(51), "Right Hand In-Out"}};
    // Compares the text, not the pointers, so a name may live at any address.
    for (const Case& c : cases)
        EXPECT_STREQ(c.actual, c.expected);
    // The tables run on from each other: one past a list is the next list's first name.
    EXPECT_STREQ(GetFingerName(5), GetPhalanxName(0));
    // Jaw is the last bone at 23, so 24 is one past the list on purpose. Reordering the tables, or
    // putting anything between bones and muscles, breaks this.
    EXPECT_STREQ(GetBoneName(24), GetMuscleName(0));
}

TEST(PalvicHumanBody, ANewHumanHasNormalisedMassesAndItsDefaults)
{
    const Human fresh;
    // The chest's raw mass of 24 is divided by the total of 82.5, giving about 0.2909. The hips'
    // 12 gives about 0.1455 in the same way.
    EXPECT_NEAR(fresh.m_HumanBoneMass[kChest], 24 / 82.5F, 1e-7F) << "a new human is InitHuman's";
    EXPECT_EQ(fresh.m_UpperLegTwist, 0.5F);
    EXPECT_EQ(fresh.m_HumanBoneIndex[0], -1);
    // Five fingers of three phalanges make 15 slots, so 14 is the last; a default-constructed hand
    // must already have it unmapped.
    EXPECT_EQ(Hand().m_HandBoneIndex[14], -1);
    Human human;
    // These fields are dirtied first so that the checks below prove InitHuman resets a used human,
    // not merely that the constructor set it up.
    human.m_HumanBoneIndex[3] = 7;
    human.m_Scale = 3;
    human.m_HasLeftHand = true;
    InitHuman(human);
    float sum = 0;
    for (float mass : human.m_HumanBoneMass)
        sum += mass;
    // Each share is rounded on its own, so the sum is only near 1.
    EXPECT_NEAR(sum, 1, 1e-6F);
    EXPECT_NEAR(human.m_HumanBoneMass[kChest], 24 / 82.5F, 1e-7F);
    EXPECT_NEAR(human.m_HumanBoneMass[kHips], 12 / 82.5F, 1e-7F);
    EXPECT_EQ(human.m_HumanBoneMass[kJaw], 0.0F);
    EXPECT_EQ(human.m_HumanBoneIndex[3], -1);
    EXPECT_EQ(human.m_ColliderIndex[23], -1);
    EXPECT_EQ(human.m_Scale, 1.0F);
    EXPECT_EQ(human.m_ArmTwist, 0.5F);
    EXPECT_EQ(human.m_LegTwist, 0.5F);
    EXPECT_EQ(human.m_ArmStretch, 0.05F);
    EXPECT_EQ(human.m_LegStretch, 0.05F);
    EXPECT_FALSE(human.m_HasLeftHand);
    EXPECT_TRUE(human.m_Skeleton.IsNull());
    Hand hand;
    hand.m_HandBoneIndex[4] = 2;
    InitHand(hand);
    EXPECT_EQ(hand.m_HandBoneIndex[4], -1);
}

TEST(PalvicHumanBody, MissingBonesFoldTheirMusclesOntoTheirNeighbours)
{
    struct Case
    {
        const char* what;
        palvictest::HumanOptions options;
        // Muscle indices: the missing bone's muscle, and the neighbour's muscle that takes its
        // value.
        int from;
        int onto;
        float expected;
    };
    palvictest::HumanOptions noNeck;
    noNeck.neck = false;
    palvictest::HumanOptions noChest;
    noChest.chest = false;
    palvictest::HumanOptions noShoulders;
    noShoulders.shoulders = false;
    // Neck and chest muscles pass on their whole value: 0.1 + 0.2 = 0.3. Shoulder muscles are
    // scaled first: down-up gives 0.1 + 0.15 * 0.2 = 0.13, front-back 0.1 + 0.28125 * 0.2 =
    // 0.15625. The right side's indices are the left's plus 9, so 35 onto 37 becomes 44 onto 46.
    const Case cases[] = {{"neck nod onto head nod", noNeck, 6, 9, 0.2F + 0.1F},
                          {"neck turn onto head turn", noNeck, 8, 11, 0.2F + 0.1F},
                          {"chest onto spine", noChest, 4, 1, 0.2F + 0.1F},
                          {"left shoulder down-up onto arm", noShoulders, 34, 36, 0.1F + 0.15F * 0.2F},
                          {"left shoulder front-back onto arm", noShoulders, 35, 37, 0.1F + 0.28125F * 0.2F},
                          {"right shoulder front-back onto arm", noShoulders, 44, 46, 0.1F + 0.28125F * 0.2F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestHuman rig(c.options);
        HumanPose pose;
        pose.m_DoFArray[c.from] = 0.2F;
        pose.m_DoFArray[c.onto] = 0.1F;
        FoldMissingBoneMuscles(rig.GetHuman(), pose);
        EXPECT_NEAR(pose.m_DoFArray[c.onto], c.expected, 1e-7F);
        // The value is moved, not copied; left in place, it would still be there to fold again on
        // a second call.
        EXPECT_EQ(pose.m_DoFArray[c.from], 0.0F);
    }
    TestHuman whole;
    HumanPose pose;
    // Every muscle gets a different value, so a fold between any two of them would show in the
    // exact comparison below.
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        pose.m_DoFArray[m] = 0.01F * m;
    const HumanPose before = pose;
    FoldMissingBoneMuscles(whole.GetHuman(), pose);
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        EXPECT_EQ(pose.m_DoFArray[m], before.m_DoFArray[m]) << "muscle " << m;
}

TEST(PalvicHumanBody, MusclesDriveTheirBonesButNeverTheHipsNorAHandWithoutItsFlag)
{
    palvictest::HumanOptions rightOnly;
    rightOnly.leftHand = false;
    TestHuman rig(rightOnly);
    const Human& human = rig.GetHuman();
    HumanPose pose;
    // The sine gives values of both signs within 0.3 that differ from muscle to muscle, so a bone
    // driven by the wrong muscle is noticed.
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        pose.m_DoFArray[m] = 0.3F * std::sin(static_cast<float>(m) + 1);
    for (int m = 0; m < HandPose::kDoFCount; ++m)
        pose.m_LeftHandPose.m_DoFArray[m] = pose.m_RightHandPose.m_DoFArray[m] = 0.02F * (m + 1);
    SkeletonPose* skeletonPose = rig.NewPose();
    // Translation, rotation and scale all differ from a neutral transform, so a write to any part
    // of a marked node shows up.
    const xform marker{float4(1, 2, 3, 0), RotationAbout(1, 0.3F), float4(2, 2, 2, 1)};
    skeletonPose->m_X[rig.Node(kHips)] = marker;
    skeletonPose->m_X[rig.FingerNode(0, 1, 0)] = marker;
    SetSkeletonFromMuscles(human, pose, *skeletonPose);
    // Exact equality, because the node must be left alone, not rewritten with a close value.
    EXPECT_EQ(skeletonPose->m_X[rig.Node(kHips)], marker);
    EXPECT_EQ(skeletonPose->m_X[rig.FingerNode(0, 1, 0)], marker) << "the left hand is off";
    // Starts after the hips, which are bone 0 and were checked by their marker.
    for (int bone = 1; bone < kHumanBoneCount; ++bone)
    {
        SCOPED_TRACE(GetBoneName(bone));
        // Reads the angles back out of the posed skeleton, so this is a round trip from muscle to
        // rotation to muscle; the 1e-4 tolerance covers its rounding.
        const float4 dof = SkeletonGetDoF(rig.GetSkeleton(), *skeletonPose, rig.Node(bone));
        const float lanes[3] = {dof.x, dof.y, dof.z};
        for (int c = 0; c < 3; ++c)
        {
            // A negative index means no muscle turns the bone about this component, and the
            // component must then read 0.
            const int muscle = HumanBoneMuscle(bone, c);
            EXPECT_NEAR(lanes[c], muscle >= 0 ? pose.m_DoFArray[muscle] : 0.0F, 1e-4F) << "component " << c;
        }
    }
    // The right index finger: spread on the proximal phalanx only, each phalanx its stretch.
    const float* index = pose.m_RightHandPose.m_DoFArray + 4;
    const float4 proximal = SkeletonGetDoF(rig.GetSkeleton(), *skeletonPose, rig.FingerNode(1, 1, 0));
    const float4 distal = SkeletonGetDoF(rig.GetSkeleton(), *skeletonPose, rig.FingerNode(1, 1, 2));
    EXPECT_NEAR(proximal.y, index[1], 1e-4F);
    EXPECT_NEAR(proximal.z, index[0], 1e-4F);
    EXPECT_NEAR(distal.y, 0, 1e-6F);
    EXPECT_NEAR(distal.z, index[3], 1e-4F);
}

TEST(PalvicHumanBody, BodyMeasuresOfAStandingBody)
{
    TestHuman rig;
    Human& human = rig.GetHuman();
    SkeletonPose* global = rig.NewPose();
    // The same pose is source and destination: its local transforms are replaced by global ones,
    // which the position checks below need.
    SkeletonPoseComputeGlobal(rig.GetSkeleton(), *global, *global);
    auto P = [&](int bone) { return global->m_X[rig.Node(bone)].t; };
    const float4 hips = GetBodyPartPosition(human, *global, kHips);
    // The hips' part is the mean of the three joints around it, not the hips node itself.
    const float4 expectedHips = (P(kLeftUpperLeg) + P(kRightUpperLeg) + P(kSpine)) * 0.33333334F;
    EXPECT_NEAR(hips.y, expectedHips.y, 1e-6F);
    EXPECT_NEAR(GetBodyPartPosition(human, *global, kLeftLowerLeg).y, (P(kLeftLowerLeg).y + P(kLeftFoot).y) / 2, 1e-6F);
    EXPECT_NEAR(GetBodyPartPosition(human, *global, kChest).y,
                (P(kChest).y + P(kNeck).y + P(kLeftShoulder).y + P(kRightShoulder).y) / 4, 1e-6F);
    // The head's part is its own node with nothing averaged in, hence the exact comparison.
    EXPECT_EQ(GetBodyPartPosition(human, *global, kHead), P(kHead));
    const float4 center = ComputeCenterOfMass(human, *global);
    EXPECT_NEAR(center.x, 0, 1e-5F) << "the body is symmetric";
    // Loose bounds, from 0.3 below the upper leg joint up to the chest, as the exact height
    // depends on the rig's proportions.
    EXPECT_GT(center.y, P(kLeftUpperLeg).y - 0.3F);
    EXPECT_LT(center.y, P(kChest).y);

    // The edge case's positions: legs at ∓1, arms at (∓1, 1).
    const float4 placed[][2] = {{{-1, 0, 0, 0}, {1, 0, 0, 0}}, {{-1, 1, 0, 0}, {1, 1, 0, 0}}};
    // Overwrites nodes of the pose measured above, so the position checks have to come before
    // this.
    global->m_X[rig.Node(kLeftUpperLeg)].t = placed[0][0];
    global->m_X[rig.Node(kRightUpperLeg)].t = placed[0][1];
    global->m_X[rig.Node(kLeftUpperArm)].t = placed[1][0];
    global->m_X[rig.Node(kRightUpperArm)].t = placed[1][1];
    const float4 roots[] = {float4(0, 0, 0, 1), RotationAbout(1, 0.8F), QuatNormalize(float4(0.3F, -0.4F, 0.1F, 0.7F))};
    for (const float4& root : roots)
    {
        human.m_RootX.q = root;
        const float4 orientation = ComputeBodyOrientation(human, *global);
        // With left at -X, right at +X and the arms above the legs, the body's own axes are the
        // identity, and only the inverse of the root's rotation is left.
        const float4 expected = QuatConj(root);
        // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
        EXPECT_NEAR(std::fabs(Dot4(orientation, expected)), 1, 1e-6F);
    }
    // Turned a quarter about Y, the body faces +X.
    human.m_RootX.q = float4(0, 0, 0, 1);
    // A quarter turn about Y takes -X to +Z, so the left side moves to z = 1 and the right to z =
    // -1.
    global->m_X[rig.Node(kLeftUpperLeg)].t = float4(0, 0, 1, 0);
    global->m_X[rig.Node(kRightUpperLeg)].t = float4(0, 0, -1, 0);
    global->m_X[rig.Node(kLeftUpperArm)].t = float4(0, 1, 1, 0);
    global->m_X[rig.Node(kRightUpperArm)].t = float4(0, 1, -1, 0);
    const float4 facing = QuatRotate(ComputeBodyOrientation(human, *global), float4(0, 0, 1, 0));
    EXPECT_NEAR(facing.x, 1, 1e-5F);
}

TEST(PalvicHumanBody, PartsOfMissingBonesAndTheCentreOfMassFollowTheirRules)
{
    palvictest::HumanOptions noChest;
    noChest.chest = false;
    palvictest::HumanOptions noNeck;
    noNeck.neck = false;
    for (const palvictest::HumanOptions& options : {noChest, noNeck})
    {
        TestHuman rig(options);
        SkeletonPose* global = rig.NewPose();
        SkeletonPoseComputeGlobal(rig.GetSkeleton(), *global, *global);
        // The chest node is still there when the human does not map it.
        const float4 chest = global->m_X[11].t;
        auto P = [&](int bone) { return global->m_X[rig.Node(bone)].t; };
        const float4 arms = P(kLeftUpperArm) + P(kRightUpperArm);
        if (!options.chest)
        {
            const float4 spine = GetBodyPartPosition(rig.GetHuman(), *global, kSpine);
            // The weights 0.1 + 0.45 + 0.45 add up to 1, so the two upper arms pull the spine's
            // part most of the way to them.
            EXPECT_NEAR(spine.y, 0.1F * P(kSpine).y + 0.45F * arms.y, 1e-6F) << "spine without a chest";
        }
        else
        {
            const float4 part = GetBodyPartPosition(rig.GetHuman(), *global, kChest);
            // Without a neck the chest's part is the mean of three positions: the chest and both
            // upper arms.
            EXPECT_NEAR(part.y, (chest.y + arms.y) * 0.33333334F, 1e-6F) << "chest without a neck";
        }
    }
    TestHuman rig;
    Human& human = rig.GetHuman();
    SkeletonPose* global = rig.NewPose();
    SkeletonPoseComputeGlobal(rig.GetSkeleton(), *global, *global);
    for (int heavy : {kHips, kChest, kLeftLowerArm})
    {
        SCOPED_TRACE(GetBoneName(heavy));
        std::fill(std::begin(human.m_HumanBoneMass), std::end(human.m_HumanBoneMass), 0.0F);
        // With a single mass the centre must be that bone's part. Using 0.5 rather than 1 also
        // shows that the sum is divided by the total mass: 0.5 * p / 0.5 = p.
        human.m_HumanBoneMass[heavy] = 0.5F;
        const float4 center = ComputeCenterOfMass(human, *global);
        const float4 part = GetBodyPartPosition(human, *global, heavy);
        EXPECT_NEAR(center.x, part.x, 1e-6F);
        EXPECT_NEAR(center.y, part.y, 1e-6F);
        EXPECT_NEAR(center.z, part.z, 1e-6F);
    }
    // A missing bone's mass does not count.
    human.m_HumanBoneMass[kNeck] = 100;
    human.m_HumanBoneIndex[kNeck] = -1;
    EXPECT_NEAR(ComputeCenterOfMass(human, *global).x, GetBodyPartPosition(human, *global, kLeftLowerArm).x, 1e-6F);
}

TEST(PalvicHumanBody, AnOptionalBoneMappedPastTheSkeletonCountsAsMissing)
{
    struct Case
    {
        int bone;
        // Options for a rig that really lacks the bone, which gives the expected results.
        palvictest::HumanOptions without;
    };
    palvictest::HumanOptions noNeck;
    noNeck.neck = false;
    palvictest::HumanOptions noChest;
    noChest.chest = false;
    palvictest::HumanOptions noShoulders;
    noShoulders.shoulders = false;
    const Case cases[] = {{kNeck, noNeck}, {kChest, noChest}, {kLeftShoulder, noShoulders}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetBoneName(c.bone));
        TestHuman damaged;
        TestHuman missing(c.without);
        Human& human = damaged.GetHuman();
        // One index lies far past the end and, in the shoulder case, the other is exactly the node
        // count, the first invalid one, so the bound itself is tested.
        human.m_HumanBoneIndex[c.bone] = static_cast<int32_t>(damaged.GetSkeleton().m_Count) + 40;
        // The noShoulders rig lacks both shoulders, so both have to be damaged for the two humans
        // to match.
        if (c.bone == kLeftShoulder)
            human.m_HumanBoneIndex[kRightShoulder] = static_cast<int32_t>(damaged.GetSkeleton().m_Count);
        HumanPose folded;
        HumanPose expected;
        for (int m = 0; m < HumanPose::kDoFCount; ++m)
            folded.m_DoFArray[m] = expected.m_DoFArray[m] = 0.01F * static_cast<float>(m + 1);
        FoldMissingBoneMuscles(human, folded);
        FoldMissingBoneMuscles(missing.GetHuman(), expected);
        for (int m = 0; m < HumanPose::kDoFCount; ++m)
            EXPECT_EQ(folded.m_DoFArray[m], expected.m_DoFArray[m]) << "muscle " << m;
        SkeletonPose* global = damaged.NewPose();
        SkeletonPoseComputeGlobal(damaged.GetSkeleton(), *global, *global);
        const Human& other = missing.GetHuman();
        // Both humans are measured on the damaged rig's pose, so a difference can only come from
        // the humans and not from the node positions.
        EXPECT_EQ(ComputeCenterOfMass(human, *global), ComputeCenterOfMass(other, *global));
        // The parts whose rules test for the bone.
        for (int part : {kSpine, kChest})
        {
            // The part of the damaged bone itself is left out: the chest case compares only the
            // spine, the others both parts.
            if (part != c.bone)
            {
                EXPECT_EQ(GetBodyPartPosition(human, *global, part), GetBodyPartPosition(other, *global, part));
            }
        }
    }
}

TEST(PalvicHumanBody, GoalAxesKeepTheirStoredFloat)
{
    const float4 leftHand = GetGoalAxisRotation(2);
    EXPECT_EQ(leftHand, float4(0.707107F, 0, 0.707107F, 0));
    // The constant is rounded to six decimals, which puts it a few float steps above the nearest
    // float to the square root of one half. Computing it instead would change these bits.
    EXPECT_EQ(HumanBodyBits(leftHand.x), 0x3F3504F7u);
    EXPECT_NE(leftHand.x, std::sqrt(0.5F)) << "not the exact square root of one half";
    EXPECT_EQ(GetGoalAxisRotation(0), float4(0.5F, -0.5F, 0.5F, 0.5F));
    EXPECT_EQ(GetGoalAxisRotation(1), GetGoalAxisRotation(0));
    EXPECT_EQ(GetGoalAxisRotation(3), float4(0, 0.707107F, 0, 0.707107F));
}

TEST(PalvicHumanBody, AHumanLackingACoreBoneGetsNoMeasuresAndOneReport)
{
    // Must exist before the first measure is taken, or the single report of each human would go
    // uncounted.
    TestSupport::LogCapture log;
    TestHuman noFoot;
    noFoot.GetHuman().m_HumanBoneIndex[kLeftFoot] = -1;
    TestHuman pastTheEnd;
    // An index past the skeleton has to be refused just like -1.
    pastTheEnd.GetHuman().m_HumanBoneIndex[kHead] = 1000;
    for (TestHuman* rig : {&noFoot, &pastTheEnd})
    {
        SkeletonPose* global = rig->NewPose();
        // Three rounds of three measures make nine calls per human, yet the counts below allow one
        // report each.
        for (int repeat = 0; repeat < 3; ++repeat)
        {
            EXPECT_EQ(ComputeCenterOfMass(rig->GetHuman(), *global), float4(0, 0, 0, 0));
            // The fallback orientation is the identity quaternion, which can still be used as a
            // rotation, while positions fall back to zero.
            EXPECT_EQ(ComputeBodyOrientation(rig->GetHuman(), *global), float4(0, 0, 0, 1));
            EXPECT_EQ(GetBodyPartPosition(rig->GetHuman(), *global, kLeftLowerLeg), float4(0, 0, 0, 0));
        }
    }
    EXPECT_EQ(log.CountContaining("lacks its LeftFoot bone"), 1u);
    EXPECT_EQ(log.CountContaining("lacks its Head bone"), 1u);
    Human bare;
    InitHuman(bare);
    // This check makes the report itself; no measure is called on the bare human.
    EXPECT_FALSE(HumanHasCoreBones(bare));
    EXPECT_EQ(log.CountContaining("lacks its skeleton"), 1u);
    // The human is a local whose address a later one may get, so nothing recorded under that
    // address should outlive it.
    ForgetHumanReport(&bare);
}

TEST_F(PalvicMuscleNamesTest, TheModulesStartBuildsTheMuscleCurveNames)
{
    const auto& table = GetMuscleCurveNameTable();
    // Binding by reference keeps the array type, so sizeof sees the whole table: 134 names of 128
    // bytes each.
    EXPECT_EQ(sizeof(table), 134u * 128u);
    struct Case
    {
        int slot;
        const char* name;
    };
    // Six transforms of 7 slots fill 0 to 41: motion, root and four goals, so the right hand
    // starts at 14 + 3 * 7 = 35. The 52 muscles follow from 42, then 20 finger muscles per hand:
    // the left from 94, the right from 114, ending at 133.
    const Case cases[] = {{0, "MotionT.x"},          {6, "MotionQ.w"},
                          {7, "RootT.x"},            {13, "RootQ.w"},
                          {14, "LeftFootT.x"},       {21, "RightFootT.x"},
                          {35, "RightHandT.x"},      {41, "RightHandQ.w"},
                          {42, "Spine Front-Back"},  {93, "Right Hand In-Out"},
                          {94, "LeftHand.Thumb.1 Stretched"}, {95, "LeftHand.Thumb.Spread"},
                          {113, "LeftHand.Little.3 Stretched"}, {114, "RightHand.Thumb.1 Stretched"},
                          {133, "RightHand.Little.3 Stretched"}};
    for (const Case& c : cases)
        EXPECT_STREQ(GetMuscleCurveName(c.slot), c.name) << "slot " << c.slot;
    std::set<std::string> names;
    for (int slot = 0; slot < kMuscleCurveCount; ++slot)
    {
        EXPECT_GT(std::strlen(table[slot]), 0u) << "slot " << slot;
        // Stored as strings, so names are compared by content up to their terminator and a
        // duplicate in two slots makes the set smaller.
        names.insert(table[slot]);
    }
    EXPECT_EQ(names.size(), 134u) << "every slot has a name of its own";
}
