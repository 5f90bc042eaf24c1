#pragma once
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"

// The clips a controller can play with the tables that tie them to the
// animated values (filled by the binding layer), and the per-Animator
// memory that samples them. Every block is made and freed through the
// allocator passed in, the same one for a record and its parts.
namespace palvic
{
struct ControllerConstant;
struct ClipMuscleConstant;
struct ClipMemory;
struct ClipOutput;
struct ValueArrayConstant;
struct ValueArrayMask;

// One clip of the controller's clip list. The five index tables (one per
// value type: position, rotation, scale, float, reference) are owned; the
// reference-curve objects are the clip's.
struct AnimationSetClip
{
    enum
    {
        kPositionTable,
        kRotationTable,
        kScaleTable,
        kFloatTable,
        kReferenceTable,
        kTableCount
    };

    const ClipMuscleConstant* m_Clip = nullptr;
    uint32_t m_ClipIndex = 0xFFFFFFFF;
    uint32_t m_CurveCount = 0;
    int16_t* m_CurveIndexTables[kTableCount] = {};
    const void* m_ReferenceCurveObjects = nullptr;
};

struct AnimationSet
{
    // Clips one layer may evaluate at once: twice the most any blend tree
    // of the controller blends, 2 when none blends more than none.
    uint32_t m_ClipCapacity = 0;
    uint32_t m_LayerCount = 0;
    uint32_t m_ClipCount = 0;
    AnimationSetClip* m_Clips = nullptr;
    // For each controller parameter, the animated float value that drives it; -1 for none.
    uint32_t m_ValueCount = 0;
    int32_t* m_ValueIndexTable = nullptr;
    // Owned: the animated values and, per layer, the values it may write.
    ValueArrayConstant* m_Values = nullptr;
    ValueArrayMask** m_LayerMasks = nullptr;
    // Set by the binding layer: the float index of the gravity weight, and
    // the binding kind the runtime reads.
    int32_t m_GravityWeightIndex = -1;
    int32_t m_BindingKind = -1;
};

// The evaluation memory of one clip per clip entry that has one, and one
// output buffer with room for the largest curve count among them.
struct AnimationSetMemory
{
    uint32_t m_ClipCount = 0;
    ClipMemory** m_ClipMemory = nullptr;
    ClipOutput* m_ClipOutput = nullptr;
};

// Null when a block cannot be had (what was made is freed).
AnimationSet* CreateAnimationSet(const ControllerConstant& controller, uint32_t clipCount, memory::Allocator& allocator);
// Frees the set and everything it owns; null is ignored.
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator);

// With `useStoredCurveCounts` each clip is sampled for its entry's curve
// count, else for every curve its clip holds. A clip the sampler refuses
// gets no memory and adds nothing to the output. Null without memory.
AnimationSetMemory* CreateAnimationSetMemory(const AnimationSet& set, bool useStoredCurveCounts,
                                             memory::Allocator& allocator);
void DestroyAnimationSetMemory(AnimationSetMemory* memory, memory::Allocator& allocator);
} // namespace palvic
