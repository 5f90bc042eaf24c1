#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/BlendTree.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"
#include "Runtime/Animation/Palvic/StateMachineConstant.h"

// The per-Animator blocks of one state machine (its memory, workspace and
// output) and the update that advances it: state times, goto requests,
// transition search, cross-fades and the clip lists handed to the layers.
namespace palvic
{
struct AnimationSet;
struct ValueArray;
struct ValueArrayConstant;

// Transition ids: an index into the current state's transitions, 20000 plus
// an index into the any-state transitions, or a goto request.
constexpr uint32_t kAnyStateTransitionBase = 20000;
constexpr uint32_t kGotoStateTransitionId = 30000;

// Persists between updates and is saved with the Animator, field by field
// in this order (TransferStateMachineMemory). The auto weights share
// m_MotionSetCount.
struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_TransitionId = 0;
    float m_CurrentStatePreviousTime = 0;
    float m_NextStatePreviousTime = 0;
    float m_CurrentStateDuration = 0;
    float m_NextStateDuration = 0;
    // Saved with the memory; the update does not use it.
    float m_ExitStateDuration = 0;
    float m_TransitionTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_ActiveGotoState = false;
};

// One per layer. m_StateID 0 marks the hand-off a fired transition leaves
// for its destination's start time.
struct GotoStateInfo
{
    int32_t m_StateID = 0;
    float m_NormalizedTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionTime = 0;
    float m_DenormalizedTimeOffset = 0;
};

struct StateMachineInput
{
    float m_DeltaTime = 0;
    ValueArray* m_Values = nullptr;
    const float* m_MotionSetTimingWeightArray = nullptr;
    GotoStateInfo* m_GotoStateInfo = nullptr;
};

struct StateWorkspace
{
    BlendTreeInput** m_BlendTreeInputArray = nullptr;
    BlendTreeOutput** m_BlendTreeOutputArray = nullptr;
    BlendTreeWorkspace** m_BlendTreeWorkspaceArray = nullptr;
    uint32_t m_MotionSetCount = 0;
};

struct StateMachineWorkspace
{
    StateWorkspace* m_StateWorkspace = nullptr;
    // Set by the controller evaluation before each update.
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    bool* m_TriggerResetArray = nullptr;
};

// The clips one motion set of a state plays, in five parallel arrays of the
// capacity the list was made with.
struct MotionSetClipList
{
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
    int32_t* m_LeafIndexArray = nullptr;
    float* m_WeightArray = nullptr;
    bool* m_ReverseArray = nullptr;
    bool* m_MirrorArray = nullptr;
    float* m_CycleOffsetArray = nullptr;
};

struct StateOutput
{
    MotionSetClipList* m_MotionSetClipArray = nullptr;
    float m_StateTime = 0;
    float m_PreviousStateTime = 0;
    bool m_IKOnFeet = false;
};

struct StateMachineOutput
{
    float m_BlendFactor = 0;
    StateOutput m_CurrentStateOutput;
    StateOutput m_NextStateOutput;
    uint32_t m_MotionSetCount = 0;
};

struct TransitionInput
{
    const ValueArray* m_Values = nullptr;
    float m_CurrentStateDuration = 0;
    float m_StateTime = 0;
    float m_PreviousStateTime = 0;
};

struct TransitionOutput
{
    bool m_DoTransition = false;
    float m_TransitionStartTime = 0;
};

// What EvaluateState works out for one state: its duration in seconds.
struct StateResult
{
    float m_Duration = 0;
    StateOutput* m_Output = nullptr;
};

// A new memory starts in m_DefaultState with every other field 0; the auto
// weights are allocated (not filled) when there are motion sets.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
// One blend tree input, output (for the clip capacity) and workspace per
// motion set; none for 0 motion sets.
StateWorkspace* CreateStateWorkspace(uint32_t motionSetCount, uint32_t nodeCount, uint32_t clipCapacity,
                                     memory::Allocator& allocator);
void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& allocator);
// The state workspace for the machine's motion sets, sized for the largest
// tree (nodes, and children of one node) of any state.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t clipCapacity,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t clipCapacity,
                                             memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);

// The first state whose path id or name id is `id`; -1 for none.
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id);
// Null for goto ids and for ids outside the lists.
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant, const StateConstant& state,
                                                uint32_t transitionId);

// The checks of one state machine made when an Animator's controller
// runtime is built: the default state, every transition's destination,
// every state's blend tree indices and trees, and every leaf of every tree
// inside the clip list of `clipCount` entries from its m_IndexOffset.
bool ValidateStateMachineConstant(const StateMachineConstant& constant, uint32_t clipCount, const char*& reason);

// Whether the saved indices of a memory name states and transitions the
// machine has.
bool StateMachineMemoryFits(const StateMachineConstant& constant, const StateMachineMemory& memory);
// Back to the state a new memory starts in, with every time 0.
void ResetStateMachineMemory(const StateMachineConstant& constant, StateMachineMemory& memory);

// The update.
void EvaluateTransition(const TransitionConstant& transition, const TransitionInput& input, TransitionOutput& output,
                        const ValueArrayConstant* parameters);
float EvaluateStateBlendTrees(const StateConstant& state, StateResult& result, StateWorkspace& workspace,
                              const ValueArrayConstant* parameters, const StateMachineInput& input,
                              const AnimationSet& clipTable, float weight);
void EvaluateState(const ValueArrayConstant* parameters, const StateConstant& state, const StateMachineInput& input,
                   StateMachineMemory& memory, StateResult& result, StateWorkspace& workspace, bool isCurrent,
                   const AnimationSet& clipTable);
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                          const AnimationSet& clipTable);

// Saved with the controller memory, in the order of the fields above. A read
// keeps the memory's own auto-weight array (filling what the stored one
// holds of it); a read whose indices do not fit `constant` leaves the machine
// in its default state.
template<class TransferFunction>
void TransferStateMachineMemory(TransferFunction& transfer, StateMachineMemory& memory,
                                const StateMachineConstant& constant);
} // namespace palvic
