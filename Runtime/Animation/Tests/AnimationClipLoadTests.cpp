// Clips as the player gets them: written into a data file by the fixture
// writer, read on the loading thread through the PersistentManager, taken
// over on the main thread, and equal to the clips written.
#include <gtest/gtest.h>
#include <limits>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/TestSupport/ClipLoadFixture.h"
#include "Runtime/BaseObject/Objects.h"

namespace
{
// Tests here make clips in memory, hand them to WriteAndLoad, and compare what comes back by
// index, so results must be in the order the clips were given.
class AnimationClipLoad : public ClipLoadFixture
{
protected:
    AnimationClipLoad() : ClipLoadFixture("animation-clip-load") {}

    // Builds two kinds with the same curves and event, so one set of expected values serves both.
    // A compressed clip gets type 1 and no muscle clip size; the other gets type 3 and a size of
    // 3000.
    static AnimationClip& FilledClip(const char* name, bool compressed)
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        clip.SetName(name);
        clip.m_Compressed = compressed;
        clip.m_AnimationType = compressed ? 1 : 3;
        clip.m_SampleRate = 24;
        QuaternionCurve rotation;
        rotation.path = "Root/Arm";
        for (float time : {0.0F, 0.5F, 1.25F})
        {
            QuaternionKeyframe key;
            key.time = time;
            // 0.36 + 0.64 = 1, so this is a unit rotation, which the lossy compressed form can
            // give back within the 0.002 allowed below.
            key.value = Quaternionf(0, 0, 0.6F, 0.8F);
            rotation.curve.m_Curve.PushBack(key);
        }
        clip.m_RotationCurves.PushBack(rotation);
        Vector3Curve scale;
        scale.path = "Root";
        Vector3Keyframe scaleKey;
        // This key at 1 and the event at 0.5 lie inside the rotation keys' span of 0 to 1.25, so
        // the rotation curve alone sets the clip's range.
        scaleKey.time = 1;
        scaleKey.value = Vector3f(2, 2, 2);
        scale.curve.m_Curve.PushBack(scaleKey);
        clip.m_ScaleCurves.PushBack(scale);
        AnimationEvent event;
        event.time = 0.5F;
        event.functionName = "Hit";
        event.data = "left";
        event.intParameter = 3;
        clip.m_Events.PushBack(event);
        if (!compressed)
            clip.m_MuscleClipSize = 3000;
        return clip;
    }
};
} // namespace

TEST_F(AnimationClipLoad, ClipsReadOnTheLoadingThreadEqualTheClipsWritten)
{
    AnimationClip& plain = FilledClip("plain", false);
    AnimationClip& compressed = FilledClip("compressed", true);
    const std::vector<uint8_t> plainBody = WriteObjectBody(plain);
    const std::vector<uint8_t> compressedBody = WriteObjectBody(compressed);

    const std::vector<AnimationClip*> loaded = WriteAndLoad({&plain, &compressed});
    ASSERT_EQ(loaded.size(), 2u);
    ASSERT_NE(loaded[0], nullptr);
    ASSERT_NE(loaded[1], nullptr);
    EXPECT_EQ(FindLiveObject(loaded[0]->GetInstanceID()), loaded[0]);

    // Written again, each loaded clip gives the very bytes of the file.
    EXPECT_EQ(WriteObjectBody(*loaded[0]), plainBody);
    // For the compressed clip this asks more than a copy: the decoded keys must compress to the
    // same records again.
    EXPECT_EQ(WriteObjectBody(*loaded[1]), compressedBody);

    for (AnimationClip* clip : loaded)
    {
        SCOPED_TRACE(clip->GetName());
        ASSERT_EQ(clip->m_RotationCurves.Size(), 1u);
        const QuaternionCurve& rotation = clip->m_RotationCurves[0];
        EXPECT_STREQ(rotation.path.c_str(), "Root/Arm");
        ASSERT_EQ(rotation.curve.KeyCount(), 3);
        EXPECT_FLOAT_EQ(rotation.curve.m_Curve[2].time, 1.25F);
        // Tolerance is needed for the compressed clip, which goes through this same loop.
        EXPECT_NEAR(rotation.curve.m_Curve[1].value.z, 0.6F, 0.002F);
        EXPECT_NEAR(rotation.curve.m_Curve[1].value.w, 0.8F, 0.002F);
        ASSERT_EQ(clip->m_ScaleCurves.Size(), 1u);
        EXPECT_EQ(clip->m_ScaleCurves[0].curve.m_Curve[0].value.y, 2.0F);
        ASSERT_EQ(clip->m_Events.Size(), 1u);
        EXPECT_STREQ(clip->m_Events[0].data.c_str(), "left");
        EXPECT_EQ(clip->m_SampleRate, 24.0F);
        // A clip not yet woken reports (0, 0), so the start of 0 alone proves little; the stop of
        // 1.25 shows the range was computed.
        float start, stop;
        clip->GetRange(start, stop);
        EXPECT_EQ(start, 0.0F) << "woken on integration, so the range is computed afresh";
        EXPECT_FLOAT_EQ(stop, 1.25F);
    }
    EXPECT_TRUE(loaded[1]->m_Compressed);
    ASSERT_NE(loaded[0]->GetRuntimeClip(), nullptr);
    EXPECT_EQ(loaded[0]->GetRuntimeAllocator().BlockCapacity(0), 3000u);
    EXPECT_EQ(loaded[1]->GetRuntimeClip(), nullptr) << "a legacy clip has no runtime clip";
}

TEST_F(AnimationClipLoad, AClipOfAnUnknownKindLoadsAsALegacyClip)
{
    AnimationClip& clip = FilledClip("odd", false);
    // Types 1 to 3 are the known ones. FilledClip gave this clip a muscle size of 3000, so the
    // missing runtime clip below comes from the type and not from an empty size.
    clip.m_AnimationType = 7;
    const std::vector<AnimationClip*> loaded = WriteAndLoad({&clip});
    ASSERT_NE(loaded[0], nullptr);
    EXPECT_EQ(loaded[0]->m_AnimationType, 1);
    EXPECT_EQ(loaded[0]->GetRuntimeClip(), nullptr);
    EXPECT_TRUE(loaded[0]->GetRuntimeAllocator().IsEmpty());
}

TEST_F(AnimationClipLoad, DamagedSampleRatesAndNaNKeyTimesStillGiveAnOrderedFiniteRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float sampleRate;
        std::vector<float> spriteTimes; // one object-reference curve when not empty
        std::vector<float> floatTimes;  // one float curve when not empty
        float start;
        float stop;
    };
    // A sprite key normally lasts one frame past its time: at rate 30, a key at 3 ends at 3 +
    // 1/30. A rate that gives no usable frame length adds nothing, so 2 stays 2; -30 would
    // otherwise put the stop before the start. A NaN key time is passed over and the remaining key
    // gives both ends. In the last case the start comes from the float key at 0.5 and the stop
    // from the sprite.
    const std::vector<Case> cases = {
        {"rate 0", 0.0F, {2.0F}, {}, 2.0F, 2.0F},
        {"rate NaN", nan, {2.0F}, {}, 2.0F, 2.0F},
        {"rate below 0", -30.0F, {2.0F}, {}, 2.0F, 2.0F},
        {"rate infinite", std::numeric_limits<float>::infinity(), {2.0F}, {}, 2.0F, 2.0F},
        {"last key NaN", 30.0F, {}, {0.5F, nan}, 0.5F, 0.5F},
        {"first key NaN", 30.0F, {}, {nan, 1.5F}, 1.5F, 1.5F},
        {"NaN key beside a good curve", 30.0F, {3.0F}, {0.5F, nan}, 0.5F, 3.0F + 1.0F / 30},
    };
    // Kept in the order of the cases, since the checks match loaded[i] to cases[i].
    std::vector<AnimationClip*> written;
    for (const Case& c : cases)
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        clip.SetName(c.name);
        clip.m_SampleRate = c.sampleRate;
        if (!c.spriteTimes.empty())
        {
            PPtrCurve sprites;
            for (float time : c.spriteTimes)
                sprites.curve.PushBack(PPtrKeyframe{time, PPtr<Object>()});
            clip.m_PPtrCurves.PushBack(sprites);
        }
        if (!c.floatTimes.empty())
        {
            FloatCurve curve;
            curve.attribute = "m_A";
            for (float time : c.floatTimes)
            {
                Keyframe key;
                key.time = time;
                curve.curve.m_Curve.PushBack(key);
            }
            clip.m_FloatCurves.PushBack(curve);
        }
        written.push_back(&clip);
    }
    const std::vector<AnimationClip*> loaded = WriteAndLoad(written);
    ASSERT_EQ(loaded.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        ASSERT_NE(loaded[i], nullptr);
        // No case expects -7, so outputs left unwritten would fail.
        float start = -7, stop = -7;
        loaded[i]->GetRange(start, stop);
        EXPECT_FLOAT_EQ(start, cases[i].start);
        EXPECT_FLOAT_EQ(stop, cases[i].stop);
    }
}
