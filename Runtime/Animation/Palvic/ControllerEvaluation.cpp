/*
 * Turns the state machines' outputs into the values, root motion and human poses of an Animator.
 * EvaluateController walks the layers in order; for each, EvaluateLayer samples the clips of the
 * current and next state into leaf slots, blends the leaves by weight, and the result is merged
 * into the output by mask and weight. Values, motions and poses share slot numbers and leaf
 * weights. The masks and buffers of the controller workspace are reused from clip to clip and
 * layer to layer, so the order of steps matters. The frozen transition blends and the feet pivot
 * are kept in memory for later evaluations.
 */
#include "Runtime/Animation/Palvic/ControllerEvaluation.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/RecordArrays.h"
#include "Runtime/Animation/Palvic/RootMotion.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"

class Object;

namespace palvic
{
// ReadReference steps through the raw bytes of the table by kReferenceTableStride. With entries of
// another size, any index above 0 would read from the wrong place.
static_assert(sizeof(PPtr<Object>) == kReferenceTableStride, "a reference table entry is one object id");

namespace controllereval
{
// This is a tolerance around 1, not a weight: 0.9999995 counts as full, 0.999 does not.
constexpr float kFullWeight = 1e-6F;

// Decides between copying and blending: a single leaf of full weight is copied whole, while a
// single leaf of weight 0.6 still goes through the blend.
bool IsFullWeight(float weight) { return std::fabs(weight - 1) < kFullWeight; }

// The curve of value i of a group, when all of its `width` curves were sampled.
inline int32_t CurveOf(const int16_t* table, uint32_t i, uint32_t width, uint32_t curveCount)
{
    // Without a table the clip drives nothing in this group, and each value takes the path of a
    // missing curve.
    if (table == nullptr)
        return -1;
    const int32_t c = table[i];
    // The whole run of curves has to fit: with a width of 3 and 10 curves, index 7 is accepted (7
    // + 3 = 10) and 8 gives -1. Callers can therefore read c to c + width - 1 without another
    // test. The table must have an entry for each i asked for, as no length comes with it.
    return c >= 0 && static_cast<uint32_t>(c) + width <= curveCount ? c : -1;
}

// A mask may have fewer entries than the value array it goes with; a flag past its count is
// dropped.
inline void SetFlag(const OffsetPtr<bool>& flags, uint32_t count, uint32_t i, bool on)
{
    if (i < count)
        flags[i] = on;
}

// A flag past the count reads as off, which matches SetFlag dropping it.
inline bool Flag(const OffsetPtr<bool>& flags, uint32_t count, uint32_t i) { return i < count && flags[i]; }

// A value of a vector group from `width` curves; the missing lanes of a
// position or scale are given.
template<class Read>
void FillVectorGroup(float4* out, const float4* defaults, uint32_t count, uint32_t defaultCount, const int16_t* table,
                     uint32_t width, uint32_t curveCount, const OffsetPtr<bool>& flags, uint32_t flagCount,
                     Read&& read)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // Curves come first, then the default. A value with neither keeps what its array held
        // before.
        const int32_t c = CurveOf(table, i, width, curveCount);
        if (c >= 0)
            out[i] = read(static_cast<uint32_t>(c));
        else if (i < defaultCount)
            out[i] = defaults[i];
        // The flag is written for both outcomes, which also clears what the previous clip left in
        // the shared read mask. A value filled from its default stays off, so it does not count as
        // animated.
        SetFlag(flags, flagCount, i, c >= 0);
    }
}

// The object id at `index` of the clip's reference table; false beyond it.
bool ReadReference(const AnimationSetClip& clip, float sample, uint32_t stride, int32_t& id)
{
    const auto* table = static_cast<const DynamicArray<PPtr<Object>>*>(clip.m_ReferenceCurveObjects);
    // The comparisons are negated so that a NaN, which fails both, is refused as well. The upper
    // bound is 2 to the power 32, which keeps the conversion to an integer defined.
    if (table == nullptr || !(sample >= 0) || !(sample < 4294967296.0F))
        return false;
    // The fraction is cut off, so a sample of 2.9 reads entry 2.
    const uint64_t index = static_cast<uint64_t>(sample);
    const uint64_t bytes = static_cast<uint64_t>(table->Size()) * sizeof(PPtr<Object>);
    // The last byte of the id must lie inside the table. With three entries of 4 bytes there are
    // 12 bytes: index 2 needs 8 + 4 and fits, index 3 needs 16 and fails. The 64-bit arithmetic
    // cannot wrap, as both factors are below 2 to the power 32.
    if (stride == 0 || index * stride + sizeof(int32_t) > bytes)
        return false;
    // The id is taken from the first bytes of the entry, so this depends on the memory layout of
    // PPtr and not on its type.
    std::memcpy(&id, reinterpret_cast<const uint8_t*>(table->Data()) + index * stride, sizeof(int32_t));
    return true;
}

// The rig's kinds, as every step tests them.
struct Rig
{
    bool humanoid;
    bool generic;
};

Rig RigOf(const AvatarConstant& avatar)
{
    const bool humanoid = IsHumanoid(avatar);
    return {humanoid, HasGenericRootMotion(avatar)};
}

// An index beyond the array and an empty entry both give null, so callers need a single test.
const LayerConstant* LayerAt(const ControllerConstant& controller, uint32_t i)
{
    return i < LinkedCount(controller.m_LayerArray) ? controller.m_LayerArray[i].Get() : nullptr;
}

// The machine output a layer plays, or null for a layer without a machine.
StateMachineOutput* LayerMachineOutput(const ControllerWorkspace& workspace, const LayerConstant& layer)
{
    // Outputs are indexed by state machine, not by layer. Layers that name the same machine share
    // one output and pick their own clip list from it by motion set.
    if (layer.m_StateMachineIndex == kNoStateMachine || layer.m_StateMachineIndex >= workspace.m_StateMachineCount)
        return nullptr;
    return workspace.m_StateMachineOutputArray[layer.m_StateMachineIndex];
}

// Looks at the length of the list alone, so the state weights in EvaluateLayer can be chosen
// before anything is sampled.
bool ListHoldsClips(const StateOutput& state, const StateMachineOutput& output, uint32_t motionSet)
{
    return motionSet < output.m_MotionSetCount && state.m_MotionSetClipArray[motionSet].m_Count != 0;
}

// The angle vector of a rotation: (2 atan(x / w), 2 atan(y / w), 2 atan(z / w)).
float4 AngleVector(const float4& q)
{
    // A half turn has w = 0. The small replacement makes its angle come out near pi and keeps axes
    // that are 0 from becoming 0 / 0. A quarter turn about y has y = w, so its angle is 2 atan(1),
    // about 1.571.
    const float w = q.w != 0 ? q.w : 1e-6F;
    return {2 * std::atan(q.x / w), 2 * std::atan(q.y / w), 2 * std::atan(q.z / w), 0};
}

void MeasureFootSpeed(const MotionOutput& motion, const HumanGoal& goal, const xform& previous, float deltaTime,
                      float& speedT, float& speedQ)
{
    // The goal is carried through the body's delta, then compared with the foot's previous
    // transform in that transform's own axes and scale. A foot that stays planted while the body
    // moves over it measures close to 0.
    const float4 delta = XformMul(motion.m_DX, goal.m_X).t - previous.t;
    const float4 local = DivideOrKeep(QuatRotate(QuatConj(previous.q), delta), previous.s, float4(0, 0, 0, 0));
    // Keeps the fastest result over the leaves and layers measured so far: 0.1 units in 0.05
    // seconds is a speed of 2. The caller passes a positive delta time, and EvaluateController
    // zeroes the speeds before the first layer.
    speedT = std::max(speedT, Length3(local) / deltaTime);
    const float4 r = QuatNormalize(QuatMul(QuatConj(previous.q), QuatMul(motion.m_DX.q, goal.m_X.q)));
    speedQ = std::max(speedQ, Length3(AngleVector(r)) / deltaTime);
}
} // namespace controllereval
using namespace controllereval;

ClipTime ComputeClipTime(bool loop, bool reverse, float normalizedTime, float startTime, float stopTime,
                         float cycleOffset)
{
    ClipTime result;
    float r;
    if (loop)
    {
        const float shifted = normalizedTime + cycleOffset;
        result.m_Cycles = std::trunc(shifted);
        // A sum past the float range (offsets or a state time that overflowed)
        // has no fraction; 0, as every sum that large gives, keeps it a time.
        r = std::isfinite(shifted) ? shifted - result.m_Cycles : 0.0F;
    }
    else
        r = std::clamp(normalizedTime, 0.0F, 1.0F);
    // Reversing comes after wrapping or clamping, so it flips the position within one cycle and
    // leaves the cycle count alone.
    if (reverse)
        r = 1 - r;
    result.m_Normalized = r;
    result.m_Time = startTime + (stopTime - startTime) * r;
    return result;
}

// Fills every group of `values` from the clip's sampled curves or the defaults, and records in
// `readMask` which values the clip really drives. The mask then describes this clip alone, and the
// start and stop values and later corrections of the same leaf are selected by it.
void FillValuesFromClip(const ValueArray& defaults, const float* samples, uint32_t curveCount,
                        const AnimationSetClip& clip, uint32_t referenceStride, ValueArray& values,
                        ValueArrayMask& readMask)
{
    const int16_t* const* tables = clip.m_CurveIndexTables;
    FillVectorGroup(values.m_PositionValues.Get(), defaults.m_PositionValues.Get(), values.m_PositionCount,
                    defaults.m_PositionCount, tables[AnimationSetClip::kPositionTable], 3, curveCount,
                    readMask.m_PositionValues, readMask.m_PositionCount,
                    [samples](uint32_t c) { return float4(samples[c], samples[c + 1], samples[c + 2], 0); });
    FillVectorGroup(values.m_QuaternionValues.Get(), defaults.m_QuaternionValues.Get(), values.m_QuaternionCount,
                    defaults.m_QuaternionCount, tables[AnimationSetClip::kRotationTable], 4, curveCount,
                    readMask.m_QuaternionValues, readMask.m_QuaternionCount, [samples](uint32_t c) {
                        return float4(samples[c], samples[c + 1], samples[c + 2], samples[c + 3]);
                    });
    FillVectorGroup(values.m_ScaleValues.Get(), defaults.m_ScaleValues.Get(), values.m_ScaleCount,
                    defaults.m_ScaleCount, tables[AnimationSetClip::kScaleTable], 3, curveCount,
                    readMask.m_ScaleValues, readMask.m_ScaleCount,
                    [samples](uint32_t c) { return float4(samples[c], samples[c + 1], samples[c + 2], 1); });
    float* floats = values.m_FloatValues.Get();
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
    {
        const int32_t c = CurveOf(tables[AnimationSetClip::kFloatTable], i, 1, curveCount);
        if (c >= 0)
            floats[i] = samples[c];
        else if (i < defaults.m_FloatCount)
            floats[i] = defaults.m_FloatValues[i];
        SetFlag(readMask.m_FloatValues, readMask.m_FloatCount, i, c >= 0);
    }
    int32_t* ints = values.m_IntValues.Get();
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
    {
        // For the int group the curve does not hold the value but an index into the clip's
        // reference table: a sample of 2 stands for the third object id.
        const int32_t c = CurveOf(tables[AnimationSetClip::kReferenceTable], i, 1, curveCount);
        int32_t id = 0;
        // A failed lookup counts as no curve: the default is taken and the flag stays off.
        const bool read = c >= 0 && ReadReference(clip, samples[c], referenceStride, id);
        if (read)
            ints[i] = id;
        else if (i < defaults.m_IntCount)
            ints[i] = defaults.m_IntValues[i];
        SetFlag(readMask.m_IntValues, readMask.m_IntCount, i, read);
    }
}

// Uses the same curve indices as FillValuesFromClip, but reads the clip's stored start and stop
// instead of its samples. Values the mask leaves out are not touched and may hold numbers of an
// earlier clip, so the two arrays are meaningful only together with this read mask. Ints are
// object ids and have no start or stop here.
void FillClipStartStopValues(const ClipMuscleConstant& constant, const AnimationSetClip& clip,
                             const ValueArrayMask& readMask, ValueArray& startValues, ValueArray& stopValues)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Data();
    const uint32_t deltaCount = LinkedCount(constant.m_ValueArrayDelta);
    const int16_t* const* tables = clip.m_CurveIndexTables;
    // Start and stop of a vector value from `width` curves; the fourth lane 0
    // unless the value has four curves.
    const auto vectors = [&](float4* start, float4* stop, uint32_t count, const int16_t* table, uint32_t width,
                             const OffsetPtr<bool>& flags, uint32_t flagCount) {
        for (uint32_t i = 0; i < count; ++i)
        {
            // The range is tested again because the deltas are counted apart from the sampled
            // curves. With 8 deltas, a position whose curves begin at 6 is skipped (6 + 3 > 8)
            // even if it was sampled.
            const int32_t c = Flag(flags, flagCount, i) ? CurveOf(table, i, width, deltaCount) : -1;
            if (c < 0)
                continue;
            float a[4] = {0, 0, 0, 0};
            float b[4] = {0, 0, 0, 0};
            for (uint32_t k = 0; k < width; ++k)
            {
                a[k] = deltas[c + k].m_Start;
                b[k] = deltas[c + k].m_Stop;
            }
            start[i] = float4(a[0], a[1], a[2], a[3]);
            stop[i] = float4(b[0], b[1], b[2], b[3]);
        }
    };
    vectors(startValues.m_PositionValues.Get(), stopValues.m_PositionValues.Get(),
            std::min(startValues.m_PositionCount, stopValues.m_PositionCount),
            tables[AnimationSetClip::kPositionTable], 3, readMask.m_PositionValues, readMask.m_PositionCount);
    vectors(startValues.m_QuaternionValues.Get(), stopValues.m_QuaternionValues.Get(),
            std::min(startValues.m_QuaternionCount, stopValues.m_QuaternionCount),
            tables[AnimationSetClip::kRotationTable], 4, readMask.m_QuaternionValues, readMask.m_QuaternionCount);
    vectors(startValues.m_ScaleValues.Get(), stopValues.m_ScaleValues.Get(),
            std::min(startValues.m_ScaleCount, stopValues.m_ScaleCount), tables[AnimationSetClip::kScaleTable], 3,
            readMask.m_ScaleValues, readMask.m_ScaleCount);
    const uint32_t floats = std::min(startValues.m_FloatCount, stopValues.m_FloatCount);
    for (uint32_t i = 0; i < floats; ++i)
    {
        const int32_t c = Flag(readMask.m_FloatValues, readMask.m_FloatCount, i)
                              ? CurveOf(tables[AnimationSetClip::kFloatTable], i, 1, deltaCount)
                              : -1;
        if (c < 0)
            continue;
        startValues.m_FloatValues[i] = deltas[c].m_Start;
        stopValues.m_FloatValues[i] = deltas[c].m_Stop;
    }
}

// Appends one leaf for each usable clip in a state's list, starting at `leafCount`. EvaluateLayer
// calls it for the current and then the next state with the same counter, so the leaves of both
// lie side by side and can be blended in one pass. `output` is non-null for layer 0 alone.
void EvaluateStateLeaves(const ControllerBindingSet& bindings, const AvatarInput& input, uint32_t layerIndex,
                         bool additive, bool current, uint32_t& leafCount, AvatarWorkspace& workspace,
                         float stateWeight, ValueArray* output, ClipMemorySet& clipMemory, float* leafWeights)
{
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    const AnimationSet* set = bindings.animationSet;
    if (controllerWorkspace == nullptr || set == nullptr || bindings.controller == nullptr ||
        bindings.avatar == nullptr || bindings.defaultValues == nullptr || clipMemory.m_ClipOutput == nullptr)
        return;
    const LayerConstant* layer = LayerAt(*bindings.controller, layerIndex);
    StateMachineOutput* machineOutput = layer != nullptr ? LayerMachineOutput(*controllerWorkspace, *layer) : nullptr;
    const uint32_t m = layer != nullptr ? layer->m_StateMachineMotionSetIndex : 0;
    if (machineOutput == nullptr || m >= machineOutput->m_MotionSetCount)
        return;
    const StateOutput& state = current ? machineOutput->m_CurrentStateOutput : machineOutput->m_NextStateOutput;
    const MotionSetClipList& list = state.m_MotionSetClipArray[m];
    LeafOutputArrays& leaves = *controllerWorkspace->m_LeafOutputs;
    const Rig rig = RigOf(*bindings.avatar);
    ClipOutput& buffer = *clipMemory.m_ClipOutput;
    // The clips share this one buffer: the loop relies on SampleClip filling it in place, and the
    // samples of a clip last until the next one is sampled.
    const float* samples = buffer.m_CurveValues.Get();
    ValueArrayMask& readMask = *controllerWorkspace->m_ReadMask;
    // The leaf slots set the limit. When they are used up, the remaining clips of the list are
    // left out.
    for (uint32_t i = 0; i < list.m_Count && leafCount < leaves.m_Count; ++i)
    {
        const int32_t k = list.m_LeafIndexArray[i];
        if (k < 0 || static_cast<uint32_t>(k) >= set->m_ClipCount)
            continue;
        const AnimationSetClip& binding = set->m_Clips[k];
        const ClipMuscleConstant* constant = binding.m_Clip;
        const Clip* clip = constant != nullptr ? constant->m_Clip.Get() : nullptr;
        // A clip has its constant from the set and its playing state from the memory set, both
        // found by the same index.
        ClipMemory* memory = static_cast<uint32_t>(k) < clipMemory.m_ClipCount ? clipMemory.m_ClipMemory[k] : nullptr;
        // A clip that is missing, or that its memory refused to sample, takes no leaf.
        if (clip == nullptr || memory == nullptr)
            continue;
        const uint32_t n = leafCount;
        const bool reverse = list.m_ReverseArray[i];
        ClipMotionInput motionInput;
        motionInput.m_Time = state.m_StateTime;
        motionInput.m_PreviousTime = state.m_PreviousStateTime;
        // These are neutral settings for the motion sampling just below; the target requested by
        // the input is applied later, in the humanoid branch.
        motionInput.m_TargetIndex = 0;
        motionInput.m_TargetTime = 1;
        motionInput.m_Reverse = reverse;
        motionInput.m_Mirror = list.m_MirrorArray[i];
        motionInput.m_CycleOffset = list.m_CycleOffsetArray[i];
        MotionOutput* motion = leaves.m_Motions != nullptr ? leaves.m_Motions[n] : nullptr;
        // Root motion is worked out before the curves are sampled. Both steps go through the same
        // ClipMemory, so their order should be kept.
        if (motion != nullptr && rig.humanoid)
            SampleHumanPreviousX(*constant, motionInput, *motion, *memory);
        else if (motion != nullptr && rig.generic)
            ComputeGenericRootMotion(*constant, motionInput, *motion, *memory);

        // The first leaf of layer 0 is written straight into the output, which spares a copy if it
        // proves to be the only one. BlendLeafValues has to be told so, since slot 0 then holds
        // nothing of this leaf. After a frozen blend n starts at 1, and the output is not used.
        ValueArray& values = output != nullptr && n == 0 ? *output : *leaves.m_Values[n];
        // The clip's own offset and the list's offset add up: 0.25 and 0.5 start a looping clip at
        // 0.75 of its cycle.
        const float cycleOffset = constant->m_CycleOffset + list.m_CycleOffsetArray[i];
        const ClipTime time = ComputeClipTime(constant->m_LoopTime, reverse, state.m_StateTime, constant->m_StartTime,
                                              constant->m_StopTime, cycleOffset);
        SampleClip(*clip, time.m_Time, *memory, buffer);
        // The buffer serves clips of different sizes. Taking the smaller count keeps samples left
        // by a longer clip from being read as curves of this one.
        const uint32_t sampled = std::min(buffer.m_CurveCount, GetClipCurveCount(*constant));
        FillValuesFromClip(*bindings.defaultValues, samples, sampled, binding, kReferenceTableStride, values,
                           readMask);
        // Gathers the values driven by any leaf of the layer; EvaluateLayer clears the mask before
        // the first leaf.
        OrValueArrayMask(*controllerWorkspace->m_LayerMask, readMask);
        const bool loopBlend = constant->m_LoopTime && constant->m_LoopBlend;
        // The start values serve two steps further down: an additive clip is measured from them,
        // and the loop blend uses them together with the stop values. Other clips skip the work.
        if (additive || loopBlend)
            FillClipStartStopValues(*constant, binding, readMask, *controllerWorkspace->m_ClipStartValues,
                                    *controllerWorkspace->m_ClipStopValues);

        if (motion != nullptr && (rig.humanoid || rig.generic))
        {
            if (rig.humanoid)
            {
                HumanPose& pose = *leaves.m_HumanPoses[n];
                ClipMotionInput targetInput = motionInput;
                // An index outside 0 to 5 is moved to the nearest end: -1 becomes 0 and 7 becomes
                // 5.
                targetInput.m_TargetIndex = std::clamp(input.m_TargetIndex, 0, 5);
                targetInput.m_TargetTime = input.m_TargetNormalizedTime;
                EvaluateHumanClip(*constant, targetInput, samples, *motion, pose, *memory);
                if (additive && workspace.m_HumanPose != nullptr)
                {
                    // An additive pose is a difference from the clip's start. The start pose is
                    // rebuilt from the stored deltas into a scratch pose, which the next additive
                    // clip overwrites.
                    HumanPose& reference = *workspace.m_HumanPose;
                    HumanPoseFromValueDeltaStart(*constant, constant->m_ValueArrayDelta.Data(),
                                                 LinkedCount(constant->m_ValueArrayDelta), reference);
                    // The reference has to be on the same side as the clip's pose, or the
                    // subtraction would compare left with right.
                    if (constant->m_Mirror)
                        MirrorHumanPose(reference);
                    // The motion is folded into the root before the subtraction, because it is
                    // discarded a few lines below and its movement would otherwise be lost from
                    // the pose.
                    pose.m_RootX = XformMul(motion->m_MotionX, pose.m_RootX);
                    SubtractHumanPose(pose, pose, reference);
                    for (HumanGoal& goal : pose.m_GoalArray)
                        goal.m_X = xform();
                    ResetMotionOutput(*motion);
                }
            }
            else if (additive)
                ResetMotionOutput(*motion);
            else
                ExtractRootMotionBone(bindings, *motion, values, workspace);
            const int32_t gravity = set->m_GravityWeightIndex;
            // A gravity curve of the clip wins. Without one the weight is 1 for a clip that blends
            // its vertical position over the loop, and 0 otherwise. This stands after the motion
            // resets, so that an additive leaf gets a weight too, and before the subtraction
            // below, so that the curve's own value is read and not a difference.
            const bool animated = gravity >= 0 && static_cast<uint32_t>(gravity) < values.m_FloatCount &&
                                  Flag(readMask.m_FloatValues, readMask.m_FloatCount, static_cast<uint32_t>(gravity));
            motion->m_GravityWeight = animated ? values.m_FloatValues[gravity]
                                               : (constant->m_LoopBlendPositionY ? 1.0F : 0.0F);
        }
        // This and the loop blend are given the read mask because the start and stop values were
        // filled for the flagged values alone.
        if (additive)
            SubtractValueArray(*controllerWorkspace->m_ClipStartValues, values, readMask);
        if (loopBlend)
            AddValueArrayDelta(*controllerWorkspace->m_ClipStartValues, *controllerWorkspace->m_ClipStopValues, values,
                               readMask, time.m_Normalized);
        // The clip's share of its state times the state's share of the layer: 0.5 and 0.4 give
        // 0.2.
        leafWeights[n] = list.m_WeightArray[i] * stateWeight;
        // With the record array full, the clip still takes part in the blend but is not recorded.
        if (controllerWorkspace->m_ClipPlayedCount < controllerWorkspace->m_ClipPlayedCapacity)
        {
            ClipPlayedRecord& record = controllerWorkspace->m_ClipPlayedArray[controllerWorkspace->m_ClipPlayedCount++];
            // This is the index the table entry carries, which need not equal k.
            record.m_ClipIndex = static_cast<int32_t>(binding.m_ClipIndex);
            record.m_LayerIndex = static_cast<int32_t>(layerIndex);
            record.m_Weight = leafWeights[n];
            // The previous state time goes through the same mapping as the current one, so the two
            // can be compared. Over a loop point it is the larger: for a looping clip of 0 to 2 s
            // without offset, state times 0.9 and 1.1 give 1.8 s and 0.2 s.
            record.m_PreviousTime = ComputeClipTime(constant->m_LoopTime, reverse, state.m_PreviousStateTime,
                                                    constant->m_StartTime, constant->m_StopTime, cycleOffset)
                                        .m_Time;
            record.m_CurrentTime = time.m_Time;
            record.m_Reverse = reverse;
        }
        // Advanced only for a clip that was sampled, so skipped list entries leave no gaps between
        // the slots.
        ++leafCount;
    }
}

// Returns true when the result was left in `output` and `layerValues` was not written. That
// happens for a single leaf of full weight with `output` given; in the other cases the result is
// in `layerValues`.
bool BlendLeafValues(const ValueArray& defaults, ValueArrayMask& layerMask, ValueArray** leafValues,
                     const float* weights, uint32_t count, ValueArray& layerValues, ValueArray* frozenValues,
                     ValueArrayMask* frozenMask, ValueArray* output, bool additive)
{
    bool inOutput = false;
    if (count == 0)
        CopyValueArrayMasked(defaults, layerValues, layerMask);
    else if (count == 1 && IsFullWeight(weights[0]))
    {
        if (output != nullptr)
            inOutput = true;
        else
            CopyValueArrayMasked(*leafValues[0], layerValues, layerMask);
    }
    else
    {
        // Layer 0's first leaf was sampled into the output: it stands in for
        // the first leaf array for this blend.
        ValueArray* first = leafValues[0];
        if (output != nullptr)
            leafValues[0] = output;
        // Additive leaves hold differences, so absolute defaults must not be mixed into them, and
        // null is passed instead.
        BlendValueArrays(additive ? nullptr : &defaults, layerValues, leafValues, weights, count, layerMask);
        // The array belongs to the workspace. If the output stayed in slot 0, the next layer would
        // sample its first leaf over the finished output.
        leafValues[0] = first;
    }
    // Keeps this evaluation's blend, so that a transition interrupted later can go on from the
    // pose last shown.
    if (frozenValues != nullptr && frozenMask != nullptr)
    {
        // The blend is where it was made: in the output when layer 0's only
        // clip went there, else in the layer values.
        CopyValueArrayMasked(inOutput ? *output : layerValues, *frozenValues, layerMask);
        CopyValueArrayMask(*frozenMask, layerMask);
    }
    return inOutput;
}

// Follows the same choice as BlendLeafValues, copy or blend, but the result always goes to
// `layerMotion`. The body mask limits which humanoid parts are taken.
void BlendLeafMotions(MotionOutput* const* motions, const float* weights, uint32_t count, MotionOutput& layerMotion,
                      MotionOutput* frozenMotion, bool generic, bool humanoid, const HumanPoseMask& mask)
{
    if (count == 0)
        return;
    if (count == 1 && IsFullWeight(weights[0]))
        CopyMotionOutput(layerMotion, *motions[0], generic, humanoid, mask);
    else
        BlendMotionOutputs(layerMotion, motions, weights, count, generic, humanoid, mask);
    // Taken from the finished layer motion, so the frozen copy is the same whichever branch made
    // it.
    if (frozenMotion != nullptr)
        CopyMotionOutput(*frozenMotion, layerMotion, generic, humanoid, mask);
}

// The pose counterpart of BlendLeafMotions. No body mask is applied here; that waits until
// BlendLayerHumanPose merges the layer.
void BlendLeafHumanPoses(HumanPose* const* poses, const float* weights, uint32_t count, HumanPose& layerPose,
                         HumanPose* frozenPose)
{
    if (count == 0)
        return;
    if (count == 1 && IsFullWeight(weights[0]))
        CopyHumanPose(layerPose, *poses[0], 0);
    else
        BlendHumanPoses(layerPose, poses, weights, static_cast<int>(count));
    if (frozenPose != nullptr)
        CopyHumanPose(*frozenPose, layerPose, 0);
}

// Merges one layer's motion into the output. Layer 0 replaces it whole, without regard to weight
// or mask, and so has to come first; later layers interpolate toward their motion or add it.
void BlendLayerMotion(const MotionOutput& layerMotion, uint32_t layerIndex, bool additive, MotionOutput& output,
                      bool rootMotionBone, bool humanoid, const HumanPoseMask& mask, float weight)
{
    if (layerIndex == 0)
    {
        output = layerMotion;
        return;
    }
    // Written this way, a NaN weight skips the layer as well as a weight of 0 or less.
    if (!(weight > 0))
        return;
    if (!additive)
    {
        LerpMotionOutput(output, layerMotion, rootMotionBone, humanoid, mask, weight);
        return;
    }
    const bool root = humanoid && mask.Test(HumanPoseMask::kRootBit);
    // The parts to add depend on the rig. The delta and gravity weight need a root motion bone or
    // a humanoid mask with the root, the motion's start and stop need the bone, the previous root
    // and feet need the legs in the mask, and the target needs the humanoid root.
    const bool groupA = rootMotionBone || root;
    const bool groupC = humanoid && HumanPoseMaskHasLegs(mask);
    const float4 w(weight, weight, weight, weight);
    // The order of the product matters: the weighted layer transform stands on the right, so it
    // applies in the space the lower layers have built.
    const auto add = [&w](xform& x, const xform& layer) { x = XformMul(x, WeightXform(layer, w)); };
    if (groupA)
    {
        add(output.m_DX, layerMotion.m_DX);
        // A plain weighted sum, not clamped: 0.2 below and a layer value of 1 at weight 0.5 give
        // 0.7.
        output.m_GravityWeight += layerMotion.m_GravityWeight * weight;
    }
    if (rootMotionBone)
    {
        add(output.m_MotionX, layerMotion.m_MotionX);
        add(output.m_MotionStartX, layerMotion.m_MotionStartX);
        add(output.m_MotionStopX, layerMotion.m_MotionStopX);
    }
    if (groupC)
    {
        add(output.m_PrevRootX, layerMotion.m_PrevRootX);
        add(output.m_PrevLeftFootX, layerMotion.m_PrevLeftFootX);
        add(output.m_PrevRightFootX, layerMotion.m_PrevRightFootX);
    }
    if (root)
        add(output.m_TargetX, layerMotion.m_TargetX);
}

// Merges a layer into two poses: the goal pose takes every layer with a weight above 0, while the
// body pose takes later layers only if their mask includes the root. Layer 0 writes both through
// its mask, whatever its weight.
void BlendLayerHumanPose(const Human& human, const HumanPose& layerPose, const HumanPoseMask& mask,
                         uint32_t layerIndex, bool additive, HumanPose& goalPose, HumanPose& bodyPose, float weight)
{
    if (layerIndex == 0)
    {
        CopyHumanPoseMasked(bodyPose, layerPose, mask);
        CopyHumanPoseMasked(goalPose, layerPose, mask);
        return;
    }
    if (!(weight > 0))
        return;
    // Works on a copy because the mask belongs to the controller, which several Animators share.
    // Hands the human does not have are taken out, so they are not blended.
    HumanPoseMask working = mask;
    working.Set(HumanPoseMask::kLeftHandBit, mask.Test(HumanPoseMask::kLeftHandBit) && human.m_HasLeftHand);
    working.Set(HumanPoseMask::kRightHandBit, mask.Test(HumanPoseMask::kRightHandBit) && human.m_HasRightHand);
    const auto blend = additive ? &AddHumanPoseMasked : &LerpHumanPoseMasked;
    blend(goalPose, layerPose, working, weight);
    if (working.Test(HumanPoseMask::kRootBit))
        blend(bodyPose, layerPose, working, weight);
}

// Samples and blends one layer and returns how many leaves it used. The layer mask in the
// workspace tells the caller which values the layer drives, and `valuesInOutput` where they are.
// Motion and pose are written only when there is at least one leaf.
uint32_t EvaluateLayer(const ControllerBindingSet& bindings, const AvatarInput& input, uint32_t layerIndex,
                       ValueArray& layerValues, MotionOutput* layerMotion, HumanPose* layerPose,
                       AvatarMemory& memory, AvatarWorkspace& workspace, AvatarOutput* output,
                       ClipMemorySet& clipMemory, bool& valuesInOutput)
{
    valuesInOutput = false;
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    if (controllerWorkspace == nullptr || controllerMemory == nullptr || bindings.controller == nullptr ||
        bindings.avatar == nullptr || bindings.defaultValues == nullptr)
        return 0;
    const LayerConstant* layer = LayerAt(*bindings.controller, layerIndex);
    StateMachineOutput* machineOutput = layer != nullptr ? LayerMachineOutput(*controllerWorkspace, *layer) : nullptr;
    if (machineOutput == nullptr || layerIndex >= controllerMemory->m_LayerCount ||
        layer->m_StateMachineIndex >= controllerMemory->m_StateMachineCount)
        return 0;
    const uint32_t m = layer->m_StateMachineMotionSetIndex;
    // Mode 1 is additive; any other mode is treated as override.
    const bool additive = layer->m_LayerBlendingMode == 1;
    const StateMachineMemory& machine = *controllerMemory->m_StateMachineMemory[layer->m_StateMachineIndex];
    BlendingState& frozen = controllerMemory->m_InteruptedTransitionsBlendingStateArray[layerIndex];
    LeafOutputArrays& leaves = *controllerWorkspace->m_LeafOutputs;
    const Rig rig = RigOf(*bindings.avatar);
    const HumanPoseMask& bodyMask = layer->m_BodyMask;
    const float blendFactor = machineOutput->m_BlendFactor;
    ValueArray* outputValues = output != nullptr ? output->m_OutputValues : nullptr;

    uint32_t n = 0;
    SetValueArrayMask(*controllerWorkspace->m_LayerMask, false);
    // The frozen blend needs a leaf slot of its own, so without slots the layer takes the normal
    // path.
    const bool interrupted = machine.m_InInterruptedTransition && leaves.m_Count != 0;
    if (interrupted)
    {
        // The frozen blend is the first leaf, and the current state is not sampled.
        leaves.m_Weights[0] = 1 - blendFactor;
        // Copied rather than pointed at, because the frozen arrays are both a source here and the
        // target of BlendLeafValues below when a transition runs.
        CopyValueArray(*frozen.m_DynamicValuesBlending, *leaves.m_Values[0]);
        CopyValueArrayMask(*controllerWorkspace->m_ReadMask, *frozen.m_DynamicValuesBlendingMask);
        OrValueArrayMask(*controllerWorkspace->m_LayerMask, *controllerWorkspace->m_ReadMask);
        if (leaves.m_Motions != nullptr && !frozen.m_MotionBlending.IsNull())
            CopyMotionOutput(*leaves.m_Motions[0], *frozen.m_MotionBlending, rig.generic, rig.humanoid, bodyMask);
        if (leaves.m_HumanPoses != nullptr && !frozen.m_HumanPoseBlending.IsNull())
            CopyHumanPose(*leaves.m_HumanPoses[0], *frozen.m_HumanPoseBlending, 0);
        n = 1;
    }
    else
    {
        // The current state gives up weight only if the next one has clips to take it. With a
        // blend factor of 0.3 the states get 0.7 and 0.3; if the next list is empty, the current
        // state keeps 1 instead of fading toward nothing.
        const float weight = ListHoldsClips(machineOutput->m_NextStateOutput, *machineOutput, m) ? 1 - blendFactor : 1;
        EvaluateStateLeaves(bindings, input, layerIndex, additive, true, n, workspace, weight, outputValues,
                            clipMemory, leaves.m_Weights);
    }
    // The same rule from the other side, with the frozen blend counting as a partner: after an
    // interruption at factor 0.3 it weighs 0.7 and the next state 0.3.
    const float nextWeight =
        ListHoldsClips(machineOutput->m_CurrentStateOutput, *machineOutput, m) || interrupted ? blendFactor : 1;
    EvaluateStateLeaves(bindings, input, layerIndex, additive, false, n, workspace, nextWeight, outputValues,
                        clipMemory, leaves.m_Weights);

    // The output holds the first leaf only when a state's clip went there,
    // not when the frozen blend took that place.
    ValueArray* firstLeafInOutput = interrupted ? nullptr : outputValues;
    const bool transition = machine.m_InTransition;
    // While a transition runs, the blend is stored on every evaluation. The frozen leaf is part of
    // that blend, so a second interruption also carries on from the pose last shown.
    valuesInOutput = BlendLeafValues(*bindings.defaultValues, *controllerWorkspace->m_LayerMask, leaves.m_Values,
                                     leaves.m_Weights, n, layerValues,
                                     transition ? frozen.m_DynamicValuesBlending.Get() : nullptr,
                                     transition ? frozen.m_DynamicValuesBlendingMask.Get() : nullptr,
                                     firstLeafInOutput, additive);
    if ((rig.humanoid || rig.generic) && layerMotion != nullptr && leaves.m_Motions != nullptr)
        BlendLeafMotions(leaves.m_Motions, leaves.m_Weights, n, *layerMotion,
                         transition ? frozen.m_MotionBlending.Get() : nullptr, rig.generic, rig.humanoid, bodyMask);
    if (rig.humanoid && layerPose != nullptr && leaves.m_HumanPoses != nullptr)
        BlendLeafHumanPoses(leaves.m_HumanPoses, leaves.m_Weights, n, *layerPose,
                            transition ? frozen.m_HumanPoseBlending.Get() : nullptr);

    // The delta time is a divisor below, so a step of 0 measures nothing and the speeds stay as
    // they were.
    if (rig.humanoid && input.m_DeltaTime != 0 && n > 0 && leaves.m_Motions != nullptr &&
        leaves.m_HumanPoses != nullptr)
    {
        // A negative step plays backward; its size is used so that speeds stay positive.
        const float dt = std::fabs(input.m_DeltaTime);
        // Each leaf counts in full whatever its weight, the frozen blend included.
        for (uint32_t k = 0; k < n; ++k)
        {
            const MotionOutput& motion = *leaves.m_Motions[k];
            const HumanPose& pose = *leaves.m_HumanPoses[k];
            MeasureFootSpeed(motion, pose.m_GoalArray[0], motion.m_PrevLeftFootX, dt, workspace.m_LeftFootSpeedT,
                             workspace.m_LeftFootSpeedQ);
            MeasureFootSpeed(motion, pose.m_GoalArray[1], motion.m_PrevRightFootX, dt, workspace.m_RightFootSpeedT,
                             workspace.m_RightFootSpeedQ);
        }
    }
    return n;
}

// Reads the outputs of the state machines, so those must have been advanced first. After the
// layers it fills the values no layer drove, copies in the parameters, and last corrects the
// humanoid root for the feet.
void EvaluateController(const ControllerBindingSet& bindings, const AvatarInput& input, AvatarOutput& output,
                        AvatarMemory& memory, AvatarWorkspace& workspace, ClipMemorySet& clipMemory)
{
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    if (bindings.avatar == nullptr || controllerWorkspace == nullptr || output.m_OutputValues == nullptr)
        return;
    const AvatarConstant& avatar = *bindings.avatar;
    const Rig rig = RigOf(avatar);
    // A raised flag marks a value that no layer has written yet. What is still raised after the
    // layers takes its default.
    SetValueArrayMask(*controllerWorkspace->m_OutputMask, true);
    controllerWorkspace->m_ClipPlayedCount = 0;
    MotionOutput* motion = rig.humanoid || rig.generic ? output.m_MotionOutput : nullptr;
    if (motion != nullptr)
        ResetMotionOutput(*motion);
    if (rig.humanoid)
    {
        // The speeds are collected as maxima, so they must start from 0 on each evaluation.
        workspace.m_LeftFootSpeedT = workspace.m_LeftFootSpeedQ = 0;
        workspace.m_RightFootSpeedT = workspace.m_RightFootSpeedQ = 0;
    }
    const bool humanPoses = rig.humanoid && output.m_BodyPose != nullptr && output.m_GoalPose != nullptr;
    const ControllerConstant* controller = bindings.controller;
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    const AnimationSet* set = bindings.animationSet;
    if (controller != nullptr && controllerMemory != nullptr && controllerMemory->m_StateMachineCount != 0 &&
        set != nullptr && bindings.defaultValues != nullptr)
    {
        const uint32_t layerCount = std::min(LinkedCount(controller->m_LayerArray), controllerMemory->m_LayerCount);
        ValueArray& layerValues = *controllerWorkspace->m_LayerValues;
        for (uint32_t i = 0; i < layerCount; ++i)
        {
            const LayerConstant& layer = *controller->m_LayerArray[i];
            const uint32_t s = layer.m_StateMachineIndex;
            // A layer without a usable machine is skipped whole and leaves the output of the
            // layers below it unchanged.
            if (s == kNoStateMachine || s >= controllerMemory->m_StateMachineCount)
                continue;
            // Layer 0 is the base and stays at 1 whatever weight is stored for it.
            float weight = 1;
            if (i != 0)
            {
                const StateMachineMemory& machine = *controllerMemory->m_StateMachineMemory[s];
                const float* autoWeights = machine.m_MotionSetAutoWeightArray.Get();
                const uint32_t m = layer.m_StateMachineMotionSetIndex;
                // Without an automatic weight for its motion set the layer gets 0. Otherwise the
                // two multiply: a layer weight of 0.5 and an automatic weight of 0.8 give 0.4.
                const float autoWeight = autoWeights != nullptr && m < machine.m_MotionSetCount ? autoWeights[m] : 0;
                weight = controllerMemory->m_LayerWeights[i] * autoWeight;
            }
            const bool additive = layer.m_LayerBlendingMode == 1;
            bool inOutput = false;
            // A layer of weight 0 is evaluated too, so its clips are still recorded and its frozen
            // blend stays current; the weight takes effect only in the merging below.
            const uint32_t n = EvaluateLayer(bindings, input, i, layerValues, controllerWorkspace->m_LayerMotion.Get(),
                                             controllerWorkspace->m_LayerHumanPose.Get(), memory, workspace,
                                             i == 0 ? &output : nullptr, clipMemory, inOutput);
            // The layer's own mask is applied after the blend was frozen, so the frozen mask keeps
            // everything the clips drove.
            if (i < set->m_LayerCount && set->m_LayerMasks != nullptr && set->m_LayerMasks[i] != nullptr)
                AndValueArrayMask(*controllerWorkspace->m_LayerMask, *set->m_LayerMasks[i]);
            // The values are already in the output and need no merging. Inverting the layer's mask
            // leaves raised exactly the values this layer did not drive.
            if (inOutput)
            {
                CopyValueArrayMask(*controllerWorkspace->m_OutputMask, *controllerWorkspace->m_LayerMask);
                InvertValueArrayMask(*controllerWorkspace->m_OutputMask);
            }
            else
                BlendLayerValues(*bindings.defaultValues, layerValues, *controllerWorkspace->m_LayerMask, additive,
                                 *output.m_OutputValues, *controllerWorkspace->m_OutputMask, weight);
            if (motion != nullptr && !controllerWorkspace->m_LayerMotion.IsNull())
            {
                // With no leaf the layer motion was not written and may hold an older result, so
                // the base is reset instead of copied.
                if (i == 0 && n == 0)
                    ResetMotionOutput(*motion);
                else
                {
                    const bool rootMotionBone = rig.generic && bindings.layerHasRootMotion != nullptr &&
                                                i < bindings.layerCount && bindings.layerHasRootMotion[i];
                    BlendLayerMotion(*controllerWorkspace->m_LayerMotion, i, additive, *motion, rootMotionBone,
                                     rig.humanoid, layer.m_BodyMask, weight);
                }
            }
            if (humanPoses && !controllerWorkspace->m_LayerHumanPose.IsNull())
            {
                // The same holds for the poses: an empty base layer starts the later ones from
                // reset poses.
                if (i == 0 && n == 0)
                {
                    ResetHumanPose(*output.m_GoalPose);
                    ResetHumanPose(*output.m_BodyPose);
                }
                else
                    BlendLayerHumanPose(*avatar.m_Human, *controllerWorkspace->m_LayerHumanPose, layer.m_BodyMask, i,
                                        additive, *output.m_GoalPose, *output.m_BodyPose, weight);
            }
        }
        // This waits until all layers are done, because a value left by one layer may still be
        // driven by the next.
        CopyValueArrayMasked(*bindings.defaultValues, *output.m_OutputValues, *controllerWorkspace->m_OutputMask);
        const ValueArrayConstant* parameters = controller->m_Values.Get();
        const ValueArray* parameterValues = controllerMemory->m_Values.Get();
        // The index table must cover every parameter before it is followed. This step comes after
        // the layers and the defaults, either of which could otherwise overwrite a value taken
        // from a parameter.
        if (parameters != nullptr && parameterValues != nullptr && bindings.values != nullptr &&
            set->m_ValueIndexTable != nullptr && set->m_ValueCount >= LinkedCount(parameters->m_ValueArray))
            CopyValuesBySourceMap(*parameters, *parameterValues, *bindings.values, *output.m_OutputValues,
                                  set->m_ValueIndexTable);
    }
    if (!rig.humanoid || motion == nullptr)
        return;
    // The feet pivot: the body delta is shifted so that the point between the
    // feet stays where it was, and moves toward the stiller foot.
    if (!memory.m_FirstEval)
    {
        const float w = memory.m_PivotWeight;
        // A weight of 0 puts the pivot at the left foot, 1 at the right foot and 0.5 halfway
        // between them. The weight is still the previous evaluation's, matching the stored pivot
        // it is compared with.
        const float4 pivot = motion->m_PrevLeftFootX.t + (motion->m_PrevRightFootX.t - motion->m_PrevLeftFootX.t) * w;
        float4 d = memory.m_Pivot - pivot;
        // Height is left out, so the correction slides the body over the ground but never lifts or
        // lowers it.
        d.y = 0;
        // The input sets how much of the drift is corrected; at 0 the delta stays as the clips
        // gave it.
        d = d * input.m_FeetPivotWeight;
        motion->m_DX.t += QuatRotate(motion->m_DX.q, motion->m_DX.s * d);
    }
    const float left = workspace.m_LeftFootSpeedT;
    const float right = workspace.m_RightFootSpeedT;
    // The 0.5 keeps the divisor above 0 and favours neither foot at rest: 0.25 / 0.5 = 0.5. With
    // the left foot at speed 2 and the right still it is 4.5 * 0.5 / 2.5 = 0.9, near the right
    // foot; the other way round it is 0.1.
    memory.m_PivotWeight = std::clamp((2 * left + 0.5F) * 0.5F / (left + 0.5F + right), 0.0F, 1.0F);
    if (output.m_GoalPose != nullptr)
    {
        const float4& l = output.m_GoalPose->m_GoalArray[0].m_X.t;
        const float4& r = output.m_GoalPose->m_GoalArray[1].m_X.t;
        // Stored with the new weight for the next evaluation, so this has to follow both the
        // correction above and the weight update.
        memory.m_Pivot = l + (r - l) * memory.m_PivotWeight;
    }
    // Works on a copy, so the motion output keeps its unscaled delta. The human scale applies to
    // the translation alone, and the avatar's transform is then moved by the result.
    xform delta = motion->m_DX;
    delta.t = delta.t * HumanScale(*avatar.m_Human);
    workspace.m_BodyX = XformMul(memory.m_AvatarX, delta);
}
} // namespace palvic
