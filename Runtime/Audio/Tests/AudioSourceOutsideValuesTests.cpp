// Distances and settings from scripts and files at their extremes: zero,
// infinite and NaN values must leave the source audible and its filters sane.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioScriptCalls.h"
#include "Runtime/Audio/Tests/AudioSceneFixture.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"

using namespace audio_scene;

namespace
{
using OutsideValuesDistanceCall = void(ScriptingObjectPtr, float);

// The largest absolute sample, or 0 for an empty block. A NaN sample is passed over, because
// std::max keeps its first argument when the comparison is false, so a block of NaNs counts as
// silence and fails the audibility check.
float OutsideValuesPeak(const std::vector<float>& samples)
{
    float peak = 0;
    for (float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

class AudioOutsideValuesTest : public AudioSceneTest
{
protected:
    // Places the source and gives it a clip but does not start it; the tests call Play once their
    // settings are in. m_Clip holds a single clip, so call this once in a test.
    AudioSource& MakePlayingSource(const Vector3f& position)
    {
        GameObject& gameObject = MakeGameObject("Speaker");
        gameObject.GetTransform()->SetPosition(position);
        gameObject.Activate();
        auto* source = static_cast<AudioSource*>(AddComponent(gameObject, AudioSource::kClassID, nullptr, nullptr));
        EXPECT_NE(source, nullptr);
        m_Clip = Make<AudioClip>();
        const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5));
        EXPECT_TRUE(m_Clip->InitFromMemory(wav.data(), wav.size(), true, false, AudioClip::kDecompressOnLoad,
                                           kAudioKitSoundTypeWAV, 0));
        source->SetClip(m_Clip);
        return *source;
    }

    // The distances as a game script sets them.
    void SetDistancesFromScript(AudioSource& source, float minDistance, float maxDistance)
    {
        // Both calls are resolved before either distance changes. An ASSERT that fails here leaves
        // only this helper, not the test that called it.
        auto setMin = ResolveTypedInternalCall<OutsideValuesDistanceCall>("OrvelEngine.AudioSource::set_minDistance");
        auto setMax = ResolveTypedInternalCall<OutsideValuesDistanceCall>("OrvelEngine.AudioSource::set_maxDistance");
        ASSERT_NE(setMin, nullptr);
        ASSERT_NE(setMax, nullptr);
        // The script calls take the script-side object, which is created here if the source has
        // none yet.
        ScriptingObjectPtr scriptSource = GetOrCreateScriptObject(&source);
        ASSERT_NE(scriptSource, nullptr);
        setMin(scriptSource, minDistance);
        setMax(scriptSource, maxDistance);
    }

    // The manager as the player reads it from its settings file.
    void LoadManagerFrom(const AudioManagerValues& values)
    {
        // The old manager goes before its replacement is created. Objects made earlier in the test
        // stay alive across the swap, which the rolloff scale test below relies on.
        StopManager();
        m_Manager = static_cast<AudioManager*>(
            CreateObjectOfClass(AudioManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Manager, nullptr);
        ASSERT_TRUE(ReadBytes(AudioManagerBytes(values), 0,
                              [this](BinaryReadTransfer& transfer) { m_Manager->ReadObjectData(transfer); }));
        // The new manager is in its slot before it wakes, so whatever looks it up there while
        // waking finds this one and not an empty slot.
        SetManagerInContext(kAudioManagerSlot, m_Manager);
        // Cleared after the read and before the wake, so the tests count only what is logged from
        // the wake onwards.
        m_Log->Clear();
        m_Manager->AwakeAfterLoad(kAwakeLoadedFromFile);
        ASSERT_NE(m_Manager->GetKitSystem(), nullptr);
    }

    // The clip is deleted while the base fixture is still up. It is null in tests that never made
    // one, and it is set back to null so that no stale pointer remains.
    void TearDown() override
    {
        if (m_Clip != nullptr)
            DeleteObject(m_Clip);
        m_Clip = nullptr;
        AudioSceneTest::TearDown();
    }

    AudioClip* m_Clip = nullptr;
};
} // namespace

// Listener and source share a spot and the maximum is 0, so distance / maximum would be 0 / 0, a
// NaN. The test wants that read as the start of the curve.
TEST_F(AudioOutsideValuesTest, AZeroMaxDistanceAtTheListenerKeepsTheLowPassCutoffANumber)
{
    GameObject& ear = MakeGameObject("Ear");
    ear.Activate();
    ASSERT_NE(AddComponent(ear, AudioListener::kClassID, nullptr, nullptr), nullptr);
    AudioSource& source = MakePlayingSource(Vector3f(0, 0, 0));
    auto* lowPass = static_cast<AudioLowPassFilter*>(
        AddComponent(*source.GetGameObjectPtr(), AudioLowPassFilter::kClassID, nullptr, nullptr));
    ASSERT_NE(lowPass, nullptr);
    // The curve starts at 0.25, not at 0 or 1, so the expected cutoff cannot be mistaken for
    // either end of the range.
    lowPass->GetLevelCurve() = AnimationCurve();
    lowPass->GetLevelCurve().AddKey(Keyframe(0.0F, 0.25F));
    lowPass->GetLevelCurve().AddKey(Keyframe(1.0F, 1.0F));
    SetDistancesFromScript(source, 0.0F, 0.0F);
    ASSERT_EQ(source.GetMaxDistance(), 0.0F);

    source.Play(0);

    // 22000 - 21990 * 0.25 = 16502.5. A level of 0 would give 22000 and a level of 1 would give
    // 10.
    const float expected = 22000.0F - 21990.0F * 0.25F;
    EXPECT_FLOAT_EQ(lowPass->GetCutoffFrequency(), expected) << "the listener on the source reads the curve's start";
    // The filter's own value and the one its unit holds are separate, so both are read: a good
    // number in the filter is of no use if the unit never got it.
    float pushed = 0;
    ASSERT_EQ(lowPass->PeekDSP()->GetParameter(0, &pushed), kAudioKitOk);
    EXPECT_FLOAT_EQ(pushed, expected);
    source.Stop(true);
}

// Linear gain is (max - distance) / (max - min). An infinite maximum makes that infinity /
// infinity, and with both infinite the divisor is infinity - infinity; each is NaN unless handled
// apart.
TEST_F(AudioOutsideValuesTest, AnInfiniteLinearRolloffNeverFadesTheSource)
{
    struct Case
    {
        const char* what;
        float minDistance;
        float maxDistance;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The huge finite maximum sets the standard: (1e30 - 10) / (1e30 - 1) rounds to exactly 1 in a
    // float, so the infinite cases have to give 1 as well.
    const Case cases[] = {
        {"a merely huge maximum", 1.0F, 1e30F},
        {"an infinite maximum", 1.0F, inf},
        {"infinite minimum and maximum", inf, inf},
    };
    AudioSource& source = MakePlayingSource(Vector3f(0, 0, 10));
    source.SetRolloffMode(AudioSource::kRolloffLinear);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetDistancesFromScript(source, c.minDistance, c.maxDistance);
        source.Play(0);
        ASSERT_FALSE(source.GetMainChannel().IsNull());
        // The callback is called directly for the exact gain. The mix below then shows that the
        // kit really plays the source with it.
        EXPECT_EQ(AudioRolloffCallback(source.GetMainChannel(), 10.0F), 1.0F);
        EXPECT_GT(OutsideValuesPeak(Mix(2048)), 0.1F) << "the mixed source is heard";
        // Each case starts from a stopped source, so the next Play makes its channel with the new
        // distances in place.
        source.Stop(true);
    }
}

TEST_F(AudioOutsideValuesTest, ANaNRolloffScaleReadFromTheManagerFileIsLoggedAndTakenAsOne)
{
    AudioManagerValues values;
    values.rolloffScale = std::numeric_limits<float>::quiet_NaN();
    // Failed ASSERTs inside the helper only end the helper. This wrapper ends the test too, before
    // it uses a manager that was not set up.
    ASSERT_NO_FATAL_FAILURE(LoadManagerFrom(values));

    ASSERT_EQ(m_Log->Count(), 1u);
    EXPECT_EQ(m_Log->Entries()[0].message, "The audio manager's rolloff scale is not a number: 1 is used instead.");
    EXPECT_EQ(m_Log->Entries()[0].mode, kLogModeError);
    // The manager's own field and the scale that the mixer side reads are fetched by different
    // calls, so a repair that reached only one of them would show.
    EXPECT_EQ(m_Manager->GetRolloffScale(), 1.0F);
    EXPECT_EQ(AudioManager::GetMixerRolloffScale(), 1.0F);

    AudioSource& source = MakePlayingSource(Vector3f(0, 0, 4));
    source.Play(0);
    ASSERT_FALSE(source.GetMainChannel().IsNull());
    // The gain at 4 is 1 / (1 + 1 * (4 - 1)) = 0.25, which needs the replacement scale of 1; a NaN
    // scale would spread into the result.
    EXPECT_FLOAT_EQ(AudioRolloffCallback(source.GetMainChannel(), 4.0F), 0.25F) << "logarithmic, min distance 1";
    source.Stop(true);
}

TEST_F(AudioOutsideValuesTest, AnUnusableDopplerFactorFromTheManagerFileIsLoggedAndKeepsTheOther3DSettings)
{
    struct Case
    {
        const char* what;
        float dopplerFactor;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // All four fail the same rule, finite and 0 or more, and so share one message. The negative
    // case is finite and needs the sign check.
    const Case cases[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN()},
        {"infinite", inf},
        {"minus infinite", -inf},
        {"negative", -0.5F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioManagerValues values;
        values.dopplerFactor = c.dopplerFactor;
        // A marker for the other settings: 2 differs from the fallback of 1, so finding it in the
        // kit below proves that a bad doppler factor did not cost the file its rolloff scale.
        values.rolloffScale = 2.0F;
        ASSERT_NO_FATAL_FAILURE(LoadManagerFrom(values));

        ASSERT_EQ(m_Log->Count(), 1u);
        EXPECT_EQ(m_Log->Entries()[0].message,
                  "The audio manager's doppler factor is not a finite number of 0 or more: 1 is used instead.");
        EXPECT_EQ(m_Log->Entries()[0].mode, kLogModeError);
        EXPECT_EQ(m_Manager->GetDopplerFactor(), 1.0F);
        Mix(256);  // the mixer takes the settings sent to it
        const AudioKitSystemState kit = AudioKitGetSystemState(m_Manager->GetKitSystem());
        EXPECT_EQ(kit.dopplerScale, 1.0F);
        EXPECT_EQ(kit.rolloffScale, 2.0F) << "the file's rolloff scale still reaches the kit";
    }
}

TEST_F(AudioOutsideValuesTest, AnUnusableRolloffScaleFromTheManagerFileIsLoggedAndKeepsTheOther3DSettings)
{
    struct Case
    {
        const char* what;
        float rolloffScale;
        // A null error also means that nothing at all may be logged, which the count below checks.
        const char* error;  // none: the file's scale is used as it is
        float usedScale;
        float gainAtFour;   // logarithmic, min distance 1
    };
    const float inf = std::numeric_limits<float>::infinity();
    // NaN has its own wording, while infinities and negatives share the other, so the code must
    // tell the two kinds apart although both end at 1.
    const char* const notANumber = "The audio manager's rolloff scale is not a number: 1 is used instead.";
    const char* const outOfRange =
        "The audio manager's rolloff scale is not a finite number of 0 or more: 1 is used instead.";
    // The gain at 4 with minimum 1 is 1 / (1 + scale * 3): 0.25 at scale 1, 1 / 7 at scale 2, and
    // 1 at scale 0, where distance no longer matters. Zero is thus a usable scale and must not be
    // replaced.
    const Case cases[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN(), notANumber, 1.0F, 0.25F},
        {"infinite", inf, outOfRange, 1.0F, 0.25F},
        {"minus infinite", -inf, outOfRange, 1.0F, 0.25F},
        {"negative", -0.5F, outOfRange, 1.0F, 0.25F},
        {"zero", 0.0F, nullptr, 0.0F, 1.0F},
        {"two", 2.0F, nullptr, 2.0F, 1.0F / 7.0F},
    };
    // Not playing, so the managers replaced below only take its kit groups.
    GameObject& speaker = MakeGameObject("Speaker");
    auto* source = static_cast<AudioSource*>(AddComponent(speaker, AudioSource::kClassID, nullptr, nullptr));
    ASSERT_NE(source, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioManagerValues values;
        values.rolloffScale = c.rolloffScale;
        // The counterpart of the marker in the doppler test: a factor of 2 must reach the kit even
        // when the rolloff scale beside it is replaced.
        values.dopplerFactor = 2.0F;
        ASSERT_NO_FATAL_FAILURE(LoadManagerFrom(values));

        EXPECT_EQ(m_Log->Count(), c.error != nullptr ? 1u : 0u);
        // The count above is an EXPECT, so the test goes on after a mismatch; this condition keeps
        // the index inside the log.
        if (c.error != nullptr && m_Log->Count() == 1)
        {
            EXPECT_EQ(m_Log->Entries()[0].message, c.error);
            EXPECT_EQ(m_Log->Entries()[0].mode, kLogModeError);
        }
        EXPECT_EQ(m_Manager->GetRolloffScale(), c.usedScale);
        EXPECT_EQ(AudioManager::GetMixerRolloffScale(), c.usedScale);
        // The same source is asked under each new manager, so its gain must follow the current
        // scale and not one remembered from when it was made.
        EXPECT_FLOAT_EQ(source->RolloffGain(4.0F), c.gainAtFour);
        Mix(256);  // the mixer takes the settings sent to it
        const AudioKitSystemState kit = AudioKitGetSystemState(m_Manager->GetKitSystem());
        EXPECT_EQ(kit.rolloffScale, c.usedScale);
        EXPECT_EQ(kit.dopplerScale, 2.0F) << "the file's doppler factor still reaches the kit";
    }
}

// The kit takes a group volume of 0 to 1 and refuses any other, which would
// leave both volume-following groups at full volume.
TEST_F(AudioOutsideValuesTest, AGlobalVolumeOutsideZeroToOneFromTheManagerFileIsBroughtIntoRange)
{
    struct Case
    {
        const char* what;
        float volume;
        const char* error;
        float groupVolume;
    };
    // Only NaN is reported. Numbers are clamped without a message: -0.5 and minus infinity to 0,
    // 1.5 to 1, while 0.5 passes unchanged.
    const Case cases[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN(), "The audio manager's volume is not a number: 1 is used instead.",
         1.0F},
        {"negative", -0.5F, nullptr, 0.0F},
        {"minus infinite", -std::numeric_limits<float>::infinity(), nullptr, 0.0F},
        {"above one", 1.5F, nullptr, 1.0F},
        {"half", 0.5F, nullptr, 0.5F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioManagerValues values;
        values.volume = c.volume;
        ASSERT_NO_FATAL_FAILURE(LoadManagerFrom(values));
        EXPECT_EQ(m_Log->Count(), c.error != nullptr ? 1u : 0u);
        if (c.error != nullptr && m_Log->Count() == 1)
        {
            EXPECT_EQ(m_Log->Entries()[0].message, c.error);
            EXPECT_EQ(m_Log->Entries()[0].mode, kLogModeError);
        }
        // Only the two groups that follow the global volume are read; the ones that ignore it are
        // not part of this rule.
        for (AudioKitChannelGroup* group : {m_Manager->GetFXUseVolumeGroup(), m_Manager->GetNoFXUseVolumeGroup()})
        {
            float volume = -1;
            ASSERT_EQ(group->GetVolume(&volume), kAudioKitOk);
            EXPECT_EQ(volume, c.groupVolume);
        }
    }
}
