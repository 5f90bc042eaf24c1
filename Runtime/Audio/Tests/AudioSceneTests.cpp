// A level with a listener on its camera and a speaker: loaded from a data
// file through the PersistentManager, driven through the audio module's
// IAudio slots as the player loop drives them, heard in the capture sink.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/Tests/AudioSceneFixture.h"
#include "Runtime/BaseObject/GameObjects.h"

using namespace audio_scene;

namespace
{
// What varies between the loaded scenes. The defaults give the audible case: a looping clip that
// starts on awake, straight ahead of the camera. Tests override fields with designated
// initializers, which C++ accepts only in declaration order, so moving a field can break those
// calls.
struct SpeakerOptions
{
    // Four units straight ahead, so both sides are equally loud. With logarithmic rolloff from a
    // min distance of 1 the gain is 1 / 4 = 0.25, the factor the level checks use.
    Vector3f position = Vector3f(0, 0, 4);
    bool playOnAwake = true;
    bool loop = true;
    bool withClip = true;
    bool enabled = true;
};

// Adds the camera and speaker scene to the fixture. The member pointers are set by
// LoadSpeakerScene and stay null in tests that build their own game objects.
class AudioScene : public AudioSceneTest
{
protected:
    // "Camera" at the origin with the listener, "Speaker" with a source
    // playing a 1 s sine of amplitude 0.5 (min distance 1, logarithmic).
    void LoadSpeakerScene(const SpeakerOptions& options = {})
    {
        // These objects only supply the data to write. The tests work on the copies read back from
        // the file, so the source configured here is not the one m_Source ends up pointing at.
        SceneFile scene;
        GameObject& camera = scene.MakeGameObject("Camera", Vector3f(0, 0, 0));
        scene.AddComponent<AudioListener>(camera);
        GameObject& speaker = scene.MakeGameObject("Speaker", options.position);
        AudioSource& source = scene.AddComponent<AudioSource>(speaker);
        source.SetPlayOnAwake(options.playOnAwake);
        source.SetLoop(options.loop);
        source.SetEnabled(options.enabled);
        if (options.withClip)
        {
            AudioClip& clip = *Make<AudioClip>();
            scene.AddWithBody(clip, ClipBody("sine", kAudioKitSoundTypeWAV, true, AudioClip::kDecompressOnLoad,
                                             audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5))));
            scene.Keep(clip);
            source.SetClip(&clip);
        }
        // The load runs the awake queue, so a source with play on awake has already started when
        // this returns.
        WriteAndLoad(scene);
        m_Camera = LoadedGameObject("Camera");
        m_Speaker = LoadedGameObject("Speaker");
        // A failed ASSERT returns from this helper, before FindComponent would be called through a
        // null pointer.
        ASSERT_NE(m_Camera, nullptr);
        ASSERT_NE(m_Speaker, nullptr);
        m_Source = static_cast<AudioSource*>(m_Speaker->FindComponent(AudioSource::kClassID));
        m_Listener = static_cast<AudioListener*>(m_Camera->FindComponent(AudioListener::kClassID));
        ASSERT_NE(m_Source, nullptr);
        ASSERT_NE(m_Listener, nullptr);
    }

    // One player frame of audio.
    void Frame() { IAudio::Get()->StepFrame(); }

    // Borrowed pointers: the fixture's TearDown deletes the loaded game objects together with
    // their components.
    GameObject* m_Camera = nullptr;
    GameObject* m_Speaker = nullptr;
    AudioSource* m_Source = nullptr;
    AudioListener* m_Listener = nullptr;
};
} // namespace

TEST_F(AudioScene, APlayOnAwakeSineFourUnitsAwayIsHeardAtAQuarterOfItsLevel)
{
    LoadSpeakerScene();
    EXPECT_TRUE(m_Source->IsPlaying()) << "played when the scene woke";
    EXPECT_EQ(m_Manager->GetActiveListener(), m_Listener);
    // The frame step hands the positions of the ear and the source to the kit; mixing alone does
    // not run the components' updates.
    Frame();
    // Half a second at 44100 Hz holds 220 whole cycles of the 440 Hz sine, so no partial cycle
    // skews the RMS. The expected level is 0.25 * 0.3536 = 0.0884 on each side.
    const std::vector<float> out = Mix(22050);
    EXPECT_NEAR(audio_test::SideRms(out.data(), 22050, 0), 0.25 * kDrySineRms, 0.005);
    EXPECT_NEAR(audio_test::SideRms(out.data(), 22050, 1), 0.25 * kDrySineRms, 0.005);
}

TEST_F(AudioScene, AScriptFilterOnTheCameraProcessesEverythingTheListenerHears)
{
    LoadSpeakerScene();
    // The script component joins the camera at run time; the listener takes
    // the filters of its game object when it is enabled again.
    ScriptClass zeroLeft = FindScriptClassInImage(Durnex::FindOpenImage(kScriptImage), "", "ZeroLeftFilter");
    std::string error;
    auto* behaviour = static_cast<DurnexBehaviour*>(AddComponent(*m_Camera, DurnexBehaviour::kClassID, zeroLeft, &error));
    ASSERT_NE(behaviour, nullptr) << error;
    // Switching the listener off and on makes it collect the filters again, now including the
    // script added after the load.
    m_Listener->SetEnabled(false);
    m_Listener->SetEnabled(true);
    AudioKitDSP* unit = behaviour->PeekAudioFilterDSP();
    ASSERT_NE(unit, nullptr) << "made when the listener took the camera's filters";
    EXPECT_EQ(AudioKitGetDSPGroup(unit), m_Manager->GetFXIgnoreVolumeGroup());
    // Starts as true, so the check below fails if GetBypass writes nothing.
    bool bypass = true;
    unit->GetBypass(&bypass);
    EXPECT_FALSE(bypass) << "enabled with the component";
    Frame();

    const std::vector<float> out = Mix(22050);
    // The script writes exact zeros at every index that is a multiple of the channel count, which
    // is the left sample of each stereo frame. The limit can therefore be far tighter than the
    // 0.005 used for audible levels.
    EXPECT_LT(audio_test::SideRms(out.data(), 22050, 0), 1e-6) << "left zeroed by the script";
    EXPECT_NEAR(audio_test::SideRms(out.data(), 22050, 1), 0.25 * kDrySineRms, 0.005);

    // Disabled, the filter leaves the block as the kit prepared it.
    behaviour->SetEnabled(false);
    // No frame step comes between the disabling and this mix, so the bypass has to take effect at
    // once.
    const std::vector<float> after = Mix(22050);
    EXPECT_NEAR(audio_test::SideRms(after.data(), 22050, 0), 0.25 * kDrySineRms, 0.005);
}

TEST_F(AudioScene, AFilterAddedToTheListenerAtRunTimeGoesOnTheListenerGroupAtOnce)
{
    LoadSpeakerScene();
    // Unlike the script filter test, nothing switches the listener off and on here: adding the
    // component must itself put the unit on the listener's group.
    auto* lowPass = static_cast<AudioLowPassFilter*>(AddComponent(*m_Camera, AudioLowPassFilter::kClassID, nullptr, nullptr));
    ASSERT_NE(lowPass, nullptr);
    ASSERT_NE(lowPass->PeekDSP(), nullptr);
    EXPECT_EQ(AudioKitGetDSPGroup(lowPass->PeekDSP()), m_Manager->GetFXIgnoreVolumeGroup());
    bool bypass = true;
    lowPass->PeekDSP()->GetBypass(&bypass);
    EXPECT_FALSE(bypass);
}

TEST_F(AudioScene, ASourceOfADisabledComponentRefusesToPlayWithAWarning)
{
    LoadSpeakerScene(SpeakerOptions{.playOnAwake = false, .enabled = false});
    // Cleared after the load, so only what Play reports is counted.
    m_Log->Clear();
    m_Source->Play(0);
    EXPECT_FALSE(m_Source->IsPlaying());
    // An ASSERT, because reading back() below needs at least one entry in the log.
    ASSERT_EQ(m_Log->CountMessage("Can not play a disabled audio source"), 1u);
    EXPECT_EQ(m_Log->Entries().back().instanceId, m_Source->GetInstanceID());
    EXPECT_EQ(m_Log->Entries().back().mode, kLogModeWarning);
}

TEST_F(AudioScene, WithoutAClipOnlyAScriptFilterCanBeThePlayedSound)
{
    // Play on awake is off so that no attempt to play happens before the filters are in place.
    LoadSpeakerScene(SpeakerOptions{.playOnAwake = false, .withClip = false});
    // A built-in filter first: refused with the game object's name.
    AudioLowPassFilter* lowPass = static_cast<AudioLowPassFilter*>(AddComponent(*m_Speaker, AudioLowPassFilter::kClassID, nullptr, nullptr));
    ASSERT_NE(lowPass, nullptr);
    m_Log->Clear();
    m_Source->Play(0);
    EXPECT_EQ(m_Log->CountMessage("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (Speaker)."), 1u);
    EXPECT_TRUE(m_Source->GetMainChannel().IsNull());
    // Removed so that the script filter added next is the first filter on the game object, the one
    // Play looks at.
    DestroyObjectImmediate(lowPass);

    // A script filter first: its unit becomes the channel's sound.
    ScriptClass doubling = FindScriptClassInImage(Durnex::FindOpenImage(kScriptImage), "", "DoublingFilter");
    auto* behaviour = static_cast<DurnexBehaviour*>(AddComponent(*m_Speaker, DurnexBehaviour::kClassID, doubling, nullptr));
    ASSERT_NE(behaviour, nullptr);
    m_Log->Clear();
    m_Source->Play(0);
    EXPECT_EQ(m_Log->Count(), 0u);
    ASSERT_FALSE(m_Source->GetMainChannel().IsNull());
    // The source's own record and the kit's channel state are checked separately, since both must
    // name the script's unit.
    EXPECT_EQ(m_Source->GetPlayedDSP(), behaviour->PeekAudioFilterDSP());
    const AudioKitChannelState state = AudioKitGetChannelState(m_Source->GetMainChannel());
    EXPECT_EQ(state.playedDSP, behaviour->PeekAudioFilterDSP());
    EXPECT_EQ(state.group, m_Source->GetDryGroup());

    // Stopping gives the unit back.
    m_Source->Stop(true);
    EXPECT_EQ(m_Source->GetPlayedDSP(), nullptr);
}

TEST_F(AudioScene, ASourceDeletedWhilePlayingAScriptFilterGivesTheUnitBack)
{
    // The filter before the source: deleting the components last to first
    // takes the source first, and the filter's release must not reach it.
    GameObject& synth = MakeGameObject("Synth");
    synth.Activate();
    ScriptClass doubling = FindScriptClassInImage(Durnex::FindOpenImage(kScriptImage), "", "DoublingFilter");
    auto* behaviour = static_cast<DurnexBehaviour*>(AddComponent(synth, DurnexBehaviour::kClassID, doubling, nullptr));
    ASSERT_NE(behaviour, nullptr);
    auto* source = static_cast<AudioSource*>(AddComponent(synth, AudioSource::kClassID, nullptr, nullptr));
    ASSERT_NE(source, nullptr);
    auto* filter = dynamic_cast<AudioCustomFilter*>(behaviour->GetAudioFilter());
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(source->GetPlayedDSP(), nullptr) << "played on awake as the source's sound";
    ASSERT_EQ(filter->GetPlayingSource(), source);
    // Remembered now, because the source can't be asked once it is deleted.
    AudioKitDSP* unit = source->GetPlayedDSP();

    const int last = synth.GetComponentCount() - 1;
    ASSERT_EQ(synth.GetComponentAtIndex(last), source);
    // Taking out and deleting only the last component reproduces the first step of a last-to-first
    // deletion, but leaves the filter alive to be inspected.
    synth.RemoveComponentAtIndex(last);
    DeleteObject(source);
    EXPECT_EQ(filter->GetPlayingSource(), nullptr);
    EXPECT_EQ(filter->PeekDSP(), unit) << "the unit stays with its filter";
    // The rest goes with the test's game objects: the filter releases its unit alone.
}

// Two sources of one game object play its script filter in turn: the unit
// moves to the second (the first's channel ends with it), and the first keeps
// no hold on it, so destroying the filter leaves neither with a freed unit.
TEST_F(AudioScene, ASecondSourcePlayingTheSameScriptFilterTakesItFromTheFirst)
{
    GameObject& synth = MakeGameObject("Synth");
    synth.Activate();
    ScriptClass doubling = FindScriptClassInImage(Durnex::FindOpenImage(kScriptImage), "", "DoublingFilter");
    auto* behaviour = static_cast<DurnexBehaviour*>(AddComponent(synth, DurnexBehaviour::kClassID, doubling, nullptr));
    ASSERT_NE(behaviour, nullptr);
    auto* first = static_cast<AudioSource*>(AddComponent(synth, AudioSource::kClassID, nullptr, nullptr));
    auto* second = static_cast<AudioSource*>(AddComponent(synth, AudioSource::kClassID, nullptr, nullptr));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto* filter = dynamic_cast<AudioCustomFilter*>(behaviour->GetAudioFilter());
    ASSERT_NE(filter, nullptr);
    AudioKitDSP* unit = filter->PeekDSP();
    // Adding a source already plays it on awake, so the unit may have changed hands before this
    // point. The explicit Play calls fix the order: first takes the unit, then second takes it
    // away.
    first->Play(0);
    ASSERT_EQ(first->GetPlayedDSP(), unit);
    second->Play(0);
    ASSERT_EQ(second->GetPlayedDSP(), unit);
    EXPECT_EQ(filter->GetPlayingSource(), second);
    EXPECT_EQ(first->GetPlayedDSP(), nullptr) << "the first let go of the unit";
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());

    // Destroying the script takes its filter and unit along, so the source still playing it must
    // drop its pointer too.
    DestroyObjectImmediate(behaviour);
    EXPECT_EQ(second->GetPlayedDSP(), nullptr);
    EXPECT_EQ(first->GetPlayedDSP(), nullptr);
    // Stopping a source that holds neither a unit nor a clip has to be harmless.
    first->Stop(true);
    second->Play(0);
    EXPECT_FALSE(second->IsPlaying()) << "nothing left to play";
}

TEST_F(AudioScene, PlayRestartsTheMainChannelWhileOneShotsGoOnAndPlayAfterPauseResumes)
{
    // The clip loops by default, so the main channel can't run out during the mixes below.
    LoadSpeakerScene(SpeakerOptions{.playOnAwake = false});
    AudioClip* clip = m_Source->GetClip();
    ASSERT_NE(clip, nullptr);
    m_Source->Play(0);
    Frame();
    m_Source->PlayOneShot(*clip, 0.5F);
    ASSERT_EQ(m_Source->GetOneShots().size(), 1u);
    // The handle is copied, so the one-shot can still be looked up in the kit without going
    // through the source's list.
    const AudioKitChannel oneShot = m_Source->GetOneShots()[0]->channel;
    // A tenth of a second moves the main channel well past its start, so the restart below shows
    // as a return to sample 0.
    Mix(4410);
    const AudioKitChannel first = m_Source->GetMainChannel();
    const double before = AudioKitGetChannelState(first).samplePosition;
    EXPECT_GT(before, 4000.0);

    // The channel is playing, so Play replaces it. The same call further down finds it paused and
    // resumes it instead.
    m_Source->Play(0);
    const AudioKitChannel second = m_Source->GetMainChannel();
    EXPECT_FALSE(second == first) << "a new main channel";
    EXPECT_FALSE(AudioKitGetChannelState(first).valid);
    // Exactly zero, because nothing has been mixed since the new channel began.
    EXPECT_EQ(AudioKitGetChannelState(second).samplePosition, 0.0) << "from the start sample";
    EXPECT_TRUE(AudioKitGetChannelState(oneShot).valid) << "the one-shot goes on";

    // Pause: the one-shot keeps playing; Play resumes the same channel.
    Frame();
    Mix(1000);
    m_Source->Pause();
    EXPECT_FALSE(m_Source->IsPlaying());
    EXPECT_FALSE(AudioKitGetChannelState(oneShot).paused);
    const double paused = AudioKitGetChannelState(second).samplePosition;
    Mix(1000);
    // Exact equality holds because a paused channel must not advance by even a fraction of a
    // sample while the mix goes on.
    EXPECT_EQ(AudioKitGetChannelState(second).samplePosition, paused);
    m_Source->Play(0);
    EXPECT_TRUE(m_Source->GetMainChannel() == second) << "the same channel";
    EXPECT_TRUE(m_Source->IsPlaying());
    Mix(1000);
    EXPECT_GT(AudioKitGetChannelState(second).samplePosition, paused);
}

TEST_F(AudioScene, AnEndedOneShotIsFreedAtTheNextUpdateAndAnEndedMainChannelStaysListed)
{
    // Looping is off so that the clip can reach its end.
    LoadSpeakerScene(SpeakerOptions{.playOnAwake = false, .loop = false});
    AudioClip* clip = m_Source->GetClip();
    m_Source->Play(0);
    m_Source->PlayOneShot(*clip, 1.0F);
    Frame();
    ASSERT_EQ(m_Source->GetOneShots().size(), 1u);
    // The clip is 44100 samples long; the 2048 extra frames carry the mix past its end.
    Mix(44100 + 2048);  // both end
    ASSERT_EQ(m_Source->GetOneShots().size(), 1u) << "kept until the source's next update";
    Frame();
    EXPECT_TRUE(m_Source->GetOneShots().empty());
    EXPECT_TRUE(m_Source->GetMainChannel().IsNull()) << "an ended channel is forgotten";
    EXPECT_FALSE(m_Source->IsPlaying());
    // Being listed is separate from having a channel: the main channel is already gone here, yet
    // the manager still lists the source.
    EXPECT_TRUE(m_Manager->IsSourcePlayingListed(*m_Source)) << "until stopped, disabled or destroyed";
    m_Source->SetEnabled(false);
    EXPECT_FALSE(m_Manager->IsSourcePlayingListed(*m_Source));
}

// The kit refuses a whole placement whose velocity is not finite; the ear
// and the sound are both still placed, without doppler for that frame.
TEST_F(AudioScene, AListenerOrSourceWhoseVelocityIsNotFiniteIsStillPlacedWithoutDoppler)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Move
    {
        const char* name;
        Vector3f from;
        Vector3f to;
    };
    // Both cases spoil the difference between two positions. From -3e38 to 3e38 is 6e38, above the
    // float limit of about 3.4e38, so it becomes infinite; 2 minus NaN is NaN.
    const Move moves[] = {
        {"a jump too far for a float", Vector3f(-3e38F, 0, 0), Vector3f(3e38F, 0, 0)},
        {"back from a place that was not a number", Vector3f(nan, 0, 0), Vector3f(2, 0, 0)},
    };
    LoadSpeakerScene(SpeakerOptions{.loop = true});
    ASSERT_TRUE(m_Source->IsPlaying());
    // The functions ask the kit anew on each call, so the checks see what was handed over, not
    // what the transform holds.
    struct Placed
    {
        const char* name;
        Transform* mover;
        std::function<AudioKitVector()> position;
        std::function<AudioKitVector()> velocity;
    };
    const Placed placed[] = {
        {"listener", m_Camera->GetTransform(),
         [&] { return AudioKitGetListenerState(m_Manager->GetKitSystem()).position; },
         [&] { return AudioKitGetListenerState(m_Manager->GetKitSystem()).velocity; }},
        {"source", m_Speaker->GetTransform(),
         [&] { return AudioKitGetChannelState(m_Source->GetMainChannel()).position; },
         [&] { return AudioKitGetChannelState(m_Source->GetMainChannel()).velocity; }},
    };
    for (const Placed& p : placed)
    {
        const Vector3f home = p.mover->GetPosition();
        for (const Move& m : moves)
        {
            SCOPED_TRACE(std::string(p.name) + ": " + m.name);
            // Three frames are needed: one at a known finite place, one that makes m.from the last
            // position, and one that measures the move from there to m.to.
            p.mover->SetPosition(Vector3f(0, 0, 0));
            Frame();
            p.mover->SetPosition(m.from);
            Frame();
            p.mover->SetPosition(m.to);
            Frame();
            EXPECT_EQ(p.position().x, m.to.x);
            // Only the velocity is dropped, to zero; the new position must still arrive.
            EXPECT_EQ(p.velocity().x, 0.0F);
            // One unit within a frame of 1/60 s is 60 units per second. That comes out only if
            // m.to was remembered as the last position in the frame whose velocity was dropped;
            // otherwise the NaN would carry over.
            p.mover->SetPosition(m.to + Vector3f(0, 1, 0));
            Frame();
            EXPECT_FLOAT_EQ(p.velocity().y, 60.0F) << "measured again";
        }
        // Put back, with a frame to make it the last position, so the next object is tested with
        // this one in its usual place.
        p.mover->SetPosition(home);
        Frame();
    }
}

TEST_F(AudioScene, DisabledAudioIgnoresPlayRequestsSilently)
{
    // SetUp has already started a manager with audio on. It is replaced before the load, so the
    // scene wakes under the disabled one.
    StopManager();
    StartManager(true);
    LoadSpeakerScene(SpeakerOptions{.playOnAwake = false});
    m_Log->Clear();
    m_Source->Play(0);
    m_Source->PlayOneShot(*m_Source->GetClip(), 1.0F);
    EXPECT_TRUE(m_Source->GetMainChannel().IsNull());
    EXPECT_TRUE(m_Source->GetOneShots().empty());
    EXPECT_EQ(m_Log->Count(), 0u);
}

TEST_F(AudioScene, TheListenerReportsItsVelocityAndFollowsTheFixedStepUnderARigidBody)
{
    LoadSpeakerScene(SpeakerOptions{.playOnAwake = false});
    // From the origin to x = 1 in one frame of 1/60 s gives 60 units per second.
    m_Camera->GetTransform()->SetPosition(Vector3f(1, 0, 0));
    Frame();
    AudioKitListenerState state = AudioKitGetListenerState(m_Manager->GetKitSystem());
    EXPECT_FLOAT_EQ(state.velocity.x, 60.0F);
    EXPECT_FLOAT_EQ(state.velocity.y, 0.0F);
    EXPECT_FLOAT_EQ(state.velocity.z, 0.0F);
    EXPECT_FLOAT_EQ(state.position.x, 1.0F);
    // The camera hasn't moved since the last frame, so an update in this step would have reset the
    // velocity to 0. Keeping 60 shows that the step passed this listener by.
    IAudio::Get()->StepFixed();
    EXPECT_FLOAT_EQ(AudioKitGetListenerState(m_Manager->GetKitSystem()).velocity.x, 60.0F) << "no fixed-step update";

    // Another listener under a rigid body: it updates in the fixed step only.
    GameObject& rider = MakeGameObject("Rider");
    AddComponent(rider, FakeRigidbody::kClassID, nullptr, nullptr);
    rider.Activate();
    auto* riderEar = static_cast<AudioListener*>(AddComponent(rider, AudioListener::kClassID, nullptr, nullptr));
    ASSERT_NE(riderEar, nullptr);
    EXPECT_EQ(m_Manager->GetActiveListener(), riderEar) << "the most recently registered";
    // Step 1 is the fixed step and step 2 the frame step, as the two listeners' updates in this
    // test show.
    EXPECT_EQ(riderEar->GetUpdateStep(), 1);
    EXPECT_EQ(m_Listener->GetUpdateStep(), 2);
    rider.GetTransform()->SetPosition(Vector3f(0, 0.5F, 0));
    // The clock must report the fixed step for its delta to count: 0.5 units in 0.02 s is 25 units
    // per second, while the frame delta of 1/60 s would give 30.
    m_Clock.SetInFixedStep(true);
    m_Clock.SetFixedDeltaTime(0.02F);
    IAudio::Get()->StepFixed();
    m_Clock.SetInFixedStep(false);
    state = AudioKitGetListenerState(m_Manager->GetKitSystem());
    EXPECT_FLOAT_EQ(state.position.y, 0.5F);
    EXPECT_FLOAT_EQ(state.velocity.y, 25.0F);
}
