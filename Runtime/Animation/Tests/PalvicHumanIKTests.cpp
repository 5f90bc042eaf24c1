// Human limb solvers and the human IK pass: twist sharing, limb stretch,
// two-bone IK, goal rotations, the look-at and the limb goals on a whole
// human, and the preparation that places a pose on the human's skeleton.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Runtime/Animation/Palvic/BoneDoF.h"
#include "Runtime/Animation/Palvic/HumanBody.h"
#include "Runtime/Animation/Palvic/HumanIK.h"
#include "Runtime/Animation/Palvic/HumanLimbs.h"
#include "Runtime/Animation/TestSupport/PalvicHumanFixture.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using namespace palvic;
using palvictest::RotationAbout;
using palvictest::TestHuman;

namespace
{
// Radians in one degree: multiplying turns degrees into radians, and dividing a measured angle by
// it gives degrees for a readable failure.
constexpr float kHumanIKDegree = 3.14159265F / 180;

// The angle of the rotation between a and b; exact near 0, where acos of
// the dot product is not.
float HumanIKAngleBetween(const float4& a, const float4& b)
{
    // d takes a to b. Its vector part has length sin(angle/2) and |w| is cos(angle/2), so the
    // result lies in 0 to π; the absolute value makes q and -q, which are the same rotation, give
    // the same angle.
    const float4 d = QuatMul(QuatConj(a), b);
    return 2 * std::atan2(Length3(d), std::fabs(d.w));
}

// Divides by both lengths, so the vectors need not be unit, but neither may be zero.
float HumanIKVectorAngle(const float4& a, const float4& b)
{
    // Rounding can push the cosine of near-parallel vectors just past 1, where acos returns NaN;
    // the clamp below gives 0 instead.
    const float c = Dot3(a, b) / (Length3(a) * Length3(b));
    return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c));
}

void ExpectHumanIKPointNear(const float4& actual, const float4& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Looks at the translation's x, y, z and the rotation's four components; anything else an xform
// carries is not tested.
bool HumanIKPoseFinite(const SkeletonPose& pose)
{
    for (uint32_t i = 0; i < pose.m_X.Size(); ++i)
    {
        const xform& x = pose.m_X[i];
        for (float v : {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w})
        {
            if (!std::isfinite(v))
                return false;
        }
    }
    return true;
}

// A chain along +X of unit segments: root, then the left arm's upper arm,
// lower arm and hand as human bones, with swing-twist axes of unit limits.
struct HumanIKChain
{
    // Node 1 stays at the origin and nodes 2 and 3 each sit 1 along their parent's X, so the limb
    // spans x = 0, 1, 2 and reaches 2. The global pose is not filled in here: call Global() before
    // reading it or passing it to a solver.
    HumanIKChain() : allocator(1 << 12)
    {
        skeleton = CreateSkeleton(4, 3, allocator);
        for (int i = 1; i < 4; ++i)
        {
            skeleton->m_Node[i].m_ParentId = i - 1;
            skeleton->m_Node[i].m_AxesId = i - 1;
            Axes& axes = skeleton->m_AxesArray[i - 1];
            axes.m_Type = kAxesSwingTwist;
            // With limits of ±1 a DoF reads as plain radians, which lets the tests compare twists
            // with the angles they put in: a 0.3 rad turn about X reads 0.3. Values past the limit
            // still come back whole, as the 1.1 expected in the twist tests shows.
            axes.m_Limit.m_Min = float4(-1, -1, -1, 0);
            axes.m_Limit.m_Max = float4(1, 1, 1, 0);
        }
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        scratch = CreateSkeletonPose(*skeleton, allocator);
        for (int i = 2; i < 4; ++i)
            local->m_X[i].t = float4(1, 0, 0, 0);
        InitHuman(human);
        human.m_HumanBoneIndex[kLeftUpperArm] = 1;
        human.m_HumanBoneIndex[kLeftLowerArm] = 2;
        human.m_HumanBoneIndex[kLeftHand] = 3;
        human.m_Skeleton.Set(skeleton);
    }
    // Refreshes global from local. The twist functions take no global pose, so the tests call this
    // again before comparing global orientations.
    void Global() { SkeletonPoseComputeGlobal(*skeleton, *local, *global); }
    // The x component of a swing-twist DoF is the turn about the bone's own X axis.
    float Twist(int node) { return SkeletonGetDoF(*skeleton, *local, node).x; }

    // The skeleton and the poses live in this allocator's memory, so the pointers below are valid
    // only as long as the chain itself. Being declared first, it is destroyed last.
    memory::ChainedAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;
    Human human;
};

// The whole human with its poses: local as in the default pose, global to match.
struct HumanIKBody
{
    // The rig is the first member and so is built before this body asks it for poses.
    explicit HumanIKBody(const palvictest::HumanOptions& options = palvictest::HumanOptions()) : rig(options)
    {
        local = rig.NewPose();
        global = rig.NewPose();
        scratch = rig.NewPose();
        SkeletonPoseComputeGlobal(rig.GetSkeleton(), *local, *global);
    }
    float4 Position(int bone) const { return global->m_X[rig.Node(bone)].t; }
    // The bone's global rotation with its post rotation applied. Goal rotations and look
    // directions are compared in this frame: an eye looks along its +X and the head along its -Y.
    float4 Frame(int bone) const
    {
        return ApplyPostRotation(rig.GetHuman(), rig.Node(bone), global->m_X[rig.Node(bone)].q);
    }
    float4 FrameAxis(int bone, const float4& axis) const { return QuatRotate(Frame(bone), axis); }
    // Changes local and global in place, so Position() and Frame() read the solved state
    // afterwards; save what is needed from before the solve first.
    void Solve(const HumanPose& pose) { HumanSolveIK(rig.GetHuman(), pose, *local, *global, *scratch); }
    // The global pose as the local one gives it.
    SkeletonPose* Recomputed()
    {
        // A separate pose keeps the solver's own global pose intact, so a test can check that it
        // agrees with what the solved local pose really produces.
        SkeletonPose* fresh = rig.NewPose();
        SkeletonPoseComputeGlobal(rig.GetSkeleton(), *local, *fresh);
        return fresh;
    }

    TestHuman rig;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;
};

// Unit segments from the origin, the middle bent 0.5 rad about z.
struct HumanIKBentLimb : HumanIKChain
{
    // The end starts at (1 + cos 0.5, sin 0.5), about (1.88, 0.48), which is 2·cos 0.25 ≈ 1.94
    // from the origin. The bend gives the solver an axis to fold about.
    HumanIKBentLimb()
    {
        local->m_X[2].q = RotationAbout(2, 0.5F);
        Global();
    }
    // Nodes 1, 2 and 3 are the top, middle and end of the limb; the end's position is what the
    // goal pulls on.
    void Solve(const float4& goal, float weight) { LimbIK(*skeleton, 1, 2, 3, goal, *local, *global, weight); }
    float4 End() const { return global->m_X[3].t; }
};
} // namespace

TEST(PalvicHumanLimbs, TwoBoneIKReachesBendsStraightAndStopsShortByWeight)
{
    {
        HumanIKBentLimb limb;
        // The goal is about 1.53 away, inside the reach of 2, so the limb must fold further:
        // 2·cos(b/2) = 1.53 gives a bend b of about 1.4 rad, up from 0.5.
        limb.Solve(float4(1.5F, 0.3F, 0, 0), 1);
        ExpectHumanIKPointNear(limb.End(), float4(1.5F, 0.3F, 0, 0), 1e-5F);
        SCOPED_TRACE("the global pose follows the local one");
        HumanIKChain fresh;
        // Only the local pose is copied; a global pose rebuilt from it must put the end in the
        // same place, or the solver updated one pose without the other.
        SkeletonPoseCopy(*limb.local, *fresh.local);
        fresh.Global();
        ExpectHumanIKPointNear(fresh.global->m_X[3].t, limb.End(), 1e-5F);
    }
    {
        HumanIKBentLimb limb;
        // At distance 3 the goal lies beyond the reach of 2, so the best the limb can do is to end
        // at (2, 0, 0).
        limb.Solve(float4(3, 0, 0, 0), 1);
        ExpectHumanIKPointNear(limb.End(), float4(2, 0, 0, 0), 1e-4F);
        const float4 middle = limb.global->m_X[2].t;
        EXPECT_NEAR(middle.y, 0, 1e-4F) << "straight, pointing at the goal";
    }
    {
        HumanIKBentLimb limb;
        const float4 goal(1.5F, 0.3F, 0, 0);
        // Starts at about 0.42. Half weight has to land between this and zero, hence one lower and
        // one upper bound below.
        const float before = Length3(limb.End() - goal);
        limb.Solve(goal, 0.5F);
        const float after = Length3(limb.End() - goal);
        // The top bone aims the end at the goal, then gives back only (1 - w)⁴ of its turn.
        EXPECT_LT(HumanIKVectorAngle(limb.End(), goal), 0.05F);
        EXPECT_GT(after, 0.01F) << "stops short";
        EXPECT_LT(after, before);
    }
    {
        HumanIKBentLimb limb;
        const xform middleBefore = limb.local->m_X[2];
        limb.Solve(float4(1.5F, 0.3F, 0, 0), 0);
        EXPECT_LT(HumanIKAngleBetween(limb.local->m_X[2].q, middleBefore.q), 1e-5F) << "weight 0 keeps the bend";
    }
}

TEST(PalvicHumanLimbs, AStraightLimbOrAGoalOnThePivotGivesNoNaN)
{
    // Straight along a line turned 0.3 rad about z: no bend axis.
    HumanIKChain limb;
    limb.local->m_X[1].q = RotationAbout(2, 0.3F);
    limb.Global();
    const float4 line(std::cos(0.3F), std::sin(0.3F), 0, 0);
    // The goal is 1.5 along the limb's own line. Reaching it would need a bend, but a straight
    // limb does not say in which plane, so the solver must neither invent an axis nor normalise a
    // zero vector; the end stays at distance 2.
    LimbIK(*limb.skeleton, 1, 2, 3, line * 1.5F, *limb.local, *limb.global, 1);
    EXPECT_TRUE(HumanIKPoseFinite(*limb.local));
    EXPECT_TRUE(HumanIKPoseFinite(*limb.global));
    EXPECT_LT(HumanIKAngleBetween(limb.local->m_X[2].q, float4(0, 0, 0, 1)), 1e-5F) << "the middle is left alone";
    ExpectHumanIKPointNear(limb.global->m_X[3].t, line * 2, 1e-5F);
    // Node 1 sits at the origin, so this goal is on the top bone's pivot and gives no direction to
    // aim at. Only finite results are asked for.
    LimbIK(*limb.skeleton, 1, 2, 3, float4(0, 0, 0, 0), *limb.local, *limb.global, 1);
    EXPECT_TRUE(HumanIKPoseFinite(*limb.global));
    // Look-at with the target, or the look point, on the bone's pivot.
    xform bone;
    bone.t = float4(1, 2, 3, 0);
    // The target equals the pivot, so there is no direction to turn toward and the result is
    // exactly the identity, even at full weight.
    EXPECT_EQ(LookAtBoneRotation(bone, float4(0, 0, 0, 0), float4(0, 0, 0, 1), float4(1, 0, 0, 0), bone.t, 1),
              float4(0, 0, 0, 1));
    const float4 target(1, 2, 5, 0);
    // Look point = F - v·|T - F| = (1, 2, 3) = the pivot.
    EXPECT_EQ(LookAtBoneRotation(bone, float4(3, 2, 3, 0), float4(0, 0, 0, 1), float4(1, 0, 0, 0), float4(3, 2, 5, 0), 1),
              float4(0, 0, 0, 1));
    // The counterpart of the two cases above: with the look vector reversed and starting at the
    // pivot, the look point is (3, 2, 3), 90° away from the target as seen from the bone. A real
    // turn must come out, so the identities above are not just what the function returns every
    // time.
    EXPECT_NE(LookAtBoneRotation(bone, bone.t, float4(0, 0, 0, 1), float4(-1, 0, 0, 0), target, 1), float4(0, 0, 0, 1));
}

TEST(PalvicHumanLimbs, StretchGrowsTheLowerSegmentsOnlyNearTheLimbsReach)
{
    struct Case
    {
        float reach;
        float factor;
    };
    // Reach is the goal's distance as a share of the limb's length, factor the expected growth of
    // each lower segment. Stretching starts at 1 - 0.05 and is full at 1 + 0.05. In between the
    // numbers fit 1 + 0.05·u², with u running from 0 to 1: at reach 1, u = 0.5 and the factor is 1
    // + 0.05·0.25 = 1.0125.
    const Case cases[] = {{0.5F, 1}, {0.95F, 1}, {1.0F, 1.0125F}, {1.05F, 1.05F}, {1.5F, 1.05F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "reach " << c.reach);
        HumanIKChain limb;
        limb.Global();
        // The limb is 2 long, so 2·reach places the goal. The 0.05 is the largest share by which
        // the segments may grow, which is why reach 1.5 gives no more than 1.05.
        LimbStretch(*limb.skeleton, 1, 2, 3, float4(2 * c.reach, 0, 0, 0), 0.05F, *limb.local, *limb.global);
        // The segments rest at length 1, so the local x offset is the factor itself.
        EXPECT_NEAR(limb.local->m_X[2].t.x, c.factor, 1e-6F);
        EXPECT_NEAR(limb.local->m_X[3].t.x, c.factor, 1e-6F);
        EXPECT_EQ(limb.local->m_X[1].t, float4(0, 0, 0, 0)) << "the top stays";
    }
}

TEST(PalvicHumanLimbs, ATwistPairKeepsWeightTimesTheUpperTwistAndTheLowerOrientation)
{
    struct Case
    {
        float weight;
        float upper;
        float lower;
        float swing;
    };
    // The upper bone keeps weight·0.3 and the rest is added to the lower bone's 0.8. At weight 0.5
    // that is 0.15 and 0.8 + 0.15 = 0.95; at weight 0 the whole 0.3 moves down, giving 1.1.
    const Case cases[] = {{0.5F, 0.15F, 0.95F, 0}, {1, 0.3F, 0.8F, 0}, {0, 0, 1.1F, 0}, {0.5F, 0.15F, 0.95F, 0.4F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight << " swing " << c.swing);
        HumanIKChain chain;
        // The twist is applied first and the swing on top, so the bone's X axis is moved by the
        // swing alone. That is why taking twist away must leave upperAxis where it was.
        chain.local->m_X[2].q = QuatMul(RotationAbout(1, c.swing), RotationAbout(0, 0.3F));
        chain.local->m_X[3].q = RotationAbout(0, 0.8F);
        chain.Global();
        const float4 lowerBefore = chain.global->m_X[3].q;
        const float4 upperAxis = QuatRotate(chain.global->m_X[2].q, float4(1, 0, 0, 0));
        // The upper bone of the pair is the lower arm, node 2, and the lower one the hand, node 3.
        // Their bone slots must be mapped in the human, as the chain's constructor does.
        HumanTwistPair(chain.human, *chain.local, *chain.scratch, kLeftLowerArm, kLeftHand, c.weight);
        chain.Global();
        EXPECT_NEAR(chain.Twist(2), c.upper, 1e-4F);
        EXPECT_LT(HumanIKAngleBetween(chain.global->m_X[3].q, lowerBefore), 1e-4F) << "lower orientation kept";
        EXPECT_LT(HumanIKVectorAngle(QuatRotate(chain.global->m_X[2].q, float4(1, 0, 0, 0)), upperAxis), 1e-4F);
        if (c.swing == 0)
        {
            EXPECT_NEAR(chain.Twist(3), c.lower, 1e-4F);
        }
    }
}

TEST(PalvicHumanLimbs, TheEndTwistMovesIntoTheMiddleBone)
{
    {
        HumanIKChain chain;
        chain.local->m_X[2].q = RotationAbout(0, 0.3F);
        chain.local->m_X[3].q = RotationAbout(0, 0.8F);
        // Both bones hold pure twist, so the middle ends with 0.3 + 0.8 = 1.1 and nothing is left
        // in the end bone.
        HumanFixEndTwist(chain.human, *chain.local, *chain.scratch, kLeftLowerArm, kLeftHand);
        EXPECT_NEAR(chain.Twist(2), 1.1F, 1e-4F);
        EXPECT_LT(HumanIKAngleBetween(chain.local->m_X[3].q, float4(0, 0, 0, 1)), 1e-4F);
    }
    {
        HumanIKChain chain;
        chain.local->m_X[3].q = QuatMul(RotationAbout(1, 0.5F), RotationAbout(0, 0.8F));
        chain.Global();
        const float4 endBefore = chain.global->m_X[3].q;
        HumanFixEndTwist(chain.human, *chain.local, *chain.scratch, kLeftLowerArm, kLeftHand);
        chain.Global();
        EXPECT_NEAR(chain.Twist(2), 0.8F, 1e-4F);
        EXPECT_NEAR(chain.Twist(3), 0, 1e-4F) << "only the swing is left";
        // To keep the hand's global orientation, its local rotation becomes
        // Rx(-0.8)·Ry(0.5)·Rx(0.8): still a 0.5 rad turn, but about an axis rotated within the YZ
        // plane. Comparing the angle, not the quaternion, allows for that.
        EXPECT_NEAR(HumanIKAngleBetween(chain.local->m_X[3].q, float4(0, 0, 0, 1)), 0.5F, 1e-4F);
        EXPECT_LT(HumanIKAngleBetween(chain.global->m_X[3].q, endBefore), 1e-4F);
    }
}

TEST(PalvicHumanLimbs, FixTwistPassesTwistDownFirstThenTakesItFromAbove)
{
    HumanIKChain chain;
    chain.human.m_ArmTwist = 0.5F;
    chain.human.m_ForeArmTwist = 0.5F;
    chain.local->m_X[1].q = RotationAbout(0, 0.6F);
    chain.local->m_X[2].q = RotationAbout(0, 0.4F);
    chain.Global();
    const float4 handBefore = chain.global->m_X[3].q;
    // The order shows in the result. Starting with the upper arm would raise the lower arm to 0.7
    // before it shares with the hand, ending at 0.3, 0.35 and 0.35. In either order the three
    // still add up to the original 1.0, so the hand keeps its global orientation.
    HumanFixTwist(chain.human, *chain.local, *chain.scratch);
    chain.Global();
    // Lower arm to hand first (0.4 → 0.2), then upper arm to lower arm (0.6 → 0.3, lower arm 0.2 + 0.3).
    EXPECT_NEAR(chain.Twist(1), 0.3F, 1e-4F);
    EXPECT_NEAR(chain.Twist(2), 0.5F, 1e-4F);
    EXPECT_NEAR(chain.Twist(3), 0.2F, 1e-4F);
    EXPECT_LT(HumanIKAngleBetween(chain.global->m_X[3].q, handBefore), 1e-4F);
}

// Targets are set but the weights keep their defaults, so the test also relies on a new HumanPose
// having zero weights.
TEST(PalvicHumanIK, ZeroWeightsChangeNothing)
{
    HumanIKBody body;
    HumanPose pose;
    pose.m_LookAtPosition = float4(1, 1.5F, 2, 0);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X.t = float4(0.3F, 0.5F, 0.4F, 0);
    const SkeletonPose* before = body.rig.NewPose();
    SkeletonPoseCopy(*body.local, *const_cast<SkeletonPose*>(before));
    // The comparison below is exact. A step with zero weight has to leave the local pose alone;
    // rebuilding it from the global one could already differ by rounding.
    body.Solve(pose);
    for (uint32_t i = 0; i < body.local->m_X.Size(); ++i)
        EXPECT_EQ(body.local->m_X[i], before->m_X[i]) << "node " << i;
}

TEST(PalvicHumanIK, EyesWeightOnePointsEachEyeAtTheTargetAndMovesNothingElse)
{
    HumanIKBody body;
    HumanPose pose;
    pose.m_LookAtPosition = float4(0.5F, 1.9F, 1.5F, 0);
    // The look-at weights are, in order, clamp, body, head and eyes.
    pose.m_LookAtWeight = float4(0, 0, 0, 1);
    const xform headBefore = body.local->m_X[body.rig.Node(kHead)];
    body.Solve(pose);
    for (int eye : {kLeftEye, kRightEye})
    {
        SCOPED_TRACE(GetBoneName(eye));
        // Measured from each eye's own pivot, so the two eyes converge on the target and do not
        // merely look in parallel.
        const float4 wanted = pose.m_LookAtPosition - body.Position(eye);
        EXPECT_LT(HumanIKVectorAngle(body.FrameAxis(eye, float4(1, 0, 0, 0)), wanted), 1e-4F);
    }
    EXPECT_EQ(body.local->m_X[body.rig.Node(kHead)], headBefore);
}

TEST(PalvicHumanIK, HeadWeightOneTurnsTheNeckHalfWayAndTheHeadOntoTheTarget)
{
    HumanIKBody body;
    const float4 head = body.Position(kHead);
    const float yaw = 50 * kHumanIKDegree;
    HumanPose pose;
    // The target is only about 0.58 from the head's pivot. That close, the offset between the
    // pivot and the eyes matters, which makes one single turn of the head too coarse.
    pose.m_LookAtPosition = head + float4(std::sin(yaw), 0.6F, std::cos(yaw), 0) * 0.5F;
    pose.m_LookAtWeight = float4(0, 0, 1, 0);
    body.Solve(pose);
    // Comparing with the identity measures the neck's whole turn, as its local rotation starts
    // there. The bounds, 17.5° to 32.5°, bracket half of the 50° yaw loosely because the target is
    // also raised.
    const float neck = HumanIKAngleBetween(body.local->m_X[body.rig.Node(kNeck)].q, float4(0, 0, 0, 1));
    EXPECT_GT(neck, yaw * 0.35F);
    EXPECT_LT(neck, yaw * 0.65F);
    // The look starts between the eyes, off the head's pivot.
    const SkeletonPose* fresh = body.Recomputed();
    const float4 eyes = (fresh->m_X[body.rig.Node(kLeftEye)].t + fresh->m_X[body.rig.Node(kRightEye)].t) * 0.5F;
    const float4 look = body.FrameAxis(kHead, float4(0, -1, 0, 0));
    // A near target above: one turn leaves the head about 0.03° off; the three come within 1e-4 rad.
    EXPECT_LT(HumanIKVectorAngle(look, pose.m_LookAtPosition - eyes), 1e-4F);
    EXPECT_EQ(body.local->m_X[body.rig.Node(kSpine)].q, float4(0, 0, 0, 1)) << "no body weight";
}

TEST(PalvicHumanIK, BodyWeightTurnsSpineAndChestTowardTheTarget)
{
    HumanIKBody body;
    HumanPose pose;
    // The target is 45° to the side of the forward direction +Z.
    pose.m_LookAtPosition = body.Position(kHead) + float4(2, 0, 2, 0);
    pose.m_LookAtWeight = float4(0, 1, 0, 0);
    body.Solve(pose);
    EXPECT_GT(HumanIKAngleBetween(body.local->m_X[body.rig.Node(kSpine)].q, float4(0, 0, 0, 1)), 5 * kHumanIKDegree);
    EXPECT_GT(HumanIKAngleBetween(body.local->m_X[body.rig.Node(kChest)].q, float4(0, 0, 0, 1)), 5 * kHumanIKDegree);
    const float4 look = body.FrameAxis(kHead, float4(0, -1, 0, 0));
    // With no head weight the head is only carried along by spine and chest. It began 45° away
    // from this direction, so anything less means the body turned the right way.
    EXPECT_LT(HumanIKVectorAngle(look, float4(1, 0, 1, 0)), 45 * kHumanIKDegree);
}

TEST(PalvicHumanIK, TheClampPullsFarTargetsTowardTheLookDirection)
{
    struct Case
    {
        float clamp;
        float degrees;
        float turned;
    };
    // Clamp 1: 48° off still turns the eyes about 37°; a clamp of 0.5 leaves
    // targets under 90° alone.
    const Case cases[] = {{1, 48, 36.6F}, {0.5F, 80, 80}, {0, 120, 120}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "clamp " << c.clamp << " target " << c.degrees << " degrees off");
        HumanIKBody body;
        // Taken before the solve, and the target is 20 away, so the left eye's small offset from
        // the midpoint barely changes the angle. The 1.5° tolerance takes up the rest.
        const float4 eyes = (body.Position(kLeftEye) + body.Position(kRightEye)) * 0.5F;
        const float angle = c.degrees * kHumanIKDegree;
        HumanPose pose;
        pose.m_LookAtPosition = eyes + float4(std::sin(angle), 0, std::cos(angle), 0) * 20;
        pose.m_LookAtWeight = float4(c.clamp, 0, 0, 1);
        body.Solve(pose);
        const float4 eyeLook = body.FrameAxis(kLeftEye, float4(1, 0, 0, 0));
        EXPECT_NEAR(HumanIKVectorAngle(eyeLook, float4(0, 0, 1, 0)) / kHumanIKDegree, c.turned, 1.5F);
    }
}

TEST(PalvicHumanIK, PositionGoalsAreReachedWithTheStretchJustBeyondReach)
{
    HumanIKBody body;
    HumanPose pose;
    // Goals are indexed 0 left foot, 1 right foot, 2 left hand, 3 right hand. This one is raised
    // toward the hip, within reach without stretching.
    const float4 leftFoot = body.Position(kLeftFoot) + float4(0.1F, 0.2F, 0.25F, 0);
    pose.m_GoalArray[0].m_X.t = leftFoot;
    pose.m_GoalArray[0].m_WeightT = 1;
    const float4 shoulder = body.Position(kRightUpperArm);
    const float armLength = Length3(body.Position(kRightHand) - shoulder);
    // 4 % beyond the arm's reach: the stretch of 0.05 makes up for it.
    const float4 direction(0.6F, -0.3F, 0.7F, 0);
    // Dividing by the direction's length, about 0.97, makes the distance exactly 1.04 arm lengths.
    // By the stretch curve u = 0.9 there, so the arm grows by 0.05·0.81 ≈ 4.05 %, just enough to
    // arrive.
    const float4 reaching = shoulder + direction * (1.04F * armLength / Length3(direction));
    pose.m_GoalArray[3].m_X.t = reaching;
    pose.m_GoalArray[3].m_WeightT = 1;
    body.Solve(pose);
    ExpectHumanIKPointNear(body.Position(kLeftFoot), leftFoot, 1e-4F);
    ExpectHumanIKPointNear(body.Position(kRightHand), reaching, 1e-3F);
    const SkeletonPose* fresh = body.Recomputed();
    ExpectHumanIKPointNear(fresh->m_X[body.rig.Node(kRightHand)].t, reaching, 1e-3F);
    EXPECT_GT(body.local->m_X[body.rig.Node(kRightLowerArm)].t.x, 0.3F) << "stretched";
}

TEST(PalvicHumanIK, ARotationOnlyGoalTurnsTheEndBoneAndItsTwistEndsInTheMiddleBone)
{
    HumanIKBody body;
    const float4 handBefore = body.Position(kLeftHand);
    const float4 upperBefore = body.local->m_X[body.rig.Node(kLeftUpperArm)].q;
    // The lower arm's twist need not be zero in the default pose, so only its change is compared
    // later.
    const float twistBefore = SkeletonGetDoF(body.rig.GetSkeleton(), *body.local, body.rig.Node(kLeftLowerArm)).x;
    HumanPose pose;
    // The turns are multiplied on the right, so they act about the hand's own axes: 0.6 rad of
    // twist about X and 0.3 rad of swing about Y.
    const float4 wanted = QuatMul(body.Frame(kLeftHand), QuatMul(RotationAbout(0, 0.6F), RotationAbout(1, 0.3F)));
    pose.m_GoalArray[2].m_X.q = wanted;
    pose.m_GoalArray[2].m_WeightR = 1;
    body.Solve(pose);
    EXPECT_LT(HumanIKAngleBetween(body.Frame(kLeftHand), wanted), 1e-4F);
    ExpectHumanIKPointNear(body.Position(kLeftHand), handBefore, 1e-5F);
    // Exact equality: with no position weight the arm is not solved, so nothing may write to the
    // upper arm.
    EXPECT_EQ(body.local->m_X[body.rig.Node(kLeftUpperArm)].q, upperBefore);
    const Skeleton& skeleton = body.rig.GetSkeleton();
    EXPECT_NEAR(SkeletonGetDoF(skeleton, *body.local, body.rig.Node(kLeftHand)).x, 0, 1e-4F) << "no twist left";
    EXPECT_NEAR(SkeletonGetDoF(skeleton, *body.local, body.rig.Node(kLeftLowerArm)).x - twistBefore, 0.6F, 0.05F);
    // Moving the twist to the lower arm changes two local rotations. Rebuilding from them must
    // give the hand the same global rotation, or the goal would be lost as soon as the pose is
    // recomputed.
    const SkeletonPose* fresh = body.Recomputed();
    EXPECT_LT(HumanIKAngleBetween(fresh->m_X[body.rig.Node(kLeftHand)].q, body.global->m_X[body.rig.Node(kLeftHand)].q),
              1e-5F);
}

TEST(PalvicHumanIK, HumansWithoutTheirOptionalBonesStillSolve)
{
    palvictest::HumanOptions noChest;
    noChest.chest = false;
    palvictest::HumanOptions noNeck;
    noNeck.neck = false;
    palvictest::HumanOptions noEyes;
    noEyes.eyes = false;
    palvictest::HumanOptions noShoulders;
    noShoulders.shoulders = false;
    // Four humans, each lacking one kind of optional bone, so a failure comes from that bone
    // alone.
    for (const palvictest::HumanOptions& options : {noChest, noNeck, noEyes, noShoulders})
    {
        HumanIKBody body(options);
        HumanPose pose;
        pose.m_LookAtPosition = body.Position(kHead) + float4(1, 0.3F, 2, 0);
        pose.m_LookAtWeight = float4(0.5F, 1, 1, 1);
        const float4 reach = body.Position(kLeftHand) + float4(0.1F, -0.1F, 0.2F, 0);
        pose.m_GoalArray[2].m_X.t = reach;
        pose.m_GoalArray[2].m_WeightT = 1;
        body.Solve(pose);
        EXPECT_TRUE(HumanIKPoseFinite(*body.local));
        // The look-at turns the body, and the arm with it, in the same call. The hand still
        // arrives, which holds only if the limb goals are solved against the body as already
        // turned.
        ExpectHumanIKPointNear(body.Position(kLeftHand), reach, 1e-4F);
        const float4 look = body.FrameAxis(kHead, float4(0, -1, 0, 0));
        // Measured from the head's pivot although the look may start between the eyes, hence the
        // wide 10°.
        EXPECT_LT(HumanIKVectorAngle(look, pose.m_LookAtPosition - body.Position(kHead)), 10 * kHumanIKDegree);
    }
}

TEST(PalvicHumanIK, ADefaultPoseThatDoesNotReachTheEyesLooksFromTheHead)
{
    // The stored default pose is cut off at the left eye's node, so that node and those after it
    // have no default there. A solver that indexed it by skeleton node without checking its count
    // would read past the end.
    HumanIKBody body;
    // Stored shorter than the skeleton: the eyes' default positions are not there.
    body.rig.GetHuman().m_SkeletonPose->m_X.m_Count = static_cast<uint32_t>(body.rig.Node(kLeftEye));
    const float4 head = body.Position(kHead);
    const float yaw = 50 * kHumanIKDegree;
    HumanPose pose;
    pose.m_LookAtPosition = head + float4(std::sin(yaw), 0.6F, std::cos(yaw), 0) * 0.5F;
    pose.m_LookAtWeight = float4(0, 0, 1, 0);
    body.Solve(pose);
    EXPECT_TRUE(HumanIKPoseFinite(*body.local));
    const float4 look = body.FrameAxis(kHead, float4(0, -1, 0, 0));
    // The same target as in the head test, but the look is held to 1e-4 from the head's pivot, not
    // from the midpoint of the eyes.
    EXPECT_LT(HumanIKVectorAngle(look, pose.m_LookAtPosition - body.Position(kHead)), 1e-4F);
}

TEST(PalvicHumanIK, AHumanLackingACoreBoneGetsNoIK)
{
    TestSupport::LogCapture log;
    HumanIKBody body;
    // An index of -1 marks a bone the human does not have.
    body.rig.GetHuman().m_HumanBoneIndex[kRightLowerArm] = -1;
    HumanPose pose;
    pose.m_LookAtWeight = float4(1, 1, 1, 1);
    pose.m_LookAtPosition = float4(1, 1, 1, 0);
    pose.m_GoalArray[3].m_WeightT = pose.m_GoalArray[3].m_WeightR = 1;
    const SkeletonPose* before = body.rig.NewPose();
    SkeletonPoseCopy(*body.local, *const_cast<SkeletonPose*>(before));
    // Solved twice to show that the report is made once, not per call. The look-at is left out
    // too, though it does not need the missing arm bone.
    body.Solve(pose);
    body.Solve(pose);
    for (uint32_t i = 0; i < body.local->m_X.Size(); ++i)
        EXPECT_EQ(body.local->m_X[i], before->m_X[i]) << "node " << i;
    EXPECT_EQ(log.CountContaining("lacks its RightLowerArm bone"), 1u);
}

TEST(PalvicHumanIK, PreparationStandsTheBodysCentreAndOrientationAtTheRoot)
{
    TestHuman rig;
    Human& human = rig.GetHuman();
    human.m_Scale = 2;
    HumanPose pose;
    // Varied muscle values within ±0.2, so that the limbs are not symmetric. Muscle 18 gets
    // 0.2·sin 18 ≈ -0.15, which the last check reads back from the left upper leg's z.
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        pose.m_DoFArray[m] = 0.2F * std::sin(static_cast<float>(m));
    pose.m_RootX.t = float4(0.5F, 0.9F, -0.2F, 0);
    pose.m_RootX.q = RotationAbout(1, 0.7F);
    pose.m_GoalArray[0].m_X.t = float4(0.1F, 0, 0.2F, 0);
    pose.m_GoalArray[0].m_X.q = RotationAbout(2, 0.5F);
    xform avatar;
    avatar.t = float4(3, 0, 1, 0);
    avatar.q = RotationAbout(1, -0.3F);
    HumanPose output;
    SkeletonPose* local = rig.NewPose();
    SkeletonPose* global = rig.NewPose();
    PrepareHumanIK(human, pose, nullptr, avatar, output, *local, *global);
    xform scaledRoot = pose.m_RootX;
    // The human's scale applies to the pose's root before the avatar's transform, so the avatar's
    // own offset (3, 0, 1) is not doubled. The root ends at height 2·0.9 = 1.8 with a yaw of 0.7 -
    // 0.3 = 0.4 rad.
    scaledRoot.t = scaledRoot.t * 2;
    const xform root = XformMul(avatar, scaledRoot);
    ExpectHumanIKPointNear(output.m_RootX.t, root.t, 1e-5F);
    // The centre of mass depends on how the limbs are posed, so the skeleton can be placed only
    // once the muscles have been applied.
    ExpectHumanIKPointNear(ComputeCenterOfMass(human, *global), root.t, 1e-4F);
    EXPECT_LT(HumanIKAngleBetween(ComputeBodyOrientation(human, *global), root.q), 1e-4F);
    // The foot goal: scaled, in avatar space, then back along its X by the foot's length.
    xform goal = pose.m_GoalArray[0].m_X;
    goal.t = goal.t * 2;
    goal = XformMul(avatar, goal);
    // The 0.08 is subtracted along the goal's rotated X as it is, not multiplied by the scale of
    // 2.
    const float4 expected = goal.t + QuatRotate(goal.q, float4(-0.08F, 0, 0, 0));
    ExpectHumanIKPointNear(output.m_GoalArray[0].m_X.t, expected, 1e-5F);
    // The muscles drive the bones.
    EXPECT_NEAR(SkeletonGetDoF(rig.GetSkeleton(), *local, rig.Node(kLeftUpperLeg)).z, pose.m_DoFArray[18], 1e-4F);
}

TEST(PalvicHumanIK, TargetsThatAreNotNumbersLeaveTheirStepsOutWithOneReport)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* what;
        // The lambdas below capture nothing and so convert to a plain function pointer; the NaN is
        // passed in for that reason.
        void (*spoil)(HumanPose& pose, float nan);
    };
    // Each name is also part of the expected log text, so it must match the wording of the report.
    // Full weights make sure the spoiled step would otherwise run.
    const Case cases[] = {{"look-at target",
                           [](HumanPose& pose, float bad) {
                               pose.m_LookAtPosition = float4(bad, 1, 1, 0);
                               pose.m_LookAtWeight = float4(1, 1, 1, 1);
                           }},
                          {"goal position",
                           [](HumanPose& pose, float bad) {
                               pose.m_GoalArray[0].m_X.t = float4(0, bad, 0, 0);
                               pose.m_GoalArray[0].m_WeightT = 1;
                           }},
                          {"goal rotation", [](HumanPose& pose, float bad) {
                               pose.m_GoalArray[1].m_X.q = float4(0, 0, bad, 1);
                               pose.m_GoalArray[1].m_WeightR = 1;
                           }}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestSupport::LogCapture log;
        HumanIKBody body;
        HumanPose pose;
        c.spoil(pose, nan);
        // A good goal still counts.
        const float4 reach = body.Position(kRightHand) + float4(-0.1F, 0.1F, 0.2F, 0);
        pose.m_GoalArray[3].m_X.t = reach;
        pose.m_GoalArray[3].m_WeightT = 1;
        const SkeletonPose* before = body.rig.NewPose();
        SkeletonPoseCopy(*body.local, *const_cast<SkeletonPose*>(before));
        body.Solve(pose);
        body.Solve(pose);
        EXPECT_TRUE(HumanIKPoseFinite(*body.local));
        EXPECT_TRUE(HumanIKPoseFinite(*body.global));
        // These bones belong to the look-at and the two legs, and no case gives them a usable
        // target, so they must stay exactly as they were. The valid right hand goal moves only its
        // arm.
        for (int bone : {kHead, kNeck, kLeftEye, kLeftUpperLeg, kLeftLowerLeg, kRightFoot, kRightLowerLeg})
            EXPECT_EQ(body.local->m_X[body.rig.Node(bone)], before->m_X[body.rig.Node(bone)]) << GetBoneName(bone);
        ExpectHumanIKPointNear(body.Position(kRightHand), reach, 1e-4F);
        EXPECT_EQ(log.CountContaining(std::string("IK ") + c.what + " is not a finite value"), 1u);
    }
    HumanIKBentLimb limb;
    const xform middle = limb.local->m_X[2];
    const xform top = limb.local->m_X[1];
    // The limb functions are also called directly, without the human pass in front: each has to
    // turn down a NaN goal by itself and leave the local pose exactly as it was.
    LimbStretch(*limb.skeleton, 1, 2, 3, float4(nan, 0, 0, 0), 0.05F, *limb.local, *limb.global);
    limb.Solve(float4(nan, 0, 0, 0), 1);
    EXPECT_EQ(limb.local->m_X[2], middle);
    EXPECT_EQ(limb.local->m_X[1], top);
}
