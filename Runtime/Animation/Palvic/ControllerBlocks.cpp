/*
 * Builds, checks, runs and frees the memory an animator controller needs for playback.
 * CreateControllerRuntime checks the controller against the clip table, makes the avatar blocks,
 * then hangs the controller's lasting memory, its workspace and the output values on them. A
 * create function that fails part way hands what it has to the matching destroy function, which is
 * why array entries start out null. EvaluateControllerStateMachines stores the time step and runs
 * the state machines in turn; they share one parameter array and one set of trigger flags, which
 * is applied after the last machine.
 */
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/HumanPose.h"
#include "Runtime/Animation/Palvic/RecordArrays.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace palvic
{
// The saved layout of the controller's memory records: a link is two 64-bit
// words, an array a count and a link (or the link alone where the count is
// shared).
static_assert(offsetof(ControllerMemory, m_StateMachineCount) == 0);
// The link at 8 takes 16 bytes and so ends at 24, where the next count begins. Reordering or
// resizing a member fails the build here instead of shifting the records unnoticed.
static_assert(offsetof(ControllerMemory, m_StateMachineMemory) == 8);
static_assert(offsetof(ControllerMemory, m_LayerCount) == 24);
static_assert(offsetof(ControllerMemory, m_InteruptedTransitionsBlendingStateArray) == 32);
// The weights follow the blending states directly, with no count between them: both arrays are
// sized by m_LayerCount.
static_assert(offsetof(ControllerMemory, m_LayerWeights) == 48);
static_assert(offsetof(ControllerMemory, m_Values) == 64);
static_assert(offsetof(StateMachineMemory, m_MotionSetCount) == 0);
static_assert(offsetof(StateMachineMemory, m_MotionSetAutoWeightArray) == 8);
static_assert(offsetof(StateMachineMemory, m_CurrentStateIndex) == 24);
static_assert(offsetof(StateMachineMemory, m_NextStateIndex) == 28);
static_assert(offsetof(StateMachineMemory, m_TransitionId) == 32);
static_assert(offsetof(StateMachineMemory, m_CurrentStatePreviousTime) == 36);
static_assert(offsetof(StateMachineMemory, m_TransitionOffset) == 64);
// The three flags sit at 68, 69 and 70, one byte apart, so widening one of them would move the
// others.
static_assert(offsetof(StateMachineMemory, m_InInterruptedTransition) == 68);
static_assert(offsetof(StateMachineMemory, m_InTransition) == 69);
static_assert(offsetof(StateMachineMemory, m_ActiveGotoState) == 70);
static_assert(offsetof(BlendingState, m_DynamicValuesBlending) == 0);
static_assert(offsetof(BlendingState, m_DynamicValuesBlendingMask) == 16);
static_assert(offsetof(BlendingState, m_MotionBlending) == 32);
static_assert(offsetof(BlendingState, m_HumanPoseBlending) == 48);
// Four links of 16 bytes fill the bytes up to 64, where the blend factor follows.
static_assert(offsetof(BlendingState, m_BlendFactor) == 64);
static_assert(offsetof(ValueArrayMask, m_BoolCount) == 0);
static_assert(offsetof(ValueArrayMask, m_BoolValues) == 8);
static_assert(offsetof(ValueArrayMask, m_IntCount) == 24);
// A count and its link span 24 bytes, so the link of group g, counted from 0, lies at 24 * g + 8.
// That gives 56 for the floats in group 2 and 128 for the scales in group 5.
static_assert(offsetof(ValueArrayMask, m_FloatValues) == 56);
static_assert(offsetof(ValueArrayMask, m_ScaleValues) == 128);

namespace controllerblocks
{

// A missing constant and a constant whose array is null both count as no values, so callers can
// loop up to the result without checks of their own.
uint32_t ValueCount(const ValueArrayConstant* constant)
{
    return constant != nullptr && constant->m_ValueArray.Data() != nullptr ? constant->m_ValueArray.Size() : 0;
}

// The bool group of the controller's parameters: bools and triggers.
uint32_t BoolParameterCount(const ValueArrayConstant* constant)
{
    // Parameters of type bool, float, trigger and int give 2. The result sizes the trigger reset
    // flags, which are matched index by index with the bool values of the controller's memory.
    uint32_t count = 0;
    for (uint32_t i = 0; i < ValueCount(constant); ++i)
    {
        const uint32_t type = constant->m_ValueArray[i].m_Type;
        if (type == kBoolType || type == kTriggerType)
            ++count;
    }
    return count;
}

// One timing weight array serves all state machines in turn, so it must fit the largest: machines
// with 1, 3 and 2 motion sets need 3 entries. Null machines are passed over here and refused
// elsewhere.
uint32_t LargestMotionSetCount(const ControllerConstant& controller)
{
    uint32_t most = 0;
    for (uint32_t s = 0; s < LinkedCount(controller.m_StateMachineArray); ++s)
    {
        if (const StateMachineConstant* machine = controller.m_StateMachineArray[s].Get())
            most = std::max(most, machine->m_MotionSetCount);
    }
    return most;
}

const char* LayerFault(const ControllerConstant& controller, const LayerConstant& layer)
{
    // Tested before the range check because this value marks a layer without a state machine and
    // is not an index.
    if (layer.m_StateMachineIndex == kNoStateMachine)
        return nullptr;
    if (layer.m_StateMachineIndex >= LinkedCount(controller.m_StateMachineArray))
        return "a layer plays a state machine the controller does not have";
    const StateMachineConstant* machine = controller.m_StateMachineArray[layer.m_StateMachineIndex].Get();
    // A machine that states no motion sets is treated as having one, so a layer may still play set
    // 0 of it.
    if (machine == nullptr || layer.m_StateMachineMotionSetIndex >= std::max(machine->m_MotionSetCount, 1u))
        return "a layer plays a motion set its state machine does not have";
    return nullptr;
}

// The frozen blend of one layer, as the rig needs it.
bool FillBlendingState(BlendingState& state, const ValueArrayConstant& boundValues, bool humanoid, bool rootMotion,
                       memory::Allocator& allocator)
{
    // All blocks are attempted even after one has failed, and whatever was made stays linked in
    // the state. The caller must therefore free the state when this returns false;
    // DestroyControllerMemory does so for each layer.
    state.m_DynamicValuesBlending.Set(CreateValueArray(boundValues, allocator));
    state.m_DynamicValuesBlendingMask.Set(CreateValueArrayMask(boundValues, allocator));
    bool ok = !state.m_DynamicValuesBlending.IsNull() && !state.m_DynamicValuesBlendingMask.IsNull();
    // A motion block is needed for a humanoid or for generic root motion, a human pose only for a
    // humanoid. For other rigs the links stay unset, so code that uses them must go by the same
    // conditions.
    if (humanoid || rootMotion)
    {
        state.m_MotionBlending.Set(CreateMotionOutput(allocator));
        ok = ok && !state.m_MotionBlending.IsNull();
    }
    if (humanoid)
    {
        state.m_HumanPoseBlending.Set(CreateHumanPoseBlock(allocator));
        ok = ok && !state.m_HumanPoseBlending.IsNull();
    }
    return ok;
}
} // namespace controllerblocks
using namespace controllerblocks;

// Makes only the tables; the blocks their entries point to are filled in by
// CreateControllerWorkspace. The motion and pose tables exist only for rigs that need them.
LeafOutputArrays* CreateLeafOutputArrays(uint32_t count, bool genericRootMotion, bool humanoid,
                                         memory::Allocator& allocator)
{
    LeafOutputArrays* arrays = allocator.Construct<LeafOutputArrays>(8);
    if (arrays == nullptr)
        return nullptr;
    bool failed = false;
    // The failed flag is passed through all the allocations and tested once at the end, so a
    // failure in any of them leads to the same cleanup.
    arrays->m_Values = AllocateRecordArray<ValueArray*>(allocator, count, nullptr, 8, failed);
    arrays->m_Weights = AllocateRecordArray(allocator, count, 0.0F, 4, failed);
    if (genericRootMotion || humanoid)
        arrays->m_Motions = AllocateRecordArray<MotionOutput*>(allocator, count, nullptr, 8, failed);
    if (humanoid)
        arrays->m_HumanPoses = AllocateRecordArray<HumanPose*>(allocator, count, nullptr, 8, failed);
    // Set before the failure test because the destroy function loops up to this count. It checks
    // each table for null, so a table that could not be made is stepped over.
    arrays->m_Count = count;
    if (failed)
    {
        DestroyLeafOutputArrays(arrays, allocator);
        return nullptr;
    }
    return arrays;
}

// Frees the entries as well as the tables, so the value arrays, motions and poses belong to this
// record. The entries must go first, while the tables that hold their addresses still exist.
void DestroyLeafOutputArrays(LeafOutputArrays* arrays, memory::Allocator& allocator)
{
    if (arrays == nullptr)
        return;
    for (uint32_t i = 0; i < arrays->m_Count; ++i)
    {
        if (arrays->m_Values != nullptr)
            DestroyValueArray(arrays->m_Values[i], allocator);
        if (arrays->m_Motions != nullptr)
            FreeRecordBlock(allocator, arrays->m_Motions[i]);
        if (arrays->m_HumanPoses != nullptr)
            FreeRecordBlock(allocator, arrays->m_HumanPoses[i]);
    }
    FreeRecordBlock(allocator, arrays->m_Values);
    FreeRecordBlock(allocator, arrays->m_Motions);
    FreeRecordBlock(allocator, arrays->m_HumanPoses);
    FreeRecordBlock(allocator, arrays->m_Weights);
    allocator.Deallocate(arrays);
}

// Makes the state that lasts from one update to the next. The arrays come first and the blocks
// inside them second, so a failure at either stage leaves a record that DestroyControllerMemory
// can walk.
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         const ValueArrayConstant& boundValues, memory::Allocator& allocator)
{
    ControllerMemory* memory = allocator.Construct<ControllerMemory>(8);
    if (memory == nullptr)
        return nullptr;
    const uint32_t machineCount = LinkedCount(controller.m_StateMachineArray);
    const uint32_t layerCount = LinkedCount(controller.m_LayerArray);
    bool failed = false;
    memory->m_StateMachineMemory.Set(
        AllocateRecordArray(allocator, machineCount, OffsetPtr<StateMachineMemory>(), 8, failed));
    // The count stays 0 if the allocation failed, which keeps the destroy loop from walking an
    // array that is not there. The layer count below is handled the same way.
    memory->m_StateMachineCount = failed ? 0 : machineCount;
    memory->m_InteruptedTransitionsBlendingStateArray.Set(
        AllocateRecordArray(allocator, layerCount, BlendingState(), 8, failed));
    memory->m_LayerWeights.Set(AllocateRecordArray(allocator, layerCount, 0.0F, 4, failed));
    memory->m_LayerCount = failed ? 0 : layerCount;
    if (const ValueArrayConstant* parameters = controller.m_Values.Get())
    {
        // The controller's own parameters give this array its shape, unlike the blending states,
        // which follow the bound values. Defaults are copied only once the array exists; a
        // controller without parameters leaves the link null.
        memory->m_Values.Set(CreateValueArray(*parameters, allocator));
        if (memory->m_Values.IsNull())
            failed = true;
        else if (const ValueArray* defaults = controller.m_DefaultValues.Get())
            CopyValueArray(*defaults, *memory->m_Values);
    }
    // Leaves before the loops below, which write into the arrays without testing them.
    if (failed)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    const bool humanoid = IsHumanoid(avatar);
    const bool rootMotion = HasGenericRootMotion(avatar);
    for (uint32_t i = 0; i < layerCount; ++i)
    {
        const LayerConstant* layer = controller.m_LayerArray[i].Get();
        // A null layer gets weight 0 here, but ValidateControllerConstant refuses such a
        // controller before CreateControllerRuntime gets this far.
        memory->m_LayerWeights[i] = layer != nullptr ? layer->m_DefaultWeight : 0.0F;
        if (!FillBlendingState(memory->m_InteruptedTransitionsBlendingStateArray[i], boundValues, humanoid,
                               rootMotion, allocator))
            failed = true;
    }
    for (uint32_t s = 0; s < machineCount; ++s)
    {
        // A null machine counts as a failure just like a failed allocation. The loop carries on
        // regardless, and the cleanup happens once after it.
        const StateMachineConstant* machine = controller.m_StateMachineArray[s].Get();
        StateMachineMemory* machineMemory = machine != nullptr ? CreateStateMachineMemory(*machine, allocator) : nullptr;
        memory->m_StateMachineMemory[s].Set(machineMemory);
        if (machineMemory == nullptr)
            failed = true;
    }
    if (failed)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

// Works on a complete record and on one that a failed creation left half built. Blocks inside the
// arrays go before the arrays, and the record itself goes last because it holds all the links.
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    if (BlendingState* states = memory->m_InteruptedTransitionsBlendingStateArray.Get())
    {
        for (uint32_t i = 0; i < memory->m_LayerCount; ++i)
        {
            DestroyValueArray(states[i].m_DynamicValuesBlending.Get(), allocator);
            DestroyValueArrayMask(states[i].m_DynamicValuesBlendingMask.Get(), allocator);
            FreeRecordArray(states[i].m_MotionBlending, allocator);
            FreeRecordArray(states[i].m_HumanPoseBlending, allocator);
        }
    }
    if (OffsetPtr<StateMachineMemory>* machines = memory->m_StateMachineMemory.Get())
    {
        for (uint32_t s = 0; s < memory->m_StateMachineCount; ++s)
            DestroyStateMachineMemory(machines[s].Get(), allocator);
    }
    DestroyValueArray(memory->m_Values.Get(), allocator);
    FreeRecordArray(memory->m_LayerWeights, allocator);
    FreeRecordArray(memory->m_InteruptedTransitionsBlendingStateArray, allocator);
    FreeRecordArray(memory->m_StateMachineMemory, allocator);
    allocator.Deallocate(memory);
}

// Makes the scratch blocks that evaluation writes into, sized from the controller, the clip table
// and the bound values. Failures are collected in one flag and handled at the end, where the
// half-built workspace goes to its destroy function.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AvatarConstant& avatar,
                                               const AnimationSet& clipTable, const ValueArrayConstant& boundValues,
                                               memory::Allocator& allocator)
{
    ControllerWorkspace* workspace = allocator.Construct<ControllerWorkspace>(8);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t machineCount = LinkedCount(controller.m_StateMachineArray);
    const uint32_t layerCount = LinkedCount(controller.m_LayerArray);
    const uint32_t clipCount = clipTable.m_ClipCount;
    const bool humanoid = IsHumanoid(avatar);
    const bool rootMotion = HasGenericRootMotion(avatar);
    bool failed = false;
    workspace->m_StateMachineWorkspaceArray =
        AllocateRecordArray<StateMachineWorkspace*>(allocator, machineCount, nullptr, 8, failed);
    workspace->m_StateMachineOutputArray =
        AllocateRecordArray<StateMachineOutput*>(allocator, machineCount, nullptr, 8, failed);
    // Stays 0 unless both arrays were made, so the loops here and in DestroyControllerWorkspace
    // can index the two without testing them.
    workspace->m_StateMachineCount = failed ? 0 : machineCount;
    const uint32_t motionSets = LargestMotionSetCount(controller);
    workspace->m_MotionSetTimingWeights = AllocateRecordArray(allocator, motionSets, 0.0F, 4, failed);
    workspace->m_MotionSetTimingWeightCount = failed ? 0 : motionSets;
    for (uint32_t s = 0; s < workspace->m_StateMachineCount; ++s)
    {
        const StateMachineConstant* machine = controller.m_StateMachineArray[s].Get();
        if (machine == nullptr)
        {
            failed = true;
            // The entries not reached stay null from the allocation, so the destroy loop still
            // meets defined pointers.
            break;
        }
        workspace->m_StateMachineOutputArray[s] = CreateStateMachineOutput(*machine, clipCount, allocator);
        workspace->m_StateMachineWorkspaceArray[s] = CreateStateMachineWorkspace(*machine, clipCount, allocator);
        failed = failed || workspace->m_StateMachineOutputArray[s] == nullptr ||
                 workspace->m_StateMachineWorkspaceArray[s] == nullptr;
    }
    // A layer samples at most the clips of two states at once (or the frozen
    // blend and the next state's clips), however few clips the table has.
    const uint32_t leafCount = std::max(clipCount, std::min(2 * clipCount, clipTable.m_ClipCapacity));
    workspace->m_LeafOutputs = CreateLeafOutputArrays(leafCount, rootMotion, humanoid, allocator);
    if (LeafOutputArrays* leaves = workspace->m_LeafOutputs)
    {
        for (uint32_t k = 0; k < leafCount; ++k)
        {
            // The leaves' values have the shape of the bound values, like the layer values, the
            // clip start and stop values and the masks further down. All of them are made from the
            // same constant and so agree in their counts.
            leaves->m_Values[k] = CreateValueArray(boundValues, allocator);
            failed = failed || leaves->m_Values[k] == nullptr;
            if (humanoid || rootMotion)
            {
                leaves->m_Motions[k] = CreateMotionOutput(allocator);
                failed = failed || leaves->m_Motions[k] == nullptr;
            }
            if (humanoid)
            {
                leaves->m_HumanPoses[k] = CreateHumanPoseBlock(allocator);
                failed = failed || leaves->m_HumanPoses[k] == nullptr;
            }
        }
    }
    else
        failed = true;
    workspace->m_LayerValues.Set(CreateValueArray(boundValues, allocator));
    failed = failed || workspace->m_LayerValues.IsNull();
    if (humanoid || rootMotion)
    {
        workspace->m_LayerMotion.Set(CreateMotionOutput(allocator));
        failed = failed || workspace->m_LayerMotion.IsNull();
    }
    if (humanoid)
    {
        workspace->m_LayerHumanPose.Set(CreateHumanPoseBlock(allocator));
        failed = failed || workspace->m_LayerHumanPose.IsNull();
    }
    workspace->m_ClipStartValues = CreateValueArray(boundValues, allocator);
    workspace->m_ClipStopValues = CreateValueArray(boundValues, allocator);
    // Each layer can record a full set of leaves: 3 layers with 16 leaves need 48 records.
    const uint32_t records = layerCount * leafCount;
    workspace->m_ClipPlayedArray = AllocateRecordArray(allocator, records, ClipPlayedRecord(), 4, failed);
    // The capacity follows the pointer, so it is 0 when there is no array to write to.
    workspace->m_ClipPlayedCapacity = workspace->m_ClipPlayedArray != nullptr ? records : 0;
    workspace->m_ReadMask = CreateValueArrayMask(boundValues, allocator);
    workspace->m_LayerMask = CreateValueArrayMask(boundValues, allocator);
    workspace->m_OutputMask = CreateValueArrayMask(boundValues, allocator);
    const uint32_t flags = BoolParameterCount(controller.m_Values.Get());
    workspace->m_TriggerResetFlags = AllocateRecordArray(allocator, flags, false, 1, failed);
    // EvaluateStateMachines fills this many flags without testing the pointer, so the count must
    // be 0 when the array is null, as it may be for a controller without bool or trigger
    // parameters.
    workspace->m_TriggerResetFlagCount = workspace->m_TriggerResetFlags != nullptr ? flags : 0;
    failed = failed || workspace->m_ClipStartValues == nullptr || workspace->m_ClipStopValues == nullptr ||
             workspace->m_ReadMask == nullptr || workspace->m_LayerMask == nullptr ||
             workspace->m_OutputMask == nullptr;
    if (failed)
    {
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Mirrors the creation and also takes a workspace that was only partly built. The machines'
// outputs and workspaces are freed while the two pointer arrays are still there to read them from.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (uint32_t s = 0; s < workspace->m_StateMachineCount; ++s)
    {
        DestroyStateMachineOutput(workspace->m_StateMachineOutputArray[s], allocator);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspaceArray[s], allocator);
    }
    DestroyLeafOutputArrays(workspace->m_LeafOutputs, allocator);
    DestroyValueArray(workspace->m_LayerValues.Get(), allocator);
    FreeRecordArray(workspace->m_LayerMotion, allocator);
    FreeRecordArray(workspace->m_LayerHumanPose, allocator);
    FreeRecordBlock(allocator, workspace->m_ClipPlayedArray);
    FreeRecordBlock(allocator, workspace->m_MotionSetTimingWeights);
    FreeRecordBlock(allocator, workspace->m_StateMachineWorkspaceArray);
    FreeRecordBlock(allocator, workspace->m_StateMachineOutputArray);
    DestroyValueArray(workspace->m_ClipStartValues, allocator);
    DestroyValueArray(workspace->m_ClipStopValues, allocator);
    DestroyValueArrayMask(workspace->m_ReadMask, allocator);
    DestroyValueArrayMask(workspace->m_LayerMask, allocator);
    DestroyValueArrayMask(workspace->m_OutputMask, allocator);
    FreeRecordBlock(allocator, workspace->m_TriggerResetFlags);
    allocator.Deallocate(workspace);
}

// Must succeed before a controller is run, because EvaluateStateMachines dereferences layers and
// state machines without null checks. Stops at the first fault; `reason` is written on failure and
// left alone on success, so the caller should set it beforehand.
bool ValidateControllerConstant(const ControllerConstant& controller, const AnimationSet& clipTable,
                                const char*& reason)
{
    for (uint32_t i = 0; i < LinkedCount(controller.m_LayerArray); ++i)
    {
        const LayerConstant* layer = controller.m_LayerArray[i].Get();
        if (layer == nullptr)
        {
            reason = "a layer is missing";
            return false;
        }
        // Runs ahead of the weight test, so a layer that plays a machine is known to have a valid
        // machine index and motion set by then.
        if (const char* fault = LayerFault(controller, *layer))
        {
            reason = fault;
            return false;
        }
        // Layer 0 always plays at full weight; above it a weight that is no
        // number would turn the layer's values, and the duration of the
        // states it times, into no number either.
        if (i > 0 && layer->m_StateMachineIndex != kNoStateMachine && !std::isfinite(layer->m_DefaultWeight))
        {
            reason = "a layer's default weight is not a finite number";
            return false;
        }
    }
    for (uint32_t s = 0; s < LinkedCount(controller.m_StateMachineArray); ++s)
    {
        const StateMachineConstant* machine = controller.m_StateMachineArray[s].Get();
        if (machine == nullptr)
        {
            reason = "a state machine is missing";
            return false;
        }
        // Given `reason` directly, so the message for a fault inside the machine is the one set
        // there.
        if (!ValidateStateMachineConstant(*machine, clipTable.m_ClipCount, reason))
            return false;
        // Each motion set belongs to a layer and has an entry in every state;
        // the count sizes blocks of every Animator that binds the machine.
        uint32_t used = std::max(1u, LinkedCount(controller.m_LayerArray));
        for (uint32_t i = 0; i < LinkedCount(machine->m_StateConstantArray); ++i)
            used = std::max(used, machine->m_StateConstantArray[i]->m_MotionSetCount);
        if (machine->m_MotionSetCount > used)
        {
            reason = "a state machine has more motion sets than its states and the layers can play";
            return false;
        }
    }
    return true;
}

// Runs each state machine once per update. For each one it first gathers what the layers playing
// it contribute, namely a goto request and timing weights, then evaluates it against the shared
// parameters.
void EvaluateStateMachines(const AvatarConstant&, const AvatarInput& input, AvatarOutput*, AvatarMemory& memory,
                           AvatarWorkspace& workspace, const ControllerConstant& controller,
                           const AnimationSet& clipTable)
{
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    if (controllerMemory == nullptr || controllerWorkspace == nullptr)
        return;
    ValueArray* values = controllerMemory->m_Values.Get();
    workspace.m_IKOnFeet = false;
    bool* resetFlags = controllerWorkspace->m_TriggerResetFlags;
    // Limited to the bools that exist, and 0 without a parameter array, so the closing loop does
    // not touch a null `values`.
    const uint32_t flagCount =
        std::min(controllerWorkspace->m_TriggerResetFlagCount, values != nullptr ? values->m_BoolCount : 0u);
    // Clears the full allocated count, not just flagCount, so no flag from an earlier update is
    // left standing.
    std::fill_n(resetFlags, controllerWorkspace->m_TriggerResetFlagCount, false);
    const uint32_t machineCount = std::min(controllerMemory->m_StateMachineCount, controllerWorkspace->m_StateMachineCount);
    const uint32_t layerCount = std::min(LinkedCount(controller.m_LayerArray), controllerMemory->m_LayerCount);
    float* timing = controllerWorkspace->m_MotionSetTimingWeights;
    for (uint32_t s = 0; s < machineCount; ++s)
    {
        StateMachineInput machineInput;
        for (uint32_t i = 0; i < layerCount; ++i)
        {
            const LayerConstant& layer = *controller.m_LayerArray[i];
            if (layer.m_StateMachineIndex != s)
                continue;
            // The layer on motion set 0 drives the machine: it supplies the goto request and has
            // timing weight 1. The other sets belong to synced layers, whose weight counts only if
            // they affect timing. Such a layer on set 2 with weight 0.4 puts 0.4 in timing[2];
            // without the setting it puts 0 there.
            const uint32_t m = layer.m_StateMachineMotionSetIndex;
            if (m == 0)
            {
                if (input.m_GotoStateInfoArray != nullptr)
                    machineInput.m_GotoStateInfo = &input.m_GotoStateInfoArray[i];
                if (timing != nullptr)
                    timing[0] = 1;
            }
            else if (timing != nullptr && m < controllerWorkspace->m_MotionSetTimingWeightCount)
                timing[m] = layer.m_SyncedLayerAffectsTiming ? controllerMemory->m_LayerWeights[i] : 0.0F;
        }
        machineInput.m_DeltaTime = input.m_DeltaTime;
        machineInput.m_Values = values;
        machineInput.m_MotionSetTimingWeightArray = timing;
        StateMachineWorkspace& machineWorkspace = *controllerWorkspace->m_StateMachineWorkspaceArray[s];
        // These pointers are borrowed and set again before each evaluation. All machines get the
        // same flag array, so their requests to reset a trigger add up.
        machineWorkspace.m_ValuesConstant = controller.m_Values.Get();
        machineWorkspace.m_TriggerResetArray = resetFlags;
        StateMachineOutput& output = *controllerWorkspace->m_StateMachineOutputArray[s];
        EvaluateStateMachine(*controller.m_StateMachineArray[s], machineInput, output,
                             *controllerMemory->m_StateMachineMemory[s], machineWorkspace, clipTable);
        // Combined over all machines and over both the current and the next state, so a single
        // state asking for it is enough. It was set to false before the loop for that reason.
        workspace.m_IKOnFeet =
            workspace.m_IKOnFeet || output.m_CurrentStateOutput.m_IKOnFeet || output.m_NextStateOutput.m_IKOnFeet;
    }
    // Waits until the last machine has run, so clearing a trigger here cannot hide it from a
    // machine with a higher index in the same update.
    for (uint32_t b = 0; b < flagCount; ++b)
    {
        if (resetFlags[b])
            values->m_BoolValues[b] = false;
    }
}

ControllerRuntime* CreateControllerRuntime(const AvatarConstant* avatar, const ControllerConstant& controller,
                                           const AnimationSet& clipTable, const ValueArrayConstant& boundValues,
                                           bool hasTransformHierarchy, memory::Allocator& allocator)
{
    // Checked before anything is allocated, so a refusal leaves nothing to free. The null start
    // value is replaced by whichever check fails.
    const char* reason = nullptr;
    ORVEL_GUARD(ValidateControllerConstant(controller, clipTable, reason),
                FormatString("The animator controller cannot be played: %s.", reason), nullptr);
    ControllerRuntime* runtime = allocator.Construct<ControllerRuntime>(8);
    if (runtime == nullptr)
        return nullptr;
    // The controller and clip table are kept by address and not freed by DestroyControllerRuntime,
    // so they must outlive the runtime. The same goes for an avatar passed in by the caller.
    runtime->m_Controller = &controller;
    runtime->m_ClipTable = &clipTable;
    if (avatar == nullptr)
    {
        // Only an avatar made here is stored in m_OwnedAvatar, which is what tells the destroy
        // function to free it and leave a caller's avatar alone.
        runtime->m_OwnedAvatar = CreateDefaultAvatarConstant(allocator, 16);
        avatar = runtime->m_OwnedAvatar;
    }
    runtime->m_Avatar = avatar;
    if (avatar == nullptr)
    {
        DestroyControllerRuntime(runtime, allocator);
        return nullptr;
    }
    runtime->m_Memory = CreateAvatarMemory(*avatar, allocator);
    runtime->m_Input = CreateAvatarInput(*avatar, allocator);
    runtime->m_Workspace = CreateAvatarWorkspace(*avatar, allocator);
    runtime->m_Output = CreateAvatarOutput(*avatar, hasTransformHierarchy, allocator);
    // Tested before going on because the next steps store their blocks inside these four.
    if (runtime->m_Memory == nullptr || runtime->m_Input == nullptr || runtime->m_Workspace == nullptr ||
        runtime->m_Output == nullptr)
    {
        DestroyControllerRuntime(runtime, allocator);
        return nullptr;
    }
    // The three controller blocks and the goto array are attempted together and tested once below.
    // Each result is stored in its owner straight away, so the cleanup can reach whatever was
    // made.
    runtime->m_Memory->m_ControllerMemory.Set(CreateControllerMemory(controller, *avatar, boundValues, allocator));
    runtime->m_Workspace->m_ControllerWorkspace =
        CreateControllerWorkspace(controller, *avatar, clipTable, boundValues, allocator);
    runtime->m_Output->m_OutputValues = CreateValueArray(boundValues, allocator);
    bool failed = false;
    runtime->m_Input->m_GotoStateInfoArray =
        AllocateRecordArray(allocator, LinkedCount(controller.m_LayerArray), GotoStateInfo(), 8, failed);
    if (failed || runtime->m_Memory->m_ControllerMemory.IsNull() || runtime->m_Workspace->m_ControllerWorkspace == nullptr ||
        runtime->m_Output->m_OutputValues == nullptr)
    {
        DestroyControllerRuntime(runtime, allocator);
        return nullptr;
    }
    return runtime;
}

// Also takes a runtime whose creation stopped part way, hence the null tests before reaching
// through the workspace and the memory.
void DestroyControllerRuntime(ControllerRuntime* runtime, memory::Allocator& allocator)
{
    if (runtime == nullptr)
        return;
    // The controller's workspace and memory are found through the avatar blocks, so they have to
    // be freed before those blocks are.
    if (runtime->m_Workspace != nullptr)
        DestroyControllerWorkspace(runtime->m_Workspace->m_ControllerWorkspace, allocator);
    DestroyAvatarOutput(runtime->m_Output, allocator);
    DestroyAvatarInput(runtime->m_Input, allocator);
    if (runtime->m_Memory != nullptr)
        DestroyControllerMemory(runtime->m_Memory->m_ControllerMemory.Get(), allocator);
    DestroyAvatarMemory(runtime->m_Memory, allocator);
    DestroyAvatarWorkspace(runtime->m_Workspace, allocator);
    DestroyAvatarConstant(runtime->m_OwnedAvatar, allocator);
    allocator.Deallocate(runtime);
}

// Does no null check: a runtime returned by CreateControllerRuntime has this memory, since
// creation fails without it. The reference is good until the runtime is destroyed.
ControllerMemory& GetControllerMemory(ControllerRuntime& runtime) { return *runtime.m_Memory->m_ControllerMemory; }

// The time step travels through the runtime's input block, so it must be stored before the call.
// The step is passed on unchecked, and goto requests already placed in that block are picked up in
// the same run.
void EvaluateControllerStateMachines(ControllerRuntime& runtime, float deltaTime)
{
    runtime.m_Input->m_DeltaTime = deltaTime;
    EvaluateStateMachines(*runtime.m_Avatar, *runtime.m_Input, runtime.m_Output, *runtime.m_Memory,
                          *runtime.m_Workspace, *runtime.m_Controller, *runtime.m_ClipTable);
}
} // namespace palvic
