// The controller's evaluation as an Animator's job runs it: the state
// machines, then every layer blended into the output values, motion and
// human poses, the defaults and parameters filled in, and a humanoid's feet
// pivot and body transform.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/ControllerEvaluation.h"
#include "Runtime/Animation/Palvic/HumanPasses.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Core/Memory.h"

// Named, so the helpers stay apart from other files compiled in the same unit.
namespace palviccontrollertest
{
using palvictest::ControllerSpec;
using palvictest::EvaluationRig;
using palvictest::FloatCurve;
using palvictest::RigClip;
using palvictest::RigKind;

constexpr uint32_t kBlendParameter = 7;
// Ids name a parameter in the specs, while the rig's parameter arrays are indexed per type in
// declaration order: a trigger declared first is m_BoolValues[0], whatever its id.
constexpr uint32_t kTrigger = 50;

// Both curves are flat on value 0, at 2 and at 6, so the expected results depend on the weights
// alone and not on the time at which a clip is sampled.
std::vector<RigClip> TwoClips()
{
    RigClip a;
    a.curves = {FloatCurve(0, 2, 2)};
    RigClip b;
    b.curves = {FloatCurve(0, 6, 6)};
    return {a, b};
}

// Layer 0 plays one state blending clips 0 and 1 half and half.
ControllerSpec HalfBlendController()
{
    ControllerSpec spec;
    spec.layers.resize(1);
    spec.machines.resize(1);
    // The ids 600 and 601 stand for the rig's clips 0 and 1, in the order TwoClips returns them. A
    // test that adds a clip after those two refers to it as 602.
    spec.machines[0].states.push_back(
        palvictest::StatePlayingSpec(1, {palvictest::BlendOverClipsSpec(0, {600, 601}, kBlendParameter)}));
    // The default of 0.5 gives both clips the same weight, so value 0 comes out as 0.5 * 2 + 0.5 *
    // 6 = 4. Tests that expect 4 rely on this default staying as it is.
    spec.parameters = {{kBlendParameter, palvic::kFloatType, false, 0, 0.5F}};
    return spec;
}

// A state that can be current but samples nothing: its one motion set has tree index -1. The leaf
// infos are resized to one entry to stay in step with the one tree index.
palvictest::StateSpec EmptyState(uint32_t id)
{
    palvictest::StateSpec state;
    state.nameId = id;
    state.treeIndices = {-1};
    state.leafInfos.resize(1);
    return state;
}

TEST(PalvicControllerEvaluation, LayerZeroHasFullWeightWhateverIsStored)
{
    palvictest::RigValues values;
    // 7 is neither a clip's value nor a blend of the two, so reading it can only mean that the
    // default came through.
    values.floatDefaults = {7, 7};
    EvaluationRig rig(RigKind::kPlain, HalfBlendController(), TwoClips(), values);
    ASSERT_TRUE(rig.Bind());
    // Written between Bind and Evaluate so that the evaluation finds it. If the stored weight
    // counted for layer 0, value 0 would come out as the default 7 instead of 4.
    rig.ControllerMemory().m_LayerWeights[0] = 0;
    rig.Evaluate(0.1F);
    EXPECT_FLOAT_EQ(rig.OutputValues().m_FloatValues[0], 4) << "the two clips' blend, not the defaults";
    EXPECT_FLOAT_EQ(rig.OutputValues().m_FloatValues[1], 7) << "a value no layer wrote falls back to its default";
    EXPECT_EQ(rig.ControllerWorkspace().m_ClipPlayedCount, 2u);
}

TEST(PalvicControllerEvaluation, ALayerWithoutStateMachineAddsNothing)
{
    ControllerSpec spec = HalfBlendController();
    palvictest::LayerSpec empty;
    // The rest of this layer is set as if it mattered, additive at weight 0.6, so the test shows
    // that the absent state machine alone keeps it out of the blend. Its weight is still carried
    // into the controller memory.
    empty.stateMachineIndex = palvic::kNoStateMachine;
    empty.blendingMode = 1;
    empty.defaultWeight = 0.6F;
    spec.layers.push_back(empty);
    // A copy of layer 0, so it plays the same machine and the same clips. Blending 4 over 4 at
    // half weight gives 0.5 * 4 + 0.5 * 4 = 4, and its two clips bring the played count to 2 + 2 =
    // 4.
    spec.layers.push_back(spec.layers[0]);
    spec.layers[2].defaultWeight = 0.5F;
    EvaluationRig rig(RigKind::kPlain, spec, TwoClips());
    ASSERT_TRUE(rig.Bind());
    rig.Evaluate(0.1F);
    EXPECT_FLOAT_EQ(rig.OutputValues().m_FloatValues[0], 4) << "layer 2 at half weight over the same blend";
    EXPECT_FLOAT_EQ(rig.ControllerMemory().m_LayerWeights[1], 0.6F);
    EXPECT_FLOAT_EQ(rig.ControllerMemory().m_LayerWeights[2], 0.5F);
    EXPECT_EQ(rig.ControllerWorkspace().m_ClipPlayedCount, 4u) << "layers 0 and 2 only";
    for (uint32_t r = 0; r < 4; ++r)
        EXPECT_NE(rig.ControllerWorkspace().m_ClipPlayedArray[r].m_LayerIndex, 1);
}

// Runs the same controller twice, changing only the timing flag. The timing weight of motion set 1
// must follow the flag, while the blended value must be the same both times.
TEST(PalvicControllerEvaluation, ASyncedLayerTimesTheSharedStatesOnlyWhenItAffectsTiming)
{
    for (bool affects : {false, true})
    {
        ControllerSpec spec = HalfBlendController();
        // Has to agree with the two trees given to the state below: set 0 blends clips 600 and 601
        // for layer 0, set 1 plays 602 for the synced layer.
        spec.machines[0].motionSetCount = 2;
        spec.machines[0].states[0] = palvictest::StatePlayingSpec(
            1, {palvictest::BlendOverClipsSpec(0, {600, 601}, kBlendParameter), palvictest::BlendOverClipsSpec(0, {602})});
        palvictest::LayerSpec synced;
        synced.motionSetIndex = 1;
        synced.defaultWeight = 0.8F;
        synced.syncedLayerAffectsTiming = affects;
        spec.layers.push_back(synced);
        // The third clip is another flat 6, so the synced layer contributes 6 however its state is
        // timed.
        EvaluationRig rig(RigKind::kPlain, spec, {TwoClips()[0], TwoClips()[1], TwoClips()[1]});
        ASSERT_TRUE(rig.Bind());
        rig.Evaluate(0.1F);
        const palvic::ControllerWorkspace& workspace = rig.ControllerWorkspace();
        // Asserted rather than expected, because the two reads that follow index the array up to
        // 1.
        ASSERT_EQ(workspace.m_MotionSetTimingWeightCount, 2u);
        EXPECT_FLOAT_EQ(workspace.m_MotionSetTimingWeights[0], 1);
        EXPECT_FLOAT_EQ(workspace.m_MotionSetTimingWeights[1], affects ? 0.8F : 0.0F);
        // Layer 0 gives 4 and the synced layer 6 at weight 0.8, so the result is 0.8 + 4.8 = 5.6
        // with either setting of the flag.
        EXPECT_FLOAT_EQ(rig.OutputValues().m_FloatValues[0], 0.2F * 4 + 0.8F * 6) << "the synced layer overrides";
    }
}

TEST(PalvicControllerEvaluation, WhenLayerZeroSamplesNothingAnAdditiveLayerAddsToIdentity)
{
    RigClip lean;
    // Muscle 3 rises from 0 to 1 over the clip, so the evaluation at 0.5 s is expected to read 0.5
    // there. The same index 3 is used for the pose's degrees of freedom below.
    lean.slots = {{palvic::kFirstMuscleSlot + 3, palvictest::Line(0, 1)}};
    ControllerSpec spec;
    spec.machines.resize(2);
    // Layer 0 has a machine and a current state but no clip to sample, which is a different case
    // from a layer without a state machine.
    spec.machines[0].states.push_back(EmptyState(1));
    spec.machines[1].states.push_back(palvictest::StatePlayingSpec(2, {{palvictest::ClipLeafSpec(600)}}));
    spec.layers.resize(2);
    spec.layers[0].bodyMask[0] = 0xFFFFFFFFu;
    spec.layers[0].bodyMask[1] = palvic::HumanPoseMask::kFullWord1;
    // Copied after the body mask is filled and before the machine and blending mode change, so the
    // additive layer keeps the full mask and differs from layer 0 only in what is set next.
    spec.layers[1] = spec.layers[0];
    spec.layers[1].stateMachineIndex = 1;
    spec.layers[1].blendingMode = 1;
    EvaluationRig rig(RigKind::kHumanoid, spec, {lean});
    ASSERT_TRUE(rig.Bind());
    palvic::AvatarOutput& output = rig.Output();
    // Leftovers of an earlier frame are imitated in the output. If the additive layer were added
    // to them instead of to identity, muscle 3 would read 9.5 and the root would stay at (5, 5,
    // 5).
    output.m_BodyPose->m_DoFArray[3] = 9;
    output.m_GoalPose->m_DoFArray[3] = 9;
    output.m_BodyPose->m_RootX.t = palvic::float4(5, 5, 5, 0);
    rig.Evaluate(0.5F);
    EXPECT_NEAR(output.m_BodyPose->m_DoFArray[3], 0.5F, 1e-4F);
    EXPECT_NEAR(output.m_GoalPose->m_DoFArray[3], 0.5F, 1e-4F);
    EXPECT_TRUE(palvictest::NearXform(output.m_BodyPose->m_RootX, palvic::xform()));
    EXPECT_TRUE(palvictest::NearXform(output.m_MotionOutput->m_DX, palvic::xform()));
}

TEST(PalvicControllerEvaluation, ATriggerConsumedByATransitionIsFalseAtTheNextEvaluation)
{
    ControllerSpec spec = palvictest::StatesPlayingClips({0, 1});
    palvictest::TransitionSpec go;
    go.destination = 1;
    // With no duration the change of state completes within the evaluation that consumes the
    // trigger, so the current state is already 1 when that call returns.
    go.duration = 0;
    go.conditions = {{1, kTrigger, 0, 0}};
    spec.machines[0].states[0].transitions.push_back(go);
    spec.parameters = {{kTrigger, palvic::kTriggerType}};
    EvaluationRig rig(RigKind::kPlain, spec, TwoClips());
    ASSERT_TRUE(rig.Bind());
    rig.Evaluate(0.1F);
    EXPECT_FLOAT_EQ(rig.OutputValues().m_FloatValues[0], 2);
    // Set after one evaluation without it, which has shown that state 0 stays current while the
    // trigger is false.
    rig.Parameters().m_BoolValues[0] = true;
    rig.Evaluate(0.1F);
    EXPECT_FALSE(rig.Parameters().m_BoolValues[0]) << "consumed";
    EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
    // The trigger is not set again here. State 1 must stay current and now supply its clip's flat
    // 6.
    rig.Evaluate(0.1F);
    EXPECT_FLOAT_EQ(rig.OutputValues().m_FloatValues[0], 6);
    EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u) << "no second transition from a stale trigger";
}

TEST(PalvicControllerEvaluation, ParametersReachTheValuesBoundToThem)
{
    ControllerSpec spec = HalfBlendController();
    EvaluationRig rig(RigKind::kPlain, spec, TwoClips());
    // Binds parameter 0 to value 1, before Bind runs. The clips write only value 0, so whatever
    // arrives in value 1 cannot be a clip's doing.
    rig.Set().m_ValueIndexTable[0] = 1;
    ASSERT_TRUE(rig.Bind());
    // Differs from the spec's default of 0.5, so the check tells the live parameter from its
    // default.
    rig.Parameters().m_FloatValues[0] = 0.25F;
    rig.Evaluate(0.1F);
    EXPECT_FLOAT_EQ(rig.OutputValues().m_FloatValues[1], 0.25F);
}

// Feet: the left goal moves `leftMetres` forward over the clip.
RigClip Feet(float leftMetres)
{
    RigClip walk;
    // Each goal takes seven slots, so the right foot's begin at kFirstGoalSlot + 7. The feet stand
    // at x -0.1 and 0.1, and the left one alone travels along z.
    walk.slots = palvictest::XformLines(palvic::kFirstGoalSlot, {-0.1F, 0, 0, 0}, {-0.1F, 0, leftMetres, 0});
    for (const palvictest::SlotCurve& slot :
         palvictest::XformLines(palvic::kFirstGoalSlot + 7, {0.1F, 0, 0, 0}, {0.1F, 0, 0, 0}))
        walk.slots.push_back(slot);
    walk.loopTime = true;
    return walk;
}

ControllerSpec HumanLayer()
{
    ControllerSpec spec = palvictest::StatesPlayingClips({0});
    // Both mask words are filled so that no part of the human pose is masked out, the foot goals
    // that the pivot is worked out from included.
    spec.layers[0].bodyMask[0] = 0xFFFFFFFFu;
    spec.layers[0].bodyMask[1] = palvic::HumanPoseMask::kFullWord1;
    return spec;
}

TEST(PalvicControllerEvaluation, StillFeetPivotHalfWayAndAMovingFootShiftsThePivotAway)
{
    struct Case
    {
        // The name labels a failure. The two weights are inclusive bounds; equal ones, as for
        // still feet, demand exactly that weight.
        const char* name;
        float leftMetres;
        float minWeight;
        float maxWeight;
    };
    const Case cases[] = {
        {"still feet", 0, 0.5F, 0.5F},
        {"a moving left foot", 1, 0.8F, 0.9F},
    };
    for (const Case& c : cases)
    {
        EvaluationRig rig(RigKind::kHumanoid, HumanLayer(), {Feet(c.leftMetres)});
        ASSERT_TRUE(rig.Bind());
        rig.Evaluate(0.25F);
        // The second evaluation moves the clip on by another 0.25 s, so with leftMetres at 1 the
        // left goal has travelled since the previous evaluation while the right one has not.
        rig.Evaluate(0.25F);
        const palvic::AvatarMemory& memory = rig.Memory();
        EXPECT_GE(memory.m_PivotWeight, c.minWeight) << c.name;
        EXPECT_LE(memory.m_PivotWeight, c.maxWeight) << c.name;
        const palvic::HumanPose& goal = *rig.Output().m_GoalPose;
        // The weight runs from 0 at the left goal to 1 at the right. For goals at x -0.1 and 0.1,
        // a weight of 0.5 puts the pivot at 0, and 0.85 puts it at 0.07, close to the foot that
        // stands still.
        const palvic::float4 expected =
            goal.m_GoalArray[0].m_X.t + (goal.m_GoalArray[1].m_X.t - goal.m_GoalArray[0].m_X.t) * memory.m_PivotWeight;
        EXPECT_NEAR(memory.m_Pivot.x, expected.x, 1e-5F) << c.name;
        EXPECT_NEAR(memory.m_Pivot.z, expected.z, 1e-5F) << c.name;
    }
}

TEST(PalvicControllerEvaluation, TheBodyDeltaKeepsThePivotBetweenTheFeetInPlace)
{
    EvaluationRig rig(RigKind::kHumanoid, HumanLayer(), {Feet(0)});
    ASSERT_TRUE(rig.Bind());
    // Leaves a pivot in the memory for the next evaluation to compare with. The feet do not move
    // in this clip, so the 0.3 added below is the whole difference.
    rig.Evaluate(0.25F);
    // The pivot was left 0.3 m ahead of where the feet are now.
    rig.Memory().m_Pivot.z += 0.3F;
    // Scales how much of the pivot's offset goes into the delta: 0.3 * 0.5 = 0.15 along z. The
    // input's default weight of 1 would give the full 0.3.
    rig.Input().m_FeetPivotWeight = 0.5F;
    rig.StateMachines(0.25F);
    rig.Controller();
    EXPECT_NEAR(rig.Output().m_MotionOutput->m_DX.t.z, 0.15F, 1e-4F) << "half the way, by the feet pivot weight";
    EXPECT_NEAR(rig.Output().m_MotionOutput->m_DX.t.y, 0, 1e-6F);
}

TEST(PalvicControllerEvaluation, WithoutStateMachinesOnlyTheMotionResetsAndTheBodyFollowsTheAvatar)
{
    ControllerSpec spec;
    spec.layers.resize(1);
    spec.layers[0].stateMachineIndex = palvic::kNoStateMachine;
    EvaluationRig rig(RigKind::kHumanoid, spec, {});
    ASSERT_TRUE(rig.Bind());
    // The three values set from here are all unlike their defaults, so the checks can tell what
    // was left alone, what was reset and what was copied.
    rig.OutputValues().m_FloatValues[0] = 3;
    rig.Output().m_MotionOutput->m_DX.t = palvic::float4(1, 1, 1, 0);
    rig.Memory().m_AvatarX.t = palvic::float4(2, 0, 0, 0);
    rig.Evaluate(0.1F);
    EXPECT_FLOAT_EQ(rig.OutputValues().m_FloatValues[0], 3) << "values stay as they were";
    EXPECT_EQ(rig.Output().m_MotionOutput->m_DX, palvic::xform());
    EXPECT_TRUE(palvictest::NearXform(rig.Workspace().m_BodyX, rig.Memory().m_AvatarX));
    EXPECT_FLOAT_EQ(rig.Memory().m_PivotWeight, 0.5F);
}
} // namespace palviccontrollertest

namespace palviccontrollertest
{
// Two layers, the second additive on its own machine; the first crosses
// between two states on a trigger, and is interrupted on the way back.
ControllerSpec CrossingController()
{
    ControllerSpec spec = palvictest::StatesPlayingClips({0, 1});
    for (uint32_t s = 0; s < 2; ++s)
    {
        palvictest::TransitionSpec go;
        // Two states lead to each other: 1 - s sends state 0 to 1 and state 1 to 0, both on the
        // same trigger.
        go.destination = 1 - s;
        go.duration = 0.3F;
        // Lets a later trigger interrupt the cross-fade while it is running.
        go.atomic = false;
        go.conditions = {{1, kTrigger, 0, 0}};
        spec.machines[0].states[s].transitions.push_back(go);
    }
    spec.layers[0].bodyMask[0] = 0xFFFFFFFFu;
    spec.layers[0].bodyMask[1] = palvic::HumanPoseMask::kFullWord1;
    palvictest::StateMachineSpec additive;
    additive.states.push_back(palvictest::StatePlayingSpec(9, {{palvictest::ClipLeafSpec(700)}}));
    // Machine 0 already uses clips 0 and 1, so the leaf of the additive machine is offset to clip
    // 2.
    additive.states[0].leafInfos[0].indexOffset = 2;
    spec.machines.push_back(additive);
    // Copied from layer 0 once its masks are filled, so both layers cover the whole body.
    palvictest::LayerSpec second = spec.layers[0];
    second.stateMachineIndex = 1;
    second.blendingMode = 1;
    second.defaultWeight = 0.5F;
    spec.layers.push_back(second);
    spec.parameters = {{kTrigger, palvic::kTriggerType}};
    return spec;
}

TEST(PalvicControllerEvaluation, AnEvaluationAndTheHumanPassesAllocateNothing)
{
    for (RigKind kind : {RigKind::kPlain, RigKind::kRootMotion, RigKind::kHumanoid})
    {
        // The walk carries a value, a position, a motion and a muscle curve besides the foot
        // goals, so each of the three rig kinds has something of its own to sample and blend.
        RigClip walk = Feet(0.5F);
        walk.curves = {FloatCurve(0, 0, 1), palvictest::PositionCurve(0, {0, 0, 0, 0}, {0, 0, 1, 0})};
        walk.slots.push_back({palvic::kMotionSlot + 2, palvictest::Line(0, 1)});
        walk.slots.push_back({palvic::kFirstMuscleSlot + 3, palvictest::Line(0, 1)});
        RigClip run = walk;
        // Differs from walk in this flag only, so the cross-fade mixes a clip with loop blending
        // and one without.
        run.loopBlend = true;
        RigClip lean;
        lean.slots = {{palvic::kFirstMuscleSlot + 5, palvictest::Line(0, 1)}};
        lean.curves = {FloatCurve(1, 0, 1)};
        EvaluationRig rig(kind, CrossingController(), {walk, run, lean});
        ASSERT_TRUE(rig.Bind());
        rig.Input().m_StabilizeFeet = true;
        palvictest::CountingAllocator& heap = rig.Heap();
        // The counts are taken after Bind, so what the setup allocates is left out and only the
        // frames below are measured.
        const size_t blocks = heap.Allocated();
        const size_t freed = heap.Freed();
        const uint64_t engineBlocks = GetHeapAllocationCount();
        uint32_t transitions = 0;
        for (int frame = 0; frame < 40; ++frame)
        {
            // Sets the trigger at frames 3, 10, 17, 24, 31 and 38. A fade of 0.3 s takes nine
            // frames of 1/30 s, so a trigger seven frames after the last can arrive while a fade
            // is running.
            if (frame % 7 == 3)
                rig.Parameters().m_BoolValues[0] = true;
            // One frame in the middle has a time step of zero, so an evaluation in which no time
            // passes is measured too.
            const float dt = frame == 20 ? 0.0F : 1.0F / 30;
            rig.Evaluate(dt);
            const palvic::ControllerConstant* controller = &rig.ControllerConstant();
            palvic::EvaluateAvatarIK(rig.Avatar(), rig.Input(), rig.Output(), rig.Memory(), rig.Workspace(),
                                     controller);
            palvic::RunIKPass(rig.Avatar(), rig.Input(), rig.Output(), rig.Memory(), rig.Workspace(), controller);
            palvic::RetargetToAvatarSkeleton(rig.Avatar(), rig.Input(), rig.Output(), rig.Memory(), rig.Workspace(),
                                             controller);
            // Counts frames spent in a transition, not transitions begun. It only has to end above
            // zero, to show that the loop went through the cross-fade code.
            transitions += rig.Machine().m_InTransition ? 1 : 0;
        }
        EXPECT_GT(transitions, 0u) << "the layer crossed between its states";
        EXPECT_EQ(heap.Allocated(), blocks) << "the Animator's allocator was not asked";
        EXPECT_EQ(heap.Freed(), freed);
        EXPECT_EQ(GetHeapAllocationCount(), engineBlocks) << "nor the engine heap";
    }
}

TEST(PalvicControllerEvaluation, AnInterruptedCrossFadeGoesOnFromWhereTheValuesWere)
{
    // Idle (2) fades to Walk (6) on one trigger; a second one, whose
    // transition comes first in Idle's list, interrupts it toward Run (10).
    constexpr uint32_t kRunTrigger = 51;
    ControllerSpec spec = palvictest::StatesPlayingClips({0, 1, 2});
    for (uint32_t destination : {2u, 1u})
    {
        palvictest::TransitionSpec go;
        go.destination = destination;
        go.duration = 0.3F;
        go.atomic = false;
        // The destination picks the trigger: state 2 answers to kRunTrigger and state 1 to
        // kTrigger.
        go.conditions = {{1, destination == 2 ? kRunTrigger : kTrigger, 0, 0}};
        spec.machines[0].states[0].transitions.push_back(go);
    }
    // The order here fixes the indices used below: m_BoolValues[0] starts the fade to Walk,
    // m_BoolValues[1] the one to Run.
    spec.parameters = {{kTrigger, palvic::kTriggerType}, {kRunTrigger, palvic::kTriggerType}};
    RigClip run;
    run.curves = {FloatCurve(0, 10, 10)};
    EvaluationRig rig(RigKind::kPlain, spec, {TwoClips()[0], TwoClips()[1], run});
    ASSERT_TRUE(rig.Bind());
    float previous = 0;
    bool interrupted = false;
    for (int frame = 0; frame < 30; ++frame)
    {
        if (frame == 2)
            rig.Parameters().m_BoolValues[0] = true;
        if (frame == 5)
            rig.Parameters().m_BoolValues[1] = true;
        rig.Evaluate(1.0F / 30);
        const float value = rig.OutputValues().m_FloatValues[0];
        if (frame == 5)
        {
            ASSERT_TRUE(rig.Machine().m_InInterruptedTransition);
            // By frame 4 at least two steps of 1/30 s have passed, which is 2/9 of the 0.3 s fade,
            // and 2 + 4 * 2/9 is about 2.89.
            EXPECT_GT(previous, 2.5F) << "the first fade was under way";
            EXPECT_NEAR(value, previous, 1e-5F) << "the new fade starts from the frozen blend, not from Idle";
        }
        if (frame > 5)
        {
            // Run's 10 lies above whatever blend of 2 and 6 was frozen, so the value can only
            // rise. The margin allows for rounding.
            EXPECT_GE(value, previous - 1e-5F) << "frame " << frame << ": on toward Run";
        }
        interrupted = interrupted || rig.Machine().m_InInterruptedTransition;
        // Updated last, so that the checks above compare this frame with the one before.
        previous = value;
    }
    EXPECT_TRUE(interrupted) << "the second trigger interrupted the first cross-fade";
    EXPECT_NEAR(previous, 10, 1e-4F) << "running at the end";
}
} // namespace palviccontrollertest
