#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/AvatarBlocks.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"
#include "Runtime/Animation/Palvic/StateMachine.h"

// The per-Animator blocks of a bound controller: the memory (state machine
// memories, layer weights, parameter values, the frozen blends of
// interrupted transitions; saved with the Animator) and the workspace (the
// scratch every evaluation reuses, so an evaluation never allocates), and
// the whole runtime an Animator builds from its avatar and controller.
namespace palvic
{
struct AnimationSet;
struct AvatarConstant;
struct ControllerConstant;
struct HumanPose;
struct ValueArray;
struct ValueArrayConstant;
struct ValueArrayMask;

// The blend of a layer whose transition was interrupted.
struct BlendingState
{
    OffsetPtr<ValueArray> m_DynamicValuesBlending;
    OffsetPtr<ValueArrayMask> m_DynamicValuesBlendingMask;
    // Humanoid rigs and rigs with generic root motion.
    OffsetPtr<MotionOutput> m_MotionBlending;
    // Humanoid rigs.
    OffsetPtr<HumanPose> m_HumanPoseBlending;
    float m_BlendFactor = 0;
};

// Saved with the Animator in this order; m_LayerCount is shared by the
// blending states and the layer weights.
struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<BlendingState> m_InteruptedTransitionsBlendingStateArray;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
};

// A clip sampled by a layer: clip index (-1 while unfilled), layer, weight,
// the previous and current clip time in seconds, and its direction.
struct ClipPlayedRecord
{
    int32_t m_ClipIndex = -1;
    int32_t m_LayerIndex = 0;
    float m_Weight = 0;
    float m_PreviousTime = 0;
    float m_CurrentTime = 0;
    bool m_Reverse = false;
};

// Entry k holds the result of the k-th clip sampled in the current layer.
struct LeafOutputArrays
{
    ValueArray** m_Values = nullptr;
    MotionOutput** m_Motions = nullptr;
    HumanPose** m_HumanPoses = nullptr;
    float* m_Weights = nullptr;
    uint32_t m_Count = 0;
};

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspaceArray = nullptr;
    StateMachineOutput** m_StateMachineOutputArray = nullptr;
    uint32_t m_StateMachineCount = 0;
    // Sized for the most motion sets of any state machine; null for none.
    uint32_t m_MotionSetTimingWeightCount = 0;
    float* m_MotionSetTimingWeights = nullptr;
    LeafOutputArrays* m_LeafOutputs = nullptr;
    OffsetPtr<ValueArray> m_LayerValues;
    OffsetPtr<MotionOutput> m_LayerMotion;
    OffsetPtr<HumanPose> m_LayerHumanPose;
    uint32_t m_ClipPlayedCount = 0;
    uint32_t m_ClipPlayedCapacity = 0;
    ClipPlayedRecord* m_ClipPlayedArray = nullptr;
    ValueArray* m_ClipStartValues = nullptr;
    ValueArray* m_ClipStopValues = nullptr;
    ValueArrayMask* m_ReadMask = nullptr;
    ValueArrayMask* m_LayerMask = nullptr;
    ValueArrayMask* m_OutputMask = nullptr;
    // One per bool or trigger parameter (the bool group); null for none.
    uint32_t m_TriggerResetFlagCount = 0;
    bool* m_TriggerResetFlags = nullptr;
    bool m_EvaluateIKPass = false;
    bool m_WriteSkeletonPose = false;
};

// The values and weights arrays always; motions for generic root motion or
// a humanoid, human poses for a humanoid. Entries start null.
LeafOutputArrays* CreateLeafOutputArrays(uint32_t count, bool genericRootMotion, bool humanoid,
                                         memory::Allocator& allocator);
void DestroyLeafOutputArrays(LeafOutputArrays* arrays, memory::Allocator& allocator);

// The memory of an Animator playing `controller` on `avatar`; its values
// start at the controller's defaults and its layer weights at the layers'
// default weights. Null without memory (what was made is freed).
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         const ValueArrayConstant& boundValues, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
// Sized by the clip table's clip count, the layers, the largest motion set
// count and the bound values. Null without memory (what was made is freed).
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AvatarConstant& avatar,
                                               const AnimationSet& clipTable, const ValueArrayConstant& boundValues,
                                               memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);

// The checks made once, when an Animator's controller runtime is built, of
// every index the evaluation follows: layers naming state machines and
// motion sets they have, and each state machine's states, transitions,
// blend trees and clip-list ranges (against the clip table's clip count),
// the weights, offsets, durations and thresholds that enter the
// evaluation's times and weights being finite, and each state machine's
// motion set count (which sizes per-Animator blocks) within what its states
// and the layers use. On a fault `reason` names it and the result is false.
bool ValidateControllerConstant(const ControllerConstant& controller, const AnimationSet& clipTable,
                                const char*& reason);

// Advances every state machine of the controller by the input's delta time
// (see EvaluateStateMachine), then clears the bool parameters whose reset
// flag a completed transition set. Nothing without a controller memory.
void EvaluateStateMachines(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput* output,
                           AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant& controller,
                           const AnimationSet& clipTable);

// Everything an Animator evaluates with, made in one allocator in the order
// the Animator binds: avatar memory, input, workspace and output, then the
// controller memory and workspace, the output values and one goto slot per
// layer. The avatar and the controller are the caller's; the empty avatar a
// runtime makes for a null one is its own.
struct ControllerRuntime
{
    const AvatarConstant* m_Avatar = nullptr;
    AvatarConstant* m_OwnedAvatar = nullptr;
    const ControllerConstant* m_Controller = nullptr;
    const AnimationSet* m_ClipTable = nullptr;
    AvatarMemory* m_Memory = nullptr;
    AvatarInput* m_Input = nullptr;
    AvatarWorkspace* m_Workspace = nullptr;
    AvatarOutput* m_Output = nullptr;
};

// Null, with an error logged, when the controller fails its checks; null
// too when memory runs out.
ControllerRuntime* CreateControllerRuntime(const AvatarConstant* avatar, const ControllerConstant& controller,
                                           const AnimationSet& clipTable, const ValueArrayConstant& boundValues,
                                           bool hasTransformHierarchy, memory::Allocator& allocator);
void DestroyControllerRuntime(ControllerRuntime* runtime, memory::Allocator& allocator);
// The controller memory of a runtime.
ControllerMemory& GetControllerMemory(ControllerRuntime& runtime);
// One evaluation of the state machines with `deltaTime` seconds.
void EvaluateControllerStateMachines(ControllerRuntime& runtime, float deltaTime);
} // namespace palvic
