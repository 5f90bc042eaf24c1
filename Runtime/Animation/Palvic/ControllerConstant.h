#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/HumanPose.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"
#include "Runtime/Animation/Palvic/StateMachineConstant.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"

// The compiled form of a state-machine controller: its layers, state
// machines, parameters and their default values, read once into the
// controller's chained allocator and shared by every Animator that plays it.
namespace palvic
{
constexpr uint32_t kNoStateMachine = 0xFFFFFFFF;

struct SkeletonMaskElement
{
    static const char* TypeName() { return "SkeletonMaskElement"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;

    uint32_t m_PathHash = 0;
    float m_Weight = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The transforms a layer animates, by path hash and weight; empty = all.
struct SkeletonMask
{
    static const char* TypeName() { return "SkeletonMask"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    OffsetArray<SkeletonMaskElement> m_Data;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A new layer has an empty body mask, no skeleton mask, override blending
// and the IK pass on.
struct LayerConstant
{
    static const char* TypeName() { return "LayerConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 36;

    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ControllerConstant
{
    static const char* TypeName() { return "ControllerConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 36;

    OffsetArray<OffsetPtr<LayerConstant>> m_LayerArray;
    OffsetArray<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A layer with the creation values above; null when the allocator has no memory.
LayerConstant* CreateLayerConstant(memory::Allocator& allocator, size_t alignment);
} // namespace palvic
