/*
 * Times sampling, value blending, human IK, state machine updates and humanoid clip evaluation,
 * each against a reference loop over the same data. The benchmarks share a shape: build constants,
 * memories and outputs untimed, run two lambdas through TimeAgainstBaseline, then report with the
 * number of operations one lambda run performs, which has to match its loop count. What a lambda
 * must not inherit from an earlier run is either copied afresh inside it or kept in a memory of
 * its own. DoNotOptimize on the results keeps the compiler from dropping the work.
 */
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ClipMotion.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/HumanIK.h"
#include "Runtime/Animation/Palvic/StateMachine.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicClipEncoder.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicHumanFixture.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// The animation runtime's hot loops against their references; "ratio" =
// measured / baseline.
namespace
{
constexpr int kPalvicCurves = 100;
constexpr int kPalvicFrames = 1000;
constexpr float kPalvicFrameRate = 30;

// Forward sampling of a streamed clip reads each key once; the same times in
// falling order rewind and replay the stream from its start every time.
void BM_PalvicStreamedForwardVsFalling(benchmark::State& state)
{
    palvictest::ClipCurveSet curves;
    curves.streamed.resize(kPalvicCurves);
    for (int c = 0; c < kPalvicCurves; ++c)
    {
        // The bound is inclusive, so each curve gets 1001 keys, from 0 to 1000 / 30 = 33.33
        // seconds, and the last sample time below still has a key after it.
        for (int f = 0; f <= kPalvicFrames; ++f)
        {
            const float time = static_cast<float>(f) / kPalvicFrameRate;
            const float value = std::sin(time + static_cast<float>(c));
            // The cosine is the derivative of the sine above, and it serves as both the incoming
            // and the outgoing slope, so the curve is smooth across its keys.
            const float slope = std::cos(time + static_cast<float>(c));
            curves.streamed[c].push_back({time, value, slope, slope});
        }
    }
    palvic::memory::ChainedAllocator allocator(1 << 22);
    const palvic::Clip* clip = palvictest::EncodeClip(curves, allocator);
    // Holds the stream position between SampleClip calls. Both lambdas use this one memory, and
    // the falling loop ends on times[0], the very time the forward loop starts with.
    palvic::ClipMemory* memory = palvic::CreateClipMemory(*clip, kPalvicCurves, allocator);
    palvic::ClipOutput* output = palvic::CreateClipOutput(kPalvicCurves, allocator);
    std::vector<float> times(kPalvicFrames);
    // Half a frame off the keys, so a sample falls between two of them: the first is 0.5 / 30 =
    // 0.017 seconds, the last 999.5 / 30 = 33.317.
    for (int f = 0; f < kPalvicFrames; ++f)
        times[f] = (static_cast<float>(f) + 0.5F) / kPalvicFrameRate;
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int f = 0; f < kPalvicFrames; ++f)
                palvic::SampleClip(*clip, times[f], *memory, *output);
            benchmark::DoNotOptimize(output->m_CurveValues.Get());
        },
        [&] {
            for (int f = kPalvicFrames - 1; f >= 0; --f)
                palvic::SampleClip(*clip, times[f], *memory, *output);
            benchmark::DoNotOptimize(output->m_CurveValues.Get());
        });
    TestSupport::ReportAgainstBaseline(state, result, kPalvicFrames, 1e9, "forward_ns", "falling_ns");
}
BENCHMARK(BM_PalvicStreamedForwardVsFalling)->UseManualTime()->Iterations(20);

constexpr int kPalvicInputs = 4;
constexpr int kPalvicFloats = 1000;
constexpr int kPalvicQuaternions = 100;

// BlendValueArrays over four inputs against the same weighted sums written
// by hand over plain arrays (rotations sign-aligned and normalised too).
void BM_PalvicBlendValueArraysVsHandWritten(benchmark::State& state)
{
    palvic::memory::ChainedAllocator allocator(1 << 20);
    // Starts with all 1100 entries typed as floats; the loop below retypes the last 100. That has
    // to happen before the CreateValueArray and CreateValueArrayMask calls, which take their
    // layout from this constant.
    palvic::ValueArrayConstant* constant =
        palvic::CreateValueArrayConstant(palvic::kFloatType, kPalvicFloats + kPalvicQuaternions, allocator);
    for (int i = 0; i < kPalvicQuaternions; ++i)
    {
        constant->m_ValueArray[kPalvicFloats + i].m_Type = palvic::kQuaternionType;
        // The index counts within the quaternions and not over the whole array: entry 1000 becomes
        // quaternion 0 and entry 1099 quaternion 99.
        constant->m_ValueArray[kPalvicFloats + i].m_Index = static_cast<uint32_t>(i);
    }
    const palvic::ValueArray* inputs[kPalvicInputs];
    std::vector<float> floats[kPalvicInputs];
    std::vector<palvic::float4> quaternions[kPalvicInputs];
    for (int j = 0; j < kPalvicInputs; ++j)
    {
        palvic::ValueArray* input = palvic::CreateValueArray(*constant, allocator);
        for (int i = 0; i < kPalvicFloats; ++i)
            input->m_FloatValues[i] = std::sin(static_cast<float>(i * (j + 1)));
        for (int i = 0; i < kPalvicQuaternions; ++i)
        {
            const float angle = static_cast<float>(i + j) * 0.1F;
            // A quaternion and its negative are the same rotation, so flipping some inputs makes
            // sign alignment matter. For i = 0, inputs 0 and 3 are negated and inputs 1 and 2 are
            // not; summed without alignment they would partly cancel.
            const float sign = (i + j) % 3 == 0 ? -1.0F : 1.0F;
            input->m_QuaternionValues[i] = palvic::float4(0, std::sin(angle) * sign, 0, std::cos(angle) * sign);
        }
        // The plain copies are taken from the finished input, so both sides blend identical
        // numbers.
        floats[j].assign(input->m_FloatValues.Get(), input->m_FloatValues.Get() + kPalvicFloats);
        quaternions[j].assign(input->m_QuaternionValues.Get(), input->m_QuaternionValues.Get() + kPalvicQuaternions);
        inputs[j] = input;
    }
    palvic::ValueArray* output = palvic::CreateValueArray(*constant, allocator);
    palvic::ValueArrayMask* mask = palvic::CreateValueArrayMask(*constant, allocator);
    // Switches every value on, so that the blend covers the same 1100 values as the hand-written
    // loops.
    palvic::SetValueArrayMask(*mask, true);
    // The weights add up to 1, so the plain weighted sum of the floats needs no division
    // afterwards.
    const float weights[kPalvicInputs] = {0.1F, 0.2F, 0.3F, 0.4F};
    std::vector<float> handFloats(kPalvicFloats);
    std::vector<palvic::float4> handQuaternions(kPalvicQuaternions);
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            // The 100 repeats are the count given to ReportAgainstBaseline, so a reported time
            // stands for one blend of 1000 floats and 100 quaternions.
            for (int repeat = 0; repeat < 100; ++repeat)
            {
                palvic::BlendValueArrays(nullptr, *output, inputs, weights, kPalvicInputs, *mask);
                benchmark::DoNotOptimize(output->m_FloatValues.Get());
            }
        },
        [&] {
            for (int repeat = 0; repeat < 100; ++repeat)
            {
                for (int i = 0; i < kPalvicQuaternions; ++i)
                {
                    palvic::float4 sum(0, 0, 0, 0);
                    // Each rotation is flipped to agree with the sum so far before it is added,
                    // which makes the result depend on the running sum and keeps this loop in
                    // input order.
                    for (int j = 0; j < kPalvicInputs; ++j)
                        sum += quaternions[j][i] * (weights[j] * palvic::QuatSign(sum, quaternions[j][i]));
                    // A weighted sum of unit quaternions is in general shorter than 1, so it has
                    // to be scaled back to be a rotation.
                    handQuaternions[i] = palvic::QuatNormalize(sum);
                }
                for (int i = 0; i < kPalvicFloats; ++i)
                {
                    float sum = 0;
                    for (int j = 0; j < kPalvicInputs; ++j)
                        sum += floats[j][i] * weights[j];
                    handFloats[i] = sum;
                }
                benchmark::DoNotOptimize(handFloats.data());
                benchmark::DoNotOptimize(handQuaternions.data());
            }
        });
    TestSupport::ReportAgainstBaseline(state, result, 100, 1e9, "blend_ns", "hand_ns");
}
BENCHMARK(BM_PalvicBlendValueArraysVsHandWritten)->UseManualTime()->Iterations(200);

constexpr int kPalvicIKRepeats = 1000;

// HumanSolveIK with the look-at (every weight) and four goals on a whole
// human against making the same skeleton's pose global once; both start each
// repeat from a copy of the same local and global poses. The solve walks
// short chains only, so it stays a few whole-skeleton passes.
void BM_PalvicHumanSolveIKVsComputeGlobal(benchmark::State& state)
{
    palvictest::TestHuman rig;
    const palvic::Human& human = rig.GetHuman();
    const palvic::Skeleton& skeleton = rig.GetSkeleton();
    // The starting poses are only read once timing begins; the lambdas work on local and global,
    // which they refill from these.
    palvic::SkeletonPose* startLocal = rig.NewPose();
    palvic::SkeletonPose* startGlobal = rig.NewPose();
    palvic::SkeletonPoseComputeGlobal(skeleton, *startLocal, *startGlobal);
    palvic::SkeletonPose* local = rig.NewPose();
    palvic::SkeletonPose* global = rig.NewPose();
    palvic::SkeletonPose* scratch = rig.NewPose();
    palvic::HumanPose pose;
    pose.m_LookAtPosition = palvic::float4(0.6F, 1.8F, 1.5F, 0);
    pose.m_LookAtWeight = palvic::float4(0.5F, 0.5F, 1, 1);
    // Entry g names the body end that goal g pulls, so this list must follow the goal order and
    // hold at least kGoalCount entries.
    const int ends[] = {palvic::kLeftFoot, palvic::kRightFoot, palvic::kLeftHand, palvic::kRightHand};
    for (int g = 0; g < palvic::HumanPose::kGoalCount; ++g)
    {
        palvic::HumanGoal& goal = pose.m_GoalArray[g];
        // The target is offset from where the end already is, by about 0.19 units (the root of
        // 0.05² + 0.15² + 0.1²), so the solve has a real distance to close. startGlobal must be
        // computed before this point.
        goal.m_X.t = startGlobal->m_X[rig.Node(ends[g])].t + palvic::float4(0.05F, 0.15F, 0.1F, 0);
        // The axis cycles with the goal: 0, 1, 2, then 0 again.
        goal.m_X.q = palvictest::RotationAbout(g % 3, 0.4F);
        goal.m_WeightT = 1;
        goal.m_WeightR = 0.8F;
    }
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int repeat = 0; repeat < kPalvicIKRepeats; ++repeat)
            {
                // Without fresh copies, each repeat would start from the pose the previous one had
                // already pulled to the goals and would measure a different problem.
                palvic::SkeletonPoseCopy(*startLocal, *local);
                palvic::SkeletonPoseCopy(*startGlobal, *global);
                palvic::HumanSolveIK(human, pose, *local, *global, *scratch);
                benchmark::DoNotOptimize(global->m_X.Data());
            }
        },
        [&] {
            for (int repeat = 0; repeat < kPalvicIKRepeats; ++repeat)
            {
                palvic::SkeletonPoseCopy(*startLocal, *local);
                // The global pose is recomputed on the next line, yet it is copied here as well so
                // that both sides carry the same copying cost.
                palvic::SkeletonPoseCopy(*startGlobal, *global);
                palvic::SkeletonPoseComputeGlobal(skeleton, *local, *global);
                benchmark::DoNotOptimize(global->m_X.Data());
            }
        });
    TestSupport::ReportAgainstBaseline(state, result, kPalvicIKRepeats, 1e9, "solve_ns", "global_ns");
}
BENCHMARK(BM_PalvicHumanSolveIKVsComputeGlobal)->UseManualTime()->Iterations(50);

constexpr int kPalvicAnyStateTransitions = 64;
constexpr int kPalvicMachineUpdates = 1000;

// One state machine update that tests 64 any-state transitions of two
// conditions each (the first holds, the second fails, so both are tested
// and none fires) against a plain loop that looks up the same parameters
// and tests the same 128 conditions.
void BM_PalvicStateMachineVsConditionLoop(benchmark::State& state)
{
    palvic::memory::ChainedAllocator allocator(1 << 20);
    palvictest::ControllerSpec spec;
    spec.layers.resize(1);
    spec.machines.resize(1);
    palvictest::StateSpec idle;
    idle.treeIndices = {-1};
    idle.leafInfos.resize(1);
    // Two states are needed because the transitions below name state 1 as their destination, while
    // the machine is meant to stay where it starts.
    spec.machines[0].states = {idle, idle};
    // Parameter 1 defaults to 0.5 and parameter 2 to false; these defaults decide the conditions
    // below. No condition reads parameter 3.
    spec.parameters = {{1, palvic::kFloatType, false, 0, 0.5F}, {2, palvic::kBoolType, false}, {3, palvic::kIntType, false, 3}};
    for (int t = 0; t < kPalvicAnyStateTransitions; ++t)
    {
        palvictest::TransitionSpec transition;
        transition.destination = 1;
        // The first condition compares parameter 1 with 0.25, and 0.5 > 0.25 holds. The second
        // asks for parameter 2 to be true and fails. Swapping them would let a test that stops at
        // the first failure skip half the work.
        transition.conditions = {{3, 1, 0.25F, 0}, {1, 2, 0, 0}};
        spec.machines[0].anyStateTransitions.push_back(transition);
    }
    palvictest::ControllerConstantBuilder builder(allocator);
    const palvic::ControllerConstant* controller = builder.Build(spec);
    const palvic::StateMachineConstant& machine = *controller->m_StateMachineArray[0];
    palvic::AnimationSet* clips = palvic::CreateAnimationSet(*controller, 0, allocator);
    palvic::StateMachineMemory* memory = palvic::CreateStateMachineMemory(machine, allocator);
    palvic::StateMachineWorkspace* workspace = palvic::CreateStateMachineWorkspace(machine, 0, allocator);
    palvic::StateMachineOutput* output = palvic::CreateStateMachineOutput(machine, 0, allocator);
    palvic::ValueArray* values = palvic::CreateValueArray(*controller->m_Values, allocator);
    // Fills in the parameter defaults, which both the state machine and the plain loop read from
    // this same array.
    palvic::CopyValueArray(*controller->m_DefaultValues, *values);
    bool resetFlags[1] = {false};
    // The workspace and the input keep pointers to objects owned here, so these must be set before
    // the first update and the locals must outlive the timing.
    workspace->m_ValuesConstant = controller->m_Values.Get();
    workspace->m_TriggerResetArray = resetFlags;
    palvic::GotoStateInfo gotoInfo;
    const float timing[1] = {1};
    palvic::StateMachineInput input;
    // A small step: the 1000 updates of one run advance the machine by one second in total.
    input.m_DeltaTime = 0.001F;
    input.m_Values = values;
    input.m_MotionSetTimingWeightArray = timing;
    input.m_GotoStateInfo = &gotoInfo;

    struct PlainCondition
    {
        uint32_t mode;
        uint32_t eventId;
        float threshold;
    };
    std::vector<PlainCondition> conditions;
    for (int t = 0; t < kPalvicAnyStateTransitions; ++t)
    {
        // Must mirror the transition conditions above, mode, parameter and threshold alike, or the
        // two sides would no longer test the same thing.
        conditions.push_back({3, 1, 0.25F});
        conditions.push_back({1, 2, 0});
    }
    const palvic::ValueArrayConstant* parameters = controller->m_Values.Get();
    int held = 0;
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int u = 0; u < kPalvicMachineUpdates; ++u)
                palvic::EvaluateStateMachine(machine, input, *output, *memory, *workspace, *clips);
            benchmark::DoNotOptimize(memory->m_InTransition);
        },
        [&] {
            for (int u = 0; u < kPalvicMachineUpdates; ++u)
            {
                for (const PlainCondition& condition : conditions)
                {
                    // The result is used as an index without a test for a missing parameter, which
                    // relies on ids 1 and 2 both being declared in spec.parameters.
                    const int32_t found = palvic::FindValueIndex(parameters, condition.eventId);
                    const palvic::ValueConstant& parameter = parameters->m_ValueArray[static_cast<uint32_t>(found)];
                    const bool holds = condition.mode == 1 ? values->m_BoolValues[parameter.m_Index]
                                                           : values->m_FloatValues[parameter.m_Index] > condition.threshold;
                    // Of the 128 conditions the 64 float ones hold, so held grows by 64 an update,
                    // or 64000 in a run of 1000 updates.
                    held += holds ? 1 : 0;
                    benchmark::DoNotOptimize(held);
                }
            }
        });
    // Checked after timing, because a fired transition would mean that the updates did other work
    // than the condition tests the ratio is about.
    if (memory->m_InTransition)
        state.SkipWithError("a transition fired; the update did not test every condition");
    TestSupport::ReportAgainstBaseline(state, result, kPalvicMachineUpdates, 1e9, "update_ns", "conditions_ns");
}
BENCHMARK(BM_PalvicStateMachineVsConditionLoop)->UseManualTime()->Iterations(20);
constexpr int kPalvicHumanClipCurves = 300;
constexpr int kPalvicHumanClipKeys = 300;
constexpr int kPalvicHumanLeafSteps = 1000;

// A humanoid leaf of a looping 300-curve clip (root, goals, muscles and
// fingers on its first 127 curves; loop blended with argument 1): the
// previous root and feet, the full sample and the human evaluation, against
// the full sample alone.
void BM_PalvicHumanLeafVsSampleClip(benchmark::State& state)
{
    palvictest::ClipCurveSet curves;
    curves.streamed.resize(kPalvicHumanClipCurves);
    for (int c = 0; c < kPalvicHumanClipCurves; ++c)
    {
        for (int k = 0; k < kPalvicHumanClipKeys; ++k)
        {
            const float time = static_cast<float>(k) / kPalvicFrameRate;
            // Value and slope are scaled by the same 0.5, so the slope remains the true derivative
            // and the values stay between -0.5 and 0.5.
            const float value = 0.5F * std::sin(time + static_cast<float>(c));
            const float slope = 0.5F * std::cos(time + static_cast<float>(c));
            curves.streamed[c].push_back({time, value, slope, slope});
        }
    }
    palvic::memory::ChainedAllocator allocator(1 << 23);
    palvic::ClipMuscleConstant* constant = allocator.Construct<palvic::ClipMuscleConstant>(16);
    constant->m_Clip.Set(palvictest::EncodeClip(curves, allocator));
    // Maps the slots from kRootSlot onwards to consecutive curves: kRootSlot reads curve 0, the
    // next slot curve 1. The remaining curves are sampled but feed no human slot.
    for (int slot = palvic::kRootSlot; slot < palvic::ClipMuscleConstant::kIndexArraySize; ++slot)
        constant->m_IndexArray[slot] = slot - palvic::kRootSlot;
    // The time of the last key, 299 / 30 = 9.967 seconds, so the clip ends exactly where its
    // curves do.
    constant->m_StopTime = static_cast<float>(kPalvicHumanClipKeys - 1) / kPalvicFrameRate;
    constant->m_LoopTime = true;
    constant->m_LoopBlend = state.range(0) != 0;
    palvic::InitHumanPose(constant->m_DeltaPose);
    const palvic::Clip& clip = *constant->m_Clip;
    // Each side has its own memory, so the stream position left by one does not change what the
    // other has to read. The output can be shared, since each sample refills it before it is used.
    palvic::ClipMemory* leafMemory = palvic::CreateClipMemory(clip, kPalvicHumanClipCurves, allocator);
    palvic::ClipMemory* sampleMemory = palvic::CreateClipMemory(clip, kPalvicHumanClipCurves, allocator);
    palvic::ClipOutput* output = palvic::CreateClipOutput(kPalvicHumanClipCurves, allocator);
    if (leafMemory == nullptr || sampleMemory == nullptr || output == nullptr)
    {
        state.SkipWithError("no memory for the clip");
        return;
    }
    palvic::MotionOutput motion;
    palvic::HumanPose pose;
    palvic::InitHumanPose(pose);
    const float step = 1.0F / kPalvicHumanLeafSteps;
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            palvic::ClipMotionInput input;
            // Starts at 1 because each step also needs the time before it. That makes 999 steps,
            // hence the minus one in the report.
            for (int i = 1; i < kPalvicHumanLeafSteps; ++i)
            {
                input.m_PreviousTime = step * static_cast<float>(i - 1);
                input.m_Time = step * static_cast<float>(i);
                // Comes before the full sample so that the input times reaching leafMemory do not
                // fall within a run: step 2 passes 0.001 and then 0.002. Its results travel in
                // motion to EvaluateHumanClip, which therefore has to come last.
                palvic::SampleHumanPreviousX(*constant, input, motion, *leafMemory);
                const float time = palvic::MapClipTime(*constant, input, input.m_Time).m_Time;
                palvic::SampleClip(clip, time, *leafMemory, *output);
                palvic::EvaluateHumanClip(*constant, input, output->m_CurveValues.Get(), motion, pose, *leafMemory);
                benchmark::DoNotOptimize(pose.m_DoFArray);
            }
        },
        [&] {
            palvic::ClipMotionInput input;
            for (int i = 1; i < kPalvicHumanLeafSteps; ++i)
            {
                input.m_Time = step * static_cast<float>(i);
                // Mapped here exactly as on the other side, so the cost of the mapping is in both
                // times and the ratio shows just the human part.
                const float time = palvic::MapClipTime(*constant, input, input.m_Time).m_Time;
                palvic::SampleClip(clip, time, *sampleMemory, *output);
                benchmark::DoNotOptimize(output->m_CurveValues.Get());
            }
        });
    TestSupport::ReportAgainstBaseline(state, result, kPalvicHumanLeafSteps - 1, 1e9, "leaf_ns", "sample_ns");
}
BENCHMARK(BM_PalvicHumanLeafVsSampleClip)->Arg(0)->Arg(1)->UseManualTime()->Iterations(20);
} // namespace
