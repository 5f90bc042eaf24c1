#pragma once
#include <cstdint>
#include "Runtime/Animation/Palvic/AvatarBlocks.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/Float4.h"
#include "Runtime/Animation/Palvic/HumanPose.h"

// Root motion of clips: the operations on motion records that leaves,
// layers and the controller share, the samplers of a clip's motion, root and
// goal curves, and the per-leaf evaluators for generic and humanoid rigs.
namespace palvic
{
// What the leaf evaluation hands the clip evaluators for one leaf.
struct ClipMotionInput
{
    // Normalized times (1 = one pass through the clip) now and at the
    // previous evaluation.
    float m_Time = 0;
    float m_PreviousTime = 0;
    // What the match target follows: 0 motion frame, 1 root, 2 left foot,
    // 3 right foot, 4 left hand, 5 right hand.
    int32_t m_TargetIndex = 0;
    float m_TargetTime = 1;
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
};

// A normalized time mapped onto the clip: the normalized clip time, the clip
// time in seconds and the whole cycles split off (looping clips only).
struct ClipTime
{
    float m_Normalized = 0;
    float m_Time = 0;
    float m_Cycles = 0;
};

// Slots of a clip's index array.
constexpr int kMotionSlot = 0;
constexpr int kRootSlot = 7;
constexpr int kFirstGoalSlot = 14;
constexpr int kFirstMuscleSlot = 42;
constexpr int kLeftHandSlot = 94;
constexpr int kRightHandSlot = 114;

// Record operations. The generic flag, the humanoid flag and the body mask
// choose the groups: the delta and gravity weight (generic, or humanoid with
// the root), the motion frames (generic), the previous root and feet
// (humanoid with both legs) and the target (humanoid with the root).
void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid,
                      const HumanPoseMask& mask);
// The weighted sum of the sources; weight they leave free goes to identity
// rotations. Transforms of unused groups are left identity.
void BlendMotionOutputs(MotionOutput& destination, const MotionOutput* const* sources, const float* weights,
                        uint32_t count, bool generic, bool humanoid, const HumanPoseMask& mask);
// From destination toward source; a weight of 1 or more copies.
void LerpMotionOutput(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid,
                      const HumanPoseMask& mask, float weight);

// Clip queries.
bool HasMotionCurves(const ClipMuscleConstant& constant);
// Streamed, dense and constant curves together; 0 without curves.
uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);
// The curve of a slot, or -1: no curve, or an index the clip does not hold
// (logged once for the clip).
int32_t ClipSlotCurve(const ClipMuscleConstant& constant, int slot);
// Lets a constant at this address be reported again (its memory is going away).
void ForgetClipMotionReport(const ClipMuscleConstant* constant);
ClipTime MapClipTime(const ClipMuscleConstant& constant, const ClipMotionInput& input, float normalizedTime);

// A transform from seven slots sampled at a clip time: missing curves read
// 0, the rotation's w 1; the rotation is normalized, the scale 1.
xform SampleMotionX(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime);
xform SampleRootX(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime);
xform SampleGoalX(const ClipMuscleConstant& constant, ClipMemory& memory, int goal, float clipTime);

// Generic rigs: the motion frame and its change since the previous time.
void ComputeGenericRootMotion(const ClipMuscleConstant& constant, const ClipMotionInput& input, MotionOutput& output,
                              ClipMemory& memory);
// Humanoid rigs, before the clip is sampled: root and feet at the previous time.
void SampleHumanPreviousX(const ClipMuscleConstant& constant, const ClipMotionInput& input, MotionOutput& output,
                          ClipMemory& memory);
// Humanoid rigs, after the clip is sampled into `values` (one per curve):
// the pose relative to the motion frame, the frame's change, the previous
// feet, the match target, loop blending and mirroring.
void EvaluateHumanClip(const ClipMuscleConstant& constant, const ClipMotionInput& input, const float* values,
                       MotionOutput& output, HumanPose& pose, ClipMemory& memory);
// The pose the sampled values hold (root, goals, muscles and fingers).
void HumanPoseFromClipValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
// The same from the start value of each curve.
void HumanPoseFromValueDeltaStart(const ClipMuscleConstant& constant, const ValueDelta* deltas, uint32_t deltaCount,
                                  HumanPose& pose);
// A rotation's turn about y alone; identity when it points y straight down.
float4 QuatYaw(const float4& q);
// The rotation about y by `degrees`.
float4 QuatRotationY(float degrees);
} // namespace palvic
