// Layers: the current and next state's leaves blended into the layer's
// values, motion and pose, the frozen copy of a transition's blend, and the
// layer's result blended into the Animator's output. Machine states and
// clip lists are set by hand; the rest is the bound runtime.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/Palvic/ControllerEvaluation.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"

// Named, so the helpers stay apart from other files compiled in the same unit.
namespace palviclayertest
{
using palvictest::EvaluationRig;
using palvictest::FloatCurve;
using palvictest::RigClip;
using palvictest::RigKind;

// Clip 0 holds float 0 at 2, clip 1 at 6.
std::vector<RigClip> TwoClips()
{
    // Start and end are equal, so the value read does not depend on the state time and the blend
    // weights alone decide the results.
    RigClip a;
    a.curves = {FloatCurve(0, 2, 2)};
    RigClip b;
    b.curves = {FloatCurve(0, 6, 6)};
    return {a, b};
}

// Fills the state's clip list for motion set 0: the given leaves at full weight, forwards,
// unmirrored and without offset. The arrays are indexed, not grown, so the leaves must fit the
// room the rig made. An empty list makes a state without clips.
void SetList(palvic::StateOutput& state, const std::vector<int32_t>& leaves, float time = 0.5F)
{
    palvic::MotionSetClipList& list = state.m_MotionSetClipArray[0];
    list.m_Count = static_cast<uint32_t>(leaves.size());
    for (size_t i = 0; i < leaves.size(); ++i)
    {
        list.m_LeafIndexArray[i] = leaves[i];
        list.m_WeightArray[i] = 1;
        list.m_ReverseArray[i] = false;
        list.m_MirrorArray[i] = false;
        list.m_CycleOffsetArray[i] = 0;
    }
    state.m_StateTime = time;
}

// What a run reports: how many leaves took part, and whether the result already lies in the output
// instead of the layer's values.
struct LayerRun
{
    uint32_t count;
    bool inOutput;
};

// Evaluates layer 0 from the machine output the test has set. Without an output the result has to
// go to the workspace's layer values; with one, the layer may sample straight into it.
LayerRun RunLayer(EvaluationRig& rig, bool withOutput)
{
    palvic::ControllerWorkspace& workspace = rig.ControllerWorkspace();
    // Cleared so that the count read afterwards stands for this run alone.
    workspace.m_ClipPlayedCount = 0;
    bool inOutput = false;
    const uint32_t n = palvic::EvaluateLayer(rig.Bindings(), rig.Input(), 0, *workspace.m_LayerValues,
                                             workspace.m_LayerMotion.Get(), workspace.m_LayerHumanPose.Get(),
                                             rig.Memory(), rig.Workspace(), withOutput ? &rig.Output() : nullptr,
                                             rig.ClipMemory(), inOutput);
    return {n, inOutput};
}

// Layer 0's frozen blend, by reference: a test fills it before a run and reads back what the run
// froze.
palvic::BlendingState& Frozen(EvaluationRig& rig)
{
    return rig.ControllerMemory().m_InteruptedTransitionsBlendingStateArray[0];
}

TEST(PalvicLayerEvaluation, AnInterruptedTransitionSamplesOnlyTheNextStateAfterTheFrozenBlend)
{
    EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0, 1}), TwoClips());
    ASSERT_TRUE(rig.Bind());
    palvic::BlendingState& frozen = Frozen(rig);
    // 4 is neither clip's value. Were clip 0 sampled in place of the frozen blend, the result
    // would be 0.75 · 2 + 0.25 · 6 = 3 and not 4.5.
    frozen.m_DynamicValuesBlending->m_FloatValues[0] = 4;
    frozen.m_DynamicValuesBlendingMask->m_FloatValues[0] = true;
    // A value only the frozen blend animated.
    frozen.m_DynamicValuesBlending->m_FloatValues[1] = 8;
    frozen.m_DynamicValuesBlendingMask->m_FloatValues[1] = true;
    rig.Machine().m_InInterruptedTransition = true;
    rig.Machine().m_InTransition = true;
    palvic::StateMachineOutput& output = rig.MachineOutput();
    output.m_BlendFactor = 0.25F;
    // The current state still lists its clip, so leaving it out is the layer's doing and not due
    // to an empty list.
    SetList(output.m_CurrentStateOutput, {0});
    SetList(output.m_NextStateOutput, {1});
    const LayerRun run = RunLayer(rig, false);
    // The frozen blend takes leaf 0 and the next state's clip leaf 1, yet just the clip leaves a
    // played record.
    EXPECT_EQ(run.count, 2u);
    EXPECT_FALSE(run.inOutput);
    const palvic::LeafOutputArrays& leaves = *rig.ControllerWorkspace().m_LeafOutputs;
    EXPECT_FLOAT_EQ(leaves.m_Weights[0], 0.75F) << "the frozen blend at 1 - blend factor";
    EXPECT_FLOAT_EQ(leaves.m_Weights[1], 0.25F);
    ASSERT_EQ(rig.ControllerWorkspace().m_ClipPlayedCount, 1u) << "the current state is not sampled";
    EXPECT_EQ(rig.ControllerWorkspace().m_ClipPlayedArray[0].m_ClipIndex, 1);
    EXPECT_FLOAT_EQ(rig.ControllerWorkspace().m_LayerValues->m_FloatValues[0], 0.75F * 4 + 0.25F * 6);
    EXPECT_FLOAT_EQ(frozen.m_DynamicValuesBlending->m_FloatValues[0], 0.75F * 4 + 0.25F * 6)
        << "the blend is frozen again for a later interruption";
    EXPECT_TRUE(rig.ControllerWorkspace().m_LayerMask->m_FloatValues[1]) << "the layer still writes it";
    // 0.75 · 8 = 6. The next state has no curve for this value and adds nothing to its share.
    EXPECT_FLOAT_EQ(rig.ControllerWorkspace().m_LayerValues->m_FloatValues[1], 0.75F * 8)
        << "fading out, not dropped to its default";
}

TEST(PalvicLayerEvaluation, AStateWithoutClipsLetsTheOtherTakeFullWeight)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> current;
        std::vector<int32_t> next;
        float expected;
    };
    // At a blend factor of 0.3 the lone next clip would give 0.3 · 6 = 1.8 if its weight were not
    // raised to 1. With clips on both sides the factor holds: 1.4 + 1.8 = 3.2.
    const Case cases[] = {
        {"no current clips", {}, {1}, 6},
        {"no next clips", {0}, {}, 2},
        {"both: the cross-fade", {0}, {1}, 0.7F * 2 + 0.3F * 6},
    };
    for (const Case& c : cases)
    {
        // A new rig for each case, so no frozen blend or layer value of the last one carries over.
        EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0, 1}), TwoClips());
        ASSERT_TRUE(rig.Bind());
        rig.Machine().m_InTransition = true;
        palvic::StateMachineOutput& output = rig.MachineOutput();
        output.m_BlendFactor = 0.3F;
        SetList(output.m_CurrentStateOutput, c.current);
        SetList(output.m_NextStateOutput, c.next);
        const LayerRun run = RunLayer(rig, false);
        EXPECT_EQ(run.count, c.current.size() + c.next.size()) << c.name;
        EXPECT_NEAR(rig.ControllerWorkspace().m_LayerValues->m_FloatValues[0], c.expected, 1e-5F) << c.name;
    }
}

TEST(PalvicLayerEvaluation, LayerZerosOnlyFullWeightClipIsSampledStraightIntoTheOutput)
{
    EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0, 1}), TwoClips());
    ASSERT_TRUE(rig.Bind());
    // -1 marks the places that must not be written; neither clip can produce it.
    rig.ControllerWorkspace().m_LayerValues->m_FloatValues[0] = -1;
    rig.ControllerWorkspace().m_LeafOutputs->m_Values[0]->m_FloatValues[0] = -1;
    SetList(rig.MachineOutput().m_CurrentStateOutput, {1});
    const LayerRun run = RunLayer(rig, true);
    EXPECT_EQ(run.count, 1u);
    // The shortcut rests on several conditions that hold together here: layer 0, an output to
    // write to, and a single leaf of full weight.
    EXPECT_TRUE(run.inOutput);
    EXPECT_FLOAT_EQ(rig.OutputValues().m_FloatValues[0], 6);
    EXPECT_FLOAT_EQ(rig.ControllerWorkspace().m_LayerValues->m_FloatValues[0], -1) << "no copy into the layer";
    EXPECT_FLOAT_EQ(rig.ControllerWorkspace().m_LeafOutputs->m_Values[0]->m_FloatValues[0], -1) << "nor a leaf";
}

TEST(PalvicLayerEvaluation, DuringATransitionLayerZerosSingleClipIsFrozenFromTheOutput)
{
    EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0, 1}), TwoClips());
    ASSERT_TRUE(rig.Bind());
    rig.Machine().m_InTransition = true;
    // Stale on purpose. In a transition the layer also stores its result for a later interruption,
    // and after the shortcut that result is in the output, so a copy taken from here would freeze
    // -1.
    rig.ControllerWorkspace().m_LayerValues->m_FloatValues[0] = -1;
    // The next state's list is left empty, which keeps this a single leaf of weight 1 although a
    // transition is running.
    SetList(rig.MachineOutput().m_CurrentStateOutput, {1});
    const LayerRun run = RunLayer(rig, true);
    ASSERT_TRUE(run.inOutput);
    EXPECT_FLOAT_EQ(Frozen(rig).m_DynamicValuesBlending->m_FloatValues[0], 6)
        << "the frozen copy is the sampled clip, not the stale layer values";
    EXPECT_TRUE(Frozen(rig).m_DynamicValuesBlendingMask->m_FloatValues[0]);
}

TEST(PalvicLayerEvaluation, LayerZeroBlendsTwoLeavesWithTheOutputStandingForTheFirst)
{
    EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0, 1}), TwoClips());
    ASSERT_TRUE(rig.Bind());
    rig.Machine().m_InTransition = true;
    rig.MachineOutput().m_BlendFactor = 0.5F;
    SetList(rig.MachineOutput().m_CurrentStateOutput, {0});
    SetList(rig.MachineOutput().m_NextStateOutput, {1});
    const LayerRun run = RunLayer(rig, true);
    // Two leaves had to be blended, so the result is in the layer's values and still has to be
    // brought into the output.
    EXPECT_FALSE(run.inOutput);
    EXPECT_FLOAT_EQ(rig.OutputValues().m_FloatValues[0], 2) << "the first leaf was sampled there";
    // 0.5 · 2 + 0.5 · 6 = 4. The output keeps the first leaf unweighted, as it merely lends its
    // storage.
    EXPECT_FLOAT_EQ(rig.ControllerWorkspace().m_LayerValues->m_FloatValues[0], 4);
}

// A motion with the same translation as body delta and as target, and a gravity weight of 1. The
// reset comes first, as it would otherwise wipe the three fields set here.
palvic::MotionOutput MotionWithDelta(palvic::float4 t)
{
    palvic::MotionOutput motion;
    palvic::ResetMotionOutput(motion);
    motion.m_DX.t = t;
    motion.m_TargetX.t = t;
    motion.m_GravityWeight = 1;
    return motion;
}

TEST(PalvicLayerEvaluation, LayerMotionBlendsIntoTheOutputByLayerAndMode)
{
    struct Case
    {
        const char* name;
        uint32_t layer;
        bool additive;
        float weight;
        float expectedX;
    };
    // The output starts at x = 1 and the layer holds 2. Additive at 0.5 gives 1 + 0.5 · 2 = 2,
    // override 1 + (2 - 1) · 0.5 = 1.5. Layer 0 gives 2 even at weight 0, since it is the base the
    // others build on.
    const Case cases[] = {
        {"an additive layer of weight 0.5 moves half the translation", 1, true, 0.5F, 1 + 1},
        {"an override layer of weight 0.5 goes half way", 1, false, 0.5F, 1 + (2 - 1) * 0.5F},
        {"weight 0 does nothing", 1, true, 0, 1},
        {"layer 0 replaces the output at any weight", 0, true, 0, 2},
        {"layer 0 replaces the output, override too", 0, false, 0.25F, 2},
    };
    for (const Case& c : cases)
    {
        palvic::MotionOutput output = MotionWithDelta({1, 0, 0, 0});
        const palvic::MotionOutput layer = MotionWithDelta({2, 0, 0, 0});
        // The mask is empty and yet the motion comes through: with this pair of flags the root bit
        // is not asked for, while with the swapped pair below it decides.
        palvic::BlendLayerMotion(layer, c.layer, c.additive, output, true, false, palvic::HumanPoseMask(), c.weight);
        EXPECT_NEAR(output.m_DX.t.x, c.expectedX, 1e-5F) << c.name;
    }
    // A humanoid layer without the root bit leaves the body delta and target alone.
    palvic::MotionOutput output = MotionWithDelta({1, 0, 0, 0});
    palvic::BlendLayerMotion(MotionWithDelta({2, 0, 0, 0}), 1, true, output, false, true, palvic::HumanPoseMask(), 1);
    EXPECT_FLOAT_EQ(output.m_DX.t.x, 1);
    EXPECT_FLOAT_EQ(output.m_TargetX.t.x, 1);
    palvic::HumanPoseMask root;
    root.Set(palvic::HumanPoseMask::kRootBit, true);
    // Now the root bit is set, and the additive layer at weight 1 adds its 2 to the output's 1.
    palvic::BlendLayerMotion(MotionWithDelta({2, 0, 0, 0}), 1, true, output, false, true, root, 1);
    EXPECT_FLOAT_EQ(output.m_DX.t.x, 3);
    EXPECT_FLOAT_EQ(output.m_TargetX.t.x, 3);
    // The output began with 1 and this call adds 1 · 1. The call without the root bit must have
    // added nothing, or the sum would be 3.
    EXPECT_FLOAT_EQ(output.m_GravityWeight, 2) << "the layer's gravity weight adds with its weight";
}

TEST(PalvicLayerEvaluation, ALayerWithoutTheRootBitChangesTheGoalPoseOnly)
{
    palvictest::TestHuman human;
    palvic::HumanPose layer;
    palvic::InitHumanPose(layer);
    layer.m_DoFArray[5] = 0.5F;
    layer.m_RootX.t = palvic::float4(0, 2, 0, 0);
    // Everything but the root, so the muscles are selected and the root bit alone is what holds
    // back the body pose.
    palvic::HumanPoseMask muscles = palvic::HumanPoseMask::Full();
    muscles.Set(palvic::HumanPoseMask::kRootBit, false);
    for (bool additive : {false, true})
    {
        palvic::HumanPose goal;
        palvic::HumanPose body;
        // Both poses are set up again for each mode, so the additive pass does not build on what
        // the override pass left.
        palvic::InitHumanPose(goal);
        palvic::InitHumanPose(body);
        palvic::BlendLayerHumanPose(human.GetHuman(), layer, muscles, 1, additive, goal, body, 1);
        EXPECT_FLOAT_EQ(goal.m_DoFArray[5], 0.5F) << (additive ? "additive" : "override");
        EXPECT_FLOAT_EQ(body.m_DoFArray[5], 0) << (additive ? "additive" : "override");
        // The goal pose now takes the layer a second time, which in additive mode adds up to 1, so
        // just the body pose is checked.
        palvic::BlendLayerHumanPose(human.GetHuman(), layer, palvic::HumanPoseMask::Full(), 1, additive, goal, body,
                                    1);
        EXPECT_FLOAT_EQ(body.m_DoFArray[5], 0.5F) << "with the root bit the body follows";
    }
    // Layer 0 copies under its mask into both, whatever the weight.
    palvic::HumanPose goal;
    palvic::HumanPose body;
    palvic::InitHumanPose(goal);
    palvic::InitHumanPose(body);
    // Layer index 0 and weight 0: the pose must arrive in full all the same.
    palvic::BlendLayerHumanPose(human.GetHuman(), layer, palvic::HumanPoseMask::Full(), 0, false, goal, body, 0);
    EXPECT_FLOAT_EQ(goal.m_RootX.t.y, 2);
    EXPECT_FLOAT_EQ(body.m_RootX.t.y, 2);
}

TEST(PalvicLayerEvaluation, AHumanoidLayerMeasuresHowFastTheFeetMove)
{
    RigClip walk;
    // The left foot goal moves 1 m forward over the clip; the right one stays.
    walk.slots = palvictest::XformLines(palvic::kFirstGoalSlot, {-0.1F, 0, 0, 0}, {-0.1F, 0, 1, 0});
    // A transform takes seven slots, three for the translation and four for the rotation, so + 7
    // reaches the second goal, the right foot.
    for (const palvictest::SlotCurve& slot :
         palvictest::XformLines(palvic::kFirstGoalSlot + 7, {0.1F, 0, 0, 0}, {0.1F, 0, 0, 0}))
        walk.slots.push_back(slot);
    EvaluationRig rig(RigKind::kHumanoid, palvictest::StatesPlayingClips({0}), {walk});
    ASSERT_TRUE(rig.Bind());
    // Has to match the stretch of clip played below: from 0.25 to 0.75 is half a second of the one
    // second clip, and the foot's 0.5 m over 0.5 s gives a speed of 1.
    rig.Input().m_DeltaTime = 0.5F;
    palvic::StateOutput& state = rig.MachineOutput().m_CurrentStateOutput;
    SetList(state, {0}, 0.75F);
    state.m_PreviousStateTime = 0.25F;
    RunLayer(rig, false);
    EXPECT_NEAR(rig.Workspace().m_LeftFootSpeedT, 1, 0.05F) << "half a metre in half a second";
    EXPECT_NEAR(rig.Workspace().m_RightFootSpeedT, 0, 1e-4F);
    EXPECT_NEAR(rig.Workspace().m_RightFootSpeedQ, 0, 1e-4F);
}

TEST(PalvicLayerEvaluation, TwoStatesSharingTheOnlyClipBothGetALeafInTheirCrossFade)
{
    RigClip clip;
    clip.curves = {FloatCurve(0, 0, 10)};
    EvaluationRig rig(RigKind::kPlain, palvictest::StatesPlayingClips({0, 0}), {clip});
    ASSERT_TRUE(rig.Bind());
    // Room for one leaf per clip would not do: there is one clip, but in a cross-fade both states
    // sample it at times of their own.
    ASSERT_GE(rig.ControllerWorkspace().m_LeafOutputs->m_Count, 2u) << "room for both states' leaves";
    rig.Machine().m_InTransition = true;
    rig.MachineOutput().m_BlendFactor = 0.25F;
    SetList(rig.MachineOutput().m_CurrentStateOutput, {0}, 0.2F);
    SetList(rig.MachineOutput().m_NextStateOutput, {0}, 0.6F);
    const LayerRun run = RunLayer(rig, false);
    EXPECT_EQ(run.count, 2u);
    EXPECT_EQ(rig.ControllerWorkspace().m_ClipPlayedCount, 2u);
    // The curve rises to 10 over one second, so the current state reads 2 at 0.2 and the next
    // reads 6 at 0.6: 1.5 + 1.5 = 3. Sharing one leaf would give 2 or 6.
    EXPECT_NEAR(rig.ControllerWorkspace().m_LayerValues->m_FloatValues[0], 0.75F * 2 + 0.25F * 6, 1e-4F);
}
} // namespace palviclayertest
