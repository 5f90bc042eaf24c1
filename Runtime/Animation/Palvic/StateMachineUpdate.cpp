// One update of a state machine: state times, goto requests, the transition
// search, cross-fades and the clip lists of the current and next state.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/RecordArrays.h"
#include "Runtime/Animation/Palvic/StateMachine.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"

namespace palvic
{
namespace statemachineupdate
{
// The sign is kept: 2.75 gives 0.75 and -0.25 stays -0.25.
float Fraction(float time) { return std::fmod(time, 1.0F); }

// State times stay within the float range. A step past it (a speed near the
// largest float over a short clip) ends at the largest float: a looping
// clip plays its start there and one that does not loop its end, as at an
// infinite time, but the time less the step stays a number instead of
// infinity less infinity.
float WithinFloatRange(float time)
{
    return std::clamp(time, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

// The exit-time test; `start` gets the time elapsed past the exit time.
bool ExitTimeHolds(float exitTime, float previous, float time, float& start)
{
    // An exit time above 1 is met once, in the loop it names, so whole times are compared. The
    // window leaves out the previous time and includes the new one, so adjoining updates cannot
    // both fire: exit 2.5 between 2.4 and 2.6 holds with start 0.1.
    if (exitTime > 1)
    {
        if (previous < exitTime && exitTime <= time)
        {
            start = time - exitTime;
            return true;
        }
        return false;
    }
    // Up to 1 the exit time recurs in each loop, so only the fractions count. A previous fraction
    // above the new one means the time went past a loop end, and one side has to be moved by 1 to
    // compare them.
    const float fp = Fraction(previous);
    const float ft = Fraction(time);
    // Looks at the part of the step after the loop end. From 0.9 to 1.1, fp is 0.9, ft is 0.1 and
    // pa is -0.1; an exit time of 0.05 then holds with start 0.05.
    const float pa = fp > ft ? fp - 1 : fp;
    if (pa < exitTime && exitTime <= ft)
    {
        start = ft - exitTime;
        return true;
    }
    // Looks at the part before the loop end. In the same step tb is 1.1, so an exit time of 0.95
    // holds here with start 0.15, though the first test missed it. An exit time of 1 can also be
    // met here.
    const float tb = fp > ft ? ft + 1 : ft;
    if (fp < exitTime && exitTime <= tb)
    {
        start = tb - exitTime;
        return true;
    }
    return false;
}

// Modes 1 and 2 test a bool for true and false, 3 and 4 a number above and below the threshold, 5
// the exit time, 6 and 7 an int equal and not equal to the threshold. Only mode 5 writes the start
// time, so a transition without it starts at 0.
bool ConditionHolds(const ConditionConstant& condition, const TransitionInput& input, TransitionOutput& output,
                    const ValueArrayConstant* parameters)
{
    const uint32_t mode = condition.m_ConditionMode;
    // Comes before the parameter lookup because an exit time names no parameter.
    if (mode == 5)
        return ExitTimeHolds(condition.m_ExitTime, input.m_PreviousStateTime, input.m_StateTime,
                             output.m_TransitionStartTime);
    if (mode == 0 || mode > 7)
        return false;
    // An unknown parameter or absent values fail the condition in the negated modes 2 and 7 too;
    // "not found" does not count as false or as different.
    const int32_t found = FindValueIndex(parameters, condition.m_EventID);
    if (found < 0 || input.m_Values == nullptr)
        return false;
    const ValueConstant& parameter = parameters->m_ValueArray[static_cast<uint32_t>(found)];
    const ValueArray& values = *input.m_Values;
    const uint32_t slot = parameter.m_Index;
    switch (mode)
    {
        case 1:
        case 2:
        {
            if (slot >= values.m_BoolCount)
                return false;
            const bool value = values.m_BoolValues[slot];
            return mode == 1 ? value : !value;
        }
        case 3:
        case 4:
        {
            // Ints and floats live in separate arrays with their own slots, so the parameter's
            // type decides which array the slot belongs to. Other types fail the test.
            float value;
            if (parameter.m_Type == kIntType && slot < values.m_IntCount)
                value = static_cast<float>(values.m_IntValues[slot]);
            else if (parameter.m_Type == kFloatType && slot < values.m_FloatCount)
                value = values.m_FloatValues[slot];
            else
                return false;
            return mode == 3 ? value > condition.m_EventThreshold : value < condition.m_EventThreshold;
        }
        default:
        {
            // Only modes 6 and 7 get this far, since 0, 5 and anything above 7 returned earlier.
            if (slot >= values.m_IntCount)
                return false;
            const bool equal = static_cast<float>(values.m_IntValues[slot]) == condition.m_EventThreshold;
            return mode == 6 ? equal : !equal;
        }
    }
}

void ClearClipLists(StateOutput& output, uint32_t count)
{
    // Only the counts are reset. The array entries keep old data, so readers must stop at m_Count.
    if (output.m_MotionSetClipArray == nullptr)
        return;
    for (uint32_t m = 0; m < count; ++m)
        output.m_MotionSetClipArray[m].m_Count = 0;
}

// Without timing weights only the owning layer's motion set times the state.
float TimingWeight(const StateMachineInput& input, uint32_t m)
{
    if (input.m_MotionSetTimingWeightArray == nullptr)
        return m == 0 ? 1.0F : 0.0F;
    return input.m_MotionSetTimingWeightArray[m];
}

bool ListIsEmpty(const StateOutput& output, uint32_t m) { return output.m_MotionSetClipArray[m].m_Count == 0; }

// Candidates of one pass of the transition search, tested in order; the
// first that fires is started. Returns whether one fired.
bool SearchTransitions(const OffsetArray<OffsetPtr<TransitionConstant>>& candidates, uint32_t count,
                       uint32_t idBase, uint32_t currentState, const TransitionInput& input,
                       const ValueArrayConstant* parameters, StateMachineMemory& memory, GotoStateInfo& gotoInfo,
                       bool wasInTransition, float& startTime)
{
    for (uint32_t t = 0; t < count; ++t)
    {
        const TransitionConstant& transition = *candidates[t];
        // A fresh result per candidate keeps the start time of one that failed from reaching the
        // next.
        TransitionOutput result;
        EvaluateTransition(transition, input, result, parameters);
        // A transition back into the current state needs m_CanTransitionToSelf. Without this, an
        // any-state transition whose conditions stay true would restart its own destination again
        // and again. The search then goes on with later candidates.
        if (result.m_DoTransition && transition.m_DestinationState == currentState && !transition.m_CanTransitionToSelf)
            result.m_DoTransition = false;
        if (!result.m_DoTransition)
            continue;
        memory.m_InTransition = true;
        memory.m_NextStateIndex = transition.m_DestinationState;
        // The id records both list and position: the third any-state transition becomes 20002, the
        // third of the state itself 2. GetTransitionConstant turns it back into the constant.
        memory.m_TransitionId = idBase + t;
        memory.m_TransitionDuration = transition.m_TransitionDuration;
        memory.m_TransitionOffset = transition.m_TransitionOffset;
        memory.m_TransitionTime = 0;
        memory.m_InInterruptedTransition = wasInTransition;
        // The flag together with id 0 forms the hand-off that EvaluateState takes up when it
        // evaluates the destination later in this update.
        memory.m_ActiveGotoState = true;
        gotoInfo.m_StateID = 0;
        gotoInfo.m_NormalizedTime = memory.m_TransitionOffset;
        // The start time is a fraction of the current state's length, which means nothing to a
        // destination of another length, so it is passed in seconds: 0.1 past the exit time of a 2
        // second state is 0.2 seconds. The duration was stored by EvaluateState just before the
        // search.
        gotoInfo.m_DenormalizedTimeOffset = result.m_TransitionStartTime * memory.m_CurrentStateDuration;
        startTime = result.m_TransitionStartTime;
        return true;
    }
    return false;
}

// Marks the triggers the completed transition's If conditions consumed.
void MarkConsumedTriggers(const TransitionConstant& transition, const ValueArrayConstant* parameters,
                          bool* resetFlags, uint32_t flagCount)
{
    if (resetFlags == nullptr)
        return;
    for (uint32_t c = 0; c < LinkedCount(transition.m_ConditionConstantArray); ++c)
    {
        const ConditionConstant& condition = *transition.m_ConditionConstantArray[c];
        // Only mode 1 consumes a trigger; a trigger tested for false by mode 2 is left as it is.
        if (condition.m_ConditionMode != 1)
            continue;
        const int32_t found = FindValueIndex(parameters, condition.m_EventID);
        if (found < 0)
            continue;
        const ValueConstant& parameter = parameters->m_ValueArray[static_cast<uint32_t>(found)];
        // Plain bools tested by mode 1 keep their value. The flags are indexed by bool slot, and
        // only the flag is set here, not the value itself.
        if (parameter.m_Type == kTriggerType && parameter.m_Index < flagCount)
            resetFlags[parameter.m_Index] = true;
    }
}
} // namespace statemachineupdate
using namespace statemachineupdate;

void EvaluateTransition(const TransitionConstant& transition, const TransitionInput& input, TransitionOutput& output,
                        const ValueArrayConstant* parameters)
{
    const uint32_t count = LinkedCount(transition.m_ConditionConstantArray);
    // A transition without conditions does not fire, since the loop below would have nothing to
    // make it true.
    output.m_DoTransition = count > 0;
    output.m_TransitionStartTime = 0;
    for (uint32_t c = 0; c < count; ++c)
    {
        output.m_DoTransition = false;
        output.m_DoTransition = ConditionHolds(*transition.m_ConditionConstantArray[c], input, output, parameters);
        // The first failure ends the test. An exit-time condition before it may have left a start
        // time behind, so that value counts only when m_DoTransition is true.
        if (!output.m_DoTransition)
            break;
    }
}

// Fills the state's clip lists, one per motion set, and returns the state's duration at speed 1,
// blended over the sets by timing weight. Entries are appended, so the caller must clear the lists
// first, as EvaluateState does.
float EvaluateStateBlendTrees(const StateConstant& state, StateResult& result, StateWorkspace& workspace,
                              const ValueArrayConstant* parameters, const StateMachineInput& input,
                              const AnimationSet& clipTable, float weight)
{
    // The smaller count keeps the index inside both the state's arrays and the workspace's.
    const uint32_t motionSets = std::min(state.m_MotionSetCount, workspace.m_MotionSetCount);
    const uint32_t treeCount = LinkedCount(state.m_BlendTreeConstantArray);
    auto treeOf = [&](uint32_t m) -> const BlendTreeConstant* {
        // A negative or too large index means that the set has no motion in this state; it is
        // skipped and takes no share of the timing.
        const int32_t index = state.m_BlendTreeConstantIndexArray[m];
        return index >= 0 && static_cast<uint32_t>(index) < treeCount
                   ? state.m_BlendTreeConstantArray[static_cast<uint32_t>(index)].Get()
                   : nullptr;
    };
    float duration = 0;
    for (uint32_t m = 0; m < motionSets; ++m)
    {
        const BlendTreeConstant* tree = treeOf(m);
        if (tree == nullptr)
            continue;
        BlendTreeInput& treeInput = *workspace.m_BlendTreeInputArray[m];
        BlendTreeOutput& treeOutput = *workspace.m_BlendTreeOutputArray[m];
        treeInput.m_ParameterConstant = parameters;
        treeInput.m_ParameterValues = input.m_Values;
        const LeafInfoConstant& info = state.m_LeafInfoArray[m];
        EvaluateBlendTree(*tree, treeInput, treeOutput, *workspace.m_BlendTreeWorkspaceArray[m], clipTable,
                          info.m_IndexOffset);

        MotionSetClipList& list = result.m_Output->m_MotionSetClipArray[m];
        const uint32_t idCount = info.m_IDArray.Data() != nullptr ? info.m_IDArray.Size() : 0;
        uint32_t search = 0;
        for (uint32_t e = 0; e < treeOutput.m_LeafCapacity; ++e)
        {
            const BlendTreeLeafOutput& leaf = treeOutput.m_LeafArray[e];
            // The leaves end at the first one without a clip, or when the list is full.
            if (leaf.m_LeafClipID == kNoBlendTreeClip || list.m_Count >= list.m_Capacity)
                break;
            // The values go into the slot after the last counted entry, and the count rises only
            // when the clip is found below. An unmatched leaf therefore leaves nothing that a
            // reader would see.
            const uint32_t at = list.m_Count;
            list.m_WeightArray[at] = leaf.m_LeafWeight * weight;
            // Two reversals cancel out: a reversed leaf in a state of negative speed plays
            // forward. Mirroring combines in the same way.
            list.m_ReverseArray[at] = (state.m_Speed < 0) != leaf.m_LeafReverse;
            list.m_MirrorArray[at] = state.m_Mirror != leaf.m_LeafMirror;
            list.m_CycleOffsetArray[at] = leaf.m_LeafCycleOffset + state.m_CycleOffset;
            // The ids come in the tree's leaf order, so each search goes on
            // from the last match; a leaf not found ends the counting.
            while (search < idCount && info.m_IDArray[search] != leaf.m_LeafClipID)
                ++search;
            if (search < idCount)
            {
                list.m_LeafIndexArray[at] = static_cast<int32_t>(search + info.m_IndexOffset);
                ++list.m_Count;
                // Moving past the match lets a repeated clip id find its own entry. With ids 7, 9,
                // 7 and an index offset of 4, the leaves 7, 9, 7 get the indices 4, 5 and 6.
                ++search;
            }
        }

        // Later sets that have a tree take their share of the timing first, and this set gets what
        // remains. With weights 1 and 0.25 and durations of 2 and 4 seconds, set 0 adds 0.75 * 2
        // and set 1 adds 0.25 * 4, which gives 2.5 seconds.
        float timing = 1;
        for (uint32_t f = m + 1; f < motionSets; ++f)
        {
            if (treeOf(f) != nullptr)
                timing *= 1 - TimingWeight(input, f);
        }
        duration += timing * TimingWeight(input, m) * treeOutput.m_WeightedDuration;
    }
    return duration;
}

// Evaluates the clips of one state and moves its time on. Times are in lengths of the state and
// are not wrapped, so 2.5 is the middle of the third loop. Depending on isCurrent, the new time
// and duration go to the current or the next fields of the memory.
void EvaluateState(const ValueArrayConstant* parameters, const StateConstant& state, const StateMachineInput& input,
                   StateMachineMemory& memory, StateResult& result, StateWorkspace& workspace, bool isCurrent,
                   const AnimationSet& clipTable)
{
    StateOutput& output = *result.m_Output;
    ClearClipLists(output, std::min(state.m_MotionSetCount, workspace.m_MotionSetCount));
    output.m_IKOnFeet = state.m_IKOnFeet;
    // A state of speed 0 holds its time still; its duration stays that of
    // its clips, so a fade out of it still moves on and the seconds handed
    // to a destination stay finite (dividing by the speed would give an
    // infinite duration, or no number at all for a state without motion).
    // A duration that overflows (a speed all but 0, or clips too long)
    // holds the time still the same way; an infinite duration would hand a
    // destination no number of seconds (0 times infinity), so it counts as
    // none.
    const float treeDuration = EvaluateStateBlendTrees(state, result, workspace, parameters, input, clipTable, 1.0F);
    // Only the size of the speed changes the duration; its sign is already in the reverse flags. A
    // 3 second tree at speed -2 lasts 1.5 seconds.
    const float speed = std::fabs(state.m_Speed);
    const float scaled = treeDuration / speed;
    const bool moves = speed > 0 && std::isfinite(scaled);
    float duration = moves ? scaled : treeDuration;
    if (!std::isfinite(duration))
        duration = 0;
    result.m_Duration = duration;
    // A state without length is timed as if it lasted one second, which avoids dividing by zero
    // and lets exit times still be reached.
    const float span = duration == 0 ? 1.0F : duration;
    const float advance = moves ? WithinFloatRange(input.m_DeltaTime / span) : 0.0F;
    GotoStateInfo* gotoInfo = input.m_GotoStateInfo;
    float time;
    float previous;
    // Only a slot with id 0 is applied here. If one is pending while the current state is
    // evaluated, that state itself jumps to the given time; a slot naming a state is left for
    // EvaluateStateMachine.
    if (memory.m_ActiveGotoState && gotoInfo != nullptr && gotoInfo->m_StateID == 0)
    {
        // The seconds become a fraction of this state's length: start 0.25 with 0.2 seconds
        // carried over into a 4 second state gives 0.3.
        time = WithinFloatRange(gotoInfo->m_NormalizedTime + gotoInfo->m_DenormalizedTimeOffset / span);
        // The previous time is set one step back, not taken from memory, so exit-time tests see a
        // step of normal size and not the jump.
        previous = WithinFloatRange(time - advance);
        // Cleared so that the hand-off is used once; otherwise the state would be set back to its
        // start time in the next update too.
        memory.m_ActiveGotoState = false;
        gotoInfo->m_DenormalizedTimeOffset = 0;
    }
    else
    {
        previous = isCurrent ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
        time = WithinFloatRange(previous + advance);
    }
    output.m_StateTime = time;
    output.m_PreviousStateTime = previous;
    if (isCurrent)
    {
        // The field holds this update's time from here on and is read as the previous time in the
        // next one.
        memory.m_CurrentStatePreviousTime = time;
        memory.m_CurrentStateDuration = duration;
    }
    else
    {
        memory.m_NextStatePreviousTime = time;
        memory.m_NextStateDuration = duration;
    }
}

// Evaluates the current state, takes up a goto request, searches for a transition, then advances
// the fade and evaluates the next state. The order matters: the search needs the current state's
// new times and duration, and the next state needs the start that the goto or the search has left.
// A finished fade makes the next state current at the end.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                          const AnimationSet& clipTable)
{
    const uint32_t motionSets = output.m_MotionSetCount;
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    const uint32_t weightCount = autoWeights != nullptr ? std::min(memory.m_MotionSetCount, motionSets) : 0;
    // Cleared before the first return, so a machine that cannot be evaluated hands out empty lists
    // and not those of the last update.
    output.m_BlendFactor = 0;
    ClearClipLists(output.m_CurrentStateOutput, motionSets);
    ClearClipLists(output.m_NextStateOutput, motionSets);
    const uint32_t stateCount = LinkedCount(constant.m_StateConstantArray);
    if (stateCount == 0 || memory.m_CurrentStateIndex >= stateCount)
    {
        for (uint32_t m = 0; m < weightCount; ++m)
            autoWeights[m] = 0;
        return;
    }
    StateWorkspace& stateWorkspace = *workspace.m_StateWorkspace;
    const ValueArrayConstant* parameters = workspace.m_ValuesConstant;
    // A machine no layer owns has no goto slot of its own; a hand-off it
    // writes is consumed within this update, so a local slot serves.
    GotoStateInfo localGoto;
    GotoStateInfo& gotoInfo = input.m_GotoStateInfo != nullptr ? *input.m_GotoStateInfo : localGoto;
    StateMachineInput stateInput = input;
    stateInput.m_GotoStateInfo = &gotoInfo;

    // Taken before a goto or the search can set m_InTransition, because both record whether they
    // cut into a fade already running.
    const bool wasInTransition = memory.m_InTransition;
    const uint32_t currentIndex = memory.m_CurrentStateIndex;
    const StateConstant& current = *constant.m_StateConstantArray[currentIndex];
    StateResult currentResult{0, &output.m_CurrentStateOutput};
    EvaluateState(parameters, current, stateInput, memory, currentResult, stateWorkspace, true, clipTable);
    const float currentDuration = currentResult.m_Duration;

    TransitionInput transitionInput;
    transitionInput.m_Values = input.m_Values;
    transitionInput.m_CurrentStateDuration = currentDuration;
    transitionInput.m_StateTime = output.m_CurrentStateOutput.m_StateTime;
    transitionInput.m_PreviousStateTime = output.m_CurrentStateOutput.m_PreviousStateTime;
    // An own-transition id is an index into the current state's list, so it must be resolved
    // against that state. A running goto gives null.
    const TransitionConstant* running =
        memory.m_InTransition ? GetTransitionConstant(constant, current, memory.m_TransitionId) : nullptr;

    // Weights for the current state alone, which stand if the update returns before a fade. With a
    // fade they are adjusted further down.
    for (uint32_t m = 0; m < weightCount; ++m)
        autoWeights[m] = ListIsEmpty(output.m_CurrentStateOutput, m) ? 0.0F : 1.0F;

    // EvaluateState has already consumed a slot with id 0, so a flag still set here belongs to a
    // request that names a state. If no state has that id, the request stays pending and the
    // search below still runs.
    if (memory.m_ActiveGotoState)
    {
        const int32_t found = FindStateIndex(constant, static_cast<uint32_t>(gotoInfo.m_StateID));
        if (found >= 0)
        {
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_NextStateIndex = static_cast<uint32_t>(found);
            memory.m_TransitionId = kGotoStateTransitionId;
            memory.m_TransitionDuration = gotoInfo.m_TransitionDuration;
            memory.m_TransitionOffset = gotoInfo.m_NormalizedTime;
            memory.m_TransitionTime = gotoInfo.m_TransitionTime;
            // With the flag cleared, EvaluateState does not read the slot for the next state; it
            // starts from this field and adds the step.
            memory.m_NextStatePreviousTime = gotoInfo.m_TransitionTime + gotoInfo.m_NormalizedTime;
            memory.m_InInterruptedTransition = wasInTransition;
            // A goto has no constant: a transition it replaced consumes no trigger.
            running = nullptr;
        }
    }

    bool fired = false;
    float startTime = 0;
    // A running goto is not interrupted by transitions, only by another goto.
    if (memory.m_TransitionId != kGotoStateTransitionId || !memory.m_InTransition)
    {
        const OffsetArray<OffsetPtr<TransitionConstant>>& anyState = constant.m_AnyStateTransitionConstantArray;
        const OffsetArray<OffsetPtr<TransitionConstant>>& own = current.m_TransitionConstantArray;
        uint32_t anyCount = LinkedCount(anyState);
        uint32_t ownCount = LinkedCount(own);
        if (memory.m_InTransition)
        {
            // A running transition that is not atomic gives way only to candidates of higher
            // priority, which are those searched before it. Own transition 2 can be replaced by
            // any-state transitions and by own 0 and 1; any-state 20003 only by any-state 0 to 2.
            if (running == nullptr || running->m_Atomic)
            {
                anyCount = 0;
                ownCount = 0;
            }
            else if (memory.m_TransitionId < kAnyStateTransitionBase)
                ownCount = std::min(ownCount, memory.m_TransitionId);
            else
            {
                anyCount = std::min(anyCount, memory.m_TransitionId - kAnyStateTransitionBase);
                ownCount = 0;
            }
        }
        // Any-state transitions go first, and the second search is skipped once one has fired.
        fired = SearchTransitions(anyState, anyCount, kAnyStateTransitionBase, currentIndex, transitionInput,
                                  parameters, memory, gotoInfo, wasInTransition, startTime) ||
                SearchTransitions(own, ownCount, 0, currentIndex, transitionInput, parameters, memory, gotoInfo,
                                  wasInTransition, startTime);
        // A new transition may have replaced the running one, and its triggers are the ones to
        // mark at the end.
        if (fired)
            running = GetTransitionConstant(constant, current, memory.m_TransitionId);
    }

    if (!memory.m_InTransition || memory.m_NextStateIndex >= stateCount)
        return;
    // Fade time is counted in lengths of the current state. When a transition has just fired, only
    // the time past its start counts, not the whole step. A 0.1 second update of a 2 second state
    // is 0.05, and a fade of duration 0.25 moves on by 0.2.
    const float step = fired ? 0.0F : input.m_DeltaTime / (currentDuration == 0 ? 1.0F : currentDuration);
    // A fade of no length (or of a negative one, or none at all, from bad
    // data or a request) completes at once instead of never.
    const float increment =
        !(memory.m_TransitionDuration > 0) ? 1.0F : (step + startTime) / memory.m_TransitionDuration;
    memory.m_TransitionTime += increment;
    // The memory's time may pass 1, which is the sign of completion tested below; only the output
    // is limited.
    output.m_BlendFactor = std::min(1.0F, std::max(0.0F, memory.m_TransitionTime));

    const StateConstant& next = *constant.m_StateConstantArray[memory.m_NextStateIndex];
    StateResult nextResult{0, &output.m_NextStateOutput};
    // The blend tree workspace is used a second time here. That works because the current state's
    // clips are already in its own output.
    EvaluateState(parameters, next, stateInput, memory, nextResult, stateWorkspace, false, clipTable);
    // Sets with clips in both states keep weight 1 and sets with none keep 0. Where only one state
    // has clips, the weight follows the fade: at a blend of 0.25 it is 0.75 if they are the
    // current state's and 0.25 if they are the next one's.
    for (uint32_t m = 0; m < weightCount; ++m)
    {
        const bool currentEmpty = ListIsEmpty(output.m_CurrentStateOutput, m);
        const bool nextEmpty = ListIsEmpty(output.m_NextStateOutput, m);
        if (!currentEmpty && nextEmpty)
            autoWeights[m] = 1 - output.m_BlendFactor;
        else if (currentEmpty && !nextEmpty)
            autoWeights[m] = output.m_BlendFactor;
    }

    if (memory.m_TransitionTime < 1)
        return;
    // Triggers are marked when the fade completes, not when it fires, so those of a transition
    // interrupted before that are not marked for it. A goto has none to mark.
    if (running != nullptr)
    {
        const uint32_t flagCount = input.m_Values != nullptr ? input.m_Values->m_BoolCount : 0;
        MarkConsumedTriggers(*running, parameters, workspace.m_TriggerResetArray, flagCount);
    }
    memory.m_InTransition = false;
    memory.m_TransitionTime = 0;
    memory.m_TransitionId = 0;
    memory.m_TransitionDuration = 0;
    memory.m_TransitionOffset = 0;
    // The next state becomes the current one and takes its time and duration along, so it plays on
    // without a jump.
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    memory.m_InInterruptedTransition = false;
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    // The outputs are not swapped: the new state's clips are still in the next output, and a blend
    // of 1 gives them full weight. The following update evaluates it as the current state and sets
    // the blend back to 0.
    output.m_BlendFactor = 1;
}
} // namespace palvic
