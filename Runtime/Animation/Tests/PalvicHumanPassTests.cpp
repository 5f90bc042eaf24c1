// The humanoid passes after an evaluation on a whole test human: avatar-space
// poses with feet stabilisation and spacing, the IK pass and the retargeting
// onto the avatar skeleton.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Animation/Palvic/HumanLimbs.h"
#include "Runtime/Animation/Palvic/HumanPasses.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"

// Named, so the helpers stay apart from other files compiled in the same unit.
namespace palvichumanpasstest
{
using palvic::float4;
using palvic::xform;
using palvictest::EvaluationRig;
using palvictest::RigClip;
using palvictest::RigKind;

// Feet standing still apart, the left one `drift` m ahead at the clip's end.
RigClip StandingFeet(float drift = 0)
{
    // Goal transforms take seven slots each, translation then rotation, so the right foot's curves
    // start seven after the left's. The feet stand 0.2 apart, at x -0.1 and 0.1, and only the left
    // one can move.
    RigClip clip;
    clip.slots = palvictest::XformLines(palvic::kFirstGoalSlot, {-0.1F, 0.05F, 0, 0}, {-0.1F, 0.05F, drift, 0});
    for (const palvictest::SlotCurve& slot :
         palvictest::XformLines(palvic::kFirstGoalSlot + 7, {0.1F, 0.05F, 0, 0}, {0.1F, 0.05F, 0, 0}))
        clip.slots.push_back(slot);
    // In the same seven-slot layout, offset 1 is the height and offset 6 the quaternion's w, so
    // the root stays 1 up and unturned for the whole clip.
    clip.slots.push_back({palvic::kRootSlot + 1, palvictest::Constant(1)});
    clip.slots.push_back({palvic::kRootSlot + 6, palvictest::Constant(1)});
    return clip;
}

class PalvicHumanPasses : public ::testing::Test
{
protected:
    // TEST_F builds the fixture without arguments, so these tests run on the default clip with no
    // drift.
    explicit PalvicHumanPasses(RigClip clip = StandingFeet())
        : m_Rig(RigKind::kHumanoid, HumanController(), {clip})
    {
    }

    // Static, since the constructor calls it in the initialiser of m_Rig, before that member
    // exists.
    static palvictest::ControllerSpec HumanController()
    {
        palvictest::ControllerSpec spec = palvictest::StatesPlayingClips({0});
        // Both words of the body mask are filled, so the layer leaves out no part of the human.
        spec.layers[0].bodyMask[0] = 0xFFFFFFFFu;
        spec.layers[0].bodyMask[1] = palvic::HumanPoseMask::kFullWord1;
        return spec;
    }

    // A failed fatal assertion here makes gtest skip the test body, so no test touches an unbound
    // rig.
    void SetUp() override { ASSERT_TRUE(m_Rig.Bind()); }

    void Evaluate(float dt) { m_Rig.Evaluate(dt); }
    // Runs after an evaluation and before IKPass, which works on the goals and skeleton poses this
    // leaves behind.
    void AvatarIK() const
    {
        palvic::EvaluateAvatarIK(m_Rig.Avatar(), Rig().Input(), Rig().Output(), Rig().Memory(), Rig().Workspace(),
                                 &Rig().ControllerConstant());
    }
    void IKPass() const
    {
        palvic::RunIKPass(m_Rig.Avatar(), Rig().Input(), Rig().Output(), Rig().Memory(), Rig().Workspace(),
                          &Rig().ControllerConstant());
    }
    // The passes write through these references even from const helpers. The cast is well defined
    // because m_Rig is a non-const member of a fixture that gtest creates non-const.
    EvaluationRig& Rig() const { return const_cast<EvaluationRig&>(m_Rig); }
    palvic::HumanPose& Goal() const { return *Rig().Output().m_GoalPose; }
    palvic::Human& Human() const { return Rig().Human()->GetHuman(); }

    // A copy by value, because the passes change the workspace poses in place and a reference
    // would compare a pose with itself.
    static std::vector<xform> Copy(const palvic::SkeletonPose& pose)
    {
        return std::vector<xform>(pose.m_X.Data(), pose.m_X.Data() + pose.m_X.Size());
    }

    EvaluationRig m_Rig;
};

TEST_F(PalvicHumanPasses, WithAllIKWeightsZeroTheIKPassOnlyStoresTheFeet)
{
    Evaluate(0.1F);
    // Must be cleared before AvatarIK, which gives the foot goals their weights; with it set, a
    // stabilised foot gets weight 1.
    Rig().Workspace().m_IKOnFeet = false;
    AvatarIK();
    const std::vector<xform> local = Copy(*Rig().Workspace().m_HumanSkeletonPoseA);
    const std::vector<xform> global = Copy(*Rig().Workspace().m_HumanSkeletonPoseB);
    IKPass();
    // Compared exactly, so even a solve that landed on the same pose with rounding error would
    // fail.
    EXPECT_EQ(Copy(*Rig().Workspace().m_HumanSkeletonPoseA), local);
    EXPECT_EQ(Copy(*Rig().Workspace().m_HumanSkeletonPoseB), global);
    // The feet are stored even with no weight set, since the next evaluation's stabilisation
    // starts from them.
    EXPECT_EQ(Rig().Memory().m_LeftFootX, Goal().m_GoalArray[0].m_X);
    EXPECT_EQ(Rig().Memory().m_RightFootX, Goal().m_GoalArray[1].m_X);
}

TEST_F(PalvicHumanPasses, GoalWeightsAreZeroAfterAPassWhateverWasAsked)
{
    Evaluate(0.1F);
    AvatarIK();
    // As an IK callback between passes would.
    Goal().m_LookAtWeight = float4(1, 0.5F, 0.5F, 0.5F);
    Goal().m_LookAtPosition = float4(0, 1.5F, 2, 0);
    // Every weight starts above zero, so the zeros found below can only come from the pass.
    for (palvic::HumanGoal& goal : Goal().m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = 1;
    IKPass();
    EXPECT_EQ(Goal().m_LookAtWeight, float4(0, 0, 0, 0));
    for (const palvic::HumanGoal& goal : Goal().m_GoalArray)
    {
        EXPECT_EQ(goal.m_WeightT, 0);
        EXPECT_EQ(goal.m_WeightR, 0);
    }
}

// The clip holds the root constant, so the body's speed is zero and so is the step the foot may
// take. The goal therefore falls back to the stored foot, although that is some 10 m from the
// animated one.
TEST_F(PalvicHumanPasses, WhileTheBodyStandsStillAStabilisedFootStaysWhereItWas)
{
    Evaluate(0.1F);
    AvatarIK();
    IKPass();
    Evaluate(0.1F);
    // The first round has to clear this flag, because a first evaluation skips stabilisation and
    // the checks below would then test nothing.
    ASSERT_FALSE(Rig().Memory().m_FirstEval);
    Rig().Input().m_StabilizeFeet = true;
    Rig().Workspace().m_IKOnFeet = true;
    // The stored foot stands far from where the clip puts it now.
    xform stored = palvictest::MakeX(3, 0.05F, 10, palvictest::QuatAboutY(0.4F));
    // Replaces what IKPass stored in the first round, so it must come after that round and before
    // AvatarIK.
    Rig().Memory().m_LeftFootX = stored;
    AvatarIK();
    EXPECT_EQ(Goal().m_GoalArray[0].m_X, stored) << "exactly";
    EXPECT_EQ(Goal().m_GoalArray[0].m_WeightT, 1);
    EXPECT_EQ(Goal().m_GoalArray[0].m_WeightR, 1);
    EXPECT_EQ(Rig().Memory().m_LeftFootX, stored);
}

TEST_F(PalvicHumanPasses, FeetAreNotStabilisedOnTheFirstEvaluationNorWhilePaused)
{
    for (float dt : {0.1F, 0.0F, -0.1F})
    {
        // Each step trips one condition only: 0.1 runs as a first evaluation with time passing,
        // while 0 and -0.1 run as later evaluations with no forward time.
        const bool first = dt > 0;
        Rig().Memory().m_FirstEval = first;
        Rig().StateMachines(dt);
        Rig().Controller();
        Rig().Workspace().m_IKOnFeet = true;
        const xform stored = palvictest::MakeX(3, 0.05F, 10, palvictest::QuatAboutY(0.4F));
        Rig().Memory().m_LeftFootX = stored;
        // The same evaluation goes through AvatarIK twice, first without stabilisation to get the
        // plain animated goal, then with it. The two must match.
        Rig().Input().m_StabilizeFeet = false;
        AvatarIK();
        const xform animated = Goal().m_GoalArray[0].m_X;
        Rig().Input().m_StabilizeFeet = true;
        AvatarIK();
        const xform& goal = Goal().m_GoalArray[0].m_X;
        const char* name = first ? "first evaluation" : "paused";
        EXPECT_EQ(goal, animated) << name << ": the animated goal";
        // A speed is a distance divided by the time step, so a zero step could otherwise bring
        // infinity or NaN into the goal.
        EXPECT_TRUE(std::isfinite(goal.t.x) && std::isfinite(goal.q.w)) << name;
        EXPECT_EQ(Rig().Memory().m_LeftFootX, stored) << name;
    }
}

TEST_F(PalvicHumanPasses, FeetSpacingMovesTheFeetSidewaysAlongTheirOwnAxesNeverVertically)
{
    Evaluate(0.1F);
    Human().m_FeetSpacing = 0.2F;
    Human().m_Scale = 1.5F;
    // The avatar's scale multiplies the offset again, after spacing and human scale: 0.2 * 1.5 * 2
    // = 0.6 along the foot's own z axis, negative for the left foot.
    Rig().Memory().m_AvatarX.s = float4(2, 2, 2, 1);
    // Feet turned about y and tilted about x.
    const float4 q = palvic::QuatMul(palvictest::QuatAboutY(0.8F), palvictest::RotationAbout(0, 0.5F));
    for (int side = 0; side < 2; ++side)
    {
        palvic::HumanGoal& goal = Goal().m_GoalArray[side];
        goal.m_X = palvictest::MakeX(0, 0.1F, 0, q);
        palvic::StabilizeFoot(side == 0, Rig().Avatar(), Rig().Input(), Rig().Memory(), Rig().Workspace(),
                              Rig().Output());
        float4 along = palvic::QuatRotate(q, float4(0, 0, (side == 0 ? -1.0F : 1.0F) * 0.2F * 1.5F, 0));
        // Dropping y shortens the step and nothing restores its length. For the right foot the
        // result is about 0.378 in x and 0.367 in z.
        along.y = 0;
        EXPECT_NEAR(goal.m_X.t.x, 2 * along.x, 1e-5F) << "side " << side;
        EXPECT_NEAR(goal.m_X.t.z, 2 * along.z, 1e-5F) << "side " << side;
        EXPECT_EQ(goal.m_X.t.y, 0.1F) << "never vertically";
    }
}

TEST_F(PalvicHumanPasses, RetargetingPutsTheHumanSkeletonUnderTheAvatarTransform)
{
    Rig().Memory().m_AvatarX = palvictest::MakeX(5, 0, 1, palvictest::QuatAboutY(0.3F));
    Evaluate(0.1F);
    AvatarIK();
    IKPass();
    const palvic::SkeletonPose& local = *Rig().Workspace().m_HumanSkeletonPoseA;
    palvic::SkeletonPose* fixed = Rig().Human()->NewPose();
    palvic::SkeletonPose* scratch = Rig().Human()->NewPose();
    // The expected pose is built on a copy, with the twist fix applied by hand, so that local
    // keeps the pose the hips are checked against.
    palvic::SkeletonPoseCopy(local, *fixed);
    palvic::HumanFixTwist(Human(), *fixed, *scratch);
    palvic::RetargetToAvatarSkeleton(Rig().Avatar(), Rig().Input(), Rig().Output(), Rig().Memory(),
                                     Rig().Workspace(), &Rig().ControllerConstant());
    const palvic::SkeletonPose& out = *Rig().Output().m_OutputSkeletonPose;
    EXPECT_TRUE(palvictest::NearXform(out.m_X[0], Rig().Memory().m_AvatarX)) << "the Animator root";
    // The output root holds the avatar transform instead of the human root, so the hips' local
    // transform has to absorb the difference. Only the product of the two can be compared.
    EXPECT_TRUE(palvictest::NearXform(palvic::XformMul(out.m_X[0], out.m_X[1]),
                                      palvic::XformMul(local.m_X[0], local.m_X[1])))
        << "the hips keep their place in avatar space";
    const int32_t* index = Rig().Avatar().m_HumanSkeletonIndexArray.Data();
    // Nodes 0 and 1 are checked above. The others keep their local transforms and only move to the
    // avatar index the array gives them.
    for (uint32_t i = 2; i < fixed->m_X.Size(); ++i)
        EXPECT_TRUE(palvictest::NearXform(out.m_X[index[i]], fixed->m_X[i])) << "node " << i;
}

TEST_F(PalvicHumanPasses, AStabilisedFootFollowsItsGoalOnlyAsFastAsTheBodyMoves)
{
    // Steps are metres and turns radians per 0.1 s. A step of 0.2 is 2 m/s, doubled to 4 m/s,
    // which allows 0.4 m. For turns the limits are about 0.175 and 1.75 rad/s.
    struct Case
    {
        const char* name;
        float bodyStep;
        float bodyTurn;
        float expectedStep;
        float expectedTurn;
    };
    // A tenth of a second; the goal 1 m ahead of the stored foot and turned a quarter about y.
    const Case cases[] = {
        {"a body at 0.05 m/s: below 0.1 m/s, the foot stays", 0.005F, 0, 0, 0},
        {"a body at 0.5 m/s: the foot follows as fast", 0.05F, 0, 0.05F, 0},
        {"a body at 2 m/s: above 1 m/s the allowance doubles", 0.2F, 0, 0.4F, 0},
        {"a body turning 0.1 rad/s: below 10 degrees a second, no turn", 0, 0.01F, 0, 0},
        {"a body turning 0.5 rad/s: the foot turns as fast", 0, 0.05F, 0, 0.05F},
        {"a body turning 2 rad/s: above 100 degrees a second the allowance doubles", 0, 0.2F, 0, 0.4F},
    };
    // Without spacing no sideways offset mixes into the goal, so the measured step is the
    // stabilisation alone.
    Human().m_FeetSpacing = 0;
    for (const Case& c : cases)
    {
        // The cases share one rig and StabilizeFoot writes to its memory, so all the state it
        // depends on is set again each time.
        Rig().Memory().m_FirstEval = false;
        Rig().Input().m_StabilizeFeet = true;
        Rig().Input().m_DeltaTime = 0.1F;
        Rig().Memory().m_AvatarX = xform();
        // The body moves along x while the goal lies along z: the allowance comes from how fast
        // the body moves, not from its direction.
        Rig().Workspace().m_BodyX = palvictest::MakeX(c.bodyStep, 0, 0, palvictest::QuatAboutY(c.bodyTurn));
        Rig().Workspace().m_LeftFootSpeedT = Rig().Workspace().m_LeftFootSpeedQ = 0;
        Rig().Memory().m_LeftFootX = xform();
        Goal().m_GoalArray[0].m_X = palvictest::MakeX(0, 0, 1, palvictest::QuatAboutY(1.5707964F));
        palvic::StabilizeFoot(true, Rig().Avatar(), Rig().Input(), Rig().Memory(), Rig().Workspace(), Rig().Output());
        const xform& goal = Goal().m_GoalArray[0].m_X;
        EXPECT_NEAR(goal.t.z, c.expectedStep, 1e-4F) << c.name;
        EXPECT_NEAR(goal.t.x, 0, 1e-5F) << c.name;
        // Translations are zeroed on both sides, so this compares the rotation only.
        EXPECT_TRUE(palvictest::NearXform(palvictest::MakeX(0, 0, 0, goal.q),
                                          palvictest::MakeX(0, 0, 0, palvictest::QuatAboutY(c.expectedTurn))))
            << c.name;
        // StabilizeFoot stores the limited foot itself, without an IK pass, so the next step
        // continues from there.
        EXPECT_EQ(Rig().Memory().m_LeftFootX, goal) << c.name << ": the foot is where its goal now is";
    }
}
} // namespace palvichumanpasstest
