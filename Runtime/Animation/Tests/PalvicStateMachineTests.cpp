// State machines as an Animator plays them: controllers built by the test
// builder, bound into a controller runtime, and updated through
// EvaluateStateMachines (or one machine or transition at a time where the
// case is about that step).
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/StateMachine.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
using palvictest::ConditionSpec;
using palvictest::StateSpec;
using palvictest::TransitionSpec;

// Parameter ids, kept apart from the state ids used below so that a wrong lookup can't hit by
// chance. Conditions and blends name a parameter by such an id, while the tests write its value
// through a slot in the array of its type.
constexpr uint32_t kMachineTrigger = 50;
constexpr uint32_t kMachineBool = 51;
constexpr uint32_t kMachineInt = 52;
constexpr uint32_t kMachineFloat = 53;

// A state without motion, named `id` (path id id + 1000).
StateSpec EmptyStateSpec(uint32_t id)
{
    // A tree index of -1 stands for no motion. There is one tree index and one leaf info for each
    // motion set, so a machine with two motion sets must have both lists grown to two before it is
    // bound. At speed 1 such a state runs a cycle of 1 s: an update of 0.1 s moves its normalized
    // time by 0.1.
    StateSpec state;
    state.nameId = id;
    state.pathId = id + 1000;
    state.treeIndices = {-1};
    state.leafInfos.resize(1);
    return state;
}

// `destination` is an index into the machine's states, not a name or path id. `duration` is a
// share of the source state's cycle, so the default 0.5 out of a 2 s state takes 1 s. The default
// is atomic; a case about interruption has to pass false.
TransitionSpec TransitionToSpec(uint32_t destination, std::vector<ConditionSpec> conditions, float duration = 0.5F,
                                bool atomic = true)
{
    TransitionSpec transition;
    transition.destination = destination;
    transition.duration = duration;
    transition.atomic = atomic;
    transition.conditions = std::move(conditions);
    return transition;
}

// One layer on one machine; parameters: a trigger, a bool (true), an int (3)
// and a float (0.5); an animation set of `clips` clips of length 2 s.
class PalvicStateMachine : public ::testing::Test
{
protected:
    // The runtime goes first, while the set and the constant it was bound to still exist. The
    // constant itself isn't destroyed here, as it lives in m_Allocator. The heap count is read
    // last, so a block leaked by any runtime the test made, not just the final one, fails the
    // test.
    ~PalvicStateMachine() override
    {
        palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
        palvic::DestroyAnimationSet(m_Set, m_Allocator);
        EXPECT_EQ(m_Heap.Live(), 0u) << "the runtime gives back every block";
    }

    // The order of the parameters fixes their slots. Values are grouped by type, and triggers
    // share the bool group: the trigger is m_BoolValues[0], the bool m_BoolValues[1], the int
    // m_IntValues[0]. Tests write to these slots directly, so new parameters belong at the end.
    static palvictest::ControllerSpec ControllerOf(const palvictest::StateMachineSpec& machine)
    {
        palvictest::ControllerSpec spec;
        spec.layers.resize(1);
        spec.machines = {machine};
        spec.parameters = {{kMachineTrigger, palvic::kTriggerType},
                           {kMachineBool, palvic::kBoolType, true},
                           {kMachineInt, palvic::kIntType, false, 3},
                           {kMachineFloat, palvic::kFloatType, false, 0, 0.5F}};
        return spec;
    }

    // Builds the constant, the set and the runtime in that order, since each is made from the one
    // before. The members are overwritten without being freed, so a test that binds again must
    // destroy the old runtime and set first. Returns null when the controller is refused, and
    // m_Set is still set then and must be destroyed too.
    palvic::ControllerRuntime* Bind(const palvictest::ControllerSpec& spec, uint32_t clips = 4)
    {
        palvictest::ControllerConstantBuilder builder(m_Allocator);
        m_Controller = builder.Build(spec);
        m_Set = palvic::CreateAnimationSet(*m_Controller, clips, m_Allocator);
        // The vector is sized before the loop because the set keeps pointers to its elements;
        // growing it while the set is in use would leave them dangling.
        m_Clips.resize(clips);
        for (uint32_t i = 0; i < clips; ++i)
        {
            // Each clip runs from 0 to 2 s, which is the length behind every duration worked out
            // below.
            m_Clips[i].m_StopTime = 2;
            m_Set->m_Clips[i].m_Clip = &m_Clips[i];
        }
        m_BoundValues = palvic::CreateValueArrayConstant(palvic::kFloatType, 2, m_Allocator);
        m_Runtime = palvic::CreateControllerRuntime(nullptr, *m_Controller, *m_Set, *m_BoundValues, true, m_Heap);
        return m_Runtime;
    }

    // For machines that are expected to bind: the result is a reference, so cases about refusal
    // call Bind and look at the null pointer instead.
    palvic::ControllerRuntime& BindMachine(const palvictest::StateMachineSpec& machine)
    {
        palvic::ControllerRuntime* runtime = Bind(ControllerOf(machine));
        EXPECT_NE(runtime, nullptr);
        return *runtime;
    }

    // These accessors go through m_Runtime on each call, so they follow a rebind. A reference a
    // test has stored from them does not, and dies with the runtime it came from. Index 0 is
    // enough because the controllers here have a single machine.
    palvic::StateMachineMemory& Memory() { return *palvic::GetControllerMemory(*m_Runtime).m_StateMachineMemory[0]; }
    palvic::StateMachineOutput& Output() { return *m_Runtime->m_Workspace->m_ControllerWorkspace->m_StateMachineOutputArray[0]; }
    palvic::StateMachineWorkspace& MachineWorkspace()
    {
        return *m_Runtime->m_Workspace->m_ControllerWorkspace->m_StateMachineWorkspaceArray[0];
    }
    palvic::ValueArray& Values() { return *palvic::GetControllerMemory(*m_Runtime).m_Values; }
    // Flag 0 belongs to the trigger, which is the first parameter and the first slot of the bool
    // group.
    bool ResetFlag() const { return m_Runtime->m_Workspace->m_ControllerWorkspace->m_TriggerResetFlags[0]; }
    const palvic::StateMachineConstant& Machine() const { return *m_Controller->m_StateMachineArray[0]; }
    void Update(float deltaTime) { palvic::EvaluateControllerStateMachines(*m_Runtime, deltaTime); }

    // Constants and animation sets come from this allocator, the runtime from m_Heap. Keeping them
    // apart lets the live count of m_Heap stand for the runtime's blocks alone.
    palvic::memory::ChainedAllocator m_Allocator{1 << 16};
    palvictest::CountingAllocator m_Heap;
    palvic::ControllerConstant* m_Controller = nullptr;
    palvic::AnimationSet* m_Set = nullptr;
    std::vector<palvic::ClipMuscleConstant> m_Clips;
    palvic::ValueArrayConstant* m_BoundValues = nullptr;
    palvic::ControllerRuntime* m_Runtime = nullptr;
};

// Creates the blocks directly instead of binding a controller, so m_Runtime stays null and the
// destructor has to cope with that. The blocks still come from m_Heap, which means a missing
// destroy call shows up in the final live count.
TEST_F(PalvicStateMachine, BlocksWithoutMotionSetsOrClipsHoldNoArrays)
{
    palvictest::StateMachineSpec spec;
    spec.states = {EmptyStateSpec(1)};
    spec.motionSetCount = 0;
    palvictest::ControllerConstantBuilder builder(m_Allocator);
    palvictest::ControllerSpec controller = ControllerOf(spec);
    const palvic::StateMachineConstant& machine = *builder.Build(controller)->m_StateMachineArray[0];
    palvic::StateMachineMemory* memory = palvic::CreateStateMachineMemory(machine, m_Heap);
    EXPECT_TRUE(memory->m_MotionSetAutoWeightArray.IsNull());
    palvic::StateMachineWorkspace* workspace = palvic::CreateStateMachineWorkspace(machine, 4, m_Heap);
    EXPECT_EQ(workspace->m_StateWorkspace->m_BlendTreeInputArray, nullptr);
    EXPECT_EQ(workspace->m_StateWorkspace->m_BlendTreeOutputArray, nullptr);
    EXPECT_EQ(workspace->m_StateWorkspace->m_BlendTreeWorkspaceArray, nullptr);
    EXPECT_EQ(workspace->m_ValuesConstant, nullptr);
    // Four clips are allowed here, yet there is no clip array: the lists are laid out per motion
    // set, and this machine has none.
    palvic::StateMachineOutput* output = palvic::CreateStateMachineOutput(machine, 4, m_Heap);
    EXPECT_EQ(output->m_CurrentStateOutput.m_MotionSetClipArray, nullptr);
    EXPECT_EQ(output->m_NextStateOutput.m_MotionSetClipArray, nullptr);
    palvic::DestroyStateMachineOutput(output, m_Heap);
    palvic::DestroyStateMachineWorkspace(workspace, m_Heap);
    palvic::DestroyStateMachineMemory(memory, m_Heap);

    // The opposite case: two motion sets but room for no clips. The lists themselves must exist,
    // since code walks them by motion set, while the five arrays inside each stay null with a
    // count of 0.
    spec.motionSetCount = 2;
    const palvic::StateMachineConstant& two = *builder.Build(ControllerOf(spec))->m_StateMachineArray[0];
    palvic::StateMachineOutput* empty = palvic::CreateStateMachineOutput(two, 0, m_Heap);
    for (uint32_t m = 0; m < 2; ++m)
    {
        const palvic::MotionSetClipList& list = empty->m_CurrentStateOutput.m_MotionSetClipArray[m];
        EXPECT_EQ(list.m_Count, 0u);
        EXPECT_EQ(list.m_LeafIndexArray, nullptr);
        EXPECT_EQ(list.m_WeightArray, nullptr);
        EXPECT_EQ(list.m_ReverseArray, nullptr);
        EXPECT_EQ(list.m_MirrorArray, nullptr);
        EXPECT_EQ(list.m_CycleOffsetArray, nullptr);
    }
    palvic::DestroyStateMachineOutput(empty, m_Heap);
    // The auto weights depend on the number of motion sets and not on clips, so here the array is
    // present.
    palvic::StateMachineMemory* withSets = palvic::CreateStateMachineMemory(two, m_Heap);
    EXPECT_FALSE(withSets->m_MotionSetAutoWeightArray.IsNull());
    EXPECT_EQ(withSets->m_MotionSetCount, 2u);
    palvic::DestroyStateMachineMemory(withSets, m_Heap);
}

// Id 77 is the path id of state 1 and the name id of state 2. The answer 1 shows that the search
// goes state by state and compares both ids at each; a pass over all names before the paths would
// give 2. Id 1003 is still the path id of state 2, and an unknown id gives -1.
TEST_F(PalvicStateMachine, FindStateIndexPrefersTheEarlierStateAndANewMemoryStartsInTheDefault)
{
    palvictest::StateMachineSpec spec;
    spec.states = {EmptyStateSpec(1), EmptyStateSpec(2), EmptyStateSpec(3)};
    spec.states[1].pathId = 77;
    spec.states[2].nameId = 77;
    spec.defaultState = 2;
    BindMachine(spec);
    EXPECT_EQ(palvic::FindStateIndex(Machine(), 77), 1);
    EXPECT_EQ(palvic::FindStateIndex(Machine(), 1003), 2);
    EXPECT_EQ(palvic::FindStateIndex(Machine(), 5), -1);
    EXPECT_EQ(Memory().m_CurrentStateIndex, 2u);
    EXPECT_FALSE(Memory().m_InTransition);
    EXPECT_EQ(Memory().m_MotionSetCount, 1u);
}

// Transition tests on one transition constant of a bound machine.
class PalvicTransitionTest : public PalvicStateMachine
{
protected:
    // Binds a new machine on each call, so the parameters are back at their defaults (trigger
    // unset, bool true, int 3, float 0.5), then evaluates the single transition without running an
    // update. `previous` and `time` are normalized state times, the span that exit times are
    // tested against. The first call destroys null pointers, which the destroy functions must
    // accept.
    bool Holds(const std::vector<ConditionSpec>& conditions, float previous, float time, float* start = nullptr)
    {
        palvictest::StateMachineSpec spec;
        spec.states = {EmptyStateSpec(1), EmptyStateSpec(2)};
        spec.states[0].transitions = {TransitionToSpec(1, conditions)};
        palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
        palvic::DestroyAnimationSet(m_Set, m_Allocator);
        BindMachine(spec);
        palvic::TransitionInput input;
        input.m_Values = &Values();
        input.m_PreviousStateTime = previous;
        input.m_StateTime = time;
        palvic::TransitionOutput output;
        palvic::EvaluateTransition(*Machine().m_StateConstantArray[0]->m_TransitionConstantArray[0], input, output,
                                   m_Controller->m_Values.Get());
        // Written whether or not the transition fires, so a caller can also check the start time
        // of a transition that failed.
        if (start != nullptr)
            *start = output.m_TransitionStartTime;
        return output.m_DoTransition;
    }
};

// The first number is the mode: 1 and 2 test a bool for true and false, 3 and 4 are greater and
// less, 6 and 7 equal and not equal, and 5 is the exit time covered by the next test. Modes
// outside this range fail instead of being ignored, as does a parameter id that isn't found;
// ignoring them would let the transition fire at once.
TEST_F(PalvicTransitionTest, ConditionModes)
{
    EXPECT_FALSE(Holds({}, 0, 1)) << "no condition never fires";
    EXPECT_FALSE(Holds({{0, kMachineBool}}, 0, 1)) << "mode 0";
    EXPECT_FALSE(Holds({{8, kMachineBool}}, 0, 1)) << "mode 8";
    EXPECT_TRUE(Holds({{1, kMachineBool}}, 0, 1));
    EXPECT_FALSE(Holds({{2, kMachineBool}}, 0, 1));
    EXPECT_FALSE(Holds({{1, kMachineTrigger}}, 0, 1)) << "an unset trigger";
    EXPECT_FALSE(Holds({{1, 999}}, 0, 1)) << "a parameter the controller lacks";
    // The threshold stays a fraction even for an int: 3 > 2.5 holds, and the same pair fails for
    // less.
    EXPECT_TRUE(Holds({{3, kMachineInt, 2.5F}}, 0, 1)) << "Greater on int 3 over 2.5";
    EXPECT_FALSE(Holds({{4, kMachineInt, 2.5F}}, 0, 1));
    EXPECT_TRUE(Holds({{6, kMachineInt, 3}}, 0, 1)) << "Equals 3 = 3";
    EXPECT_FALSE(Holds({{7, kMachineInt, 3}}, 0, 1));
    EXPECT_TRUE(Holds({{4, kMachineFloat, 0.75F}}, 0, 1));
    // With a threshold of -1 the comparison would hold for a bool read as 0 or 1, so the failure
    // comes from the parameter's type and not from its value.
    EXPECT_FALSE(Holds({{3, kMachineBool, -1}}, 0, 1)) << "Greater on a bool never holds";
    EXPECT_FALSE(Holds({{1, kMachineBool}, {3, kMachineInt, 5}}, 0, 1)) << "every condition must hold";
}

// Exit times below 1 come round in each cycle, and those above 1 are a single point in the state's
// total time. The start time is how far the update ran past the crossing, so the next state can
// begin that much further on.
TEST_F(PalvicTransitionTest, ExitTimes)
{
    struct Case
    {
        float exitTime;
        float previous;
        float time;
        bool holds;
        float start;
    };
    // Traced: 0.75 from 1.7 to 1.8 is crossed at 1.75, leaving 0.05. 0.02 from 0.95 to 1.05 is
    // crossed after the wrap at 1.02, leaving 0.03, and 0.97 before the wrap, leaving 0.08. 2.5
    // from 2.4 to 2.6 leaves 0.1, but from 3.4 to 3.6 it isn't crossed, as it does not repeat. The
    // end of the span counts: reaching 2.5 exactly fires with 0 left over.
    const Case cases[] = {
        {0.75F, 0.7F, 0.8F, true, 0.05F},  {0.75F, 1.7F, 1.8F, true, 0.05F}, {0.75F, 0.9F, 1.1F, false, 0},
        {0.02F, 0.95F, 1.05F, true, 0.03F}, {0.97F, 0.95F, 1.05F, true, 0.08F}, {0.5F, 0.95F, 1.05F, false, 0},
        {2.5F, 2.4F, 2.6F, true, 0.1F},    {2.5F, 2.6F, 2.7F, false, 0},     {2.5F, 3.4F, 3.6F, false, 0},
        {2.5F, 2.3F, 2.5F, true, 0},
    };
    for (const Case& c : cases)
    {
        // -1 is no possible overshoot, so a start time that was not written can't pass for a
        // result.
        float start = -1;
        EXPECT_EQ(Holds({{5, 0, 0, c.exitTime}}, c.previous, c.time, &start), c.holds)
            << c.exitTime << " from " << c.previous << " to " << c.time;
        if (c.holds)
        {
            EXPECT_NEAR(start, c.start, 1e-4F) << c.exitTime << " from " << c.previous;
        }
    }
    // The start time is kept even when a later condition fails.
    float start = -1;
    // The exit time passes and writes 0.8 - 0.75 = 0.05; then the bool, which is true, fails mode
    // 2.
    EXPECT_FALSE(Holds({{5, 0, 0, 0.75F}, {2, kMachineBool}}, 0.7F, 0.8F, &start));
    EXPECT_NEAR(start, 0.05F, 1e-4F);
}

// Both conditions hold from the start and state 0 is current. The first transition leads back to
// state 0 and is skipped, so the second one wins. Its id is the any-state base plus its index in
// the list, here 1, which keeps it distinct from the ids of a state's own transitions.
TEST_F(PalvicStateMachine, AnyStateTransitionsToTheCurrentStateArePassedOverUnlessAllowed)
{
    palvictest::StateMachineSpec spec;
    spec.states = {EmptyStateSpec(1), EmptyStateSpec(2), EmptyStateSpec(3)};
    spec.anyStateTransitions = {TransitionToSpec(0, {{1, kMachineBool}}), TransitionToSpec(2, {{1, kMachineBool}})};
    BindMachine(spec);
    Update(0.1F);
    EXPECT_TRUE(Memory().m_InTransition);
    EXPECT_EQ(Memory().m_NextStateIndex, 2u);
    EXPECT_EQ(Memory().m_TransitionId, palvic::kAnyStateTransitionBase + 1);

    // With the permission given, list order decides again: index 0 is tested first and restarts
    // the state it is in.
    spec.anyStateTransitions[0].canTransitionToSelf = true;
    palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
    palvic::DestroyAnimationSet(m_Set, m_Allocator);
    BindMachine(spec);
    Update(0.1F);
    EXPECT_EQ(Memory().m_NextStateIndex, 0u);
    EXPECT_EQ(Memory().m_TransitionId, palvic::kAnyStateTransitionBase);
}

// The order of the any-state list is a priority order. While the transition at index 2 runs, just
// indices 0 and 1 may replace it, which keeps two transitions with lasting conditions from
// interrupting each other on every update.
TEST_F(PalvicStateMachine, DuringANonAtomicAnyStateTransitionOnlyEarlierAnyStateTransitionsAreCandidates)
{
    palvictest::StateMachineSpec spec;
    spec.states = {EmptyStateSpec(1), EmptyStateSpec(2), EmptyStateSpec(3), EmptyStateSpec(4), EmptyStateSpec(5)};
    // Any-state 0 and 1 wait for the int to reach 4; 2 fires on the bool; 3
    // and the state's own transition would fire at once.
    spec.anyStateTransitions = {TransitionToSpec(1, {{6, kMachineInt, 4}}), TransitionToSpec(2, {{6, kMachineInt, 4}}),
                                TransitionToSpec(3, {{1, kMachineBool}}, 10, false),
                                TransitionToSpec(4, {{1, kMachineBool}})};
    spec.states[0].transitions = {TransitionToSpec(4, {{1, kMachineBool}})};
    // The duration of 10 cycles given to transition 2 keeps its fade running through all the
    // updates below; a short fade would complete and change the current state.
    BindMachine(spec);
    Update(0.1F);
    ASSERT_EQ(Memory().m_TransitionId, palvic::kAnyStateTransitionBase + 2);
    Update(0.1F);
    EXPECT_EQ(Memory().m_TransitionId, palvic::kAnyStateTransitionBase + 2) << "later ones and the state's are not tested";
    EXPECT_EQ(Memory().m_NextStateIndex, 3u);
    // Now 0 and 1 both hold, and 0 is taken because it comes first. The interrupting transition
    // begins its own fade at 0, while the current state remains the one the first fade started
    // from.
    Values().m_IntValues[0] = 4;
    Update(0.1F);
    EXPECT_EQ(Memory().m_TransitionId, palvic::kAnyStateTransitionBase) << "an earlier one interrupts";
    EXPECT_EQ(Memory().m_NextStateIndex, 1u);
    EXPECT_TRUE(Memory().m_InInterruptedTransition);
    EXPECT_FLOAT_EQ(Memory().m_TransitionTime, 0);
    EXPECT_EQ(Memory().m_CurrentStateIndex, 0u) << "the source stays";
}

// There is no update in which such a transition can be seen as running: firing, completing and the
// switch of the current state fall into one call. The output still reports a blend factor of 1 for
// that update, and memory is already back to no transition with id 0.
TEST_F(PalvicStateMachine, AZeroDurationTransitionCompletesInTheUpdateThatFiresIt)
{
    palvictest::StateMachineSpec spec;
    spec.states = {EmptyStateSpec(1), EmptyStateSpec(2)};
    spec.states[0].transitions = {TransitionToSpec(1, {{1, kMachineBool}}, 0)};
    BindMachine(spec);
    Update(0.1F);
    EXPECT_FLOAT_EQ(Output().m_BlendFactor, 1);
    EXPECT_EQ(Memory().m_CurrentStateIndex, 1u);
    EXPECT_FALSE(Memory().m_InTransition);
    EXPECT_EQ(Memory().m_TransitionId, 0u);
}

// The fade is 0.2 of a 1 s cycle. Update 1 fires at fade time 0, update 2 reaches 0.1 / 0.2 = 0.5,
// and update 3 reaches 1 and completes. The trigger stays set until then, so gameplay code that
// reads it during the fade still sees it on.
TEST_F(PalvicStateMachine, ATriggerIsResetWhenItsTransitionCompletesNotWhenItFires)
{
    palvictest::StateMachineSpec spec;
    spec.states = {EmptyStateSpec(1), EmptyStateSpec(2)};
    spec.states[0].transitions = {TransitionToSpec(1, {{1, kMachineTrigger}}, 0.2F)};
    BindMachine(spec);
    Values().m_BoolValues[0] = true;
    Update(0.1F);
    EXPECT_TRUE(Memory().m_InTransition) << "fired";
    EXPECT_FLOAT_EQ(Memory().m_TransitionTime, 0) << "no source time passes in the firing update";
    EXPECT_FALSE(ResetFlag());
    EXPECT_TRUE(Values().m_BoolValues[0]);
    Update(0.1F);
    EXPECT_FLOAT_EQ(Output().m_BlendFactor, 0.5F);
    EXPECT_FALSE(ResetFlag());
    EXPECT_TRUE(Values().m_BoolValues[0]);
    Update(0.1F);
    EXPECT_FALSE(Memory().m_InTransition);
    EXPECT_EQ(Memory().m_CurrentStateIndex, 1u);
    EXPECT_TRUE(ResetFlag()) << "marked in the completing update";
    EXPECT_FALSE(Values().m_BoolValues[0]) << "and consumed at its end";
    EXPECT_TRUE(Values().m_BoolValues[1]) << "a plain bool stays";
    // The flag describes a single update, so the next one must clear it; otherwise a trigger set
    // again would be consumed without a transition.
    Update(0.1F);
    EXPECT_FALSE(ResetFlag());
}

// A goto request is in two places: the target and its times in the runtime's input, and the flag
// that says it is pending in the machine's memory. Both have to be set, and the flag is what tells
// whether the request was taken.
TEST_F(PalvicStateMachine, GotoRequestsStartAGotoTransitionOrWaitForTheirState)
{
    palvictest::StateMachineSpec spec;
    spec.states = {EmptyStateSpec(1), EmptyStateSpec(2), EmptyStateSpec(3)};
    spec.states[0].transitions = {TransitionToSpec(2, {{3, kMachineInt, 5}})};
    BindMachine(spec);
    palvic::GotoStateInfo& request = m_Runtime->m_Input->m_GotoStateInfoArray[0];
    // No state has this id. The request stays pending with its id unchanged and does not block the
    // machine: once the int is 9, the ordinary transition with the condition int > 5 fires.
    request.m_StateID = 4242;
    request.m_TransitionDuration = 0.5F;
    Memory().m_ActiveGotoState = true;
    Update(0.1F);
    EXPECT_TRUE(Memory().m_ActiveGotoState) << "a missing state keeps the request";
    EXPECT_FALSE(Memory().m_InTransition);
    EXPECT_EQ(request.m_StateID, 4242);
    Values().m_IntValues[0] = 9;
    Update(0.1F);
    EXPECT_TRUE(Memory().m_InTransition) << "transitions are still searched";
    EXPECT_EQ(Memory().m_NextStateIndex, 2u);
    // Id 0 is the state's first transition here, but it is also the value held while no transition
    // runs, so m_InTransition is what tells the two apart.
    EXPECT_EQ(Memory().m_TransitionId, 0u);

    palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
    palvic::DestroyAnimationSet(m_Set, m_Allocator);
    BindMachine(spec);
    palvic::GotoStateInfo& found = m_Runtime->m_Input->m_GotoStateInfoArray[0];
    // Path id 1002 belongs to the state with name id 2, at index 1. The int is set to 9 as well,
    // so the state's own transition could fire in the same update and the goto has to win over it.
    found.m_StateID = 1002;
    found.m_NormalizedTime = 0.25F;
    found.m_TransitionDuration = 0.5F;
    Memory().m_ActiveGotoState = true;
    Values().m_IntValues[0] = 9;
    Update(0.1F);
    EXPECT_FALSE(Memory().m_ActiveGotoState);
    EXPECT_EQ(Memory().m_TransitionId, palvic::kGotoStateTransitionId);
    EXPECT_EQ(Memory().m_NextStateIndex, 1u) << "a goto is not replaced by a transition";
    // Unlike a transition that fires from its conditions, a goto is started before time moves, so
    // its first update already counts: 0.25 + 0.1 = 0.35 for the destination and 0.1 / 0.5 = 0.2
    // for the blend.
    EXPECT_NEAR(Output().m_NextStateOutput.m_StateTime, 0.35F, 1e-5F);
    EXPECT_NEAR(Output().m_BlendFactor, 0.2F, 1e-5F);
    // Five more steps bring the fade to 0.6 against its length of 0.5, one step more than needed,
    // so rounding in the sum can't leave it just short.
    for (int i = 0; i < 5; ++i)
        Update(0.1F);
    EXPECT_EQ(Memory().m_CurrentStateIndex, 1u);
    EXPECT_FALSE(Memory().m_InTransition);
}

// A trigger is used up by the transition that completes, not by one that merely fired. The goto
// takes over from the triggered fade and completes in its place, and as the goto has no conditions
// there is nothing to reset. State 2 has no transitions, so the trigger that is still set starts
// nothing new.
TEST_F(PalvicStateMachine, AGotoThatReplacesATriggeredTransitionConsumesNoTrigger)
{
    palvictest::StateMachineSpec spec;
    spec.states = {EmptyStateSpec(1), EmptyStateSpec(2), EmptyStateSpec(3)};
    spec.states[0].transitions = {TransitionToSpec(1, {{1, kMachineTrigger}}, 1)};
    BindMachine(spec);
    Values().m_BoolValues[0] = true;
    Update(0.1F);
    ASSERT_TRUE(Memory().m_InTransition);
    palvic::GotoStateInfo& request = m_Runtime->m_Input->m_GotoStateInfoArray[0];
    request.m_StateID = 3;
    request.m_TransitionDuration = 0;
    Memory().m_ActiveGotoState = true;
    Update(0.1F);
    EXPECT_EQ(Memory().m_CurrentStateIndex, 2u) << "the goto of duration 0 completed";
    EXPECT_FALSE(ResetFlag());
    EXPECT_TRUE(Values().m_BoolValues[0]) << "the replaced transition's trigger stays set";
}

// Two layers share one machine, and each takes its own motion set from it. The auto weight of a
// motion set follows the fade for both layers, whatever the timing option says; the option just
// decides whether the synced layer's weight enters the state's duration.
TEST_F(PalvicStateMachine, AutoWeightsFadeWithTheBlendAndSyncedLayersTimeOnlyWhenAsked)
{
    palvictest::StateMachineSpec spec;
    StateSpec playing = palvictest::StatePlayingSpec(1, {{palvictest::ClipLeafSpec(10)}, {palvictest::ClipLeafSpec(11, 3)}});
    // The leaves of the second motion set are counted from clip 1, after the single leaf of the
    // first set.
    playing.leafInfos[1].indexOffset = 1;
    playing.transitions = {TransitionToSpec(1, {{1, kMachineBool}}, 0.5F)};
    StateSpec idle = EmptyStateSpec(2);
    idle.treeIndices = {-1, -1};
    idle.leafInfos.resize(2);
    spec.states = {playing, idle};
    spec.motionSetCount = 2;
    for (bool affectsTiming : {false, true})
    {
        palvictest::ControllerSpec controller = ControllerOf(spec);
        controller.layers.resize(2);
        controller.layers[1].motionSetIndex = 1;
        controller.layers[1].defaultWeight = 0.25F;
        controller.layers[1].syncedLayerAffectsTiming = affectsTiming;
        palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
        palvic::DestroyAnimationSet(m_Set, m_Allocator);
        ASSERT_NE(Bind(controller), nullptr);
        // Clips of 2 s, the synced one played for three times its length:
        // the synced motion set times the state by its weight.
        Update(0.5F);
        const float* timing = m_Runtime->m_Workspace->m_ControllerWorkspace->m_MotionSetTimingWeights;
        EXPECT_FLOAT_EQ(timing[0], 1);
        // Without the option the synced set has timing weight 0 and the state lasts the 2 s of the
        // first clip. With it, weight 0.25 blends in the clip stretched to 2 * 3 = 6 s: 0.75 * 2 +
        // 0.25 * 6 = 3 s.
        EXPECT_FLOAT_EQ(timing[1], affectsTiming ? 0.25F : 0.0F);
        EXPECT_FLOAT_EQ(Memory().m_CurrentStateDuration, affectsTiming ? 0.75F * 2 + 0.25F * 6 : 2.0F);
        // The first update fired the fade into the idle state (half a
        // source cycle long); a quarter cycle moves it half way.
        Update(0.25F * Memory().m_CurrentStateDuration);
        EXPECT_FLOAT_EQ(Output().m_BlendFactor, 0.5F);
        // The playing state has a motion in both sets and the idle state has none, so half way
        // through the fade both weights are 0.5 * 1 + 0.5 * 0 = 0.5.
        EXPECT_FLOAT_EQ(Memory().m_MotionSetAutoWeightArray[0], 0.5F);
        EXPECT_FLOAT_EQ(Memory().m_MotionSetAutoWeightArray[1], 0.5F);
        Update(0.25F * Memory().m_CurrentStateDuration);
        EXPECT_EQ(Memory().m_CurrentStateIndex, 1u);
        // The update before this one completed the fade. One more is needed for the weights to be
        // worked out with the idle state as the current one.
        Update(0.1F);
        EXPECT_FLOAT_EQ(Memory().m_MotionSetAutoWeightArray[0], 0) << "the idle state has no motion";
    }
}

// The sign of the speed and its size go separate ways. The size divides the clip length, so -2
// turns 2 s into a cycle of 1 s, while the sign becomes the reverse flag of each leaf. State time
// itself goes on rising, which exit times and fades rely on.
TEST_F(PalvicStateMachine, StatesPlayTheirLeavesAndTimeMovesForwardWhateverTheSpeed)
{
    palvictest::StateMachineSpec spec;
    StateSpec state = palvictest::StatePlayingSpec(1, {palvictest::BlendOverClipsSpec(0, {10, 11, 12})});
    state.speed = -2;
    state.cycleOffset = 0.5F;
    spec.states = {state};
    palvictest::ControllerSpec controller = ControllerOf(spec);
    // The value 0.5 lies half way between the first two clips of the blend, so they get 0.5 each.
    // The third has weight 0 and is left out of the list, which is why the count is 2 and not 3.
    controller.parameters.push_back({7, palvic::kFloatType, false, 0, 0.5F});
    ASSERT_NE(Bind(controller), nullptr);
    Update(0.5F);
    const palvic::MotionSetClipList& list = Output().m_CurrentStateOutput.m_MotionSetClipArray[0];
    ASSERT_EQ(list.m_Count, 2u);
    EXPECT_EQ(list.m_LeafIndexArray[0], 0);
    EXPECT_EQ(list.m_LeafIndexArray[1], 1);
    EXPECT_FLOAT_EQ(list.m_WeightArray[0], 0.5F);
    EXPECT_TRUE(list.m_ReverseArray[0]) << "a negative speed reverses the clips";
    EXPECT_FLOAT_EQ(list.m_CycleOffsetArray[1], 0.5F);
    // Clips of 2 s at half speed last 1 s per cycle.
    EXPECT_FLOAT_EQ(Memory().m_CurrentStateDuration, 1);
    // 0.5 s of a 1 s cycle. The state's cycle offset, also 0.5, is not added here: it is handed to
    // the leaves in the list and applied to the clips, not to the state time.
    EXPECT_FLOAT_EQ(Output().m_CurrentStateOutput.m_StateTime, 0.5F);
    Update(0.25F);
    EXPECT_FLOAT_EQ(Output().m_CurrentStateOutput.m_PreviousStateTime, 0.5F);
    EXPECT_FLOAT_EQ(Output().m_CurrentStateOutput.m_StateTime, 0.75F);
    EXPECT_FLOAT_EQ(Memory().m_MotionSetAutoWeightArray[0], 1);
}

// Speed 0 would make the cycle endless, and a fade measured in cycles would then never finish. The
// state's time therefore stands still while the fade is measured against the cycle at speed 1.
TEST_F(PalvicStateMachine, AStateOfSpeedZeroHoldsItsTimeAndStillFadesOut)
{
    for (bool withMotion : {true, false})
    {
        StateSpec paused = withMotion ? palvictest::StatePlayingSpec(1, {{palvictest::ClipLeafSpec(10)}})
                                      : EmptyStateSpec(1);
        paused.speed = 0;
        paused.transitions = {TransitionToSpec(1, {{1, kMachineTrigger}}, 0.5F)};
        palvictest::StateMachineSpec spec;
        spec.states = {paused, EmptyStateSpec(2)};
        palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
        palvic::DestroyAnimationSet(m_Set, m_Allocator);
        BindMachine(spec);
        const char* label = withMotion ? "a clip of 2 s" : "no motion";
        Update(0.5F);
        EXPECT_FLOAT_EQ(Output().m_CurrentStateOutput.m_StateTime, 0) << label;
        // The duration kept is the clip's own 2 s, or 0 for a state that has no motion, so
        // whatever divides by it must allow for 0.
        EXPECT_FLOAT_EQ(Memory().m_CurrentStateDuration, withMotion ? 2.0F : 0.0F) << label;
        Values().m_BoolValues[0] = true;
        Update(0.5F);
        ASSERT_TRUE(Memory().m_InTransition) << label;
        EXPECT_FLOAT_EQ(Output().m_NextStateOutput.m_StateTime, 0) << label << ": the destination starts at its offset";
        // The fade runs in the clips' own time: a quarter of a cycle per
        // step, half of the fade.
        const float step = withMotion ? 0.5F : 0.25F;
        // With the clip, 0.5 s of 2 s is a quarter cycle; without motion, 0.25 s of the 1 s cycle
        // is the same. A quarter is half of the 0.5 fade, so the second step completes it.
        Update(step);
        EXPECT_FLOAT_EQ(Output().m_BlendFactor, 0.5F) << label;
        EXPECT_FLOAT_EQ(Output().m_CurrentStateOutput.m_StateTime, 0) << label << ": the source stays still";
        Update(step);
        EXPECT_EQ(Memory().m_CurrentStateIndex, 1u) << label;
        EXPECT_FALSE(Memory().m_InTransition) << label;
        // The time is carried in memory from one update to the next, so an infinity or NaN from
        // dividing by a zero duration would remain in the state for good.
        EXPECT_TRUE(std::isfinite(Memory().m_CurrentStatePreviousTime)) << label;
    }
}

// Fade progress is elapsed time over length, and a negative length would give a negative blend. It
// has to be treated like length 0 instead: blend 1 and the new state current in the same update.
TEST_F(PalvicStateMachine, AFadeOfNegativeLengthCompletesAtOnce)
{
    palvictest::StateMachineSpec spec;
    spec.states = {EmptyStateSpec(1), EmptyStateSpec(2)};
    spec.states[0].transitions = {TransitionToSpec(1, {{1, kMachineBool}}, -0.5F)};
    BindMachine(spec);
    Update(0.1F);
    EXPECT_FLOAT_EQ(Output().m_BlendFactor, 1);
    EXPECT_EQ(Memory().m_CurrentStateIndex, 1u);
    EXPECT_FALSE(Memory().m_InTransition);
}

// Slots are counted within a type, so a slot number alone does not tell which array it belongs to.
// A lookup has to check the parameter's type before it reads the float array.
TEST_F(PalvicStateMachine, ABlendDrivenByAParameterThatIsNoFloatSharesEvenlyAsForAMissingOne)
{
    // The float parameter would put all weight on the second clip; the
    // others' slots in their own groups are also slots of the float group.
    for (uint32_t parameter : {kMachineInt, kMachineTrigger, kMachineBool})
    {
        palvictest::StateMachineSpec spec;
        spec.states = {palvictest::StatePlayingSpec(1, {palvictest::BlendOverClipsSpec(0, {10, 11}, parameter)})};
        palvictest::ControllerSpec controller = ControllerOf(spec);
        controller.parameters[3].floatValue = 1;
        // A second float gives the float group a slot 1, matching the bool's slot in its own
        // group. Both floats are 1, so reading any of the three parameters as a float would put
        // the full weight on clip 11 and leave a count of 1 instead of two shares of 0.5.
        controller.parameters.push_back({60, palvic::kFloatType, false, 0, 1});
        palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
        palvic::DestroyAnimationSet(m_Set, m_Allocator);
        ASSERT_NE(Bind(controller), nullptr) << parameter;
        Update(0.1F);
        const palvic::MotionSetClipList& list = Output().m_CurrentStateOutput.m_MotionSetClipArray[0];
        ASSERT_EQ(list.m_Count, 2u) << parameter;
        EXPECT_FLOAT_EQ(list.m_WeightArray[0], 0.5F) << parameter;
        EXPECT_FLOAT_EQ(list.m_WeightArray[1], 0.5F) << parameter;
    }
    // The counterpart, with the real float parameter: the value 1 gives the second clip the full
    // weight, so the even shares above come from the type and not from the blend.
    palvictest::StateMachineSpec spec;
    spec.states = {palvictest::StatePlayingSpec(1, {palvictest::BlendOverClipsSpec(0, {10, 11}, kMachineFloat)})};
    palvictest::ControllerSpec controller = ControllerOf(spec);
    controller.parameters[3].floatValue = 1;
    palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
    palvic::DestroyAnimationSet(m_Set, m_Allocator);
    ASSERT_NE(Bind(controller), nullptr);
    Update(0.1F);
    const palvic::MotionSetClipList& list = Output().m_CurrentStateOutput.m_MotionSetClipArray[0];
    ASSERT_EQ(list.m_Count, 1u);
    EXPECT_EQ(list.m_LeafIndexArray[0], 1) << "the float parameter drives the blend";
}

TEST_F(PalvicStateMachine, ALeafMissingFromTheIdListStopsTheCountingOfLaterLeaves)
{
    palvictest::StateMachineSpec spec;
    // A blend this runtime does not know shares evenly over all three leaves.
    StateSpec state = palvictest::StatePlayingSpec(1, {palvictest::BlendOverClipsSpec(9, {10, 11, 12})});
    // The tree's leaves have ids 10, 11 and 12, but the list has 99 in the middle. Leaf 10 is
    // found; leaf 11 is not, and that ends the walk, so leaf 12 is left out although its id is in
    // the list.
    state.leafInfos[0].ids = {10, 99, 12};
    spec.states = {state};
    palvictest::ControllerSpec controller = ControllerOf(spec);
    controller.parameters.push_back({7, palvic::kFloatType});
    controller.parameters.push_back({8, palvic::kFloatType});
    ASSERT_NE(Bind(controller), nullptr);
    Update(0.1F);
    const palvic::MotionSetClipList& list = Output().m_CurrentStateOutput.m_MotionSetClipArray[0];
    ASSERT_EQ(list.m_Count, 1u);
    EXPECT_EQ(list.m_LeafIndexArray[0], 0);
}

// Indices are checked once when the runtime is created, so evaluation can use them without further
// tests. A refusal has to give a null runtime, log one error and return whatever was allocated up
// to that point.
TEST_F(PalvicStateMachine, BadIndicesInTheConstantAreRefusedWithALoggedError)
{
    struct Case
    {
        const char* label;
        std::function<void(palvictest::ControllerSpec&)> damage;
    };
    // Each entry breaks one index of a controller with two states, one machine, one motion set and
    // one tree. The leaf offset is the less plain one: 3 is a valid clip index, but with two
    // leaves the second would need clip 3 + 1 = 4, and the set holds 0 to 3. The child index 8
    // lies past the tree's three nodes.
    const std::vector<Case> cases = {
        {"default state", [](palvictest::ControllerSpec& c) { c.machines[0].defaultState = 5; }},
        {"destination", [](palvictest::ControllerSpec& c) { c.machines[0].states[0].transitions[0].destination = 9; }},
        {"any-state destination",
         [](palvictest::ControllerSpec& c) { c.machines[0].anyStateTransitions = {TransitionToSpec(3, {})}; }},
        {"layer machine", [](palvictest::ControllerSpec& c) { c.layers[0].stateMachineIndex = 4; }},
        {"layer motion set", [](palvictest::ControllerSpec& c) { c.layers[0].motionSetIndex = 3; }},
        {"tree index", [](palvictest::ControllerSpec& c) { c.machines[0].states[1].treeIndices[0] = 2; }},
        {"leaf offset", [](palvictest::ControllerSpec& c) { c.machines[0].states[1].leafInfos[0].indexOffset = 3; }},
        {"child index", [](palvictest::ControllerSpec& c) { c.machines[0].states[1].trees[0][0].children[0] = 8; }},
    };
    for (const Case& c : cases)
    {
        palvictest::StateMachineSpec machine;
        machine.states = {EmptyStateSpec(1), palvictest::StatePlayingSpec(2, {palvictest::BlendOverClipsSpec(0, {10, 11})})};
        machine.states[0].transitions = {TransitionToSpec(1, {{1, kMachineBool}})};
        palvictest::ControllerSpec controller = ControllerOf(machine);
        palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
        palvic::DestroyAnimationSet(m_Set, m_Allocator);
        // Binding the undamaged controller first proves that the later refusal is due to the one
        // changed index and not to the base setup.
        ASSERT_NE(Bind(controller), nullptr) << "undamaged: " << c.label;
        palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
        palvic::DestroyAnimationSet(m_Set, m_Allocator);
        // Cleared because the objects are gone and the next Bind is expected to fail; nothing may
        // destroy these pointers a second time.
        m_Runtime = nullptr;
        m_Set = nullptr;
        c.damage(controller);
        // Capturing starts after the undamaged bind, so the count of one entry covers the damaged
        // bind alone.
        TestSupport::LogCapture log;
        EXPECT_EQ(Bind(controller, 4), nullptr) << c.label;
        ASSERT_EQ(log.Entries().size(), 1u) << c.label;
        EXPECT_NE(log.Entries()[0].message.find("cannot be played"), std::string::npos) << log.Entries()[0].message;
        EXPECT_EQ(m_Heap.Live(), 0u) << c.label;
    }
}

// One NaN or infinity in the constant would spread through sums and products into state times and
// weights, and from there into memory that lasts across updates. Values that reach such sums are
// refused at creation, while those that are not read, or have a defined effect, must still be
// accepted.
TEST_F(PalvicStateMachine, NumbersThatWouldTurnTimesOrWeightsIntoNoNumberAreRefusedWithALoggedError)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* label;
        std::function<void(palvictest::ControllerSpec&)> damage;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"synced layer weight", [nan](palvictest::ControllerSpec& c) { c.layers[1].defaultWeight = nan; }, true},
        {"infinite layer weight", [inf](palvictest::ControllerSpec& c) { c.layers[1].defaultWeight = inf; }, true},
        {"state cycle offset", [nan](palvictest::ControllerSpec& c) { c.machines[0].states[1].cycleOffset = nan; },
         true},
        {"transition offset",
         [nan](palvictest::ControllerSpec& c) { c.machines[0].states[0].transitions[0].offset = nan; }, true},
        {"leaf duration", [nan](palvictest::ControllerSpec& c) { c.machines[0].states[1].trees[0][1].duration = nan; },
         true},
        {"leaf cycle offset",
         [inf](palvictest::ControllerSpec& c) { c.machines[0].states[1].trees[0][2].cycleOffset = inf; }, true},
        {"1D threshold",
         [nan](palvictest::ControllerSpec& c) { c.machines[0].states[1].trees[0][0].thresholds[1] = nan; }, true},
        // A 2D child placed nowhere is never cut from the weights: it would
        // take a share even with the parameters on another child.
        {"freeform cartesian position",
         [nan](palvictest::ControllerSpec& c) {
             // BlendOverClipsSpec builds a 1D blend, so the 2D cases change the blend type first;
             // otherwise the positions would have no part in the blend.
             palvictest::BlendNodeSpec& node = c.machines[0].states[1].trees[0][0];
             node.blendType = 3;
             node.positions[1].x = nan;
         },
         true},
        {"simple directional position",
         [inf](palvictest::ControllerSpec& c) {
             palvictest::BlendNodeSpec& node = c.machines[0].states[1].trees[0][0];
             node.blendType = 1;
             node.positions[0].y = inf;
         },
         true},
        {"freeform directional position",
         [inf](palvictest::ControllerSpec& c) {
             palvictest::BlendNodeSpec& node = c.machines[0].states[1].trees[0][0];
             node.blendType = 2;
             node.positions[1].y = -inf;
         },
         true},
        {"freeform directional magnitude",
         [nan](palvictest::ControllerSpec& c) {
             // Types 1 to 3 read child positions, but this one also has a magnitude for each
             // child, so a bad magnitude has to be found on its own.
             palvictest::BlendNodeSpec& node = c.machines[0].states[1].trees[0][0];
             node.blendType = 2;
             node.magnitudes[1] = nan;
         },
         true},
        {"finite freeform tree",
         [](palvictest::ControllerSpec& c) { c.machines[0].states[1].trees[0][0].blendType = 3; }, false},
        // Layer 0 plays at full weight, and a layer without a machine is
        // skipped: their weights are never read.
        {"layer 0 weight", [nan](palvictest::ControllerSpec& c) { c.layers[0].defaultWeight = nan; }, false},
        {"weight of a layer without machine",
         [nan](palvictest::ControllerSpec& c) {
             c.layers[1].stateMachineIndex = palvic::kNoStateMachine;
             c.layers[1].defaultWeight = nan;
         },
         false},
        // A speed that is no number holds the state's time, as speed 0 does.
        {"state speed", [nan](palvictest::ControllerSpec& c) { c.machines[0].states[1].speed = nan; }, false},
    };
    for (const Case& c : cases)
    {
        palvictest::StateMachineSpec machine;
        // The first state is empty and its transition fires on the bool, which is true. A single
        // update therefore reaches both the current state and, as the destination, the state with
        // the blend that most entries change.
        machine.states = {EmptyStateSpec(1),
                          palvictest::StatePlayingSpec(2, {palvictest::BlendOverClipsSpec(0, {10, 11})})};
        machine.states[0].transitions = {TransitionToSpec(1, {{1, kMachineBool}})};
        machine.motionSetCount = 2;
        machine.states[0].treeIndices = {-1, -1};
        machine.states[0].leafInfos.resize(2);
        machine.states[1].treeIndices.push_back(-1);
        machine.states[1].leafInfos.resize(2);
        palvictest::ControllerSpec controller = ControllerOf(machine);
        controller.layers.resize(2);
        controller.layers[1].motionSetIndex = 1;
        // Without this the synced layer's weight would have no part in the state's duration, and a
        // bad weight there could not affect any time.
        controller.layers[1].syncedLayerAffectsTiming = true;
        controller.parameters.push_back({0, palvic::kFloatType});
        palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
        palvic::DestroyAnimationSet(m_Set, m_Allocator);
        m_Runtime = nullptr;
        m_Set = nullptr;
        c.damage(controller);
        TestSupport::LogCapture log;
        palvic::ControllerRuntime* runtime = Bind(controller, 4);
        // Accepting a value silently isn't enough: the controller is also updated once, to show
        // that the odd number does not reach the time of either state.
        if (!c.refused)
        {
            ASSERT_NE(runtime, nullptr) << c.label;
            EXPECT_TRUE(log.Entries().empty()) << c.label;
            Update(0.5F);
            EXPECT_TRUE(std::isfinite(Output().m_CurrentStateOutput.m_StateTime)) << c.label;
            EXPECT_TRUE(std::isfinite(Output().m_NextStateOutput.m_StateTime)) << c.label;
            continue;
        }
        EXPECT_EQ(runtime, nullptr) << c.label;
        ASSERT_EQ(log.Entries().size(), 1u) << c.label;
        EXPECT_NE(log.Entries()[0].message.find("is not a finite number"), std::string::npos)
            << log.Entries()[0].message;
        EXPECT_EQ(m_Heap.Live(), 0u) << c.label;
    }
}

// A speed so small, or clips so long, that the state's duration overflows:
// the state holds its time as at speed 0, and a transition out of it hands
// its destination a start time that is a number.
TEST_F(PalvicStateMachine, AStateWhoseDurationOverflowsHoldsItsTimeAndHandsOnANumber)
{
    struct Case
    {
        const char* label;
        float speed;
        float leafDuration;
    };
    // Both products pass the largest float, about 3.4e38: 2 s * 10 / 1e-38 is 2e39, and 2 s * 3e38
    // is 6e38. The inputs themselves are finite, so the checks at creation let them through and
    // the overflow has to be dealt with during the update.
    const Case cases[] = {{"tiny speed", 1e-38F, 10}, {"long leaf", 1, 3e38F}};
    for (const Case& c : cases)
    {
        StateSpec slow = palvictest::StatePlayingSpec(1, {{palvictest::ClipLeafSpec(10, c.leafDuration)}});
        slow.speed = c.speed;
        slow.transitions = {TransitionToSpec(1, {{1, kMachineTrigger}}, 0.5F)};
        palvictest::StateMachineSpec spec;
        spec.states = {slow, palvictest::StatePlayingSpec(2, {{palvictest::ClipLeafSpec(11)}})};
        // Places this state's single leaf at clip 1, after the clip used by the first state.
        spec.states[1].leafInfos[0].indexOffset = 1;
        palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
        palvic::DestroyAnimationSet(m_Set, m_Allocator);
        ASSERT_NE(Bind(ControllerOf(spec)), nullptr) << c.label;
        Update(0.5F);
        EXPECT_FLOAT_EQ(Output().m_CurrentStateOutput.m_StateTime, 0) << c.label;
        EXPECT_TRUE(std::isfinite(Memory().m_CurrentStateDuration)) << c.label;
        Values().m_BoolValues[0] = true;
        // This update fires the transition. The start time of the destination is derived from the
        // source's times, where an infinite duration could lead to NaN, so 0 is the value to look
        // for.
        Update(0.5F);
        ASSERT_TRUE(Memory().m_InTransition) << c.label;
        EXPECT_FLOAT_EQ(Output().m_NextStateOutput.m_StateTime, 0) << c.label << ": the destination starts at 0";
        Update(0.5F);
        EXPECT_TRUE(std::isfinite(Output().m_NextStateOutput.m_StateTime)) << c.label;
        EXPECT_GT(Output().m_BlendFactor, 0) << c.label << ": the fade moves on in the clips' own time";
    }
}

// The saved form holds indices that are meaningful just for the machine it was written with. On
// reading they are checked against the machine's constant, and one bad index discards the whole
// saved position, as a fade with one end missing can't be continued.
TEST_F(PalvicStateMachine, AMemoryRoundTripKeepsItsFieldsAndBadSavedIndicesFallBackToTheDefaultState)
{
    palvictest::StateMachineSpec spec;
    spec.states = {EmptyStateSpec(1), EmptyStateSpec(2), EmptyStateSpec(3)};
    spec.states[0].transitions = {TransitionToSpec(2, {{1, kMachineBool}}, 1)};
    spec.defaultState = 0;
    spec.motionSetCount = 2;
    for (StateSpec& state : spec.states)
    {
        state.treeIndices = {-1, -1};
        state.leafInfos.resize(2);
    }
    BindMachine(spec);
    // The first update fires the transition and the second moves it on, so the memory is saved in
    // the middle of a fade of one full cycle.
    Update(0.1F);
    Update(0.1F);
    palvic::StateMachineMemory& memory = Memory();
    // Two values the updates would not leave there, so the copy can have got them just from the
    // saved bytes and not from the defaults of a new memory.
    memory.m_MotionSetAutoWeightArray[1] = 0.25F;
    memory.m_ExitStateDuration = 4.5F;
    ASSERT_TRUE(memory.m_InTransition);
    auto write = [&](palvic::StateMachineMemory& source) {
        return WriteBytes(0, [&](BinaryWriteTransfer& transfer) {
            palvic::TransferStateMachineMemory(transfer, source, Machine());
        });
    };
    const std::vector<uint8_t> bytes = write(memory);
    // The sum is 4 + 4 + 8 + 12 + 32 + 4 = 64 bytes for two motion sets. A field added to the
    // saved memory changes this number and with it the format of existing data.
    EXPECT_EQ(bytes.size(), 4u + 4u + 8u + 3u * 4u + 8u * 4u + 4u) << "counts, weights, fields, flags padded to 4";

    // Reads into a newly created memory, which starts in the default state. The caller owns the
    // result and must destroy it through m_Heap before the test ends.
    auto readInto = [&](const std::vector<uint8_t>& data) {
        palvic::StateMachineMemory* fresh = palvic::CreateStateMachineMemory(Machine(), m_Heap);
        EXPECT_TRUE(ReadBytes(data, 0, [&](BinaryReadTransfer& transfer) {
            palvic::TransferStateMachineMemory(transfer, *fresh, Machine());
        }));
        return fresh;
    };
    palvic::StateMachineMemory* copy = readInto(bytes);
    // Writing the copy again and comparing bytes covers the saved fields that are not checked one
    // by one below.
    EXPECT_EQ(write(*copy), bytes);
    EXPECT_TRUE(copy->m_InTransition);
    EXPECT_EQ(copy->m_NextStateIndex, 2u);
    EXPECT_FLOAT_EQ(copy->m_MotionSetAutoWeightArray[1], 0.25F);
    EXPECT_FLOAT_EQ(copy->m_ExitStateDuration, 4.5F);
    palvic::DestroyStateMachineMemory(copy, m_Heap);

    struct Damage
    {
        const char* label;
        void (*apply)(palvic::StateMachineMemory&);
    };
    // State index 3 is the first one past the three states. Transition id 1 fails because state 0
    // has a single transition, with id 0, and the any-state id fails because this machine has no
    // any-state transitions.
    const Damage damages[] = {
        {"current state", [](palvic::StateMachineMemory& m) { m.m_CurrentStateIndex = 3; }},
        {"next state", [](palvic::StateMachineMemory& m) { m.m_NextStateIndex = 7; }},
        {"state transition id", [](palvic::StateMachineMemory& m) { m.m_TransitionId = 1; }},
        {"any-state transition id", [](palvic::StateMachineMemory& m) { m.m_TransitionId = 20000; }},
        {"id past any kind", [](palvic::StateMachineMemory& m) { m.m_TransitionId = 40000; }},
    };
    for (const Damage& damage : damages)
    {
        // The damage goes into a valid copy that is then written out, so the bytes keep their
        // layout and differ from good ones in a single value.
        palvic::StateMachineMemory* damaged = readInto(bytes);
        damage.apply(*damaged);
        const std::vector<uint8_t> damagedBytes = write(*damaged);
        palvic::DestroyStateMachineMemory(damaged, m_Heap);
        palvic::StateMachineMemory* restored = readInto(damagedBytes);
        // The checks are the same for all entries: even when just the transition id was bad, the
        // fade is dropped, the time returns to 0 and the machine starts again in default state 0.
        EXPECT_EQ(restored->m_CurrentStateIndex, 0u) << damage.label;
        EXPECT_FALSE(restored->m_InTransition) << damage.label;
        EXPECT_EQ(restored->m_TransitionId, 0u) << damage.label;
        EXPECT_FLOAT_EQ(restored->m_CurrentStatePreviousTime, 0) << damage.label;
        palvic::DestroyStateMachineMemory(restored, m_Heap);
    }
}
} // namespace
