// Humanoid clip evaluation: the pose relative to the motion frame, the frame
// from motion curves or from the root, the match target, loop blending and
// mirroring.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include "Runtime/Animation/Palvic/ClipMotion.h"
#include "Runtime/Animation/TestSupport/PalvicMotionClip.h"

using namespace palvic;
using palvictest::Constant;
using palvictest::Inv;
using palvictest::Line;
using palvictest::MakeX;
using palvictest::NearXform;
using palvictest::PalvicMotionClip;
using palvictest::QuatAboutY;
using palvictest::SlotCurve;
using palvictest::XformLines;

namespace
{
xform Mul(const xform& a, const xform& b) { return XformMul(a, b); }
xform Mul(const xform& a, const xform& b, const xform& c) { return XformMul(XformMul(a, b), c); }

xform Mirror(xform x)
{
    x.t.x = -x.t.x;
    x.q.y = -x.q.y;
    x.q.z = -x.q.z;
    return x;
}

xform Turned(xform x, float4 halfTurn)
{
    x.q = QuatNormalize(QuatMul(x.q, halfTurn));
    return x;
}

const float4 kTilt = QuatNormalize(QuatMul(QuatAboutY(0.4F), float4(std::sin(0.15F), 0, 0, std::cos(0.15F))));

// A seven-slot transform whose translation runs from t0 to t1 and whose
// rotation is held at q.
std::vector<SlotCurve> HeldRotation(int firstSlot, float4 t0, float4 t1, float4 q)
{
    return {{firstSlot + 0, Line(t0.x, t1.x)}, {firstSlot + 1, Line(t0.y, t1.y)}, {firstSlot + 2, Line(t0.z, t1.z)},
            {firstSlot + 3, Constant(q.x)},    {firstSlot + 4, Constant(q.y)},    {firstSlot + 5, Constant(q.z)},
            {firstSlot + 6, Constant(q.w)}};
}

// The root walks 2 m along x per pass at height 1, turning from 0 to 60
// degrees; the feet sit below and beside it; the hands out to the sides;
// muscles 0, 20 and 51 and finger 3 of each hand move.
std::vector<SlotCurve> HumanSlots(bool motionCurves, bool tiltedRoot = false)
{
    std::vector<SlotCurve> slots;
    auto add = [&slots](const std::vector<SlotCurve>& more) { slots.insert(slots.end(), more.begin(), more.end()); };
    if (tiltedRoot)
        add(HeldRotation(kRootSlot, float4(0, 1, 0, 0), float4(2, 1, 0, 0), kTilt));
    else
        add(XformLines(kRootSlot, float4(0, 1, 0, 0), float4(2, 1, 0, 0), 0, 1.0472F));
    add(XformLines(kFirstGoalSlot + 0, float4(-0.2F, -0.9F, 0, 0), float4(-0.2F, -0.8F, 0.3F, 0), 0, 0.2F));
    add(XformLines(kFirstGoalSlot + 7, float4(0.2F, -0.95F, 0.1F, 0), float4(0.2F, -0.9F, -0.2F, 0), 0.1F, -0.3F));
    add(XformLines(kFirstGoalSlot + 14, float4(-0.6F, 0.4F, 0, 0), float4(-0.5F, 0.5F, 0, 0), 0.3F, 0.3F));
    add(XformLines(kFirstGoalSlot + 21, float4(0.6F, 0.4F, 0, 0), float4(0.7F, 0.3F, 0.1F, 0), -0.2F, 0.4F));
    slots.push_back({kFirstMuscleSlot + 0, Line(0.1F, 0.5F)});
    slots.push_back({kFirstMuscleSlot + 20, Line(-0.4F, 0.2F)});
    slots.push_back({kFirstMuscleSlot + 51, Line(0.7F, 0.7F)});
    slots.push_back({kLeftHandSlot + 3, Line(0.25F, 0.75F)});
    slots.push_back({kRightHandSlot + 3, Line(-0.5F, 0.5F)});
    if (motionCurves)
        add(XformLines(kMotionSlot, float4(0, 0, 0, 0), float4(2, 0, 0.5F, 0), 0, 0.8F));
    return slots;
}

struct HumanResult
{
    MotionOutput motion;
    HumanPose pose;
};

class PalvicHumanClipTest : public ::testing::Test
{
protected:
    explicit PalvicHumanClipTest(bool motionCurves = false, bool tiltedRoot = false)
        : clip(HumanSlots(motionCurves, tiltedRoot))
    {
        Prepare(clip);
    }

public:
    // Start frames, motion frames and a delta pose from the clip's curves.
    static void Prepare(PalvicMotionClip& clip)
    {
        ClipMuscleConstant& c = *clip.constant;
        c.m_StartX = SampleRootX(c, *clip.memory, 0);
        c.m_LeftFootStartX = SampleGoalX(c, *clip.memory, 0, 0);
        c.m_RightFootStartX = SampleGoalX(c, *clip.memory, 1, 0);
        c.m_MotionStartX = SampleMotionX(c, *clip.memory, 0);
        c.m_MotionStopX = SampleMotionX(c, *clip.memory, 1);
        // The start relative to the end.
        const xform endRoot = SampleRootX(c, *clip.memory, 1);
        InitHumanPose(c.m_DeltaPose);
        c.m_DeltaPose.m_RootX = XformInvMul(endRoot, c.m_StartX, xform());
        for (int g = 0; g < 4; ++g)
            c.m_DeltaPose.m_GoalArray[g].m_X = MakeX(0.01F * static_cast<float>(g + 1), 0.02F, 0, QuatAboutY(0.1F));
        c.m_DeltaPose.m_DoFArray[0] = -0.4F;
        c.m_DeltaPose.m_DoFArray[20] = 0.6F;
        c.m_DeltaPose.m_LeftHandPose.m_DoFArray[3] = -0.5F;
    }
    static HumanResult EvaluateOn(PalvicMotionClip& on, const ClipMotionInput& input)
    {
        HumanResult result;
        ResetMotionOutput(result.motion);
        InitHumanPose(result.pose);
        SampleHumanPreviousX(*on.constant, input, result.motion, *on.memory);
        const float clipTime = MapClipTime(*on.constant, input, input.m_Time).m_Time;
        const float* values = on.Sample(clipTime);
        EvaluateHumanClip(*on.constant, input, values, result.motion, result.pose, *on.memory);
        return result;
    }

protected:
    HumanResult Evaluate(const ClipMotionInput& input) { return EvaluateOn(clip, input); }
    static ClipMotionInput Input(float previous, float now, int target = 0, float targetTime = 1)
    {
        ClipMotionInput input;
        input.m_PreviousTime = previous;
        input.m_Time = now;
        input.m_TargetIndex = target;
        input.m_TargetTime = targetTime;
        return input;
    }
    xform Root(float n) { return SampleRootX(*clip.constant, *clip.memory, n); }
    xform Goal(int g, float n) { return SampleGoalX(*clip.constant, *clip.memory, g, n); }
    static xform FrameOf(const xform& root) { return MakeX(root.t.x, root.t.y, root.t.z, QuatYaw(root.q)); }

    PalvicMotionClip clip;
};

class PalvicHumanClipWithMotionTest : public PalvicHumanClipTest
{
protected:
    PalvicHumanClipWithMotionTest() : PalvicHumanClipTest(true) {}
};

class PalvicHumanClipTiltedTest : public PalvicHumanClipTest
{
protected:
    PalvicHumanClipTiltedTest() : PalvicHumanClipTest(false, true) {}
};

void ExpectSame(const HumanResult& a, const HumanResult& b)
{
    EXPECT_TRUE(NearXform(a.motion.m_DX, b.motion.m_DX));
    EXPECT_TRUE(NearXform(a.motion.m_MotionX, b.motion.m_MotionX));
    EXPECT_TRUE(NearXform(a.motion.m_TargetX, b.motion.m_TargetX));
    EXPECT_TRUE(NearXform(a.motion.m_PrevLeftFootX, b.motion.m_PrevLeftFootX));
    EXPECT_TRUE(NearXform(a.motion.m_PrevRightFootX, b.motion.m_PrevRightFootX));
    EXPECT_TRUE(NearXform(a.pose.m_RootX, b.pose.m_RootX));
    for (int g = 0; g < 4; ++g)
        EXPECT_TRUE(NearXform(a.pose.m_GoalArray[g].m_X, b.pose.m_GoalArray[g].m_X)) << g;
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        EXPECT_NEAR(a.pose.m_DoFArray[m], b.pose.m_DoFArray[m], 1e-6F) << m;
}
} // namespace

TEST_F(PalvicHumanClipWithMotionTest, ImportSettingsDoNothingWhenTheClipHasMotionCurves)
{
    const ClipMotionInput input = Input(0.2F, 0.6F, 1, 0.8F);
    const HumanResult plain = Evaluate(input);
    ClipMuscleConstant& c = *clip.constant;
    c.m_OrientationOffsetY = 45;
    c.m_Level = 3;
    c.m_LoopBlendOrientation = c.m_LoopBlendPositionY = c.m_LoopBlendPositionXZ = true;
    c.m_KeepOriginalOrientation = c.m_KeepOriginalPositionY = c.m_KeepOriginalPositionXZ = true;
    c.m_HeightFromFeet = true;
    ExpectSame(Evaluate(input), plain);

    // The frame is the motion curves' own, tilt and all; the pose is relative to it.
    const xform mc = SampleMotionX(c, *clip.memory, 0.6F);
    const xform mp = SampleMotionX(c, *clip.memory, 0.2F);
    EXPECT_TRUE(NearXform(plain.motion.m_MotionX, mc));
    EXPECT_TRUE(NearXform(plain.motion.m_DX, Mul(Inv(mp), mc)));
    EXPECT_TRUE(NearXform(plain.pose.m_RootX, Mul(Inv(mc), Root(0.6F))));
    EXPECT_TRUE(NearXform(plain.pose.m_GoalArray[2].m_X, Mul(Inv(mc), Root(0.6F), Goal(2, 0.6F))));
    EXPECT_TRUE(NearXform(plain.motion.m_TargetX, Mul(Inv(mc), Root(0.8F))));
    EXPECT_NEAR(plain.pose.m_DoFArray[20], -0.4F + 0.6F * 0.6F, 1e-5F);
    EXPECT_NEAR(plain.pose.m_RightHandPose.m_DoFArray[3], -0.5F + 0.6F, 1e-5F);
    EXPECT_EQ(plain.pose.m_DoFArray[1], 0.0F) << "a muscle without a curve reads 0";
}

TEST_F(PalvicHumanClipTiltedTest, WithoutMotionCurvesTheFrameFollowsTheRootsTurn)
{
    const HumanResult r = Evaluate(Input(0.25F, 0.5F));
    const xform root = Root(0.5F);
    EXPECT_TRUE(NearXform(r.motion.m_MotionX, MakeX(1, 1, 0, QuatYaw(kTilt))));
    EXPECT_TRUE(NearXform(r.pose.m_RootX, MakeX(0, 0, 0, QuatMul(QuatConj(QuatYaw(kTilt)), kTilt))))
        << "no translation, only the tilt";
    EXPECT_NEAR(r.pose.m_RootX.q.y, 0.0F, 1e-5F);
    EXPECT_TRUE(NearXform(r.motion.m_DX, Mul(Inv(FrameOf(Root(0.25F))), FrameOf(root))));
    // Previous feet in the previous frame.
    EXPECT_TRUE(NearXform(r.motion.m_PrevLeftFootX, Mul(Inv(FrameOf(Root(0.25F))), Root(0.25F), Goal(0, 0.25F))));
    EXPECT_TRUE(NearXform(r.motion.m_PrevRightFootX, Mul(Inv(FrameOf(Root(0.25F))), Root(0.25F), Goal(1, 0.25F))));
}

TEST_F(PalvicHumanClipTest, HeightFromFeetMakesTheLowestOfRootAndFeetTheZeroLevel)
{
    ClipMuscleConstant& c = *clip.constant;
    c.m_KeepOriginalPositionY = true;
    // The start root is at 1; its feet at 0.1 and 0.05.
    HumanResult r = Evaluate(Input(0, 0.5F));
    EXPECT_NEAR(r.motion.m_MotionX.t.y, 0.0F, 1e-5F) << "the root's own height is the zero";
    c.m_HeightFromFeet = true;
    r = Evaluate(Input(0, 0.5F));
    // Now: the lowest foot at 0.5 in the root's frame, less the start's lowest (0.05).
    const float left = Mul(Root(0.5F), Goal(0, 0.5F)).t.y;
    const float right = Mul(Root(0.5F), Goal(1, 0.5F)).t.y;
    EXPECT_NEAR(r.motion.m_MotionX.t.y, std::fmin(left, right) - 0.05F, 1e-5F);
    EXPECT_GT(r.pose.m_RootX.t.y, 0.9F) << "the root stands above the frame by its feet";
}

TEST_F(PalvicHumanClipTest, TargetAtTheEndOnTheRootIsTheEndRootWithoutSampling)
{
    ClipMuscleConstant& c = *clip.constant;
    // A delta root the curves do not follow: only the constant can give it.
    c.m_DeltaPose.m_RootX = MakeX(-3, 0.5F, 1, QuatAboutY(0.9F));
    const HumanResult r = Evaluate(Input(0.1F, 0.4F, 1, 1));
    const xform mc = r.motion.m_MotionX;
    EXPECT_TRUE(NearXform(r.motion.m_TargetX, Mul(Inv(mc), c.m_StartX, Inv(c.m_DeltaPose.m_RootX))));
    // Any other time samples the root.
    const HumanResult sampled = Evaluate(Input(0.1F, 0.4F, 1, 0.999F));
    EXPECT_TRUE(NearXform(sampled.motion.m_TargetX, Mul(Inv(mc), Root(0.999F)), 1e-3F));
    // Target 0 at the end: the end frame; a foot at the end: the end root and the foot at the stop time.
    const HumanResult frame = Evaluate(Input(0.1F, 0.4F, 0, 1));
    EXPECT_TRUE(NearXform(frame.motion.m_TargetX,
                          Mul(Inv(mc), FrameOf(Mul(c.m_StartX, Inv(c.m_DeltaPose.m_RootX))))));
    const HumanResult foot = Evaluate(Input(0.1F, 0.4F, 3, 1));
    EXPECT_TRUE(NearXform(foot.motion.m_TargetX,
                          Mul(Inv(mc), Mul(c.m_StartX, Inv(c.m_DeltaPose.m_RootX)), Goal(1, 1))));
}

TEST_F(PalvicHumanClipTest, MirroringIsTheClipsFlagExclusiveOrTheLeafs)
{
    const ClipMotionInput plainInput = Input(0.2F, 0.6F, 2, 0.5F);
    const HumanResult plain = Evaluate(plainInput);
    clip.constant->m_Mirror = true;
    ClipMotionInput mirroredLeaf = plainInput;
    mirroredLeaf.m_Mirror = true;
    ExpectSame(Evaluate(mirroredLeaf), plain);

    const HumanResult m = Evaluate(plainInput);
    EXPECT_TRUE(NearXform(m.motion.m_DX, Mirror(plain.motion.m_DX)));
    EXPECT_TRUE(NearXform(m.motion.m_MotionX, plain.motion.m_MotionX)) << "the frame itself is not mirrored";
    const float4 halfY(0, 1, 0, 0);
    EXPECT_TRUE(NearXform(m.motion.m_PrevLeftFootX, Turned(Mirror(plain.motion.m_PrevRightFootX), halfY)));
    EXPECT_TRUE(NearXform(m.motion.m_PrevRightFootX, Turned(Mirror(plain.motion.m_PrevLeftFootX), halfY)));
    // Target 2 asks for the left foot: the right foot's goal, mirrored and turned half about y.
    const xform mc = plain.motion.m_MotionX;
    const xform rightFootTarget = Mul(Inv(mc), Root(0.5F), Goal(1, 0.5F));
    EXPECT_TRUE(NearXform(m.motion.m_TargetX, Turned(Mirror(rightFootTarget), halfY)));
    // The pose exchanges its sides.
    EXPECT_TRUE(NearXform(m.pose.m_GoalArray[0].m_X, Turned(Mirror(plain.pose.m_GoalArray[1].m_X), halfY)));
    EXPECT_NEAR(m.pose.m_RightHandPose.m_DoFArray[3], plain.pose.m_LeftHandPose.m_DoFArray[3], 1e-6F);

    // A hand target turns half about z.
    clip.constant->m_Mirror = false;
    const HumanResult hand = Evaluate(Input(0.2F, 0.6F, 5, 0.5F));
    clip.constant->m_Mirror = true;
    const HumanResult mirroredHand = Evaluate(Input(0.2F, 0.6F, 4, 0.5F));
    EXPECT_TRUE(NearXform(mirroredHand.motion.m_TargetX, Turned(Mirror(hand.motion.m_TargetX), float4(0, 0, 1, 0))));
}

TEST_F(PalvicHumanClipTest, LoopBlendAddsTheWeightedDeltaPose)
{
    ClipMuscleConstant& c = *clip.constant;
    c.m_LoopTime = true;
    const HumanResult plain = Evaluate(Input(0.1F, 0.3F));
    c.m_LoopBlend = true;
    const HumanResult r = Evaluate(Input(0.1F, 0.3F));
    EXPECT_NEAR(r.pose.m_DoFArray[0], plain.pose.m_DoFArray[0] + 0.3F * -0.4F, 1e-5F);
    EXPECT_NEAR(r.pose.m_DoFArray[20], plain.pose.m_DoFArray[20] + 0.3F * 0.6F, 1e-5F);
    EXPECT_NEAR(r.pose.m_DoFArray[51], plain.pose.m_DoFArray[51], 1e-6F);
    EXPECT_NEAR(r.pose.m_LeftHandPose.m_DoFArray[3], plain.pose.m_LeftHandPose.m_DoFArray[3] + 0.3F * -0.5F, 1e-5F);

    // The root bends by the weighted cycle error, then goes into the frame.
    const xform mc = r.motion.m_MotionX;
    const xform start = FrameOf(c.m_StartX);
    const xform stop = FrameOf(Mul(c.m_StartX, Inv(c.m_DeltaPose.m_RootX)));
    const xform cycleError = Mul(Mul(c.m_DeltaPose.m_RootX, Inv(c.m_StartX)), Mul(stop, Inv(start)), c.m_StartX);
    const xform bentRoot = Mul(Root(0.3F), WeightXform(cycleError, float4(0.3F, 0.3F, 0.3F, 0.3F)));
    EXPECT_TRUE(NearXform(r.pose.m_RootX, Mul(Inv(mc), bentRoot)));
    const float4 weight(0.3F, 0.3F, 0.3F, 0.3F);
    const xform bentGoal = Mul(Goal(1, 0.3F), WeightXform(c.m_DeltaPose.m_GoalArray[1].m_X, weight));
    EXPECT_TRUE(NearXform(r.pose.m_GoalArray[1].m_X, Mul(Inv(mc), bentRoot, bentGoal)));
    // The frames and the delta stay as they are.
    EXPECT_TRUE(NearXform(r.motion.m_DX, plain.motion.m_DX));
    EXPECT_TRUE(NearXform(r.motion.m_MotionX, plain.motion.m_MotionX));
    // Loop blending needs a looping clip.
    c.m_LoopTime = false;
    EXPECT_NEAR(Evaluate(Input(0.1F, 0.3F)).pose.m_DoFArray[0], plain.pose.m_DoFArray[0], 1e-6F);
}

TEST_F(PalvicHumanClipWithMotionTest, ALoopBlendedTargetInALaterCycleIsCarriedForward)
{
    ClipMuscleConstant& c = *clip.constant;
    c.m_LoopTime = true;
    c.m_LoopBlend = true;
    const xform mt = SampleMotionX(c, *clip.memory, 0.5F);
    const xform cycle = Mul(Inv(c.m_MotionStartX), c.m_MotionStopX);
    const xform carried = Mul(mt, cycle, cycle);

    HumanResult r = Evaluate(Input(0.1F, 0.3F, 0, 2.5F));
    const xform mc = r.motion.m_MotionX;
    EXPECT_TRUE(NearXform(r.motion.m_TargetX, Mul(Inv(mc), carried)));
    const xform uncarried = Mul(Inv(mc), mt);
    EXPECT_GT(Length3(r.motion.m_TargetX.t - uncarried.t), 3.0F) << "two passes of about 2 m ahead";

    // A root target: bent at 0.5 and carried with the frame.
    const HumanPose& delta = c.m_DeltaPose;
    const xform start = c.m_MotionStartX, stop = c.m_MotionStopX;
    const xform cycleError = Mul(Mul(delta.m_RootX, Inv(c.m_StartX)), Mul(stop, Inv(start)), c.m_StartX);
    const xform bentRoot = Mul(Root(0.5F), WeightXform(cycleError, float4(0.5F, 0.5F, 0.5F, 0.5F)));
    r = Evaluate(Input(0.1F, 0.3F, 1, 2.5F));
    EXPECT_TRUE(NearXform(r.motion.m_TargetX, Mul(Inv(mc), carried, Mul(Inv(mt), bentRoot)), 2e-4F));

    // A target time far beyond any cycle count still gives numbers.
    r = Evaluate(Input(0.1F, 0.3F, 0, 1e30F));
    EXPECT_TRUE(std::isfinite(r.motion.m_TargetX.q.w));
    EXPECT_TRUE(std::isfinite(r.pose.m_RootX.t.x));

    // Without loop blending the target is taken in the current cycle.
    c.m_LoopBlend = false;
    r = Evaluate(Input(0.1F, 0.3F, 0, 2.5F));
    EXPECT_TRUE(NearXform(r.motion.m_TargetX, Mul(Inv(mc), mt)));
}

TEST(PalvicHumanPoseFromValuesTests, ReadsSlotsWithDefaultsAndStartValues)
{
    PalvicMotionClip clip(HumanSlots(false));
    HumanPose pose;
    InitHumanPose(pose);
    pose.m_GoalArray[1].m_WeightT = 0.7F;
    pose.m_GoalArray[1].m_X.s = float4(3, 3, 3, 1);
    pose.m_RootX.s = float4(2, 2, 2, 1);
    HumanPoseFromClipValues(*clip.constant, clip.Sample(0.5F), pose);
    EXPECT_TRUE(NearXform(pose.m_RootX, SampleRootX(*clip.constant, *clip.memory, 0.5F)));
    xform goal = SampleGoalX(*clip.constant, *clip.memory, 1, 0.5F);
    goal.s = float4(3, 3, 3, 1);
    EXPECT_TRUE(NearXform(pose.m_GoalArray[1].m_X, goal)) << "goal scale kept";
    EXPECT_EQ(pose.m_GoalArray[1].m_WeightT, 0.7F);
    EXPECT_NEAR(pose.m_DoFArray[0], 0.3F, 1e-5F);
    EXPECT_NEAR(pose.m_LeftHandPose.m_DoFArray[3], 0.5F, 1e-5F);
    EXPECT_NEAR(pose.m_RightHandPose.m_DoFArray[3], 0.0F, 1e-5F);

    // From the start values: one delta per curve, missing curves 0 and w 1.
    std::vector<ValueDelta> deltas(clip.curveCount);
    for (uint32_t i = 0; i < clip.curveCount; ++i)
        deltas[i] = {static_cast<float>(i) * 0.01F, 9};
    HumanPose start;
    InitHumanPose(start);
    HumanPoseFromValueDeltaStart(*clip.constant, deltas.data(), clip.curveCount, start);
    const int32_t muscle = clip.constant->m_IndexArray[kFirstMuscleSlot + 20];
    EXPECT_NEAR(start.m_DoFArray[20], static_cast<float>(muscle) * 0.01F, 1e-6F);
    EXPECT_EQ(start.m_DoFArray[21], 0.0F);
    // Fewer deltas than curves read 0 rather than past the array.
    HumanPoseFromValueDeltaStart(*clip.constant, deltas.data(), 2, start);
    EXPECT_EQ(start.m_DoFArray[20], 0.0F);
    EXPECT_NEAR(start.m_RootX.t.x, 0.0F, 1e-6F);
}

namespace
{
template<class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool SameResult(const HumanResult& a, const HumanResult& b)
{
    const MotionOutput& x = a.motion;
    const MotionOutput& y = b.motion;
    bool same = SameBits(x.m_DX, y.m_DX) && SameBits(x.m_MotionX, y.m_MotionX) && SameBits(x.m_TargetX, y.m_TargetX) &&
                SameBits(x.m_PrevRootX, y.m_PrevRootX) && SameBits(x.m_PrevLeftFootX, y.m_PrevLeftFootX) &&
                SameBits(x.m_PrevRightFootX, y.m_PrevRightFootX) && SameBits(a.pose.m_RootX, b.pose.m_RootX) &&
                SameBits(a.pose.m_DoFArray, b.pose.m_DoFArray);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
        same = same && SameBits(a.pose.m_GoalArray[g].m_X, b.pose.m_GoalArray[g].m_X);
    return same;
}

// One evaluation's step from `previous` to `now`, with no target.
ClipMotionInput Step(float previous, float now)
{
    ClipMotionInput input;
    input.m_PreviousTime = previous;
    input.m_Time = now;
    return input;
}
} // namespace

// The start, stop and end frames a clip's memory keeps from its constant are
// derived again when any field they follow from changes: an evaluation after
// the change matches, bit for bit, one on a memory that never saw the old value.
TEST(PalvicHumanClipFrameTests, KeptFramesFollowEveryFieldTheyComeFrom)
{
    struct Change
    {
        const char* name;
        bool motionCurves;
        std::function<void(ClipMuscleConstant&)> apply;
    };
    const xform moved = MakeX(0.3F, 1.2F, -0.4F, QuatAboutY(0.7F));
    const Change changes[] = {
        {"start root", false, [&](ClipMuscleConstant& c) { c.m_StartX = moved; }},
        {"left foot start", false, [&](ClipMuscleConstant& c) { c.m_LeftFootStartX = moved; }},
        {"right foot start", false, [&](ClipMuscleConstant& c) { c.m_RightFootStartX = moved; }},
        {"motion start", true, [&](ClipMuscleConstant& c) { c.m_MotionStartX = moved; }},
        {"motion stop", true, [&](ClipMuscleConstant& c) { c.m_MotionStopX = moved; }},
        {"delta root", false, [&](ClipMuscleConstant& c) { c.m_DeltaPose.m_RootX = moved; }},
        {"delta left foot", false, [&](ClipMuscleConstant& c) { c.m_DeltaPose.m_GoalArray[0].m_X = moved; }},
        {"delta right foot", false, [&](ClipMuscleConstant& c) { c.m_DeltaPose.m_GoalArray[1].m_X = moved; }},
        {"level", false, [](ClipMuscleConstant& c) { c.m_Level = 0.8F; }},
        {"orientation offset", false, [](ClipMuscleConstant& c) { c.m_OrientationOffsetY = 35; }},
        {"height from feet", false, [](ClipMuscleConstant& c) { c.m_HeightFromFeet = false; }},
        {"keep position y", false, [](ClipMuscleConstant& c) { c.m_KeepOriginalPositionY = false; }},
        {"keep position xz", false, [](ClipMuscleConstant& c) { c.m_KeepOriginalPositionXZ = false; }},
        {"keep orientation", false, [](ClipMuscleConstant& c) { c.m_KeepOriginalOrientation = false; }},
        {"loop blend orientation", false, [](ClipMuscleConstant& c) { c.m_LoopBlendOrientation = false; }},
        {"loop blend position y", false, [](ClipMuscleConstant& c) { c.m_LoopBlendPositionY = false; }},
        {"loop blend position xz", false, [](ClipMuscleConstant& c) { c.m_LoopBlendPositionXZ = false; }},
        {"motion curves dropped", true, [](ClipMuscleConstant& c) { std::fill_n(c.m_IndexArray, 7, -1); }},
    };
    auto setUp = [](PalvicMotionClip& clip) {
        PalvicHumanClipTest::Prepare(clip);
        ClipMuscleConstant& c = *clip.constant;
        c.m_LoopTime = true;
        c.m_LoopBlend = true;
        c.m_HeightFromFeet = true;
        c.m_KeepOriginalPositionY = true;
        c.m_KeepOriginalPositionXZ = true;
        c.m_KeepOriginalOrientation = true;
        c.m_LoopBlendOrientation = true;
        c.m_LoopBlendPositionY = true;
        c.m_LoopBlendPositionXZ = true;
        c.m_Level = 0.25F;
        c.m_OrientationOffsetY = -20;
    };
    for (const Change& change : changes)
    {
        for (int target : {0, 1, 3})
        {
            PalvicMotionClip kept(HumanSlots(change.motionCurves));
            PalvicMotionClip fresh(HumanSlots(change.motionCurves));
            setUp(kept);
            setUp(fresh);
            ClipMotionInput input;
            input.m_PreviousTime = 0.85F;
            input.m_Time = 1.15F;
            input.m_TargetIndex = target;
            input.m_TargetTime = target == 0 ? 1.0F : 2.4F;
            PalvicHumanClipTest::EvaluateOn(kept, input);
            change.apply(*kept.constant);
            change.apply(*fresh.constant);
            const HumanResult afterChange = PalvicHumanClipTest::EvaluateOn(kept, input);
            const HumanResult neverOld = PalvicHumanClipTest::EvaluateOn(fresh, input);
            EXPECT_TRUE(SameResult(afterChange, neverOld)) << change.name << ", target " << target;
            const HumanResult again = PalvicHumanClipTest::EvaluateOn(kept, input);
            EXPECT_TRUE(SameResult(again, neverOld)) << change.name << " evaluated twice, target " << target;
        }
    }
}

// The pose read from sampled values, whatever the layout of the slots'
// curves: every part in slot order, parts in another order, a part read
// backwards, parts with slots without curves, and a slot beyond the clip
// (which reads as no curve). Each value is the one its slot's curve holds.
TEST(PalvicHumanPoseFromValuesTests, EverySlotLayoutReadsTheValuesItsCurvesHold)
{
    constexpr int kSlots = ClipMuscleConstant::kIndexArraySize - kRootSlot;
    struct Layout
    {
        const char* name;
        std::function<int32_t(int slot)> curve; // counted from the root slot; -1 none
    };
    const Layout layouts[] = {
        {"slot order", [](int s) { return s; }},
        {"offset by three", [](int s) { return s + 3; }},
        {"parts swapped", [](int s) { return s < 35 ? s + 92 : s - 35; }},
        {"muscles backwards", [](int s) { return s >= 35 && s < 87 ? 35 + 86 - s : s; }},
        {"every third slot without a curve", [](int s) { return s % 3 == 0 ? -1 : s; }},
        {"no fingers", [](int s) { return s >= 87 ? -1 : s; }},
        {"one muscle beyond the clip", [](int s) { return s == 40 ? 100000 : s; }},
    };
    const float missing[7] = {0, 0, 0, 0, 0, 0, 1};
    for (const Layout& layout : layouts)
    {
        // Curves of distinct values, none placed at a slot yet.
        PalvicMotionClip clip({}, kSlots + 3);
        ClipMuscleConstant& constant = *clip.constant;
        std::fill(std::begin(constant.m_IndexArray), std::end(constant.m_IndexArray), -1);
        for (int s = 0; s < kSlots; ++s)
            constant.m_IndexArray[kRootSlot + s] = layout.curve(s);
        const float* values = clip.Sample(0.4F);
        auto expected = [&](int s) {
            const int32_t c = layout.curve(s);
            const float none = s < 35 ? missing[s % 7] : 0.0F;
            return c < 0 || static_cast<uint32_t>(c) >= clip.curveCount ? none : values[c];
        };
        HumanPose pose;
        InitHumanPose(pose);
        HumanPoseFromClipValues(constant, values, pose);
        auto expectXform = [&](const xform& x, int first, const char* what) {
            EXPECT_EQ(x.t, float4(expected(first), expected(first + 1), expected(first + 2), 0))
                << layout.name << ", " << what;
            const float4 q = QuatNormalize(
                float4(expected(first + 3), expected(first + 4), expected(first + 5), expected(first + 6)));
            EXPECT_EQ(x.q, q) << layout.name << ", " << what;
        };
        expectXform(pose.m_RootX, 0, "root");
        EXPECT_EQ(pose.m_RootX.s, float4(1, 1, 1, 1)) << layout.name;
        for (int g = 0; g < HumanPose::kGoalCount; ++g)
            expectXform(pose.m_GoalArray[g].m_X, 7 + 7 * g, "goal");
        for (int m = 0; m < HumanPose::kDoFCount; ++m)
            EXPECT_EQ(pose.m_DoFArray[m], expected(35 + m)) << layout.name << ", muscle " << m;
        for (int f = 0; f < HandPose::kDoFCount; ++f)
        {
            EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[f], expected(87 + f)) << layout.name << ", left finger " << f;
            EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[f], expected(107 + f)) << layout.name << ", right finger " << f;
        }
    }
}

// The previous root and feet come from the last full sample when the
// previous time is that sample's; they must be, bit for bit, what sampling
// them at that time gives, also after whatever could leave a stale record:
// a sample at another time in between, a root or foot slot moved to another
// curve, a slot beyond the clip, an output too small for the watched curves.
TEST(PalvicHumanPreviousSampleTests, PreviousRootAndFeetMatchSamplingThemAfterEveryChange)
{
    struct Case
    {
        const char* name;
        // Runs between two frames on the memory that keeps the last sample.
        std::function<void(PalvicMotionClip&)> between;
    };
    const Case cases[] = {
        {"frames in a row", [](PalvicMotionClip&) {}},
        {"a sample at another time between", [](PalvicMotionClip& c) { c.Sample(0.9F); }},
        {"the root's x moved to another curve",
         [](PalvicMotionClip& c) { c.constant->m_IndexArray[kRootSlot] = c.constant->m_IndexArray[kFirstMuscleSlot]; }},
        {"a foot rotation slot cleared",
         [](PalvicMotionClip& c) { c.constant->m_IndexArray[kFirstGoalSlot + 10] = -1; }},
        {"a foot slot beyond the clip",
         [](PalvicMotionClip& c) { c.constant->m_IndexArray[kFirstGoalSlot + 2] = 9999; }},
        {"an output without room for the feet",
         [](PalvicMotionClip& c) {
             c.output->m_CurveCount = static_cast<uint32_t>(c.constant->m_IndexArray[kFirstGoalSlot]);
         }},
    };
    for (const Case& test : cases)
    {
        PalvicMotionClip kept(HumanSlots(false));
        PalvicHumanClipTest::Prepare(kept);
        kept.constant->m_LoopTime = true;
        float previous = 0.1F;
        for (int frame = 0; frame < 6; ++frame)
        {
            const float now = previous + 0.13F;
            ClipMotionInput input;
            input.m_PreviousTime = previous;
            input.m_Time = now;
            MotionOutput motion;
            ResetMotionOutput(motion);
            SampleHumanPreviousX(*kept.constant, input, motion, *kept.memory);
            // The same on a memory that never sampled the clip.
            PalvicMotionClip fresh(HumanSlots(false));
            std::copy(std::begin(kept.constant->m_IndexArray), std::end(kept.constant->m_IndexArray),
                      fresh.constant->m_IndexArray);
            MotionOutput sampled;
            ResetMotionOutput(sampled);
            SampleHumanPreviousX(*fresh.constant, input, sampled, *fresh.memory);
            EXPECT_TRUE(SameBits(motion.m_PrevRootX, sampled.m_PrevRootX)) << test.name << ", frame " << frame;
            EXPECT_TRUE(SameBits(motion.m_PrevLeftFootX, sampled.m_PrevLeftFootX)) << test.name << ", frame " << frame;
            EXPECT_TRUE(SameBits(motion.m_PrevRightFootX, sampled.m_PrevRightFootX))
                << test.name << ", frame " << frame;
            kept.Sample(MapClipTime(*kept.constant, input, now).m_Time);
            if (frame == 2)
                test.between(kept);
            previous = now;
        }
    }
    // A record is kept at all: the root at the last sample's time reads its
    // values even once the curve data says otherwise.
    PalvicMotionClip clip(HumanSlots(false));
    ClipMotionInput input;
    input.m_PreviousTime = 0.25F;
    MotionOutput motion;
    SampleHumanPreviousX(*clip.constant, input, motion, *clip.memory);
    const float* values = clip.Sample(0.25F);
    const float rootX = values[clip.constant->m_IndexArray[kRootSlot]];
    clip.memory->m_RecentRootAndFeet.m_Values[0] = rootX + 1;
    SampleHumanPreviousX(*clip.constant, input, motion, *clip.memory);
    EXPECT_EQ(motion.m_PrevRootX.t.x, rootX + 1);
}

// Without motion curves an evaluation keeps what it made of its root and
// feet (their frame, the root in it, the feet placed on it, bent first when
// loop blending) for the next one, whose previous root and feet they
// usually are. Frames in a row on one memory must match, bit for bit, each
// evaluated on a memory that kept nothing, also after whatever could leave
// the kept frame stale: a setting the frames follow changed, loop blending
// switched on or off, the delta feet or root changed under loop blending, a
// previous root from another time, a mirrored leaf.
TEST(PalvicHumanPreviousFrameTests, KeptPreviousFrameMatchesFormingItAfterEveryChange)
{
    struct Case
    {
        const char* name;
        std::function<void(ClipMuscleConstant&)> setUp;
        // Runs on both constants before frame 3.
        std::function<void(ClipMuscleConstant&)> between;
        bool mirror = false;
        bool previousFromAnotherTime = false;
    };
    auto none = [](ClipMuscleConstant&) {};
    const Case cases[] = {
        {"frames in a row", none, none},
        {"height from feet", [](ClipMuscleConstant& c) { c.m_HeightFromFeet = true; }, none},
        {"mirrored", none, none, true},
        {"orientation offset changed", none, [](ClipMuscleConstant& c) { c.m_OrientationOffsetY = 40; }},
        {"level changed", [](ClipMuscleConstant& c) { c.m_KeepOriginalPositionY = true; },
         [](ClipMuscleConstant& c) { c.m_Level = 0.3F; }},
        {"loop blend position y switched on", none, [](ClipMuscleConstant& c) { c.m_LoopBlendPositionY = true; }},
        {"start root moved", none,
         [](ClipMuscleConstant& c) { c.m_StartX = MakeX(0.3F, 1.2F, -0.4F, QuatAboutY(0.7F)); }},
        {"loop blend switched on", none, [](ClipMuscleConstant& c) { c.m_LoopBlend = true; }},
        {"loop blend switched off", [](ClipMuscleConstant& c) { c.m_LoopBlend = true; },
         [](ClipMuscleConstant& c) { c.m_LoopBlend = false; }},
        {"loop blended, a delta foot changed", [](ClipMuscleConstant& c) { c.m_LoopBlend = true; },
         [](ClipMuscleConstant& c) { c.m_DeltaPose.m_GoalArray[1].m_X = MakeX(0.1F, 0, 0.2F, QuatAboutY(0.3F)); }},
        {"loop blended, the delta root changed", [](ClipMuscleConstant& c) { c.m_LoopBlend = true; },
         [](ClipMuscleConstant& c) { c.m_DeltaPose.m_RootX = MakeX(0.1F, 0, 0.2F, QuatAboutY(0.3F)); }},
        {"previous root from another time", none, none, false, true},
    };
    for (const Case& test : cases)
    {
        PalvicMotionClip kept(HumanSlots(false));
        PalvicMotionClip fresh(HumanSlots(false));
        for (PalvicMotionClip* clip : {&kept, &fresh})
        {
            PalvicHumanClipTest::Prepare(*clip);
            clip->constant->m_LoopTime = true;
            clip->constant->m_KeepOriginalOrientation = true;
            test.setUp(*clip->constant);
        }
        float previous = 0.6F;
        for (int frame = 0; frame < 7; ++frame)
        {
            if (frame == 3)
            {
                test.between(*kept.constant);
                test.between(*fresh.constant);
            }
            const float now = previous + 0.13F;
            ClipMotionInput input;
            input.m_PreviousTime = test.previousFromAnotherTime && frame == 3 ? previous - 0.4F : previous;
            input.m_Time = now;
            input.m_Mirror = test.mirror;
            input.m_TargetIndex = test.mirror ? 3 : 0;
            input.m_TargetTime = test.mirror ? 0.4F : 1.0F;
            fresh.memory->m_HumanFrames = HumanClipFrames();
            fresh.memory->m_RecentRootAndFeet = RecentRootAndFeet();
            fresh.memory->m_RecentHumanFrame = RecentHumanFrame();
            const HumanResult inARow = PalvicHumanClipTest::EvaluateOn(kept, input);
            const HumanResult keptNothing = PalvicHumanClipTest::EvaluateOn(fresh, input);
            EXPECT_TRUE(SameResult(inARow, keptNothing)) << test.name << ", frame " << frame;
            EXPECT_TRUE(kept.memory->m_RecentHumanFrame.m_Held) << test.name << ", frame " << frame;
            previous = now;
        }
    }
    // A root and feet that stand still read alike at every time: with loop
    // blending, a previous time other than the kept frame's bends them by
    // another weight, so the kept frame must not serve.
    {
        std::vector<SlotCurve> still = XformLines(kRootSlot, float4(0, 1, 0, 0), float4(0, 1, 0, 0), 0.4F, 0.4F);
        for (const SlotCurve& foot :
             XformLines(kFirstGoalSlot, float4(-0.2F, -0.9F, 0, 0), float4(-0.2F, -0.9F, 0, 0), 0.1F, 0.1F))
            still.push_back(foot);
        for (const SlotCurve& foot :
             XformLines(kFirstGoalSlot + 7, float4(0.2F, -0.9F, 0, 0), float4(0.2F, -0.9F, 0, 0), 0, 0))
            still.push_back(foot);
        PalvicMotionClip kept(still);
        PalvicMotionClip fresh(still);
        for (PalvicMotionClip* clip : {&kept, &fresh})
        {
            PalvicHumanClipTest::Prepare(*clip);
            clip->constant->m_LoopTime = true;
            clip->constant->m_LoopBlend = true;
        }
        const float times[][2] = {{0.2F, 0.3F}, {0.3F, 0.4F}, {0.6F, 0.7F}, {0.1F, 0.2F}};
        for (const auto& t : times)
        {
            ClipMotionInput input;
            input.m_PreviousTime = t[0];
            input.m_Time = t[1];
            fresh.memory->m_HumanFrames = HumanClipFrames();
            fresh.memory->m_RecentRootAndFeet = RecentRootAndFeet();
            fresh.memory->m_RecentHumanFrame = RecentHumanFrame();
            const HumanResult inARow = PalvicHumanClipTest::EvaluateOn(kept, input);
            const HumanResult keptNothing = PalvicHumanClipTest::EvaluateOn(fresh, input);
            EXPECT_TRUE(SameResult(inARow, keptNothing)) << "still root, from " << t[0] << " to " << t[1];
        }
    }
    // A kept frame is used at all: the previous feet come from it when the
    // previous root and feet are the ones it was made from.
    PalvicMotionClip clip(HumanSlots(false));
    PalvicHumanClipTest::Prepare(clip);
    clip.constant->m_LoopTime = true;
    PalvicHumanClipTest::EvaluateOn(clip, Step(0.2F, 0.3F));
    const HumanResult next = PalvicHumanClipTest::EvaluateOn(clip, Step(0.3F, 0.4F));
    RecentHumanFrame& recent = clip.memory->m_RecentHumanFrame;
    ASSERT_TRUE(recent.m_Held);
    ASSERT_TRUE(recent.m_ReadFromRecord);
    recent.m_LeftFootInFrame.t.x += 1;
    const HumanResult marked = PalvicHumanClipTest::EvaluateOn(clip, Step(0.4F, 0.5F));
    EXPECT_EQ(marked.motion.m_PrevLeftFootX.t.x, next.pose.m_GoalArray[0].m_X.t.x + 1);
}

// The previous root and feet are taken from the last evaluation's reading of
// the last full sample's values only while that sample is the last one: a
// sample at another time in between records other values, and the previous
// root and feet at that time must be theirs, as sampling them gives.
TEST(PalvicHumanPreviousFrameTests, ASampleAfterTheEvaluationIsTheOneThePreviousRootComesFrom)
{
    PalvicMotionClip clip(HumanSlots(false));
    PalvicMotionClip fresh(HumanSlots(false));
    for (PalvicMotionClip* c : {&clip, &fresh})
    {
        PalvicHumanClipTest::Prepare(*c);
        c->constant->m_LoopTime = true;
    }
    PalvicHumanClipTest::EvaluateOn(clip, Step(0.2F, 0.3F));
    const ClipMotionInput later = Step(0.9F, 0.95F);
    clip.Sample(MapClipTime(*clip.constant, later, later.m_PreviousTime).m_Time);
    MotionOutput kept;
    ResetMotionOutput(kept);
    SampleHumanPreviousX(*clip.constant, later, kept, *clip.memory);
    MotionOutput sampled;
    ResetMotionOutput(sampled);
    SampleHumanPreviousX(*fresh.constant, later, sampled, *fresh.memory);
    EXPECT_TRUE(SameBits(kept.m_PrevRootX, sampled.m_PrevRootX));
    EXPECT_TRUE(SameBits(kept.m_PrevLeftFootX, sampled.m_PrevLeftFootX));
    EXPECT_TRUE(SameBits(kept.m_PrevRightFootX, sampled.m_PrevRightFootX));
    // And while it is the last one, the evaluation's reading is what serves.
    PalvicHumanClipTest::EvaluateOn(clip, Step(0.3F, 0.4F));
    const float readX = clip.memory->m_RecentHumanFrame.m_Root.t.x;
    clip.memory->m_RecentHumanFrame.m_Root.t.x = readX + 1;
    MotionOutput served;
    ResetMotionOutput(served);
    SampleHumanPreviousX(*clip.constant, Step(0.4F, 0.5F), served, *clip.memory);
    EXPECT_EQ(served.m_PrevRootX.t.x, readX + 1);
}
