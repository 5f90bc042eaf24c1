// Runtime clips as the player gets them: a test-side encoder writes their
// streamed, dense and constant curves into an AnimationClip's muscle clip,
// the fixture writer puts the clip in a data file, the loading thread reads
// it through the PersistentManager, and the loaded clip samples to its keys
// and carries its pose to a human's skeleton.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Palvic/BoneDoF.h"
#include "Runtime/Animation/Palvic/ClipMotion.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/HumanBody.h"
#include "Runtime/Animation/TestSupport/PalvicHumanFixture.h"
#include "Runtime/Animation/TestSupport/ClipLoadFixture.h"
#include "Runtime/Animation/TestSupport/PalvicClipEncoder.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using palvictest::ClipCurveSet;

namespace
{
class PalvicClipLoad : public ClipLoadFixture
{
protected:
    PalvicClipLoad() : ClipLoadFixture("palvic-clip-load") {}

    // An Animator clip whose muscle clip holds the encoded curves.
    static AnimationClip& EncodedClip(const char* name, const ClipCurveSet& curves,
                                      const std::vector<uint32_t>* words = nullptr)
    {
        // The clip is filled in place and returned by reference, so a test can go on changing its
        // muscle clip until it is written.
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        clip.SetName(name);
        clip.m_AnimationType = 3;
        clip.m_MuscleClipSize = 8192;
        // The muscle clip and its curves come from the clip's own runtime allocator, so they live
        // as long as the clip does and need no separate release.
        palvic::memory::ChainedAllocator& allocator = clip.GetRuntimeAllocator();
        clip.m_MuscleClip = allocator.Construct<palvic::ClipMuscleConstant>(16);
        // Two seconds matches the last key of the curve sets below. Root motion times are
        // fractions of this length, so changing it shifts the expected values in those tests.
        clip.m_MuscleClip->m_StopTime = 2;
        // When words is given it supplies the stream in place of one encoded from the curves,
        // which lets a test store a stream that is deliberately incomplete.
        clip.m_MuscleClip->m_Clip.Set(palvictest::EncodeClip(curves, allocator, words));
        return clip;
    }
};

ClipCurveSet PalvicLoadAllForms()
{
    ClipCurveSet curves;
    // The second curve starts at 0.25 s and ends at 1 s, and the third has a single key, so
    // sampling over the whole clip also covers times before a first key and after a last one.
    curves.streamed = {{{0, 0, 2, 2}, {0.5F, 1, 0, 0}, {1.5F, -1, -2, 1}, {2, 0, 0, 0}},
                       {{0.25F, 3, 1, 1}, {1, 5, 0, 3}},
                       {{0, 9, 0, 0}}};
    // Nine frames at 4 per second cover 0 to 2 s, the same span as the streamed keys.
    curves.sampleRate = 4;
    curves.beginTime = 0;
    // Each row is one frame and each column one curve. The first column holds squares, so linear
    // blending between frames is told apart from a smooth fit: at 0.4 s the position is 1.6 frames
    // and the value is 1 + 0.6 * 3 = 2.8, not 2.56.
    curves.dense = {{0, 1}, {1, 3}, {4, 5}, {9, 7}, {16, 9}, {25, 11}, {36, 13}, {49, 15}, {64, 17}};
    curves.constants = {0.5F, -4, 12};
    return curves;
}

ClipCurveSet PalvicLoadStreamedOnly()
{
    ClipCurveSet curves;
    // The first curve rises from 10 to 20 and falls back, with a slope of 5 at its middle key. The
    // second is a straight line from -1 to 1.
    curves.streamed = {{{0, 10, 0, 0}, {1, 20, 5, 5}, {2, 10, 0, 0}}, {{0, -1, 1, 1}, {2, 1, 1, 1}}};
    return curves;
}

// The value of each curve of `curves` at `time`, the way their keys define them.
std::vector<float> PalvicLoadReference(const ClipCurveSet& curves, float time)
{
    // The values are gathered as streamed, then dense, then constant curves. That is the order of
    // the sampled output, so index c means the same curve in both.
    std::vector<float> values;
    for (const std::vector<palvictest::HermiteKey>& keys : curves.streamed)
        values.push_back(palvictest::ReferenceValue(keys, time));
    if (!curves.dense.empty())
    {
        const float s = (time - curves.beginTime) * curves.sampleRate;
        const size_t last = curves.dense.size() - 1;
        // At the last frame a and b are the same and f is 0, so nothing is read past the end: 2 s
        // at 4 frames per second is frame 8, the last of nine.
        const size_t a = s <= 0 ? 0 : std::min(static_cast<size_t>(s), last);
        const size_t b = std::min(a + 1, last);
        const float f = a == last ? 0.0F : s - static_cast<float>(a);
        for (size_t c = 0; c < curves.dense[0].size(); ++c)
            values.push_back(curves.dense[a][c] + f * (curves.dense[b][c] - curves.dense[a][c]));
    }
    // Constants have no keys and are the same at each time.
    values.insert(values.end(), curves.constants.begin(), curves.constants.end());
    return values;
}
// Samples the loaded `clip` at each of `times` and compares every curve
// with the value its keys in `curves` define there.
void ExpectSamplesOfTheKeys(const palvic::Clip& clip, const ClipCurveSet& curves, std::initializer_list<float> times)
{
    const uint32_t curveCount = palvictest::TotalCurveCount(curves);
    palvic::memory::PalvicAllocator allocator(kMemAnimation);
    // One memory serves all the times, so each sample starts from the state the previous one left.
    // The order of the times is therefore part of what is tested.
    palvic::ClipMemory* memory = palvic::CreateClipMemory(clip, curveCount, allocator);
    palvic::ClipOutput* output = palvic::CreateClipOutput(curveCount, allocator);
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(output, nullptr);
    for (float time : times)
    {
        SCOPED_TRACE(testing::Message() << "time " << time);
        palvic::SampleClip(clip, time, *memory, *output);
        const std::vector<float> expected = PalvicLoadReference(curves, time);
        for (uint32_t c = 0; c < curveCount; ++c)
            EXPECT_NEAR(output->m_CurveValues[c], expected[c], 1e-4F) << "curve " << c;
    }
    // Both objects go back to the allocator that made them.
    palvic::DestroyClipOutput(output, allocator);
    palvic::DestroyClipMemory(memory, allocator);
}
} // namespace

TEST_F(PalvicClipLoad, ClipsReadOnTheLoadingThreadSampleToTheirKeys)
{
    const ClipCurveSet allForms = PalvicLoadAllForms();
    const ClipCurveSet streamedOnly = PalvicLoadStreamedOnly();
    AnimationClip& first = EncodedClip("all forms", allForms);
    AnimationClip& second = EncodedClip("streamed", streamedOnly);
    const std::vector<AnimationClip*> loaded = WriteAndLoad({&first, &second});
    ASSERT_EQ(loaded.size(), 2u);
    // The sets stand in the order in which the clips are passed to WriteAndLoad, because the loop
    // pairs them by index.
    const ClipCurveSet* curveSets[] = {&allForms, &streamedOnly};
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        ASSERT_NE(loaded[i], nullptr);
        SCOPED_TRACE(loaded[i]->GetName());
        const palvic::ClipMuscleConstant* muscle = loaded[i]->GetRuntimeClip();
        ASSERT_NE(muscle, nullptr);
        EXPECT_EQ(muscle->m_StopTime, 2.0F);
        const palvic::Clip* clip = muscle->m_Clip.Get();
        ASSERT_NE(clip, nullptr);
        // The written clip is still in memory. Sharing its records would let the samples pass
        // without the data having been read at all.
        EXPECT_NE(clip, first.m_MuscleClip->m_Clip.Get()) << "the loaded clip's own records";
        // Key times and the times between them, forward and then back.
        ExpectSamplesOfTheKeys(*clip, *curveSets[i], {0, 0.125F, 0.25F, 0.4F, 0.5F, 0.75F, 1, 1.2F, 1.5F, 1.75F, 1.9F, 2, 1.1F, 0.3F, 0});
    }
}

// The size stored beside the tree is read data too: a damaged one far past
// what the file holds reserves only what the data can fill, and the tree
// still loads whole (in further blocks when it outgrows the first).
TEST_F(PalvicClipLoad, AStoredTreeSizeFarPastTheFileReservesOnlyWhatItsDataCanFill)
{
    const ClipCurveSet curves = PalvicLoadStreamedOnly();
    AnimationClip& written = EncodedClip("oversized", curves);
    // This is 1 GiB, against a tree of five streamed keys.
    written.m_MuscleClipSize = 0x40000000U;
    const std::vector<AnimationClip*> loaded = WriteAndLoad({&written});
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_NE(loaded[0], nullptr);
    // The reservation is bounded without rewriting the field, so the loaded clip still reports the
    // size that was stored.
    EXPECT_EQ(loaded[0]->m_MuscleClipSize, 0x40000000U) << "the stored size itself is kept";
    const palvic::memory::ChainedAllocator& blocks = loaded[0]->GetRuntimeAllocator();
    ASSERT_GE(blocks.BlockCount(), 1u);
    // The first block has to stay under 1 MiB, which a reservation that believed the stored size
    // would exceed a thousandfold.
    EXPECT_LT(blocks.BlockCapacity(0), size_t{1} << 20);
    const palvic::ClipMuscleConstant* muscle = loaded[0]->GetRuntimeClip();
    ASSERT_NE(muscle, nullptr);
    const palvic::Clip* clip = muscle->m_Clip.Get();
    ASSERT_NE(clip, nullptr);
    // A bounded block must not cost any data, so the curves are sampled at the start, the middle
    // and the end.
    ExpectSamplesOfTheKeys(*clip, curves, {0, 1, 2});
}

TEST_F(PalvicClipLoad, ALoadedClipWhoseStreamLacksItsClosingFrameIsRefusedWhenSampled)
{
    const ClipCurveSet curves = PalvicLoadStreamedOnly();
    // Passing false leaves the closing frame off the stream.
    const std::vector<uint32_t> open = palvictest::EncodeStream(curves.streamed, false);
    AnimationClip& clip = EncodedClip("open stream", curves, &open);
    const std::vector<AnimationClip*> loaded = WriteAndLoad({&clip});
    ASSERT_NE(loaded[0], nullptr);
    ASSERT_NE(loaded[0]->GetRuntimeClip(), nullptr) << "the data loads as stored";
    const palvic::Clip* runtime = loaded[0]->GetRuntimeClip()->m_Clip.Get();
    ASSERT_NE(runtime, nullptr);
    // The word count shows that loading neither drops nor repairs the stream. The refusal comes
    // later, when memory is made for sampling.
    EXPECT_EQ(runtime->m_StreamedClip.data.Size(), open.size());
    // The capture has to exist before the first refusal, or its message would be missed.
    TestSupport::LogCapture log;
    palvic::memory::PalvicAllocator allocator(kMemAnimation);
    EXPECT_EQ(palvic::CreateClipMemory(*runtime, 2, allocator), nullptr);
    EXPECT_EQ(palvic::CreateClipMemory(*runtime, 2, allocator), nullptr);
    // Two refusals leave one message, so a clip asked for again and again does not fill the log.
    EXPECT_EQ(log.CountContaining("no closing frame"), 1u);
}

TEST_F(PalvicClipLoad, ALoadedClipsPoseMirrorsBackAndDrivesAHumanToItsMuscles)
{
    const ClipCurveSet curves = PalvicLoadStreamedOnly();
    AnimationClip& clip = EncodedClip("delta pose", curves);
    palvic::HumanPose& written = clip.m_MuscleClip->m_DeltaPose;
    // The sine gives the muscles varied values within ±0.8, starting at about 0.236 for muscle 0,
    // so a value that lands on the wrong muscle shows up.
    for (int m = 0; m < palvic::HumanPose::kDoFCount; ++m)
        written.m_DoFArray[m] = 0.8F * std::sin(1.7F * static_cast<float>(m) + 0.3F);
    for (int f = 0; f < palvic::HandPose::kDoFCount; ++f)
    {
        // The hands differ in sign and in scale, 0.57 against -0.38 for the last finger value, so
        // swapped hands cannot look equal.
        written.m_LeftHandPose.m_DoFArray[f] = 0.03F * static_cast<float>(f);
        written.m_RightHandPose.m_DoFArray[f] = -0.02F * static_cast<float>(f);
    }
    for (int g = 0; g < palvic::HumanPose::kGoalCount; ++g)
    {
        palvic::HumanGoal& goal = written.m_GoalArray[g];
        goal.m_X.t = palvic::float4(0.2F * static_cast<float>(g) - 0.3F, 0.1F, 0.4F, 0);
        // The axis cycles through X, Y and Z and the angle grows with g, giving each goal its own
        // rotation.
        goal.m_X.q = palvictest::RotationAbout(g % 3, 0.3F + 0.2F * static_cast<float>(g));
        goal.m_WeightT = 0.5F;
        goal.m_WeightR = 0.25F;
    }
    written.m_RootX.t = palvic::float4(0.1F, 0.9F, -0.2F, 0);
    written.m_RootX.q = palvictest::RotationAbout(1, 0.4F);
    const std::vector<AnimationClip*> loaded = WriteAndLoad({&clip});
    ASSERT_NE(loaded[0], nullptr);
    ASSERT_NE(loaded[0]->GetRuntimeClip(), nullptr);
    const palvic::HumanPose& read = loaded[0]->GetRuntimeClip()->m_DeltaPose;
    // Floats are stored as they are, so they are compared exactly. ASSERT stops at the first wrong
    // muscle, since the rest of the test builds on this pose.
    for (int m = 0; m < palvic::HumanPose::kDoFCount; ++m)
        ASSERT_EQ(read.m_DoFArray[m], written.m_DoFArray[m]) << "muscle " << m;
    EXPECT_EQ(read.m_RightHandPose.m_DoFArray[19], written.m_RightHandPose.m_DoFArray[19]);
    EXPECT_EQ(read.m_GoalArray[2].m_X, written.m_GoalArray[2].m_X);

    // Mirroring works in place, so it is done on a copy and the loaded pose stays as the
    // reference.
    palvic::HumanPose mirrored = read;
    palvic::MirrorHumanPose(mirrored);
    // Without this check a mirror that did nothing would pass the comparison after two mirrorings.
    EXPECT_NE(mirrored.m_DoFArray[18], read.m_DoFArray[18]) << "the legs changed sides";
    palvic::MirrorHumanPose(mirrored);
    for (int m = 0; m < palvic::HumanPose::kDoFCount; ++m)
        EXPECT_NEAR(mirrored.m_DoFArray[m], read.m_DoFArray[m], 0) << "muscle " << m;
    for (int f = 0; f < palvic::HandPose::kDoFCount; ++f)
        EXPECT_EQ(mirrored.m_LeftHandPose.m_DoFArray[f], read.m_LeftHandPose.m_DoFArray[f]);
    for (int g = 0; g < palvic::HumanPose::kGoalCount; ++g)
    {
        SCOPED_TRACE(testing::Message() << "goal " << g);
        const palvic::xform& a = mirrored.m_GoalArray[g].m_X;
        const palvic::xform& b = read.m_GoalArray[g].m_X;
        EXPECT_EQ(a.t, b.t);
        // q and -q are the same rotation and mirroring may return either, so the size of the dot
        // product is compared with 1.
        EXPECT_NEAR(std::fabs(palvic::Dot4(a.q, b.q)), 1, 1e-6F);
    }
    EXPECT_NEAR(std::fabs(palvic::Dot4(mirrored.m_RootX.q, read.m_RootX.q)), 1, 1e-6F);

    palvictest::TestHuman rig;
    palvic::SkeletonPose* skeletonPose = rig.NewPose();
    // The muscles are written to the skeleton as bone rotations, and SkeletonGetDoF below reads
    // them back. The two have to be inverses for the lanes to match the pose.
    palvic::SetSkeletonFromMuscles(rig.GetHuman(), read, *skeletonPose);
    const int bones[] = {palvic::kSpine,         palvic::kLeftUpperLeg, palvic::kLeftLowerLeg, palvic::kLeftFoot,
                         palvic::kLeftToes,      palvic::kRightUpperLeg, palvic::kRightLowerLeg, palvic::kRightFoot,
                         palvic::kRightToes};
    for (int bone : bones)
    {
        SCOPED_TRACE(palvic::GetBoneName(bone));
        const palvic::float4 dof = palvic::SkeletonGetDoF(rig.GetSkeleton(), *skeletonPose, rig.Node(bone));
        const float lanes[3] = {dof.x, dof.y, dof.z};
        for (int c = 0; c < 3; ++c)
        {
            // A negative index means that this lane of the bone has no muscle, so there is nothing
            // in the pose to compare it with.
            const int muscle = palvic::HumanBoneMuscle(bone, c);
            if (muscle >= 0)
            {
                EXPECT_NEAR(lanes[c], read.m_DoFArray[muscle], 1e-4F) << "muscle " << muscle;
            }
        }
    }
}

namespace
{
// A line over the clip's two seconds.
std::vector<palvictest::HermiteKey> PalvicLoadLine(float v0, float v2)
{
    // Giving both ends the slope of the chord makes the Hermite curve a straight line: from 0 to 2
    // the slope is 1 and the value at 1 s is 1. Expected values can then be worked out by hand.
    const float slope = (v2 - v0) / 2;
    return {{0, v0, slope, slope}, {2, v2, slope, slope}};
}

// Curves at chosen slots of the clip's index array, in slot order.
using PalvicSlotKeys = std::vector<std::pair<int, std::vector<palvictest::HermiteKey>>>;

// The clip must already have its muscle clip, so this runs after EncodedClip and replaces the
// curves set there. Curves are encoded in list order, and each slot then stores the position of
// its curve in that list.
AnimationClip& PalvicSlottedClip(AnimationClip& clip, const PalvicSlotKeys& slots)
{
    ClipCurveSet curves;
    for (const auto& [slot, keys] : slots)
        curves.streamed.push_back(keys);
    palvic::ClipMuscleConstant& constant = *clip.m_MuscleClip;
    constant.m_Clip.Set(palvictest::EncodeClip(curves, clip.GetRuntimeAllocator()));
    for (size_t i = 0; i < slots.size(); ++i)
        constant.m_IndexArray[slots[i].first] = static_cast<int32_t>(i);
    return clip;
}
} // namespace

TEST_F(PalvicClipLoad, ALoadedLoopingClipMovesItsRootAcrossTheWrap)
{
    AnimationClip& clip = EncodedClip("walk", ClipCurveSet());
    // Slot 0 moves the root along X at half a unit per second, and slot 6 holds a steady 1.
    PalvicSlottedClip(clip, {{0, PalvicLoadLine(0, 1)}, {6, PalvicLoadLine(1, 1)}});
    palvic::ClipMuscleConstant& written = *clip.m_MuscleClip;
    written.m_LoopTime = true;
    written.m_KeepOriginalPositionY = false;
    // The stop position equals the value slot 0 reaches at 2 s. It is needed to join the end of
    // one loop to the start of the next.
    written.m_MotionStopX.t = palvic::float4(1, 0, 0, 0);
    const std::vector<AnimationClip*> loaded = WriteAndLoad({&clip});
    ASSERT_NE(loaded[0], nullptr);
    const palvic::ClipMuscleConstant* constant = loaded[0]->GetRuntimeClip();
    ASSERT_NE(constant, nullptr);
    ASSERT_TRUE(palvic::HasMotionCurves(*constant));
    // Two slots are filled, so two curves are counted; this count also sizes the clip memory
    // below.
    EXPECT_EQ(palvic::GetClipCurveCount(*constant), 2u);

    palvic::memory::PalvicAllocator allocator(kMemAnimation);
    palvic::ClipMemory* memory =
        palvic::CreateClipMemory(*constant->m_Clip, palvic::GetClipCurveCount(*constant), allocator);
    ASSERT_NE(memory, nullptr);
    struct Case
    {
        float previous, now, dx;
    };
    // Times are fractions of the clip, so X equals the fraction. From 0.9 to 0.1 the root covers
    // 0.1 up to the end and 0.1 from the start, 0.2 in all. From 0.1 to 0.9 is taken as a step
    // back over the wrap, -0.2 rather than 0.8. Equal times give no movement, even past the first
    // loop.
    const Case cases[] = {{0.9F, 0.1F, 0.2F}, {0.0F, 0.4F, 0.4F}, {0.1F, 0.9F, -0.2F}, {1.3F, 1.3F, 0}};
    for (const Case& c : cases)
    {
        palvic::ClipMotionInput input;
        input.m_PreviousTime = c.previous;
        input.m_Time = c.now;
        palvic::MotionOutput out;
        palvic::ComputeGenericRootMotion(*constant, input, out, *memory);
        EXPECT_NEAR(out.m_DX.t.x, c.dx, 1e-5F) << c.previous << " to " << c.now;
        EXPECT_NEAR(out.m_DX.t.z, 0, 1e-6F);
        // The position uses the fraction within the loop, so 1.3 gives 0.3.
        EXPECT_NEAR(out.m_MotionX.t.x, c.now - std::trunc(c.now), 1e-5F);
    }
    palvic::DestroyClipMemory(memory, allocator);
}

TEST_F(PalvicClipLoad, ALoadedHumanClipGivesThePoseItsCurvesHold)
{
    AnimationClip& clip = EncodedClip("wave", ClipCurveSet());
    // Slots from 42 hold the body muscles, those from 94 the left hand and those from 114 the
    // right hand, so 42 + 5 feeds muscle 5. Slots 7 and 8 give the root's X and Y, and 14 and 15
    // those of the first goal.
    PalvicSlottedClip(clip, {{7, PalvicLoadLine(0, 2)},
                             {8, PalvicLoadLine(0.9F, 0.9F)},
                             {13, PalvicLoadLine(1, 1)},
                             {14, PalvicLoadLine(-0.1F, -0.1F)},
                             {15, PalvicLoadLine(-0.8F, -0.8F)},
                             {20, PalvicLoadLine(1, 1)},
                             {42 + 5, PalvicLoadLine(0, 1)},
                             {42 + 40, PalvicLoadLine(-1, 1)},
                             {94 + 2, PalvicLoadLine(0.3F, 0.3F)},
                             {114 + 19, PalvicLoadLine(0.6F, -0.2F)}});
    clip.m_MuscleClip->m_KeepOriginalPositionY = false;
    const std::vector<AnimationClip*> loaded = WriteAndLoad({&clip});
    ASSERT_NE(loaded[0], nullptr);
    const palvic::ClipMuscleConstant* constant = loaded[0]->GetRuntimeClip();
    ASSERT_NE(constant, nullptr);
    // None of the slots used by the looping clip above is filled, so the motion has to come from
    // the human root instead.
    EXPECT_FALSE(palvic::HasMotionCurves(*constant));
    const uint32_t curveCount = palvic::GetClipCurveCount(*constant);
    ASSERT_EQ(curveCount, 10u);

    palvic::memory::PalvicAllocator allocator(kMemAnimation);
    palvic::ClipMemory* memory = palvic::CreateClipMemory(*constant->m_Clip, curveCount, allocator);
    palvic::ClipOutput* output = palvic::CreateClipOutput(curveCount, allocator);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(output, nullptr);
    palvic::ClipMotionInput input;
    // On a clip of 2 s these fractions mean 0.5 s and 1 s, where the root's X is 0.5 and 1.
    input.m_PreviousTime = 0.25F;
    input.m_Time = 0.5F;
    palvic::MotionOutput motion;
    // The motion and the pose are put into a known state first, because the clip has curves for
    // only a few of their values.
    palvic::ResetMotionOutput(motion);
    palvic::HumanPose pose;
    palvic::InitHumanPose(pose);
    // The earlier root position has to be in motion before EvaluateHumanClip runs, since the step
    // is measured from it.
    palvic::SampleHumanPreviousX(*constant, input, motion, *memory);
    // SampleClip takes seconds while input holds a fraction, so 1.0 here is the same moment as
    // m_Time 0.5.
    palvic::SampleClip(*constant->m_Clip, 1.0F, *memory, *output);
    palvic::EvaluateHumanClip(*constant, input, output->m_CurveValues.Get(), motion, pose, *memory);

    // Halfway through the clip each line is at its mean: (0 + 1) / 2 = 0.5 here, (-1 + 1) / 2 = 0
    // for muscle 40 and (0.6 - 0.2) / 2 = 0.2 for the right hand.
    EXPECT_NEAR(pose.m_DoFArray[5], 0.5F, 1e-5F);
    EXPECT_NEAR(pose.m_DoFArray[40], 0.0F, 1e-5F);
    // Muscle 6 has no curve and must be exactly 0.
    EXPECT_EQ(pose.m_DoFArray[6], 0.0F);
    EXPECT_NEAR(pose.m_LeftHandPose.m_DoFArray[2], 0.3F, 1e-5F);
    EXPECT_NEAR(pose.m_RightHandPose.m_DoFArray[19], 0.2F, 1e-5F);
    // The frame follows the root (1 m along by now), so the root itself sits at the frame.
    EXPECT_NEAR(motion.m_MotionX.t.x, 1.0F, 1e-5F);
    EXPECT_NEAR(motion.m_MotionX.t.y, 0.9F, 1e-5F);
    // The step is the root's X now less its X before, 1 - 0.5.
    EXPECT_NEAR(motion.m_DX.t.x, 0.5F, 1e-5F);
    EXPECT_NEAR(pose.m_RootX.t.x, 0.0F, 1e-5F);
    // The goal keeps the values of its curves, although the frame itself stands at 1 along X and
    // 0.9 up.
    EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.x, -0.1F, 1e-5F);
    EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.y, -0.8F, 1e-5F);
    palvic::DestroyClipOutput(output, allocator);
    palvic::DestroyClipMemory(memory, allocator);
}
