// Values outside what a source can take: NaN settings from scripts and from
// damaged files, and one-shot scales below zero.
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Audio/AudioScriptCalls.h"
#include "Runtime/Audio/Tests/AudioSceneFixture.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

using namespace audio_scene;

namespace
{
// NaN compares unequal to everything, itself included, so the tests below compare with the value
// that should stand in its place and never with kNaN.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class AudioSourceLimits : public AudioSceneTest
{
protected:
    // The object is active before the component arrives. The check is an EXPECT because an ASSERT
    // can only be used in a function that returns void; the same holds for MakeClip and
    // ChannelVolume.
    AudioSource& MakeSource(const char* name)
    {
        GameObject& gameObject = MakeGameObject(name);
        gameObject.Activate();
        auto* source = static_cast<AudioSource*>(AddComponent(gameObject, AudioSource::kClassID, nullptr, nullptr));
        EXPECT_NE(source, nullptr);
        return *source;
    }
    // The caller has to delete the clip. Each test here stops its source first, so no channel is
    // left playing the samples when they go.
    AudioClip& MakeClip()
    {
        AudioClip& clip = *Make<AudioClip>();
        const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
        EXPECT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kDecompressOnLoad,
                                        kAudioKitSoundTypeWAV, 0));
        return clip;
    }
    static float ChannelVolume(AudioKitChannel channel)
    {
        // Starts at -1, which no case expects, so a read that fails cannot pass for a volume of 0.
        float volume = -1;
        EXPECT_EQ(channel.GetVolume(&volume), kAudioKitOk);
        return volume;
    }
};

// Each 4-byte copy of `marker` in the body becomes a NaN.
void MarkerToNaN(std::vector<uint8_t>& body, float marker)
{
    int replaced = 0;
    // Looks at offsets that are multiples of 4 only, so a float stored elsewhere would not be
    // found. The bound keeps the last read inside the body: with 10 bytes, offsets 0 and 4 are
    // read and the last two bytes are left alone.
    for (size_t i = 0; i + 4 <= body.size(); i += 4)
    {
        float value = 0;
        std::memcpy(&value, &body[i], 4);
        if (value == marker)
        {
            std::memcpy(&body[i], &kNaN, 4);
            ++replaced;
        }
    }
    // None replaced would mean the value never reached the body in this form, and two would mean
    // that another field was overwritten as well. Either way the test would no longer check what
    // it claims to.
    EXPECT_EQ(replaced, 1) << marker;
}
} // namespace

TEST_F(AudioSourceLimits, NaNSettingsAreRefusedWithAnErrorAndTheLastValueStays)
{
    AudioSource& source = MakeSource("Speaker");
    AudioClip& clip = MakeClip();
    source.SetClip(&clip);
    // These values all differ from the defaults the next test expects (volume 1, pan 0, doppler 1,
    // distances 1 and 500), so a setter that reset the field instead of keeping it would be
    // caught.
    source.SetVolume(0.25F);
    source.SetPan(-0.5F);
    source.SetDopplerLevel(2.0F);
    source.SetMinDistance(3.0F);
    source.SetMaxDistance(30.0F);
    ScriptingObjectPtr scriptSource = GetOrCreateScriptObject(&source);
    ASSERT_NE(scriptSource, nullptr);

    typedef void SetFloatCall(ScriptingObjectPtr, float);
    struct Case
    {
        const char* scriptCall;  // null: the native setter
        const char* message;
        float (AudioSource::*get)() const;
        float kept;
    };
    const Case cases[] = {
        {"OrvelEngine.AudioSource::set_volume", "Attempt to set volume to NaN value in AudioSource::SetVolume ignored!",
         &AudioSource::GetVolume, 0.25F},
        {"OrvelEngine.AudioSource::set_dopplerLevel",
         "Attempt to set doppler level to NaN value in AudioSource::SetDopplerLevel ignored!",
         &AudioSource::GetDopplerLevel, 2.0F},
        {"OrvelEngine.AudioSource::set_minDistance",
         "Attempt to set min distance to NaN value in AudioSource::SetMinDistance ignored!",
         &AudioSource::GetMinDistance, 3.0F},
        {"OrvelEngine.AudioSource::set_maxDistance",
         "Attempt to set max distance to NaN value in AudioSource::SetMaxDistance ignored!",
         &AudioSource::GetMaxDistance, 30.0F},
        {nullptr, "Attempt to set pan to NaN value in AudioSource::SetPan ignored!", &AudioSource::GetPan, -0.5F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Cleared for each case, so that the count of one below belongs to this setter alone.
        m_Log->Clear();
        if (c.scriptCall != nullptr)
        {
            auto call = ResolveTypedInternalCall<SetFloatCall>(c.scriptCall);
            ASSERT_NE(call, nullptr);
            call(scriptSource, kNaN);
        }
        else
            source.SetPan(kNaN);
        // An ASSERT, since the lines after it index the first entry.
        ASSERT_EQ(m_Log->Count(), 1u);
        EXPECT_EQ(m_Log->Entries()[0].message, c.message);
        EXPECT_EQ(m_Log->Entries()[0].mode, kLogModeError);
        EXPECT_EQ(m_Log->Entries()[0].instanceId, source.GetInstanceID());
        EXPECT_EQ((source.*c.get)(), c.kept);
    }
    // Logarithmic gain is min / (min + scale * (distance - min)). With the kept minimum of 3 and a
    // scale of 1, that is 3 / (3 + 3) = 0.5 at distance 6; a NaN minimum would make the gain NaN.
    EXPECT_FLOAT_EQ(source.RolloffGain(6.0F), 0.5F) << "the distances still give a gain";

    // A channel made afterwards plays at the kept volume, not the kit's default.
    m_Log->Clear();
    source.Play(0);
    ASSERT_FALSE(source.GetMainChannel().IsNull());
    EXPECT_EQ(ChannelVolume(source.GetMainChannel()), 0.25F);
    EXPECT_EQ(m_Log->Count(), 0u);
    source.Stop(true);
    DeleteObject(&clip);
}

// The setters refuse NaN, so the test cannot store one directly. It writes a source with marker
// values, patches the written bytes and loads the result.
TEST_F(AudioSourceLimits, NaNsReadFromAFileTakeTheDefaults)
{
    SceneFile scene;
    GameObject& speaker = scene.MakeGameObject("Speaker", Vector3f(0, 0, 0));
    auto* written = SceneFile::Make<AudioSource>();
    ASSERT_NE(written, nullptr);
    speaker.AddComponentInternal(written);
    written->SetPlayOnAwake(false);
    // Values found nowhere else in the body, each replaced by a NaN.
    written->SetVolume(0.171875F);
    written->SetPitch(0.359375F);
    written->SetDopplerLevel(0.671875F);
    written->SetPan(0.828125F);
    written->SetMinDistance(3.140625F);
    written->SetMaxDistance(77.5625F);
    // The mapper is shared state: the scene stands in for it only while the body is written, and
    // the previous one goes back before anything else runs.
    PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
    SetPersistentReferenceMapper(&scene);
    std::vector<uint8_t> body = WriteObjectBody(*written);
    SetPersistentReferenceMapper(previous);
    for (float marker : {0.171875F, 0.359375F, 0.671875F, 0.828125F, 3.140625F, 77.5625F})
        MarkerToNaN(body, marker);
    scene.AddWithBody(*written, body);
    WriteAndLoad(scene);

    auto* loaded = static_cast<AudioSource*>(LoadedGameObject("Speaker")->FindComponent(AudioSource::kClassID));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetVolume(), 1.0F);
    EXPECT_EQ(loaded->GetPitch(), 1.0F);
    EXPECT_EQ(loaded->GetDopplerLevel(), 1.0F);
    EXPECT_EQ(loaded->GetPan(), 0.0F);
    EXPECT_EQ(loaded->GetMinDistance(), 1.0F);
    EXPECT_EQ(loaded->GetMaxDistance(), 500.0F);
    // With the default minimum of 1, distance 4 gives 1 / (1 + 3) = 0.25, so the repaired
    // distances work in the gain and not just in the getters.
    EXPECT_FLOAT_EQ(loaded->RolloffGain(4.0F), 0.25F);

    // The repaired values apply without an error at each play.
    AudioClip& clip = MakeClip();
    loaded->SetClip(&clip);
    m_Log->Clear();
    loaded->Play(0);
    ASSERT_FALSE(loaded->GetMainChannel().IsNull());
    EXPECT_EQ(ChannelVolume(loaded->GetMainChannel()), 1.0F);
    EXPECT_EQ(m_Log->Count(), 0u);
    loaded->Stop(true);
    DeleteObject(&clip);
}

TEST_F(AudioSourceLimits, AOneShotIsNeverLouderThanItsScaleAsks)
{
    AudioSource& source = MakeSource("Speaker");
    AudioClip& clip = MakeClip();
    source.SetVolume(0.5F);
    struct Case
    {
        float scale;
        float volume;
    };
    // The product of source volume and scale is what gets clamped, not the scale. 0.5 * 4 = 2
    // becomes 1, where clamping the scale first would give 0.5. A negative or NaN scale gives
    // silence.
    const Case cases[] = {{0.5F, 0.25F}, {4.0F, 1.0F}, {-1.0F, 0.0F}, {kNaN, 0.0F}};
    for (const Case& c : cases)
        source.PlayOneShot(clip, c.scale);
    // One record for each call, in call order, so index i pairs a record with its case. The ASSERT
    // guards the indexing below.
    ASSERT_EQ(source.GetOneShots().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].scale);
        EXPECT_EQ(ChannelVolume(source.GetOneShots()[i]->channel), cases[i].volume);
    }
    source.Stop(true);
    DeleteObject(&clip);
}

TEST_F(AudioSourceLimits, TheLongestScriptDelayWaitsThroughAPauseWithoutWrapping)
{
    AudioSource& source = MakeSource("Speaker");
    AudioClip& clip = MakeClip();
    source.SetClip(&clip);
    typedef void PlayCall(ScriptingObjectPtr, uint64_t);
    auto play = ResolveTypedInternalCall<PlayCall>("OrvelEngine.AudioSource::Play");
    ASSERT_NE(play, nullptr);
    // The largest 64-bit delay, 2^64 - 1. Adding even one frame to it would wrap round to 0 and
    // start the sound at once.
    play(GetOrCreateScriptObject(&source), ~uint64_t(0));
    IAudio::Get()->StepFrame();
    // The kit hands out the start time as two 32-bit halves. The high half is widened before the
    // shift, as shifting a 32-bit value by 32 is undefined.
    auto start = [&source] {
        unsigned int high = 0, low = 0;
        EXPECT_EQ(source.GetMainChannel().GetDelay(kAudioKitDelayStart, &high, &low), kAudioKitOk);
        return (uint64_t(high) << 32) | low;
    };
    EXPECT_EQ(start(), ~uint64_t(0));
    // 512 frames pass while paused. If the pause were simply added to the start time, 2^64 - 1 +
    // 512 would wrap to 511, and the sound would begin inside the block mixed below.
    IAudio::Get()->PauseAll(true);
    Mix(512);
    IAudio::Get()->PauseAll(false);
    EXPECT_EQ(start(), ~uint64_t(0));
    const std::vector<float> block = Mix(512);
    // Exactly zero, not merely quiet: the start time still lies ahead, so no sample of the clip
    // may reach the mix.
    EXPECT_EQ(audio_test::SideRms(block.data(), 512, 0), 0.0);
    source.Stop(true);
    DeleteObject(&clip);
}
