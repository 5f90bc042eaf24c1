// Runtime clips as the player gets them: a test-side encoder writes their
// streamed, dense and constant curves into an AnimationClip's muscle clip,
// the fixture writer puts the clip in a data file, the loading thread reads
// it through the PersistentManager, and the loaded clip samples to its keys.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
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
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        clip.SetName(name);
        clip.m_AnimationType = 3;
        clip.m_MuscleClipSize = 8192;
        palvic::memory::ChainedAllocator& allocator = clip.GetRuntimeAllocator();
        clip.m_MuscleClip = allocator.Construct<palvic::ClipMuscleConstant>(16);
        clip.m_MuscleClip->m_StopTime = 2;
        clip.m_MuscleClip->m_Clip.Set(palvictest::EncodeClip(curves, allocator, words));
        return clip;
    }
};

ClipCurveSet PalvicLoadAllForms()
{
    ClipCurveSet curves;
    curves.streamed = {{{0, 0, 2, 2}, {0.5F, 1, 0, 0}, {1.5F, -1, -2, 1}, {2, 0, 0, 0}},
                       {{0.25F, 3, 1, 1}, {1, 5, 0, 3}},
                       {{0, 9, 0, 0}}};
    curves.sampleRate = 4;
    curves.beginTime = 0;
    curves.dense = {{0, 1}, {1, 3}, {4, 5}, {9, 7}, {16, 9}, {25, 11}, {36, 13}, {49, 15}, {64, 17}};
    curves.constants = {0.5F, -4, 12};
    return curves;
}

ClipCurveSet PalvicLoadStreamedOnly()
{
    ClipCurveSet curves;
    curves.streamed = {{{0, 10, 0, 0}, {1, 20, 5, 5}, {2, 10, 0, 0}}, {{0, -1, 1, 1}, {2, 1, 1, 1}}};
    return curves;
}

// The value of each curve of `curves` at `time`, the way their keys define them.
std::vector<float> PalvicLoadReference(const ClipCurveSet& curves, float time)
{
    std::vector<float> values;
    for (const std::vector<palvictest::HermiteKey>& keys : curves.streamed)
        values.push_back(palvictest::ReferenceValue(keys, time));
    if (!curves.dense.empty())
    {
        const float s = (time - curves.beginTime) * curves.sampleRate;
        const size_t last = curves.dense.size() - 1;
        const size_t a = s <= 0 ? 0 : std::min(static_cast<size_t>(s), last);
        const size_t b = std::min(a + 1, last);
        const float f = a == last ? 0.0F : s - static_cast<float>(a);
        for (size_t c = 0; c < curves.dense[0].size(); ++c)
            values.push_back(curves.dense[a][c] + f * (curves.dense[b][c] - curves.dense[a][c]));
    }
    values.insert(values.end(), curves.constants.begin(), curves.constants.end());
    return values;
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
        EXPECT_NE(clip, first.m_MuscleClip->m_Clip.Get()) << "the loaded clip's own records";
        const ClipCurveSet& curves = *curveSets[i];
        const uint32_t curveCount = palvictest::TotalCurveCount(curves);
        palvic::memory::PalvicAllocator allocator(kMemAnimation);
        palvic::ClipMemory* memory = palvic::CreateClipMemory(*clip, curveCount, allocator);
        palvic::ClipOutput* output = palvic::CreateClipOutput(curveCount, allocator);
        ASSERT_NE(memory, nullptr);
        ASSERT_NE(output, nullptr);
        // Key times and the times between them, forward and then back.
        const float times[] = {0, 0.125F, 0.25F, 0.4F, 0.5F, 0.75F, 1, 1.2F, 1.5F, 1.75F, 1.9F, 2, 1.1F, 0.3F, 0};
        for (float time : times)
        {
            SCOPED_TRACE(testing::Message() << "time " << time);
            palvic::SampleClip(*clip, time, *memory, *output);
            const std::vector<float> expected = PalvicLoadReference(curves, time);
            for (uint32_t c = 0; c < curveCount; ++c)
                EXPECT_NEAR(output->m_CurveValues[c], expected[c], 1e-4F) << "curve " << c;
        }
        palvic::DestroyClipOutput(output, allocator);
        palvic::DestroyClipMemory(memory, allocator);
    }
}

TEST_F(PalvicClipLoad, ALoadedClipWhoseStreamLacksItsClosingFrameIsRefusedWhenSampled)
{
    const ClipCurveSet curves = PalvicLoadStreamedOnly();
    const std::vector<uint32_t> open = palvictest::EncodeStream(curves.streamed, false);
    AnimationClip& clip = EncodedClip("open stream", curves, &open);
    const std::vector<AnimationClip*> loaded = WriteAndLoad({&clip});
    ASSERT_NE(loaded[0], nullptr);
    ASSERT_NE(loaded[0]->GetRuntimeClip(), nullptr) << "the data loads as stored";
    const palvic::Clip* runtime = loaded[0]->GetRuntimeClip()->m_Clip.Get();
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime->m_StreamedClip.data.Size(), open.size());
    TestSupport::LogCapture log;
    palvic::memory::PalvicAllocator allocator(kMemAnimation);
    EXPECT_EQ(palvic::CreateClipMemory(*runtime, 2, allocator), nullptr);
    EXPECT_EQ(palvic::CreateClipMemory(*runtime, 2, allocator), nullptr);
    EXPECT_EQ(log.CountContaining("no closing frame"), 1u);
}
