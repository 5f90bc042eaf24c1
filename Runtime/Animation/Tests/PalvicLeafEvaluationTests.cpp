// Leaves: the clips a state plays sampled into the controller workspace's
// leaf arrays. The state machine's clip lists are set by hand so each case
// chooses its times, weights and flags; the rest is the bound runtime.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Animation/Palvic/ClipMotion.h"
#include "Runtime/Animation/Palvic/ControllerEvaluation.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

// Named, so the helpers stay apart from other files compiled in the same unit.
namespace palvicleaftest
{
using palvictest::EvaluationRig;
using palvictest::FloatCurve;
using palvictest::PositionCurve;
using palvictest::RigClip;
using palvictest::RigKind;

// One entry of a state's clip list. The defaults play the leaf at full weight, forwards and
// without an offset, so a test names what it varies.
struct LeafEntry
{
    int32_t leaf;
    float weight = 1;
    bool reverse = false;
    float cycleOffset = 0;
};

// The current state of layer 0 plays `entries` at `time` (previously
// `previousTime`); returns how many leaves were sampled.
uint32_t PlayLeaves(EvaluationRig& rig, const std::vector<LeafEntry>& entries, float time, float previousTime = 0,
                    bool additive = false, float stateWeight = 1)
{
    // Fills the list by hand and calls EvaluateStateLeaves directly, without the layer blending
    // around it, so the tests see the raw leaves and their weights.
    palvic::StateOutput& state = rig.MachineOutput().m_CurrentStateOutput;
    palvic::MotionSetClipList& list = state.m_MotionSetClipArray[0];
    list.m_Count = static_cast<uint32_t>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        list.m_LeafIndexArray[i] = entries[i].leaf;
        list.m_WeightArray[i] = entries[i].weight;
        list.m_ReverseArray[i] = entries[i].reverse;
        list.m_MirrorArray[i] = false;
        list.m_CycleOffsetArray[i] = entries[i].cycleOffset;
    }
    state.m_StateTime = time;
    state.m_PreviousStateTime = previousTime;
    palvic::ControllerWorkspace& workspace = rig.ControllerWorkspace();
    // Old records are dropped here; otherwise m_ClipPlayedArray[0] and the count would not stand
    // for this call.
    workspace.m_ClipPlayedCount = 0;
    // Passed by reference and advanced for each leaf sampled. Starting from 0 puts the first
    // played clip into leaf 0.
    uint32_t count = 0;
    palvic::EvaluateStateLeaves(rig.Bindings(), rig.Input(), 0, additive, true, count, rig.Workspace(), stateWeight,
                                nullptr, rig.ClipMemory(), workspace.m_LeafOutputs->m_Weights);
    return count;
}

// k counts the leaves that were sampled, not the list's entries; the two part ways once an entry
// is skipped. The reference is to workspace storage, so the next PlayLeaves call changes what it
// shows.
const palvic::ValueArray& Leaf(EvaluationRig& rig, uint32_t k) { return *rig.ControllerWorkspace().m_LeafOutputs->m_Values[k]; }

TEST(PalvicLeafEvaluation, AClipLessEntryIsSkippedAndTheNextTakesItsSlot)
{
    RigClip missing;
    missing.missing = true;
    RigClip walk;
    walk.curves = {FloatCurve(0, 0, 10)};
    EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0, 1}), {missing, walk});
    ASSERT_TRUE(rig.Bind());
    // The second entry's weight is 0.75 · 0.5 = 0.375. The 0.25 of the entry without a clip is not
    // handed on to it.
    EXPECT_EQ(PlayLeaves(rig, {{0, 0.25F}, {1, 0.75F}}, 0.5F, 0.25F, false, 0.5F), 1u);
    EXPECT_FLOAT_EQ(Leaf(rig, 0).m_FloatValues[0], 5) << "the walk clip went to leaf 0";
    EXPECT_FLOAT_EQ(rig.ControllerWorkspace().m_LeafOutputs->m_Weights[0], 0.375F) << "entry weight x state weight";
    ASSERT_EQ(rig.ControllerWorkspace().m_ClipPlayedCount, 1u);
    const palvic::ClipPlayedRecord& record = rig.ControllerWorkspace().m_ClipPlayedArray[0];
    // The leaf moved up to slot 0, but the record keeps the clip's own index.
    EXPECT_EQ(record.m_ClipIndex, 1);
    EXPECT_EQ(record.m_LayerIndex, 0);
    EXPECT_FLOAT_EQ(record.m_Weight, 0.375F);
    EXPECT_FLOAT_EQ(record.m_PreviousTime, 0.25F);
    EXPECT_FLOAT_EQ(record.m_CurrentTime, 0.5F);
    EXPECT_TRUE(rig.ControllerWorkspace().m_ReadMask->m_FloatValues[0]);
    EXPECT_FALSE(rig.ControllerWorkspace().m_ReadMask->m_FloatValues[1]) << "float 1 has no curve";
    EXPECT_TRUE(rig.ControllerWorkspace().m_LayerMask->m_FloatValues[0]);
}

TEST(PalvicLeafEvaluation, StateTimesMapOntoTheClipByLoopReverseAndCycleOffset)
{
    struct Case
    {
        const char* name;
        bool loop;
        bool reverse;
        float time;
        float clipCycleOffset;
        float expected;
    };
    // Expected values are 10 times the clip time on a 2 s clip. 1.7 clamps to 1 and reads 20, or
    // loops to 0.7, which is 1.4 s and 14. Reversed, 0.25 becomes 0.75, which is 1.5 s and 15; so
    // does 0.25 with an offset of 0.5 when looping.
    const Case cases[] = {
        {"past the end without loop: the stop time", false, false, 1.7F, 0, 20},
        {"past the end with loop: 70 %", true, false, 1.7F, 0, 14},
        {"reversed at 0.25: 75 %", false, true, 0.25F, 0, 15},
        {"looping with the clip's cycle offset 0.5", true, false, 0.25F, 0.5F, 15},
        {"the cycle offset does not apply without loop", false, false, 0.25F, 0.5F, 5},
    };
    for (const Case& c : cases)
    {
        RigClip clip;
        clip.curves = {FloatCurve(0, 0, 10)};
        clip.stopTime = 2;
        clip.loopTime = c.loop;
        clip.cycleOffset = c.clipCycleOffset;
        // The curve runs 0 -> 10 over the first second and on past it: the
        // value read is 10 x the clip time.
        clip.curves[0].lanes[0] = {{0, 0, 10, 10}, {2, 20, 10, 10}};
        EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0}), {clip});
        ASSERT_TRUE(rig.Bind());
        ASSERT_EQ(PlayLeaves(rig, {{0, 1, c.reverse}}, c.time), 1u) << c.name;
        EXPECT_NEAR(Leaf(rig, 0).m_FloatValues[0], c.expected, 1e-4F) << c.name;
        // Played records hold seconds of clip time and not the normalised state time: a value of
        // 14 belongs to 1.4 s.
        EXPECT_NEAR(rig.ControllerWorkspace().m_ClipPlayedArray[0].m_CurrentTime, c.expected / 10, 1e-5F) << c.name;
    }
}

// A clip file's start, stop or cycle offset that is no finite number would
// map every state time to none, and its curves would write that into the
// bound values: the clip is refused once, plays no leaf, and the values
// keep their defaults.
TEST(PalvicLeafEvaluation, AClipWhoseTimesAreNotFiniteIsRefusedOnceAndLeavesTheValuesAtTheirDefaults)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float start;
        float stop;
        float cycleOffset;
        const char* fault;
    };
    // In the fourth case both times are finite, but the span 3e38 - (-3e38) = 6e38 is beyond the
    // largest float, about 3.4e38, and becomes infinite. Checking the two times one by one would
    // miss it.
    const Case cases[] = {
        {"start time NaN", kNaN, 1, 0, "start time, stop time"},
        {"stop time infinite", 0, kInfinity, 0, "start time, stop time"},
        {"start time minus infinity", -kInfinity, 1, 0, "start time, stop time"},
        {"finite times whose span overflows", -3e38F, 3e38F, 0, "start time, stop time"},
        {"cycle offset NaN", 0, 1, kNaN, "cycle offset"},
        {"cycle offset infinite", 0, 1, kInfinity, "cycle offset"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RigClip clip;
        clip.curves = {FloatCurve(0, 0, 10)};
        clip.startTime = c.start;
        clip.stopTime = c.stop;
        clip.cycleOffset = c.cycleOffset;
        clip.loopTime = true;
        palvictest::RigValues values;
        // A default of 7 tells the two outcomes apart, since the curve would give 2.5 at a quarter
        // of the clip.
        values.floatDefaults = {7, 0};
        // Created before the rig, so a message logged while the rig is built or bound is caught.
        TestSupport::LogCapture log;
        EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0}), {clip}, values);
        ASSERT_TRUE(rig.Bind());
        // The second Animator shares the clip, and the message counts below still have to be 1:
        // the refusal is reported per clip and not per Animator.
        ASSERT_TRUE(rig.AddAnimators(1)) << "a second Animator on the same clip";
        EXPECT_EQ(log.CountContaining("the clip is not played"), 1u) << "once for the clip";
        EXPECT_EQ(log.CountContaining(c.fault), 1u);
        EXPECT_EQ(PlayLeaves(rig, {{0}}, 0.25F), 0u);
        EXPECT_EQ(rig.ControllerWorkspace().m_ClipPlayedCount, 0u);
        // PlayLeaves looked at the leaves alone; a whole evaluation shows what reaches the output
        // when the state has nothing to play.
        rig.Evaluate(0.1F);
        EXPECT_EQ(rig.OutputValues().m_FloatValues[0], 7.0F) << "the default, not a value of the refused clip";
    }
}

// Finite offsets of a controller file can still add up past the float
// range, and a state speed can make its time step overflow: the looping
// clip then plays its start, not values of no number.
TEST(PalvicLeafEvaluation, CycleOffsetsOrAStateTimePastTheFloatRangePlayTheLoopingClipsStart)
{
    struct Case
    {
        const char* name;
        float stateCycleOffset;
        float leafCycleOffset;
        float clipCycleOffset;
        float stateSpeed;
        float clipLength;
        RigKind kind;
    };
    // 3e38 + 3e38 overflows to infinity, though each offset is finite. In the speed case a cycle
    // lasts 1e-3 / 3e38, about 3e-42 s, and a step of 0.1 s divided by that is beyond the float
    // range as well.
    const Case cases[] = {
        {"the state's and the leaf's cycle offsets", 3e38F, 3e38F, 0, 1, 1, RigKind::kPlain},
        {"the state's and the clip's cycle offsets", 3e38F, 0, 3e38F, 1, 1, RigKind::kPlain},
        {"a state speed whose seconds per cycle all but vanish", 0, 0, 0, 3e38F, 1e-3F, RigKind::kPlain},
        {"root motion under the state's and the leaf's cycle offsets", 3e38F, 3e38F, 0, 1, 1, RigKind::kRootMotion},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The offsets and the speed go into the controller's description before the rig is built
        // from it, so they take the same path as those of a real controller.
        palvictest::ControllerSpec spec = palvictest::StatesPlayingClips({0});
        palvictest::StateSpec& state = spec.machines[0].states[0];
        state.cycleOffset = c.stateCycleOffset;
        state.speed = c.stateSpeed;
        state.trees[0][0].cycleOffset = c.leafCycleOffset;
        RigClip clip;
        clip.curves = {FloatCurve(0, 2, 6)};
        clip.stopTime = c.clipLength;
        clip.cycleOffset = c.clipCycleOffset;
        clip.loopTime = true;
        // A motion of 2 m along z. Were the clip time to move, the root motion case would show it
        // in the avatar's position.
        clip.slots = palvictest::XformLines(palvic::kMotionSlot, {0, 0, 0, 0}, {0, 0, 2, 0});
        EvaluationRig rig(c.kind, spec, {clip});
        ASSERT_TRUE(rig.Bind());
        // Several frames, because the state's time carries over from one to the next: an infinite
        // or NaN time left in memory would show after the first.
        for (int frame = 0; frame < 3; ++frame)
        {
            rig.Evaluate(0.1F);
            EXPECT_EQ(rig.OutputValues().m_FloatValues[0], 2.0F) << "the clip's start, frame " << frame;
            ASSERT_EQ(rig.ControllerWorkspace().m_ClipPlayedCount, 1u);
            EXPECT_EQ(rig.ControllerWorkspace().m_ClipPlayedArray[0].m_CurrentTime, 0.0F);
            EXPECT_EQ(rig.Memory().m_AvatarX.t, palvic::float4(0, 0, 0, 0)) << "a frame held at the start moves none";
        }
    }
}

// A clip file's level, start root, motion frames or delta pose that hold
// no number would carry none into the root motion and so into the avatar's
// position; its curves' start or stop values, into every value that loop
// blending or an additive layer takes them off: the clip is refused once,
// the avatar stays where it was and the values keep their defaults.
TEST(PalvicLeafEvaluation, AClipWhoseRootMotionOrLoopDataIsNotFiniteIsRefusedOnceAndLeavesTheAvatarInPlace)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        RigKind kind;
        // A plain function pointer, so the lambdas below must not capture. They can still use kNaN
        // and kInfinity because these are constexpr and are read just for their value.
        void (*damage)(palvic::ClipMuscleConstant&);
        bool additive = false;
    };
    const Case cases[] = {
        {"level NaN", RigKind::kRootMotion, [](palvic::ClipMuscleConstant& c) { c.m_Level = kNaN; }},
        {"level infinite", RigKind::kRootMotion, [](palvic::ClipMuscleConstant& c) { c.m_Level = kInfinity; }},
        {"motion start height infinite, kept as the origin", RigKind::kRootMotion,
         [](palvic::ClipMuscleConstant& c) {
             // The value and the setting that makes the clip use it are set together, here and in
             // the cases below, so that the bad number would really enter the result if the clip
             // were played.
             c.m_MotionStartX.t.y = kInfinity;
             c.m_KeepOriginalPositionY = true;
         }},
        {"motion stop scale NaN", RigKind::kRootMotion,
         [](palvic::ClipMuscleConstant& c) { c.m_MotionStopX.s.x = kNaN; }},
        {"humanoid start root height NaN, kept as the origin", RigKind::kHumanoid,
         [](palvic::ClipMuscleConstant& c) {
             c.m_StartX.t.y = kNaN;
             c.m_KeepOriginalPositionY = true;
         }},
        {"humanoid delta muscle infinite, loop blended", RigKind::kHumanoid,
         [](palvic::ClipMuscleConstant& c) {
             c.m_DeltaPose.m_DoFArray[5] = kInfinity;
             c.m_LoopBlend = true;
         }},
        {"humanoid delta root NaN, loop blended", RigKind::kHumanoid,
         [](palvic::ClipMuscleConstant& c) {
             c.m_DeltaPose.m_RootX.t.z = kNaN;
             c.m_LoopBlend = true;
         }},
        // Curve 0 is the float curve.
        {"a curve's stop value NaN, loop blended", RigKind::kPlain,
         [](palvic::ClipMuscleConstant& c) {
             // The stop value counts when loop blending takes the gap between end and start off
             // the curve, hence the flag on the next line.
             c.m_ValueArrayDelta[0].m_Stop = kNaN;
             c.m_LoopBlend = true;
         }},
        {"a curve's start value infinite, on an additive layer", RigKind::kRootMotion,
         [](palvic::ClipMuscleConstant& c) { c.m_ValueArrayDelta[0].m_Start = kInfinity; }, true},
        {"humanoid root start value NaN, on an additive layer", RigKind::kHumanoid,
         [](palvic::ClipMuscleConstant& c) {
             // m_IndexArray leads from a slot to its curve; one further is the next curve of the
             // root's transform, not the first.
             c.m_ValueArrayDelta[c.m_IndexArray[palvic::kRootSlot] + 1].m_Start = kNaN;
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A healthy walk clip; the case's damage is done to the constant that the rig builds from
        // it.
        RigClip walk;
        walk.curves = {FloatCurve(0, 0, 10)};
        // A humanoid is moved by its root slots, the other kinds by the motion slots, so the 2 m
        // walk goes where the kind in hand would pick it up.
        walk.slots = palvictest::XformLines(c.kind == RigKind::kHumanoid ? palvic::kRootSlot : palvic::kMotionSlot,
                                            {0, 1, 0, 0}, {0, 1, 2, 0});
        walk.loopTime = true;
        palvictest::RigValues values;
        values.floatDefaults = {7, 0};
        palvictest::ControllerSpec spec = palvictest::StatesPlayingClips({0});
        // The whole body, so that a humanoid's root moves the avatar.
        spec.layers[0].bodyMask[0] = palvic::HumanPoseMask::Full().m_Words[0];
        spec.layers[0].bodyMask[1] = palvic::HumanPoseMask::Full().m_Words[1];
        // Mode 1 is additive. Such a layer subtracts each curve's start value, which is how a bad
        // start value would spread.
        spec.layers[0].blendingMode = c.additive ? 1 : 0;
        EvaluationRig rig(c.kind, spec, {walk}, values);
        // After the rig has built the clip constant and before Bind, so that binding already meets
        // the damaged data.
        c.damage(rig.Clip(0));
        TestSupport::LogCapture log;
        ASSERT_TRUE(rig.Bind());
        // One message for two Animators, as above: the second binding must not report the clip
        // again.
        ASSERT_TRUE(rig.AddAnimators(1)) << "a second Animator on the same clip";
        EXPECT_EQ(log.CountContaining("the clip is not played"), 1u) << "once for the clip";
        EXPECT_EQ(log.CountContaining("its level, start root, a motion frame, its delta pose or a curve's start or"
                                      " stop value is not a finite number"),
                  1u);
        // Past the loop's end and on.
        for (int frame = 0; frame < 4; ++frame)
            rig.Evaluate(0.3F);
        // Four frames of 0.3 s reach 1.2 s, past the end of the one second clip, so the wrap where
        // loop data comes into play is covered too.
        EXPECT_EQ(rig.ControllerWorkspace().m_ClipPlayedCount, 0u);
        const palvic::float4 at = rig.Memory().m_AvatarX.t;
        EXPECT_EQ(at, palvic::float4(0, 0, 0, 0)) << at.x << " " << at.y << " " << at.z;
        // Entered by the rigs whose output has a body pose; for the others there is nothing to
        // check.
        if (const palvic::HumanPose* body = rig.Output().m_BodyPose)
        {
            const palvic::float4 root = body->m_RootX.t;
            EXPECT_TRUE(std::isfinite(root.x) && std::isfinite(root.y) && std::isfinite(root.z))
                << root.x << " " << root.y << " " << root.z;
            // Muscle 5 is the one that the delta muscle case makes infinite.
            EXPECT_TRUE(std::isfinite(body->m_DoFArray[5])) << body->m_DoFArray[5];
        }
        EXPECT_EQ(rig.OutputValues().m_FloatValues[0], 7.0F) << "the default, not a value of the refused clip";
    }
}

TEST(PalvicLeafEvaluation, ClipTimesSplitWholeCyclesOff)
{
    // The arguments are loop, reverse, state time, start, stop and cycle offset. 2.25 + 0.5 = 2.75
    // splits into 2 cycles and 0.75, and 1 + 0.75 · (3 - 1) = 2.5.
    const palvic::ClipTime looped = palvic::ComputeClipTime(true, false, 2.25F, 1, 3, 0.5F);
    EXPECT_FLOAT_EQ(looped.m_Cycles, 2);
    EXPECT_FLOAT_EQ(looped.m_Normalized, 0.75F);
    EXPECT_FLOAT_EQ(looped.m_Time, 2.5F);
    // Without loop -1 clamps to 0, and reversing makes that 1, the stop time of 3. The offset of
    // 0.5 plays no part.
    const palvic::ClipTime clamped = palvic::ComputeClipTime(false, true, -1, 1, 3, 0.5F);
    EXPECT_FLOAT_EQ(clamped.m_Normalized, 1);
    EXPECT_FLOAT_EQ(clamped.m_Time, 3);
    // The whole cycles are cut off toward zero: -0.25 stays -0.25 and does not become 0.75, as
    // rounding down would make it.
    EXPECT_FLOAT_EQ(palvic::ComputeClipTime(true, false, -0.25F, 0, 1, 0).m_Normalized, -0.25F)
        << "the fraction keeps its sign";
}

TEST(PalvicLeafEvaluation, ACycleOffsetRecordsTimesHalfACycleOnEquallyFarApart)
{
    RigClip clip;
    clip.curves = {FloatCurve(0, 0, 1)};
    clip.loopTime = true;
    clip.stopTime = 2;
    EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0}), {clip});
    ASSERT_TRUE(rig.Bind());
    ASSERT_EQ(PlayLeaves(rig, {{0, 1, false, 0.5F}}, 0.2F, 0.1F), 1u);
    const palvic::ClipPlayedRecord& record = rig.ControllerWorkspace().m_ClipPlayedArray[0];
    // (0.1 + 0.5) · 2 = 1.2, and for the current time (0.2 + 0.5) · 2 = 1.4.
    EXPECT_NEAR(record.m_PreviousTime, 1.2F, 1e-5F);
    EXPECT_NEAR(record.m_CurrentTime, 1.4F, 1e-5F);
    // The offset has to go into both times. Added to the current one alone, it would turn a step
    // of 0.2 s into one of 1.2 s, and whatever lies between would seem to have been played.
    EXPECT_NEAR(record.m_CurrentTime - record.m_PreviousTime, 2 * (0.2F - 0.1F), 1e-5F);
}

TEST(PalvicLeafEvaluation, AnAdditiveClipThatDoesNotChangeGivesZeroDeltas)
{
    RigClip still;
    // Constant but not zero, so a result of 0 proves that the start was subtracted and not that
    // nothing was there.
    still.curves = {FloatCurve(0, 3, 3), PositionCurve(0, {1, 2, 3, 0}, {1, 2, 3, 0})};
    RigClip moving;
    moving.curves = {FloatCurve(0, 3, 5)};
    EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0, 1}), {still, moving});
    ASSERT_TRUE(rig.Bind());
    ASSERT_EQ(PlayLeaves(rig, {{0}}, 0.5F, 0, true), 1u);
    EXPECT_FLOAT_EQ(Leaf(rig, 0).m_FloatValues[0], 0);
    EXPECT_EQ(Leaf(rig, 0).m_PositionValues[0], palvic::float4(0, 0, 0, 0));
    // The same rig again with the other clip, which once more goes to leaf 0 and replaces what the
    // first call left there.
    ASSERT_EQ(PlayLeaves(rig, {{1}}, 0.5F, 0, true), 1u);
    // Half way from 3 to 5 the curve reads 4, and 4 less its start of 3 is 1.
    EXPECT_FLOAT_EQ(Leaf(rig, 0).m_FloatValues[0], 1) << "a moving clip keeps its change since the start";
}

TEST(PalvicLeafEvaluation, AnAdditiveHumanClipThatDoesNotChangeIsTheIdentityDifferenceWithoutMotion)
{
    RigClip still;
    // Start and end are the same, the rotation included, so the difference from the clip's start
    // has to be the identity although the root itself is not.
    still.slots = palvictest::XformLines(palvic::kRootSlot, {0, 1, 0, 0}, {0, 1, 0, 0}, 0.3F, 0.3F);
    still.slots.push_back({palvic::kFirstMuscleSlot + 3, palvictest::Constant(0.4F)});
    EvaluationRig rig(RigKind::kHumanoid, palvictest::StatesPlayingClips({0}), {still});
    ASSERT_TRUE(rig.Bind());
    ASSERT_EQ(PlayLeaves(rig, {{0}}, 0.5F, 0.25F, true), 1u);
    const palvic::LeafOutputArrays& leaves = *rig.ControllerWorkspace().m_LeafOutputs;
    const palvic::HumanPose& pose = *leaves.m_HumanPoses[0];
    EXPECT_NEAR(pose.m_DoFArray[3], 0, 1e-6F);
    // The root gets a tolerance, as its difference is computed from a rotated transform; the
    // goals, for which the clip has no curves, have to be the exact identity.
    EXPECT_TRUE(palvictest::NearXform(pose.m_RootX, palvic::xform(), 1e-4F));
    for (const palvic::HumanGoal& goal : pose.m_GoalArray)
        EXPECT_EQ(goal.m_X, palvic::xform());
    // The played stretch runs from 0.25 to 0.5, so a leaf that is not additive would be given its
    // delta here.
    EXPECT_EQ(leaves.m_Motions[0]->m_DX, palvic::xform()) << "an additive leaf carries no motion";
}

TEST(PalvicLeafEvaluation, GravityWeightIsOneWithLoopBlendPositionYUnlessTheClipAnimatesIt)
{
    struct Case
    {
        const char* name;
        bool positionY;
        bool animatesGravity;
        float expected;
    };
    // A curve for the gravity weight wins over the setting, with or without it: both cases read
    // 0.25. Without a curve the setting decides between 1 and 0.
    const Case cases[] = {
        {"loop blend position y", true, false, 1},
        {"loop blend position y with a gravity curve", true, true, 0.25F},
        {"neither", false, false, 0},
        {"a gravity curve alone", false, true, 0.25F},
    };
    for (RigKind kind : {RigKind::kRootMotion, RigKind::kHumanoid})
    {
        for (const Case& c : cases)
        {
            RigClip clip;
            clip.loopBlendPositionY = c.positionY;
            // Float 1 is made the gravity weight below. The other branch animates float 0, so the
            // clip still has a curve, but none for gravity.
            if (c.animatesGravity)
                clip.curves = {FloatCurve(1, 0.25F, 0.25F)};
            else
                clip.curves = {FloatCurve(0, 0.5F, 0.5F)};
            EvaluationRig rig(kind, palvictest::StatesPlayingClips({0}), {clip});
            // Names the float value that holds the gravity weight.
            rig.Set().m_GravityWeightIndex = 1;
            ASSERT_TRUE(rig.Bind());
            ASSERT_EQ(PlayLeaves(rig, {{0}}, 0.5F), 1u);
            EXPECT_FLOAT_EQ(rig.ControllerWorkspace().m_LeafOutputs->m_Motions[0]->m_GravityWeight, c.expected)
                << c.name << (kind == RigKind::kHumanoid ? " (humanoid)" : " (root motion)");
        }
    }
}

TEST(PalvicLeafEvaluation, ValuesWithoutCurvesTakeTheirDefaultsAndCurvesBeyondTheClipCountAsNone)
{
    RigClip clip;
    clip.curves = {FloatCurve(0, 2, 2)};
    palvictest::RigValues values;
    // Both defaults differ from 0 and from the curve's 2, so the value without a curve can be seen
    // to hold 8 and not a cleared number.
    values.floatDefaults = {7, 8};
    values.positionDefaults = {{1, 1, 1, 0}};
    EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0}), {clip}, values);
    ASSERT_TRUE(rig.Bind());
    // The scale's table entry names a curve the clip does not hold.
    rig.Set().m_Clips[0].m_CurveIndexTables[palvic::AnimationSetClip::kScaleTable][0] = 40;
    // Sampling must not read curve 40, as the clip holds a single one: the entry counts as no
    // curve, the scale stays at 1 and its read flag stays off.
    ASSERT_EQ(PlayLeaves(rig, {{0}}, 0.5F), 1u);
    const palvic::ValueArray& leaf = Leaf(rig, 0);
    EXPECT_FLOAT_EQ(leaf.m_FloatValues[0], 2);
    EXPECT_FLOAT_EQ(leaf.m_FloatValues[1], 8);
    EXPECT_EQ(leaf.m_PositionValues[0], palvic::float4(1, 1, 1, 0));
    EXPECT_EQ(leaf.m_ScaleValues[0], palvic::float4(1, 1, 1, 1));
    const palvic::ValueArrayMask& read = *rig.ControllerWorkspace().m_ReadMask;
    EXPECT_FALSE(read.m_ScaleValues[0]);
    EXPECT_FALSE(read.m_PositionValues[0]);
}

TEST(PalvicLeafEvaluation, AReferenceCurvePicksAnEntryOfTheClipsObjectTable)
{
    struct Case
    {
        const char* name;
        float sample;
        bool read;
        int32_t expected;
    };
    // The sampled number is turned into a whole index, so 0.4 picks entry 0. An index outside the
    // table leaves the default 55 and the read flag off.
    const Case cases[] = {
        {"entry 1", 1, true, 202},
        {"entry 0", 0.4F, true, 101},
        {"past the table (its third entry was dropped): the default", 2, false, 55},
        {"negative: the default", -1, false, 55},
    };
    // Declared outside the loop because the rigs keep a pointer to it; the table has to outlive
    // each of them.
    DynamicArray<PPtr<Object>> table;
    table.PushBack(PPtr<Object>(InstanceID(101)));
    table.PushBack(PPtr<Object>(InstanceID(202)));
    table.PushBack(PPtr<Object>(InstanceID(303)));
    // Shrinks the table from three entries to two, so index 2 is just past the end. A read that
    // ignored the size might still come upon 303.
    table.ResizeInitialized(2, PPtr<Object>());
    for (const Case& c : cases)
    {
        RigClip clip;
        clip.curves = {{palvic::kIntType, 0, {palvictest::Constant(c.sample)}}};
        palvictest::RigValues values;
        values.ints = 1;
        EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0}), {clip}, values);
        // The int's default is set by hand ahead of Bind, to a number that is not in the table.
        rig.Bindings().defaultValues->m_IntValues[0] = 55;
        rig.Set().m_Clips[0].m_ReferenceCurveObjects = &table;
        ASSERT_TRUE(rig.Bind());
        ASSERT_EQ(PlayLeaves(rig, {{0}}, 0.5F), 1u) << c.name;
        EXPECT_EQ(Leaf(rig, 0).m_IntValues[0], c.expected) << c.name;
        EXPECT_EQ(rig.ControllerWorkspace().m_ReadMask->m_IntValues[0], c.read) << c.name;
    }
}

TEST(PalvicLeafEvaluation, LoopBlendingRemovesTheGapBetweenTheClipsEndAndItsStart)
{
    // 1.4 lies in the second cycle, so the correction must follow the wrapped time 0.4 and not the
    // raw state time.
    for (float time : {0.0F, 0.25F, 0.5F, 0.9F, 1.4F})
    {
        RigClip drift;
        // 2 at the start, 3 at the end: the loop would jump by 1 at the wrap.
        drift.curves = {FloatCurve(0, 2, 3), FloatCurve(1, 5, 5)};
        drift.loopTime = true;
        drift.loopBlend = true;
        EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0}), {drift});
        ASSERT_TRUE(rig.Bind());
        ASSERT_EQ(PlayLeaves(rig, {{0}}, time), 1u);
        // The gap of 1 is taken off in proportion to the time in the cycle: at 0.25 the curve
        // reads 2.25 and loses 0.25, at 0.9 it reads 2.9 and loses 0.9. Both give 2.
        EXPECT_NEAR(Leaf(rig, 0).m_FloatValues[0], 2, 1e-4F) << "at " << time << ": the drift is taken out";
        // Start and end are equal here, so the share that is taken off is 0 at any time.
        EXPECT_NEAR(Leaf(rig, 0).m_FloatValues[1], 5, 1e-5F) << "a value that loops already is untouched";
    }
}

TEST(PalvicLeafEvaluation, AGenericRootMotionLeafMovesTheFrameAndLeavesTheBoneInPlaceOnIt)
{
    RigClip walk;
    // The hips (the root-motion bone) walk 2 m forward; the motion frame with them.
    walk.curves = {PositionCurve(0, {0, 1, 0, 0}, {0, 1, 2, 0})};
    // The bone's curve and the motion frame cover the same 2 m, so taking the frame off the bone
    // leaves no forward movement.
    walk.slots = palvictest::XformLines(palvic::kMotionSlot, {0, 0, 0, 0}, {0, 0, 2, 0});
    EvaluationRig rig(RigKind::kRootMotion, palvictest::StatesPlayingClips({0}), {walk});
    // Ties node 1 to position value 0, the one the hips' curve writes, and gives it no other
    // values. It is set before Bind, so the binding finds the bone.
    rig.NodeIndices()[1] = {0, -1, -1};
    ASSERT_TRUE(rig.Bind());
    ASSERT_EQ(PlayLeaves(rig, {{0}}, 0.5F, 0.25F), 1u);
    const palvic::MotionOutput& motion = *rig.ControllerWorkspace().m_LeafOutputs->m_Motions[0];
    // Half way through the clip the frame has covered 1 of its 2 m.
    EXPECT_NEAR(motion.m_MotionX.t.z, 1, 1e-4F);
    // The delta covers the stretch from the previous to the current time: (0.5 - 0.25) · 2 m = 0.5
    // m.
    EXPECT_NEAR(motion.m_DX.t.z, 0.5F, 1e-4F) << "a quarter of the clip's 2 m";
    // The bone's value is what remains relative to the frame: z is 1 - 1 = 0, while the height of
    // 1 stays with the bone, as the frame does not rise.
    const palvic::float4 hips = Leaf(rig, 0).m_PositionValues[0];
    EXPECT_NEAR(hips.z, 0, 1e-4F) << "the frame carries the walk";
    EXPECT_NEAR(hips.y, 1, 1e-4F);
}
} // namespace palvicleaftest
