#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/HumanIK.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicClipEncoder.h"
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
        for (int f = 0; f <= kPalvicFrames; ++f)
        {
            const float time = static_cast<float>(f) / kPalvicFrameRate;
            const float value = std::sin(time + static_cast<float>(c));
            const float slope = std::cos(time + static_cast<float>(c));
            curves.streamed[c].push_back({time, value, slope, slope});
        }
    }
    palvic::memory::ChainedAllocator allocator(1 << 22);
    const palvic::Clip* clip = palvictest::EncodeClip(curves, allocator);
    palvic::ClipMemory* memory = palvic::CreateClipMemory(*clip, kPalvicCurves, allocator);
    palvic::ClipOutput* output = palvic::CreateClipOutput(kPalvicCurves, allocator);
    std::vector<float> times(kPalvicFrames);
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
    palvic::ValueArrayConstant* constant =
        palvic::CreateValueArrayConstant(palvic::kFloatType, kPalvicFloats + kPalvicQuaternions, allocator);
    for (int i = 0; i < kPalvicQuaternions; ++i)
    {
        constant->m_ValueArray[kPalvicFloats + i].m_Type = palvic::kQuaternionType;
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
            const float sign = (i + j) % 3 == 0 ? -1.0F : 1.0F;
            input->m_QuaternionValues[i] = palvic::float4(0, std::sin(angle) * sign, 0, std::cos(angle) * sign);
        }
        floats[j].assign(input->m_FloatValues.Get(), input->m_FloatValues.Get() + kPalvicFloats);
        quaternions[j].assign(input->m_QuaternionValues.Get(), input->m_QuaternionValues.Get() + kPalvicQuaternions);
        inputs[j] = input;
    }
    palvic::ValueArray* output = palvic::CreateValueArray(*constant, allocator);
    palvic::ValueArrayMask* mask = palvic::CreateValueArrayMask(*constant, allocator);
    palvic::SetValueArrayMask(*mask, true);
    const float weights[kPalvicInputs] = {0.1F, 0.2F, 0.3F, 0.4F};
    std::vector<float> handFloats(kPalvicFloats);
    std::vector<palvic::float4> handQuaternions(kPalvicQuaternions);
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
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
                    for (int j = 0; j < kPalvicInputs; ++j)
                        sum += quaternions[j][i] * (weights[j] * palvic::QuatSign(sum, quaternions[j][i]));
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
    palvic::SkeletonPose* startLocal = rig.NewPose();
    palvic::SkeletonPose* startGlobal = rig.NewPose();
    palvic::SkeletonPoseComputeGlobal(skeleton, *startLocal, *startGlobal);
    palvic::SkeletonPose* local = rig.NewPose();
    palvic::SkeletonPose* global = rig.NewPose();
    palvic::SkeletonPose* scratch = rig.NewPose();
    palvic::HumanPose pose;
    pose.m_LookAtPosition = palvic::float4(0.6F, 1.8F, 1.5F, 0);
    pose.m_LookAtWeight = palvic::float4(0.5F, 0.5F, 1, 1);
    const int ends[] = {palvic::kLeftFoot, palvic::kRightFoot, palvic::kLeftHand, palvic::kRightHand};
    for (int g = 0; g < palvic::HumanPose::kGoalCount; ++g)
    {
        palvic::HumanGoal& goal = pose.m_GoalArray[g];
        goal.m_X.t = startGlobal->m_X[rig.Node(ends[g])].t + palvic::float4(0.05F, 0.15F, 0.1F, 0);
        goal.m_X.q = palvictest::RotationAbout(g % 3, 0.4F);
        goal.m_WeightT = 1;
        goal.m_WeightR = 0.8F;
    }
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int repeat = 0; repeat < kPalvicIKRepeats; ++repeat)
            {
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
                palvic::SkeletonPoseCopy(*startGlobal, *global);
                palvic::SkeletonPoseComputeGlobal(skeleton, *local, *global);
                benchmark::DoNotOptimize(global->m_X.Data());
            }
        });
    TestSupport::ReportAgainstBaseline(state, result, kPalvicIKRepeats, 1e9, "solve_ns", "global_ns");
}
BENCHMARK(BM_PalvicHumanSolveIKVsComputeGlobal)->UseManualTime()->Iterations(50);
} // namespace
