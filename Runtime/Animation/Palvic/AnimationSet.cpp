/*
 * Builds and frees the working tables for a controller: a set with entries per clip, value and
 * layer, and a memory object with the evaluation state of each clip. The set comes first, and its
 * default-constructed clip entries have to be filled in before the memory is created, which looks
 * up the clips there. On failure both creators pass the half-built object to its destroyer and
 * return null. Each object must be destroyed with the allocator that created it.
 */
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include <algorithm>
#include <new>
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"

namespace palvic
{
namespace animationset
{
// The most clips a blend tree of the layer's state machine blends at once
// with the controller's parameters; 0 for a layer without one (or naming
// none the controller has).
uint32_t LayerMaxBlendedLeaves(const ControllerConstant& controller, const LayerConstant& layer)
{
    // An array without data counts as empty whatever its size says, so the index test below
    // rejects every index into it.
    const uint32_t machineCount = controller.m_StateMachineArray.Data() != nullptr ? controller.m_StateMachineArray.Size() : 0;
    if (layer.m_StateMachineIndex == kNoStateMachine || layer.m_StateMachineIndex >= machineCount)
        return 0;
    const StateMachineConstant* machine = controller.m_StateMachineArray[layer.m_StateMachineIndex].Get();
    if (machine == nullptr || machine->m_StateConstantArray.Data() == nullptr)
        return 0;
    uint32_t most = 0;
    for (uint32_t s = 0; s < machine->m_StateConstantArray.Size(); ++s)
    {
        const StateConstant* state = machine->m_StateConstantArray[s].Get();
        if (state == nullptr || state->m_BlendTreeConstantArray.Data() == nullptr)
            continue;
        for (uint32_t t = 0; t < state->m_BlendTreeConstantArray.Size(); ++t)
        {
            if (const BlendTreeConstant* tree = state->m_BlendTreeConstantArray[t].Get())
                most = std::max(most, GetBlendTreeMaxBlendedLeaves(*tree, controller.m_Values.Get()));
        }
    }
    return most;
}

// Null has two meanings here, so callers look at the flag: a count of 0 leaves failed alone, a
// refused allocation sets it. The flag is never cleared, which lets several calls share one.
// Elements are value-initialised, so arrays of pointers start as nulls.
template<class T>
T* AllocateArray(memory::Allocator& allocator, uint32_t count, size_t alignment, bool& failed)
{
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(T) * count, alignment);
    if (block == nullptr)
    {
        failed = true;
        return nullptr;
    }
    T* elements = static_cast<T*>(block);
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

void Free(memory::Allocator& allocator, void* block)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}

// The three parts of a clip hold separate curves: 10 streamed, 4 dense and 3 constant make 17.
uint32_t TotalCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.data.Size();
}
} // namespace animationset
using namespace animationset;

AnimationSet* CreateAnimationSet(const ControllerConstant& controller, uint32_t clipCount, memory::Allocator& allocator)
{
    AnimationSet* set = allocator.Construct<AnimationSet>(8);
    if (set == nullptr)
        return nullptr;
    const uint32_t layerCount = controller.m_LayerArray.Data() != nullptr ? controller.m_LayerArray.Size() : 0;
    const ValueArrayConstant* values = controller.m_Values.Get();
    set->m_LayerCount = layerCount;
    set->m_ClipCount = clipCount;
    set->m_ValueCount = values != nullptr && values->m_ValueArray.Data() != nullptr ? values->m_ValueArray.Size() : 0;

    bool failed = false;
    set->m_Clips = AllocateArray<AnimationSetClip>(allocator, clipCount, 8, failed);
    set->m_ValueIndexTable = AllocateArray<int32_t>(allocator, set->m_ValueCount, 4, failed);
    set->m_LayerMasks = AllocateArray<ValueArrayMask*>(allocator, layerCount, 8, failed);
    // One check covers the three arrays above. The counts are already set and arrays that were not
    // obtained are null, so the destroyer can walk what there is.
    if (failed)
    {
        DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    // Replaces the zeros from AllocateArray, as 0 could pass for a real index. With no values the
    // table is null and nothing is written.
    std::fill_n(set->m_ValueIndexTable, set->m_ValueCount, -1);
    uint32_t most = 0;
    for (uint32_t i = 0; i < layerCount; ++i)
    {
        if (const LayerConstant* layer = controller.m_LayerArray[i].Get())
            most = std::max(most, LayerMaxBlendedLeaves(controller, *layer));
    }
    // Twice the largest blend of any layer and at least 2: layers that blend up to 3 and 5 clips
    // give 10, and a controller without blend trees gives 2.
    set->m_ClipCapacity = most == 0 ? 2 : 2 * most;
    return set;
}

// Frees inner blocks before the arrays that point to them. No destructor runs, so memory owned by
// a new member has to be released by hand here.
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    if (set->m_LayerMasks != nullptr)
    {
        for (uint32_t i = 0; i < set->m_LayerCount; ++i)
            DestroyValueArrayMask(set->m_LayerMasks[i], allocator);
    }
    if (set->m_Clips != nullptr)
    {
        for (uint32_t i = 0; i < set->m_ClipCount; ++i)
        {
            for (int16_t* table : set->m_Clips[i].m_CurveIndexTables)
                Free(allocator, table);
        }
    }
    Free(allocator, set->m_Clips);
    Free(allocator, set->m_ValueIndexTable);
    Free(allocator, set->m_LayerMasks);
    DestroyValueArrayConstant(set->m_Values, allocator);
    allocator.Deallocate(set);
}

// A clip entry without a clip, or whose memory could not be made, keeps a null slot and does not
// fail the call; lacking the slot array or the output does.
AnimationSetMemory* CreateAnimationSetMemory(const AnimationSet& set, bool useStoredCurveCounts,
                                             memory::Allocator& allocator)
{
    AnimationSetMemory* memory = allocator.Construct<AnimationSetMemory>(8);
    if (memory == nullptr)
        return nullptr;
    bool failed = false;
    memory->m_ClipMemory = AllocateArray<ClipMemory*>(allocator, set.m_ClipCount, 8, failed);
    if (failed)
    {
        DestroyAnimationSetMemory(memory, allocator);
        return nullptr;
    }
    memory->m_ClipCount = set.m_ClipCount;
    uint32_t largest = 0;
    for (uint32_t i = 0; i < set.m_ClipCount; ++i)
    {
        const ClipMuscleConstant* muscleClip = set.m_Clips[i].m_Clip;
        const Clip* clip = muscleClip != nullptr ? muscleClip->m_Clip.Get() : nullptr;
        if (clip == nullptr)
            continue;
        // With useStoredCurveCounts the entry's m_CurveCount must already be filled in; otherwise
        // the clip itself is counted.
        const uint32_t count = useStoredCurveCounts ? set.m_Clips[i].m_CurveCount : TotalCurveCount(*clip);
        memory->m_ClipMemory[i] = CreateClipMemory(*muscleClip, count, allocator);
        if (memory->m_ClipMemory[i] != nullptr)
            largest = std::max(largest, count);
    }
    // One output serves all clips, so it is sized for the largest that got memory: counts 12, 40
    // and 7 give 40.
    memory->m_ClipOutput = CreateClipOutput(largest, allocator);
    if (memory->m_ClipOutput == nullptr)
    {
        DestroyAnimationSetMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

void DestroyAnimationSetMemory(AnimationSetMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    if (memory->m_ClipMemory != nullptr)
    {
        for (uint32_t i = 0; i < memory->m_ClipCount; ++i)
            DestroyClipMemory(memory->m_ClipMemory[i], allocator);
    }
    Free(allocator, memory->m_ClipMemory);
    DestroyClipOutput(memory->m_ClipOutput, allocator);
    allocator.Deallocate(memory);
}
} // namespace palvic
