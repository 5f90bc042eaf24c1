#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/BlendTreeConstant.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"

// The compiled state machines of a controller: states with their
// transitions and conditions, and the blend tree each state plays per
// motion set. The creation values below are what the reader gives a record
// it makes before reading its fields.
namespace palvic
{
// One test of a transition; a new condition tests mode 1 (If).
struct ConditionConstant
{
    static const char* TypeName() { return "ConditionConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 16;

    uint32_t m_ConditionMode = 1;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0;
    float m_ExitTime = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// All conditions must hold; a new transition is atomic.
struct TransitionConstant
{
    static const char* TypeName() { return "TransitionConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 28;

    OffsetArray<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    bool m_Atomic = true;
    bool m_CanTransitionToSelf = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The clip ids of one motion set's blend-tree leaves, in leaf order; the
// clip of entry k is at m_IndexOffset + k in the controller's clip list.
struct LeafInfoConstant
{
    static const char* TypeName() { return "LeafInfoConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;

    OffsetArray<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One state. m_BlendTreeConstantIndexArray and m_LeafInfoArray hold one
// entry per motion set and share m_MotionSetCount. A new state plays at
// speed 1 with IK on the feet.
struct StateConstant
{
    static const char* TypeName() { return "StateConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 40;

    OffsetArray<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    OffsetArray<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_TagID = 0;
    float m_Speed = 1;
    float m_CycleOffset = 0;
    bool m_IKOnFeet = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct StateMachineConstant
{
    static const char* TypeName() { return "StateMachineConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 16;

    OffsetArray<OffsetPtr<StateConstant>> m_StateConstantArray;
    OffsetArray<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A state with the creation values above; null when the allocator has no memory.
StateConstant* CreateStateConstant(memory::Allocator& allocator, size_t alignment);
} // namespace palvic
