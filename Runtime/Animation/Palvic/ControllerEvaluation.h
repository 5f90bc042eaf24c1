#pragma once
#include <cstdint>
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/AvatarBlocks.h"
#include "Runtime/Animation/Palvic/ClipMotion.h"
#include "Runtime/Animation/Palvic/HumanPose.h"

// One evaluation of an Animator's controller: every playing clip of every
// layer sampled into values, root motion and human poses (the leaves), the
// leaves of a layer blended with the state machine's cross-fade (the layer),
// and the layers blended into the Animator's output (the controller). It
// works only in the blocks made when the controller was bound and allocates
// nothing.
//
// The binding set is the Animator's value bindings: the bound values and
// their defaults, the per-node channels, the per-layer root-motion flags,
// the avatar, the controller and the animation set (clip records with their
// curve tables, per-layer masks, gravity-weight index, parameter map). The
// clip memory set is the Animator's memory for sampling the set's clips.
struct AnimatorValueBindings;

namespace palvic
{
struct Human;
struct ValueArray;
struct ValueArrayMask;

// The Animator's binding set and clip memory, under the names the
// evaluation gives them.
typedef ::AnimatorValueBindings ControllerBindingSet;
typedef AnimationSetMemory ClipMemorySet;

// Bytes between the entries of a clip's reference table (one object id each).
constexpr uint32_t kReferenceTableStride = 4;

// A state's normalized time mapped onto a clip: looping clips wrap (the
// cycle offset applied, the fraction keeping its sign; a sum beyond the
// float range counts as 0), others clamp to 0..1; reversed clips run from
// the end.
ClipTime ComputeClipTime(bool loop, bool reverse, float normalizedTime, float startTime, float stopTime,
                         float cycleOffset);

// The values a clip's sampled curves give, through the clip's curve tables;
// values without a curve (or whose curve lies outside the `curveCount`
// sampled ones) take their default and have their read flag cleared. Bools
// are not touched.
void FillValuesFromClip(const ValueArray& defaults, const float* samples, uint32_t curveCount,
                        const AnimationSetClip& clip, uint32_t referenceStride, ValueArray& values,
                        ValueArrayMask& readMask);
// For every value with its read flag set, its value at the clip's start and
// stop, from the clip's per-curve deltas.
void FillClipStartStopValues(const ClipMuscleConstant& constant, const AnimationSetClip& clip,
                             const ValueArrayMask& readMask, ValueArray& startValues, ValueArray& stopValues);

// Samples every clip the current (or next) state of the layer plays into the
// next free leaves, from `leafCount` on, advancing it for each clip sampled.
// `output`, when given, receives layer 0's first leaf directly.
void EvaluateStateLeaves(const ControllerBindingSet& bindings, const AvatarInput& input, uint32_t layerIndex,
                         bool additive, bool current, uint32_t& leafCount, AvatarWorkspace& workspace,
                         float stateWeight, ValueArray* output, ClipMemorySet& clipMemory, float* leafWeights);

// Layer blending. `frozen` arguments, when given, receive a copy of the
// layer's blend (the start of an interrupting transition). An `output` given
// to BlendLeafValues holds the first leaf: it takes the first entry of
// `leafValues` for the blend, which is put back before it returns.
bool BlendLeafValues(const ValueArray& defaults, ValueArrayMask& layerMask, ValueArray** leafValues,
                     const float* weights, uint32_t count, ValueArray& layerValues, ValueArray* frozenValues,
                     ValueArrayMask* frozenMask, ValueArray* output, bool additive);
void BlendLeafMotions(MotionOutput* const* motions, const float* weights, uint32_t count, MotionOutput& layerMotion,
                      MotionOutput* frozenMotion, bool generic, bool humanoid, const HumanPoseMask& mask);
void BlendLeafHumanPoses(HumanPose* const* poses, const float* weights, uint32_t count, HumanPose& layerPose,
                         HumanPose* frozenPose);
void BlendLayerMotion(const MotionOutput& layerMotion, uint32_t layerIndex, bool additive, MotionOutput& output,
                      bool rootMotionBone, bool humanoid, const HumanPoseMask& mask, float weight);
void BlendLayerHumanPose(const Human& human, const HumanPose& layerPose, const HumanPoseMask& mask,
                         uint32_t layerIndex, bool additive, HumanPose& goalPose, HumanPose& bodyPose, float weight);

// The layer's current and next state blended into the controller
// workspace's layer values, motion and pose; returns the clips sampled.
// `valuesInOutput` is set when layer 0's values were left in the output.
uint32_t EvaluateLayer(const ControllerBindingSet& bindings, const AvatarInput& input, uint32_t layerIndex,
                       ValueArray& layerValues, MotionOutput* layerMotion, HumanPose* layerPose,
                       AvatarMemory& memory, AvatarWorkspace& workspace, AvatarOutput* output,
                       ClipMemorySet& clipMemory, bool& valuesInOutput);

// Every layer blended into the output values, motion and (humanoid) body and
// goal poses; then the feet pivot and the body transform of a humanoid.
void EvaluateController(const ControllerBindingSet& bindings, const AvatarInput& input, AvatarOutput& output,
                        AvatarMemory& memory, AvatarWorkspace& workspace, ClipMemorySet& clipMemory);
} // namespace palvic
