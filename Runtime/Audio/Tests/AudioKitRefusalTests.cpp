// When the kit will not make, move or play one of its objects: the kit's
// text is logged as an error, the object stays without effect, everything
// else goes on, and it is made once the kit agrees again.
#include <functional>
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/Tests/AudioSceneFixture.h"
#include "Runtime/BaseObject/GameObjects.h"

using namespace audio_scene;

namespace
{
class AudioKitRefusalTest : public AudioSceneTest
{
protected:
    // Every entry logged since the last clear is an error with the kit's text for `code`.
    void ExpectOnlyKitErrors(int code, size_t atLeast)
    {
        EXPECT_GE(m_Log->Count(), atLeast);
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
        {
            EXPECT_EQ(entry.message, AudioKitResultText(code));
            EXPECT_EQ(entry.mode, kLogModeError);
        }
    }

    static float RefusalParameter(AudioFilter& filter, int index)
    {
        float value = -1;
        EXPECT_EQ(filter.PeekDSP()->GetParameter(index, &value), kAudioKitOk);
        return value;
    }
};
} // namespace

// A filter whose unit the kit refuses, or a zone whose reverb it refuses,
// keeps the values set meanwhile and hands them over when it is enabled
// again with the kit willing.
TEST_F(AudioKitRefusalTest, AFilterOrZoneTheKitWillNotMakeIsLoggedAndMadeLaterWithItsValues)
{
    struct Case
    {
        const char* operation;
        ClassID classId;
        std::function<bool(Component&)> hasKitObject;
        std::function<void(Component&)> setValue;
        std::function<void(Component&)> expectValue;
    };
    const Case cases[] = {
        {"CreateDSPByType", AudioEchoFilter::kClassID,
         [](Component& c) { return static_cast<AudioFilter&>(c).PeekDSP() != nullptr; },
         [](Component& c) {
             static_cast<AudioEchoFilter&>(c).SetDelay(1234);
             static_cast<AudioEchoFilter&>(c).Update();
         },
         [](Component& c) { EXPECT_EQ(RefusalParameter(static_cast<AudioFilter&>(c), 0), 1234.0F); }},
        {"CreateReverb", AudioReverbZone::kClassID,
         [](Component& c) { return static_cast<AudioReverbZone&>(c).GetKitReverb() != nullptr; },
         [](Component& c) { static_cast<AudioReverbZone&>(c).m_MinDistance = 3.0F; },
         [](Component& c) {
             const AudioKitReverbState state = AudioKitGetReverbState(static_cast<AudioReverbZone&>(c).GetKitReverb());
             EXPECT_EQ(state.minDistance, 3.0F);
             EXPECT_TRUE(state.active);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        GameObject& gameObject = MakeGameObject(c.operation);
        gameObject.Activate();
        // A filter needs a source beside it.
        ASSERT_NE(AddComponent(gameObject, AudioSource::kClassID, nullptr, nullptr), nullptr);
        m_Log->Clear();
        AudioKitInjectFailure(c.operation, kAudioKitErrMemory);
        Component* component = AddComponent(gameObject, c.classId, nullptr, nullptr);
        ASSERT_NE(component, nullptr);
        ExpectOnlyKitErrors(kAudioKitErrMemory, 1);
        EXPECT_FALSE(c.hasKitObject(*component));

        // Without its kit object it still takes values, and the frame goes on.
        c.setValue(*component);
        IAudio::Get()->StepFrame();
        Mix(1024);
        EXPECT_FALSE(c.hasKitObject(*component));

        AudioKitClearInjectedFailures();
        m_Log->Clear();
        auto& behaviour = static_cast<Behaviour&>(*component);
        behaviour.SetEnabled(false);
        behaviour.SetEnabled(true);
        EXPECT_EQ(m_Log->Count(), 0u);
        ASSERT_TRUE(c.hasKitObject(*component));
        c.expectValue(*component);
    }
}

// Each of the listener's units is tried: a refusal for one leaves the next
// to be moved (and refused) on its own.
TEST_F(AudioKitRefusalTest, TheListenerTriesEveryUnitWhenTheKitRefusesToMoveOne)
{
    GameObject& ear = MakeGameObject("Ear");
    ear.Activate();
    auto* listener = static_cast<AudioListener*>(AddComponent(ear, AudioListener::kClassID, nullptr, nullptr));
    auto* echo = static_cast<AudioFilter*>(AddComponent(ear, AudioEchoFilter::kClassID, nullptr, nullptr));
    auto* chorus = static_cast<AudioFilter*>(AddComponent(ear, AudioChorusFilter::kClassID, nullptr, nullptr));
    ASSERT_TRUE(listener != nullptr && echo != nullptr && chorus != nullptr);
    struct Case
    {
        const char* operation;
        // Where the units end up: a refused removal does not stop the move.
        AudioKitChannelGroup* group;
    };
    const Case cases[] = {{"DSPRemove", m_Manager->GetFXIgnoreVolumeGroup()}, {"AddDSP", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        for (AudioFilter* filter : {echo, chorus})
            ASSERT_EQ(filter->PeekDSP()->Remove(), kAudioKitOk);
        m_Log->Clear();
        AudioKitInjectFailure(c.operation, kAudioKitErrMemory);
        listener->ApplyFilters();
        AudioKitClearInjectedFailures();
        EXPECT_EQ(m_Log->CountMessage(AudioKitResultText(kAudioKitErrMemory)), 2u) << "one error per unit";
        ExpectOnlyKitErrors(kAudioKitErrMemory, 2);
        for (AudioFilter* filter : {echo, chorus})
            EXPECT_EQ(AudioKitGetDSPGroup(filter->PeekDSP()), c.group);
    }
}

// A script filter's unit refused at creation, then its play as a source's
// sound refused: each is logged, the source neither plays nor is listed,
// and both work once the kit agrees.
TEST_F(AudioKitRefusalTest, AScriptFilterUnitTheKitWillNotMakeOrPlayIsLogged)
{
    GameObject& synth = MakeGameObject("Synth");
    synth.Activate();
    ScriptClass doubling = FindScriptClassInImage(Durnex::FindOpenImage(kScriptImage), "", "DoublingFilter");
    m_Log->Clear();
    AudioKitInjectFailure("CreateDSP", kAudioKitErrMemory);
    auto* behaviour = static_cast<DurnexBehaviour*>(AddComponent(synth, DurnexBehaviour::kClassID, doubling, nullptr));
    AudioKitClearInjectedFailures();
    ASSERT_NE(behaviour, nullptr);
    ExpectOnlyKitErrors(kAudioKitErrMemory, 1);
    ASSERT_NE(behaviour->GetAudioFilter(), nullptr);
    EXPECT_EQ(behaviour->PeekAudioFilterDSP(), nullptr);

    m_Log->Clear();
    AudioKitInjectFailure("PlayDSP", kAudioKitErrInternal);
    // Played on awake: the unit is made now, its play refused.
    auto* source = static_cast<AudioSource*>(AddComponent(synth, AudioSource::kClassID, nullptr, nullptr));
    AudioKitClearInjectedFailures();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(m_Log->Count(), 1u);
    ExpectOnlyKitErrors(kAudioKitErrInternal, 1);
    EXPECT_NE(behaviour->PeekAudioFilterDSP(), nullptr);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(m_Manager->IsSourcePlayingListed(*source));

    m_Log->Clear();
    source->Play(0);
    EXPECT_EQ(m_Log->Count(), 0u);
    ASSERT_FALSE(source->GetMainChannel().IsNull());
    EXPECT_EQ(AudioKitGetChannelState(source->GetMainChannel()).playedDSP, behaviour->PeekAudioFilterDSP());
    EXPECT_TRUE(m_Manager->IsSourcePlayingListed(*source));
    source->Stop(true);
}

// A clip whose sound the kit refused keeps the kit's text as the manager's
// last error; a source playing it, once or as a one-shot, plays nothing and
// logs nothing of its own.
TEST_F(AudioKitRefusalTest, ASourceWhoseClipHasNoSoundPlaysNothingAndLogsNothing)
{
    GameObject& speaker = MakeGameObject("Speaker");
    speaker.Activate();
    auto* source = static_cast<AudioSource*>(AddComponent(speaker, AudioSource::kClassID, nullptr, nullptr));
    ASSERT_NE(source, nullptr);
    AudioClip& clip = *Make<AudioClip>();
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
    AudioKitInjectFailure("CreateSound", kAudioKitErrFileBad);
    EXPECT_FALSE(clip.InitFromMemory(wav.data(), wav.size(), true, false, AudioClip::kDecompressOnLoad, kAudioKitSoundTypeWAV, 0));
    AudioKitClearInjectedFailures();
    EXPECT_EQ(clip.GetSound(), nullptr);
    EXPECT_EQ(m_Manager->GetLastErrorCode(), kAudioKitErrFileBad);
    EXPECT_EQ(m_Manager->GetLastErrorText(), AudioKitResultText(kAudioKitErrFileBad));

    m_Log->Clear();
    source->SetClip(&clip);
    source->Play(0);
    source->PlayOneShot(clip, 1.0F);
    IAudio::Get()->StepFrame();
    EXPECT_EQ(m_Log->Count(), 0u);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_TRUE(source->GetOneShots().empty());
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(m_Manager->IsSourcePlayingListed(*source));
    source->SetClip(nullptr);
    DeleteObject(&clip);
}
