/*
 * Checks the read-only constant of a state machine, and creates, frees, resets and streams the
 * changeable blocks that go with it. ValidateStateMachineConstant walks states, transitions and
 * blend trees once, and code such as StateMachineMemoryFits then follows state links without
 * testing them again. Workspace and output are sized from the constant, and a workspace or output
 * that is only partly built goes through its own destroy function. Transition ids form one number
 * space, split at kAnyStateTransitionBase and kGotoStateTransitionId, which validation, lookup and
 * the check of a loaded memory share. Each block has to be destroyed with the allocator that
 * created it.
 */
#include "Runtime/Animation/Palvic/StateMachine.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/RecordArrays.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"

namespace palvic
{
namespace statemachine
{

// The tree motion set m of a state plays; null for none.
const BlendTreeConstant* MotionSetTree(const StateConstant& state, uint32_t m)
{
    if (m >= state.m_MotionSetCount || state.m_BlendTreeConstantIndexArray.IsNull())
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[m];
    // An index of -1, which StateFits accepts as a motion set without a tree, ends here, as does
    // one past the linked trees. The sign is tested first, so the cast only sees values it keeps
    // unchanged.
    if (index < 0 || static_cast<uint32_t>(index) >= LinkedCount(state.m_BlendTreeConstantArray))
        return nullptr;
    return state.m_BlendTreeConstantArray[static_cast<uint32_t>(index)].Get();
}

// Serves both a state's own transitions and the machine's any-state ones. It stops at the first
// fault and points `reason` at a literal; on success `reason` is left untouched. With a stateCount
// of 0 even destination 0 is refused, so a machine without states passes only with no transitions.
bool TransitionsFit(const OffsetArray<OffsetPtr<TransitionConstant>>& transitions, uint32_t stateCount,
                    const char*& reason)
{
    for (uint32_t t = 0; t < LinkedCount(transitions); ++t)
    {
        const TransitionConstant* transition = transitions[t].Get();
        if (transition == nullptr)
        {
            reason = "a transition is missing";
            return false;
        }
        if (transition->m_DestinationState >= stateCount)
        {
            reason = "a transition leads to a state the machine does not have";
            return false;
        }
        if (!std::isfinite(transition->m_TransitionOffset))
        {
            reason = "a transition's offset is not a finite number";
            return false;
        }
        for (uint32_t c = 0; c < LinkedCount(transition->m_ConditionConstantArray); ++c)
        {
            if (transition->m_ConditionConstantArray[c].IsNull())
            {
                reason = "a transition condition is missing";
                return false;
            }
        }
    }
    return true;
}

// Checks one state on its own terms: transitions, cycle offset, then each motion set with its tree
// and clip range. The order matters, since later steps index arrays that earlier ones have found
// present.
bool StateFits(const StateConstant& state, uint32_t stateCount, uint32_t clipCount, const char*& reason)
{
    if (!TransitionsFit(state.m_TransitionConstantArray, stateCount, reason))
        return false;
    // It enters the time of every clip of the state.
    if (!std::isfinite(state.m_CycleOffset))
    {
        reason = "a state's cycle offset is not a finite number";
        return false;
    }
    // A transition's position in this array is also its id, and ids from kAnyStateTransitionBase
    // up belong to the any-state transitions. A longer array would make the two ranges overlap.
    if (LinkedCount(state.m_TransitionConstantArray) >= kAnyStateTransitionBase)
    {
        reason = "a state has more transitions than their ids can name";
        return false;
    }
    // The loop below reads both arrays at every m, so they may be null only when there are no
    // motion sets.
    if (state.m_MotionSetCount > 0 && (state.m_BlendTreeConstantIndexArray.IsNull() || state.m_LeafInfoArray.IsNull()))
    {
        reason = "a state's motion set arrays are missing";
        return false;
    }
    const uint32_t treeCount = LinkedCount(state.m_BlendTreeConstantArray);
    for (uint32_t m = 0; m < state.m_MotionSetCount; ++m)
    {
        const int32_t index = state.m_BlendTreeConstantIndexArray[m];
        // The count is made signed so that -1 compares as -1 and not as a huge unsigned number.
        // With 2 trees, -1, 0 and 1 pass while -2 and 2 are refused.
        if (index < -1 || index >= static_cast<int32_t>(treeCount))
        {
            reason = "a state names a blend tree it does not have";
            return false;
        }
        const BlendTreeConstant* tree = MotionSetTree(state, m);
        if (tree == nullptr)
            continue;
        // Has to come before CountBlendTreeLeafNodes, which goes through the same tree and should
        // meet only one that passed.
        if (!ValidateBlendTreeConstant(*tree, reason))
            return false;
        // Leaf info is looked up by motion set, not by tree index, so two sets that share a tree
        // can still start at different clip offsets.
        const LeafInfoConstant& info = state.m_LeafInfoArray[m];
        // The larger of the two counts is taken so that the clip range covers the tree's leaves as
        // well as the listed ids. With offset 10, 3 leaves and 4 ids the range ends at 14, so a
        // clipCount of 13 is refused and 14 passes.
        const uint64_t leaves = std::max<uint64_t>(CountBlendTreeLeafNodes(*tree), info.m_IDArray.Size());
        // `leaves` is 64 bits wide, so the sum is too: an offset of 4294967295 with 2 leaves gives
        // 4294967297 and is refused, where a 32-bit sum would wrap to 1 and pass.
        if (info.m_IndexOffset + leaves > clipCount)
        {
            reason = "a blend tree's leaves lie past the end of the clip list";
            return false;
        }
    }
    return true;
}

// Ids below kAnyStateTransitionBase index the state's own transitions, those from there up to
// kGotoStateTransitionId index the any-state array after the base is subtracted, and
// kGotoStateTransitionId itself is valid for every state. Anything above it is refused.
bool IsValidTransitionId(const StateMachineConstant& constant, const StateConstant& state, uint32_t id)
{
    if (id == kGotoStateTransitionId)
        return true;
    if (id < kAnyStateTransitionBase)
        return id < LinkedCount(state.m_TransitionConstantArray);
    return id < kGotoStateTransitionId &&
           id - kAnyStateTransitionBase < LinkedCount(constant.m_AnyStateTransitionConstantArray);
}

// Gives each motion set five parallel arrays of `capacity` entries. `failed` is shared by all the
// allocations and may already be set on entry; callers judge the result by it, not by `lists`, and
// pass a partial result to DestroyClipLists.
void CreateClipLists(MotionSetClipList*& lists, uint32_t motionSetCount, uint32_t capacity,
                     memory::Allocator& allocator, bool& failed)
{
    lists = AllocateRecordArray(allocator, motionSetCount, MotionSetClipList(), 8, failed);
    if (lists == nullptr)
        return;
    for (uint32_t m = 0; m < motionSetCount; ++m)
    {
        MotionSetClipList& list = lists[m];
        list.m_LeafIndexArray = AllocateRecordArray<int32_t>(allocator, capacity, 0, 4, failed);
        list.m_WeightArray = AllocateRecordArray(allocator, capacity, 0.0F, 4, failed);
        list.m_ReverseArray = AllocateRecordArray(allocator, capacity, false, 1, failed);
        list.m_MirrorArray = AllocateRecordArray(allocator, capacity, false, 1, failed);
        list.m_CycleOffsetArray = AllocateRecordArray(allocator, capacity, 0.0F, 4, failed);
        // Once an allocation has failed, this list and those after it report no room, so a
        // capacity above 0 means all five arrays were obtained.
        list.m_Capacity = failed ? 0 : capacity;
    }
}

// `motionSetCount` must be the count the lists were created with. The arrays go first because
// their pointers live in the block freed last.
void DestroyClipLists(MotionSetClipList* lists, uint32_t motionSetCount, memory::Allocator& allocator)
{
    if (lists == nullptr)
        return;
    for (uint32_t m = 0; m < motionSetCount; ++m)
    {
        FreeRecordBlock(allocator, lists[m].m_LeafIndexArray);
        FreeRecordBlock(allocator, lists[m].m_WeightArray);
        FreeRecordBlock(allocator, lists[m].m_ReverseArray);
        FreeRecordBlock(allocator, lists[m].m_MirrorArray);
        FreeRecordBlock(allocator, lists[m].m_CycleOffsetArray);
    }
    allocator.Deallocate(lists);
}
} // namespace statemachine
using namespace statemachine;

// Starts in the constant's default state, outside any transition unless the defaults of
// StateMachineMemory say otherwise. Null means that the record itself could not be had.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = allocator.Construct<StateMachineMemory>(8);
    if (memory == nullptr)
        return nullptr;
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    // The first update fills the auto weights; until then they read 0 (a
    // memory saved before it writes no stray bytes).
    bool failed = false;
    memory->m_MotionSetAutoWeightArray.Set(AllocateRecordArray(allocator, constant.m_MotionSetCount, 0.0F, 4, failed));
    // Without its weight array the memory is still returned, but with a count of 0, so that loops
    // bounded by the count, and the copy in TransferStateMachineMemory, touch no weights.
    if (failed)
        memory->m_MotionSetCount = 0;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    FreeRecordArray(memory->m_MotionSetAutoWeightArray, allocator);
    allocator.Deallocate(memory);
}

// Builds one blend tree input, output and workspace per motion set. `nodeCount` sizes the tree
// scratch and `clipCapacity` the tree output; the result is either complete or null.
StateWorkspace* CreateStateWorkspace(uint32_t motionSetCount, uint32_t nodeCount, uint32_t clipCapacity,
                                     memory::Allocator& allocator)
{
    StateWorkspace* workspace = allocator.Construct<StateWorkspace>(8);
    if (workspace == nullptr)
        return nullptr;
    bool failed = false;
    workspace->m_BlendTreeInputArray = AllocateRecordArray<BlendTreeInput*>(allocator, motionSetCount, nullptr, 8, failed);
    workspace->m_BlendTreeOutputArray = AllocateRecordArray<BlendTreeOutput*>(allocator, motionSetCount, nullptr, 8, failed);
    workspace->m_BlendTreeWorkspaceArray =
        AllocateRecordArray<BlendTreeWorkspace*>(allocator, motionSetCount, nullptr, 8, failed);
    if (failed)
    {
        DestroyStateWorkspace(workspace, allocator);
        return nullptr;
    }
    // Set only once all three pointer arrays exist, because DestroyStateWorkspace indexes each of
    // them up to this count.
    workspace->m_MotionSetCount = motionSetCount;
    for (uint32_t m = 0; m < motionSetCount; ++m)
    {
        workspace->m_BlendTreeInputArray[m] = CreateBlendTreeInput(allocator);
        workspace->m_BlendTreeOutputArray[m] = CreateBlendTreeOutput(clipCapacity, allocator);
        workspace->m_BlendTreeWorkspaceArray[m] = CreateBlendTreeWorkspace(nodeCount, allocator);
        if (workspace->m_BlendTreeInputArray[m] == nullptr || workspace->m_BlendTreeOutputArray[m] == nullptr ||
            workspace->m_BlendTreeWorkspaceArray[m] == nullptr)
        {
            // The destroy loop covers every motion set, also those not reached yet, whose entries
            // are still the nulls they were filled with.
            DestroyStateWorkspace(workspace, allocator);
            return nullptr;
        }
    }
    return workspace;
}

void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (uint32_t m = 0; m < workspace->m_MotionSetCount; ++m)
    {
        DestroyBlendTreeInput(workspace->m_BlendTreeInputArray[m], allocator);
        DestroyBlendTreeOutput(workspace->m_BlendTreeOutputArray[m], allocator);
        DestroyBlendTreeWorkspace(workspace->m_BlendTreeWorkspaceArray[m], allocator);
    }
    FreeRecordBlock(allocator, workspace->m_BlendTreeInputArray);
    FreeRecordBlock(allocator, workspace->m_BlendTreeOutputArray);
    FreeRecordBlock(allocator, workspace->m_BlendTreeWorkspaceArray);
    allocator.Deallocate(workspace);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t clipCapacity,
                                                   memory::Allocator& allocator)
{
    // Sized for the most nodes of any tree and the most children of any
    // node, so that no tree the machine plays reads past its scratch.
    uint32_t size = 0;
    for (uint32_t s = 0; s < LinkedCount(constant.m_StateConstantArray); ++s)
    {
        const StateConstant* state = constant.m_StateConstantArray[s].Get();
        if (state == nullptr)
            continue;
        for (uint32_t m = 0; m < state->m_MotionSetCount; ++m)
        {
            // One size covers both needs: a tree with 7 nodes and at most 3 children per node,
            // followed by one with 4 nodes and 2 children, leaves it at 7. A node array without
            // data counts as 0.
            if (const BlendTreeConstant* tree = MotionSetTree(*state, m))
                size = std::max({size, tree->m_NodeArray.Data() != nullptr ? tree->m_NodeArray.Size() : 0u,
                                 LargestBlendTreeChildCount(*tree)});
        }
    }
    StateMachineWorkspace* workspace = allocator.Construct<StateMachineWorkspace>(8);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_StateWorkspace = CreateStateWorkspace(constant.m_MotionSetCount, size, clipCapacity, allocator);
    if (workspace->m_StateWorkspace == nullptr)
    {
        allocator.Deallocate(workspace);
        return nullptr;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyStateWorkspace(workspace->m_StateWorkspace, allocator);
    allocator.Deallocate(workspace);
}

StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t clipCapacity,
                                             memory::Allocator& allocator)
{
    StateMachineOutput* output = allocator.Construct<StateMachineOutput>(8);
    if (output == nullptr)
        return nullptr;
    bool failed = false;
    // Set before the lists are made, since DestroyStateMachineOutput uses it to walk them when an
    // allocation fails.
    output->m_MotionSetCount = constant.m_MotionSetCount;
    CreateClipLists(output->m_CurrentStateOutput.m_MotionSetClipArray, constant.m_MotionSetCount, clipCapacity,
                    allocator, failed);
    // Runs even when the first call failed, so both list pointers have been assigned before the
    // cleanup below reads them.
    CreateClipLists(output->m_NextStateOutput.m_MotionSetClipArray, constant.m_MotionSetCount, clipCapacity, allocator,
                    failed);
    if (failed)
    {
        DestroyStateMachineOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyClipLists(output->m_CurrentStateOutput.m_MotionSetClipArray, output->m_MotionSetCount, allocator);
    DestroyClipLists(output->m_NextStateOutput.m_MotionSetClipArray, output->m_MotionSetCount, allocator);
    allocator.Deallocate(output);
}

// Path and name ids are compared in the same pass, so the lowest state index wins, not the kind of
// match: if state 0 has name id 7 and state 2 has path id 7, looking up 7 returns 0.
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id)
{
    for (uint32_t s = 0; s < LinkedCount(constant.m_StateConstantArray); ++s)
    {
        const StateConstant* state = constant.m_StateConstantArray[s].Get();
        if (state != nullptr && (state->m_PathID == id || state->m_NameID == id))
            return static_cast<int32_t>(s);
    }
    return -1;
}

const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant, const StateConstant& state,
                                                uint32_t transitionId)
{
    // The goto id is valid but has no constant behind it, so it is turned away before the range
    // check; otherwise it would go on to index the any-state array.
    if (transitionId >= kGotoStateTransitionId || !IsValidTransitionId(constant, state, transitionId))
        return nullptr;
    if (transitionId < kAnyStateTransitionBase)
        return state.m_TransitionConstantArray[transitionId].Get();
    return constant.m_AnyStateTransitionConstantArray[transitionId - kAnyStateTransitionBase].Get();
}

bool ValidateStateMachineConstant(const StateMachineConstant& constant, uint32_t clipCount, const char*& reason)
{
    const uint32_t stateCount = LinkedCount(constant.m_StateConstantArray);
    // A machine without states has no default state to check, so any stored index is accepted
    // there.
    if (stateCount > 0 && constant.m_DefaultState >= stateCount)
    {
        reason = "the default state is not among the states";
        return false;
    }
    // Any-state transition t has the id kAnyStateTransitionBase + t, which must stay below
    // kGotoStateTransitionId.
    if (LinkedCount(constant.m_AnyStateTransitionConstantArray) >= kGotoStateTransitionId - kAnyStateTransitionBase)
    {
        reason = "there are more any-state transitions than their ids can name";
        return false;
    }
    if (!TransitionsFit(constant.m_AnyStateTransitionConstantArray, stateCount, reason))
        return false;
    for (uint32_t s = 0; s < stateCount; ++s)
    {
        const StateConstant* state = constant.m_StateConstantArray[s].Get();
        if (state == nullptr)
        {
            reason = "a state is missing";
            return false;
        }
        if (!StateFits(*state, stateCount, clipCount, reason))
            return false;
    }
    return true;
}

// Tells whether the indices in a memory can be used with this constant. The next state and
// transition id count only during a transition, so leftovers in them are ignored otherwise.
bool StateMachineMemoryFits(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    const uint32_t stateCount = LinkedCount(constant.m_StateConstantArray);
    if (stateCount == 0)
        return true;
    if (memory.m_CurrentStateIndex >= stateCount)
        return false;
    if (!memory.m_InTransition)
        return true;
    // Followed without a null test, which relies on ValidateStateMachineConstant having refused a
    // constant with a missing state. The transition id is judged against the current state, as
    // that state owns the ids below the any-state base.
    const StateConstant& current = *constant.m_StateConstantArray[memory.m_CurrentStateIndex];
    return memory.m_NextStateIndex < stateCount && IsValidTransitionId(constant, current, memory.m_TransitionId);
}

// Returns every field to its default except the weight array, its count and the current state.
// Pointer and count are saved first because the assignment would otherwise drop the only link to
// the array; the weights keep their values.
void ResetStateMachineMemory(const StateMachineConstant& constant, StateMachineMemory& memory)
{
    OffsetPtr<float> weights = memory.m_MotionSetAutoWeightArray;
    const uint32_t count = memory.m_MotionSetCount;
    memory = StateMachineMemory();
    memory.m_MotionSetCount = count;
    memory.m_MotionSetAutoWeightArray = weights;
    memory.m_CurrentStateIndex = constant.m_DefaultState;
}

// One body serves every transfer kind, so the sequence of calls is the stored layout: moving,
// adding or dropping one changes what saved data means.
template<class TransferFunction>
void TransferStateMachineMemory(TransferFunction& transfer, StateMachineMemory& memory,
                                const StateMachineConstant& constant)
{
    // The stored weights are read into scratch and copied into the memory's
    // own array, which keeps its size and owner.
    memory::ChainedAllocator scratch(256);
    void* outerUserData = transfer.GetUserData();
    // While reading, the user data is the allocator that array blocks are drawn from; the caller's
    // own is put back once the fields are through.
    if constexpr (TransferFunction::kIsReading)
        transfer.SetUserData(&scratch);
    // Count and pointer go through locals, so a read cannot replace the memory's own count or its
    // array. Writing passes the memory's values through the same locals.
    uint32_t storedCount = memory.m_MotionSetCount;
    OffsetPtr<float> weights = memory.m_MotionSetAutoWeightArray;
    TransferTemporaryValue(transfer, storedCount, "m_MotionSetCount");
    uint32_t weightCount = storedCount;
    TransferRecordArray(transfer, weightCount, weights, "m_MotionSetAutoWeightArray");
    transfer.Transfer(memory.m_CurrentStateIndex, "m_CurrentStateIndex");
    transfer.Transfer(memory.m_NextStateIndex, "m_NextStateIndex");
    transfer.Transfer(memory.m_TransitionId, "m_TransitionId");
    transfer.Transfer(memory.m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
    transfer.Transfer(memory.m_NextStatePreviousTime, "m_NextStatePreviousTime");
    transfer.Transfer(memory.m_CurrentStateDuration, "m_CurrentStateDuration");
    transfer.Transfer(memory.m_NextStateDuration, "m_NextStateDuration");
    transfer.Transfer(memory.m_ExitStateDuration, "m_ExitStateDuration");
    transfer.Transfer(memory.m_TransitionTime, "m_TransitionTime");
    transfer.Transfer(memory.m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(memory.m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(memory.m_InInterruptedTransition, "m_InInterruptedTransition");
    transfer.Transfer(memory.m_InTransition, "m_InTransition");
    transfer.Transfer(memory.m_ActiveGotoState, "m_ActiveGotoState");
    transfer.AlignTo4();
    if constexpr (TransferFunction::kIsReading)
    {
        transfer.SetUserData(outerUserData);
        float* own = memory.m_MotionSetAutoWeightArray.Get();
        // The smaller count bounds the copy: 3 stored weights into an array of 2 copies 2, and 1
        // stored weight into 2 leaves the second as it was.
        const uint32_t copied = std::min(weightCount, memory.m_MotionSetCount);
        if (own != nullptr && !weights.IsNull() && copied > 0)
            std::memcpy(own, weights.Get(), sizeof(float) * copied);
        // Loaded indices may belong to a differently built machine. Falling back to the default
        // state keeps later lookups in range, and the weights just copied survive the reset.
        if (!StateMachineMemoryFits(constant, memory))
            ResetStateMachineMemory(constant, memory);
    }
}
// The template's body is in this source file, so other files can link only against the kinds
// instantiated here; a new transfer type needs its own line.
template void TransferStateMachineMemory<BinaryWriteTransfer>(BinaryWriteTransfer&, StateMachineMemory&,
                                                              const StateMachineConstant&);
template void TransferStateMachineMemory<BinaryReadTransfer>(BinaryReadTransfer&, StateMachineMemory&,
                                                             const StateMachineConstant&);
template void TransferStateMachineMemory<TypeTreeBuilder>(TypeTreeBuilder&, StateMachineMemory&,
                                                          const StateMachineConstant&);
} // namespace palvic
