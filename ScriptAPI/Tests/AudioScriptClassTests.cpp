// The audio script classes on the player's start-up: game code finds a
// speaker of a loaded level, sets up its AudioSource and plays clips
// through it, and script filters run on the kit's mixer; what they do is
// heard in the capture output.
#include <cmath>
#include <limits>
#include <thread>
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "ScriptAPI/NameAndFlags.h"
#include "ScriptAPI/Tests/AudioScriptFixture.h"

namespace AudioScriptClassTests
{
using namespace AudioScriptTest;

namespace
{
// Full names of the internal calls the script classes rely on. The first test looks each one up
// twice, in the manifest and in the resolver, so a name that is listed but has no function behind
// it fails as well.
const char* const kAudioCalls[] = {
    "OrvelEngine.AudioClip::get_length",
    "OrvelEngine.AudioSource::get_volume",
    "OrvelEngine.AudioSource::set_volume",
    "OrvelEngine.AudioSource::get_pitch",
    "OrvelEngine.AudioSource::set_pitch",
    "OrvelEngine.AudioSource::get_clip",
    "OrvelEngine.AudioSource::set_clip",
    "OrvelEngine.AudioSource::Play",
    "OrvelEngine.AudioSource::INTERNAL_CALL_Pause",
    "OrvelEngine.AudioSource::get_isPlaying",
    "OrvelEngine.AudioSource::PlayOneShot",
    "OrvelEngine.AudioSource::set_loop",
    "OrvelEngine.AudioSource::set_playOnAwake",
    "OrvelEngine.AudioSource::set_dopplerLevel",
    "OrvelEngine.AudioSource::set_minDistance",
    "OrvelEngine.AudioSource::set_maxDistance",
    "OrvelEngine.AudioSource::set_rolloffMode",
};

// The tests count log entries by this text, so a change of the engine's wording has to be made
// here too.
constexpr const char* kDeprecatedDelay = "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!";
constexpr const char* kDisabledSource = "Can not play a disabled audio source";
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The defaults give an enabled speaker with no filter. filterEnabled counts for something just
// when filterOnSpeaker is set, since the script is not added otherwise.
struct LevelOptions
{
    bool speakerEnabled = true;
    bool filterOnSpeaker = false;
    bool filterEnabled = true;
};

// A level as a game ships one: "Camera" with the listener, "Speaker" with
// a 2D source holding the one-second Ogg Vorbis tone "tone" (another clip,
// "chime", and a clip without sound, "empty", in the same file), and
// optionally a silencing script filter beside the source.
class AudioScriptClasses : public Fixture
{
protected:
    // Builds the level in a local SceneFile, writes it out and loads it. The objects made here are
    // the ones written, not the ones loaded, so tests fetch theirs through Speaker() and Clip()
    // afterwards.
    void LoadLevel(const LevelOptions& options = {})
    {
        SceneFile level;
        GameObject& camera = level.MakeGameObject("Camera");
        level.AddComponent<AudioListener>(camera);
        GameObject& speaker = level.MakeGameObject("Speaker");
        ::AudioSource& source = level.AddComponent<::AudioSource>(speaker);
        // Keeps the source silent until a script call starts it. The tests that expect silence or
        // a false get_isPlaying before Play depend on this.
        source.SetPlayOnAwake(false);
        source.SetEnabled(options.speakerEnabled);
        ::AudioClip& tone = level.AddClip("tone", kAudioKitSoundTypeOggVorbis, audio_test::MonoOgg(audio_test::Sine(440, 44100, 0.5)));
        source.SetClip(&tone);
        // 22050 samples at 44100 a second last half a second, against one second for "tone", so
        // the two clips can be told apart by length as well as by name.
        level.AddClip("chime", kAudioKitSoundTypeOggVorbis, audio_test::MonoOgg(audio_test::Sine(880, 22050, 0.25)));
        // Has no encoded bytes at all, which is the case the zero-length test needs.
        level.AddClip("empty", kAudioKitSoundTypeOggVorbis, {});
        if (options.filterOnSpeaker)
            level.AddScript(speaker, "SilencingFilter", options.filterEnabled);
        WriteAndLoad(level);
    }

    // The speaker's source as game code finds it.
    static Ref<E::AudioSource> Speaker()
    {
        // Declared outside the lambda so that the reference outlives the Script call that fills
        // it. The check below is an EXPECT because a fatal assertion cannot be used in a function
        // that returns a value.
        Ref<E::AudioSource> source;
        Script([&] { source = E::GameObject::Find(S("Speaker"))->GetComponent<E::AudioSource>(); });
        EXPECT_TRUE(E::Object::op_Implicit(source));
        return source;
    }

    // A clip of the level by name, as its script object.
    static Ref<E::AudioClip> Clip(const char* name)
    {
        // Goes through the loaded clips on the engine's side and returns the first whose name
        // matches. GetOrCreateScriptObject hands back the clip's existing script object if there
        // is one, which is why tests may compare the result with get_clip() by pointer.
        std::vector<::Object*> clips;
        FindAllObjectsOfClass(::AudioClip::kClassID, &clips, true);
        for (::Object* clip : clips)
            if (std::string(static_cast<::AudioClip*>(clip)->GetName()) == name)
                return Ref<E::AudioClip>(static_cast<E::AudioClip*>(GetOrCreateScriptObject(clip)));
        // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with a
        // null reference.
        ADD_FAILURE() << "no clip " << name;
        return nullptr;
    }

    // Needs a source whose engine object is still alive, because the pointer is dereferenced at
    // once. Take it after LoadLevel and don't use it once the source is destroyed.
    static ::AudioSource& NativeOf(const Ref<E::AudioSource>& source) { return *Native<::AudioSource>(source); }

    // Root mean square over both channels together. A steady sine of amplitude 0.5 gives about
    // 0.35 and silence gives 0, so the thresholds in the tests sit far from both. An empty buffer
    // counts as silence, which avoids dividing zero by zero.
    static double Rms(const std::vector<float>& stereo)
    {
        double sum = 0;
        for (float sample : stereo)
            sum += double(sample) * sample;
        return stereo.empty() ? 0 : std::sqrt(sum / double(stereo.size()));
    }
};
} // namespace

// Setters are called on the script object and mostly read back from the engine's object, so a call
// bound to the wrong function shows up even if its getter is wrong in the same way.
TEST_F(AudioScriptClasses, EveryAudioCallIsRegisteredAndReachedThroughTheScriptClasses)
{
    for (const char* name : kAudioCalls)
    {
        // A name that is found has an index of zero or more, so 0 is a valid hit.
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
    LoadLevel();
    Ref<E::AudioSource> source = Speaker();
    ::AudioSource& native = NativeOf(source);
    Ref<E::AudioClip> tone = Clip("tone");
    Ref<E::AudioClip> chime = Clip("chime");
    Script([&] {
        EXPECT_NEAR(tone->get_length(), 1.0F, 1e-3F);
        EXPECT_NEAR(chime->get_length(), 0.5F, 1e-3F);
        EXPECT_EQ(source->get_clip().Get(), tone.Get()) << "the clip's one script object";

        // The values set in this test are exact in binary and lie within the ranges the setters
        // accept, so they can be compared with plain equality and come back unclamped.
        source->set_volume(0.25F);
        EXPECT_EQ(source->get_volume(), 0.25F);
        EXPECT_EQ(native.GetVolume(), 0.25F);
        source->set_pitch(1.5F);
        EXPECT_EQ(source->get_pitch(), 1.5F);
        source->set_loop(true);
        EXPECT_TRUE(native.GetLoop());
        source->set_playOnAwake(true);
        EXPECT_TRUE(native.GetPlayOnAwake());
        source->set_dopplerLevel(2.0F);
        EXPECT_EQ(native.GetDopplerLevel(), 2.0F);
        // The maximum of 30 lies above the minimum of 2 and is therefore kept. The clamping test
        // covers a maximum below the minimum.
        source->set_minDistance(2.0F);
        source->set_maxDistance(30.0F);
        EXPECT_EQ(native.GetMinDistance(), 2.0F);
        EXPECT_EQ(native.GetMaxDistance(), 30.0F);
        source->set_rolloffMode(E::AudioRolloffMode::Linear);
        EXPECT_EQ(native.GetRolloffMode(), ::AudioSource::kRolloffLinear);

        source->set_clip(chime);
        EXPECT_EQ(native.GetClip(), Native<::AudioClip>(chime));
        EXPECT_EQ(source->get_clip().Get(), chime.Get());
        // Null is a legal value and leaves the source without a clip. The tone is put back
        // afterwards so that Play below has something to play.
        source->set_clip(nullptr);
        EXPECT_EQ(source->get_clip().Get(), nullptr);
        source->set_clip(tone);

        EXPECT_FALSE(source->get_isPlaying());
        source->Play();
        EXPECT_TRUE(source->get_isPlaying());
        // A paused source reports that it is not playing, just like a stopped one. The engine's
        // paused flag is what tells the two apart.
        source->Pause();
        EXPECT_FALSE(source->get_isPlaying());
        EXPECT_TRUE(native.IsPausedBySource());
        source->PlayOneShot(chime, 0.5F);
        // Guards the index on the next line. Inside a lambda a fatal assertion leaves the lambda
        // only, and the test goes on after the Script call.
        ASSERT_EQ(native.GetOneShots().size(), 1u);
        EXPECT_EQ(native.GetOneShots()[0]->volumeScale, 0.5F);
    });
    // The log is not cleared in this test, so a warning from any of the calls above is counted
    // here.
    EXPECT_EQ(m_Log->Count(), 0u) << "no call warned";
}

// Follows a delay from the script argument, through the stored m_ScheduledDelay, to the start
// clock of the channel, which is read after StepFrame.
TEST_F(AudioScriptClasses, PlayWithoutADelayIsADelayOfZeroAndADelayCountsSamplesFromNow)
{
    LoadLevel();
    Ref<E::AudioSource> source = Speaker();
    ::AudioSource& native = NativeOf(source);

    Script([&] { source->Play(); });
    EXPECT_EQ(m_Log->Count(), 0u) << "no delay, no warning";
    EXPECT_EQ(native.m_ScheduledDelay, 0.0);
    Mix(4096);
    IAudio::Get()->StepFrame();
    EXPECT_FALSE(native.m_HasScheduledStart) << "a delay of 0 starts at once";

    // The clock has run a while: the delay still counts from now.
    Mix(8192);
    // Read after the last mix and before Play. Nothing is mixed in between, so this is the clock
    // value the delay must be added to.
    const uint64_t now = m_Audio->GetDSPClock();
    // The two mixes above come to 4096 + 8192 = 12288 frames, past the 11025 asked for. With a
    // clock near zero, a delay counted from now would look the same as one counted from the
    // beginning.
    ASSERT_GT(now, 44100u / 4);
    Script([&] { source->Play(44100); });
    ASSERT_EQ(m_Log->CountMessage(kDeprecatedDelay), 1u);
    EXPECT_EQ(m_Log->Entries().back().mode, kLogModeWarning);
    EXPECT_EQ(m_Log->Entries().back().instanceId, native.GetInstanceID());
    // A delay in samples is stored as seconds with a minus sign: 44100 samples at 44100 a second
    // become -1.0. The sign marks the value as counted from the present clock.
    EXPECT_EQ(native.m_ScheduledDelay, -1.0) << "one second, relative";
    IAudio::Get()->StepFrame();
    // If the clock stood at 12288, the channel would start at 56388.
    EXPECT_EQ(AudioKitGetChannelState(native.GetMainChannel()).startClock, now + 44100u);
    // 4096 frames are well short of the 44100 to wait, so the whole buffer must be zero. A frame
    // holds two samples, hence 8192 floats.
    EXPECT_TRUE(Mix(4096) == std::vector<float>(8192, 0.0F)) << "still waiting";

    // Clears the earlier warning, so the count below belongs to Play(0) alone. An explicit zero
    // has to behave like the call without an argument.
    m_Log->Clear();
    Script([&] { source->Play(0); });
    EXPECT_EQ(m_Log->Count(), 0u);
    EXPECT_EQ(native.m_ScheduledDelay, 0.0);
}

TEST_F(AudioScriptClasses, PlayOneShotPlaysAtFullScaleAndANullClipDoesNothing)
{
    LoadLevel();
    Ref<E::AudioSource> source = Speaker();
    ::AudioSource& native = NativeOf(source);
    Ref<E::AudioClip> chime = Clip("chime");
    Script([&] {
        // Tries null both with the default scale and with a scale given, since the two calls pass
        // different arguments to the engine.
        source->PlayOneShot(nullptr);
        source->PlayOneShot(Ref<E::AudioClip>(), 0.3F);
    });
    EXPECT_TRUE(native.GetOneShots().empty());
    EXPECT_EQ(m_Log->Count(), 0u);

    Script([&] {
        source->set_volume(0.5F);
        source->PlayOneShot(chime);
    });
    ASSERT_EQ(native.GetOneShots().size(), 1u);
    // The scale and the source's volume are kept apart: set_volume(0.5) leaves volumeScale at 1
    // and shows up in the channel's volume, checked below.
    EXPECT_EQ(native.GetOneShots()[0]->volumeScale, 1.0F);
    EXPECT_FALSE(source->get_isPlaying()) << "a one-shot is not the source's own sound";
    EXPECT_EQ(AudioKitGetChannelState(native.GetOneShots()[0]->channel).volume, 0.5F);
    // A quarter of a second, half the length of the chime, so the one-shot is still sounding when
    // the buffer ends.
    const std::vector<float> out = FrameAndMix(11025);
    EXPECT_GT(Rms(out), 0.01) << "the one-shot is heard";
}

TEST_F(AudioScriptClasses, ADisabledSourceRefusesBothPlaysWithAWarning)
{
    LoadLevel(LevelOptions{.speakerEnabled = false});
    Ref<E::AudioSource> source = Speaker();
    ::AudioSource& native = NativeOf(source);
    Ref<E::AudioClip> chime = Clip("chime");
    Script([&] {
        source->Play();
        source->PlayOneShot(chime);
        EXPECT_FALSE(source->get_isPlaying());
    });
    EXPECT_TRUE(native.GetOneShots().empty());
    // One warning for Play and one for PlayOneShot. Both use the same text and name the source by
    // its instance id.
    EXPECT_EQ(m_Log->CountMessage(kDisabledSource), 2u);
    EXPECT_EQ(m_Log->Entries().back().instanceId, native.GetInstanceID());
    EXPECT_EQ(m_Log->CountMessage(kDeprecatedDelay), 0u);
    EXPECT_TRUE(Mix(2048) == std::vector<float>(4096, 0.0F));

    m_Log->Clear();
    Script([&] {
        // Enabling and playing within one script call must work, with no frame step between them.
        source->set_enabled(true);
        source->Play();
        EXPECT_TRUE(source->get_isPlaying());
    });
    EXPECT_EQ(m_Log->Count(), 0u);
}

TEST_F(AudioScriptClasses, SettersClampWhatTheEngineCannotUseAndPitchIgnoresNonFiniteValues)
{
    LoadLevel();
    Ref<E::AudioSource> source = Speaker();
    ::AudioSource& native = NativeOf(source);

    // A pitch that is not finite is dropped rather than clamped. Both infinities share one message
    // and NaN has its own.
    struct PitchCase
    {
        float value;
        const char* warning;
    };
    const PitchCase pitches[] = {
        {kInfinity, "Attempt to set pitch to infinite value from script ignored!"},
        {-kInfinity, "Attempt to set pitch to infinite value from script ignored!"},
        {kNaN, "Attempt to set pitch to NaN value from script ignored!"},
    };
    // A known value to survive the rejected ones. The loop reads it back after each attempt, so a
    // bad value that slipped through would be caught at its own case.
    Script([&] { source->set_pitch(0.75F); });
    for (const PitchCase& c : pitches)
    {
        SCOPED_TRACE(c.value);
        m_Log->Clear();
        Script([&] { source->set_pitch(c.value); });
        // Counts all entries, not just the expected text, so a second warning for the same call
        // fails too.
        ASSERT_EQ(m_Log->Count(), 1u);
        EXPECT_EQ(m_Log->CountMessage(c.warning), 1u);
        EXPECT_EQ(m_Log->Entries().back().mode, kLogModeWarning);
        EXPECT_EQ(m_Log->Entries().back().instanceId, native.GetInstanceID());
        Script([&] { EXPECT_EQ(source->get_pitch(), 0.75F) << "unchanged"; });
    }

    // Pairs a script setter with the engine getter that reads the same property, so the loop sees
    // what the engine stored and not what the script side reports.
    struct ClampCase
    {
        const char* what;
        void (E::AudioSource::*set)(float);
        float value;
        float (::AudioSource::*read)() const;
        float expected;
    };
    // The cases fix these ranges: volume from 0 to 1, Doppler level from 0 to 5, and a minimum
    // distance that is not negative. A volume of 1.5 is stored as 1 and one of -0.5 as 0.
    const ClampCase clamps[] = {
        {"volume above 1", &E::AudioSource::set_volume, 1.5F, &::AudioSource::GetVolume, 1.0F},
        {"volume below 0", &E::AudioSource::set_volume, -0.5F, &::AudioSource::GetVolume, 0.0F},
        {"doppler above 5", &E::AudioSource::set_dopplerLevel, 9.0F, &::AudioSource::GetDopplerLevel, 5.0F},
        {"doppler below 0", &E::AudioSource::set_dopplerLevel, -1.0F, &::AudioSource::GetDopplerLevel, 0.0F},
        {"negative minimum", &E::AudioSource::set_minDistance, -2.0F, &::AudioSource::GetMinDistance, 0.0F},
    };
    for (const ClampCase& c : clamps)
    {
        SCOPED_TRACE(c.what);
        // The raw pointer from Get() is needed because ->* is applied to it, and the outer
        // parentheses because a call binds tighter than ->*.
        Script([&] { (source.Get()->*c.set)(c.value); });
        EXPECT_EQ((native.*c.read)(), c.expected);
    }

    // The order matters: the minimum of 4 is in place when 3 arrives as the maximum, so the
    // maximum is raised to 4 and the minimum stays.
    Script([&] {
        source->set_minDistance(4.0F);
        source->set_maxDistance(3.0F);
    });
    EXPECT_EQ(native.GetMinDistance(), 4.0F);
    EXPECT_EQ(native.GetMaxDistance(), 4.0F) << "a maximum below the minimum becomes the minimum";

    // The playing channel follows.
    Script([&] {
        source->Play();
        source->set_volume(2.0F);
    });
    // Set to 2 while playing, the volume reaches the channel already clamped to 1, without another
    // Play.
    EXPECT_EQ(AudioKitGetChannelState(native.GetMainChannel()).volume, 1.0F);
}

TEST_F(AudioScriptClasses, AClipWithoutSoundIsZeroSecondsLong)
{
    LoadLevel();
    Ref<E::AudioClip> empty = Clip("empty");
    // Having no sound data gives a plain zero, so game code can ask for the length without a
    // check.
    Script([&] { EXPECT_EQ(empty->get_length(), 0.0F); });
}

// Starts both kinds of sound, the source's own and a one-shot, because set_clip has to treat them
// alike: both go on when the clip is the same and both stop when it changes.
TEST_F(AudioScriptClasses, SettingTheSameClipKeepsPlayingAndAnotherStopsTheSourceAndItsOneShots)
{
    LoadLevel();
    Ref<E::AudioSource> source = Speaker();
    ::AudioSource& native = NativeOf(source);
    Ref<E::AudioClip> tone = Clip("tone");
    Ref<E::AudioClip> chime = Clip("chime");
    Script([&] {
        source->Play();
        source->PlayOneShot(chime);
        source->set_clip(tone);
        EXPECT_TRUE(source->get_isPlaying()) << "the same clip changes nothing";
    });
    EXPECT_EQ(native.GetOneShots().size(), 1u);

    Script([&] {
        source->set_clip(chime);
        EXPECT_FALSE(source->get_isPlaying());
    });
    EXPECT_TRUE(native.GetOneShots().empty()) << "one-shots stopped with it";
    EXPECT_EQ(native.GetClip(), Native<::AudioClip>(chime));
    EXPECT_TRUE(FrameAndMix(2048) == std::vector<float>(4096, 0.0F));
}

// RaisedBy returns the exception a call raised, or null if it raised none. Both a null reference
// and a script object whose engine object is gone must end in the same exception.
TEST_F(AudioScriptClasses, ANullOrDestroyedReceiverRaisesTheNullReferenceException)
{
    LoadLevel();
    Ref<E::AudioSource> source = Speaker();
    Ref<E::AudioClip> tone = Clip("tone");
    EXPECT_EQ(ClassNameOf(RaisedBy([] { Ref<E::AudioSource>()->get_volume(); })), "System.NullReferenceException");
    EXPECT_EQ(ClassNameOf(RaisedBy([] { Ref<E::AudioClip>()->get_length(); })), "System.NullReferenceException");

    // Destroys the engine's object while the script object stays held by the reference, so the
    // calls below still have a receiver to be made on.
    Script([&] { E::Object::DestroyImmediate(source); });
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { source->Play(); })), "System.NullReferenceException");
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { source->Pause(); })), "System.NullReferenceException");
    // The clip passed here is alive, so the exception comes from the source and not from the
    // argument.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { source->PlayOneShot(tone); })), "System.NullReferenceException");
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { source->get_volume(); })), "System.NullReferenceException");
    // A pitch the engine would ignore anyway only warns, with no source to point at.
    m_Log->Clear();
    // The pitch is checked before the source is looked up. NaN therefore ends in a warning with
    // instance id 0, while the finite pitch at the end gets as far as the lookup and raises.
    EXPECT_EQ(RaisedBy([&] { source->set_pitch(kNaN); }), nullptr);
    ASSERT_EQ(m_Log->CountMessage("Attempt to set pitch to NaN value from script ignored!"), 1u);
    EXPECT_EQ(m_Log->Entries().back().instanceId, 0);
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { source->set_pitch(1.0F); })), "System.NullReferenceException");
}


TEST_F(AudioScriptClasses, TheSampleInvokersDoNothingWithoutACallbackAndCallTheSetOne)
{
    LoadLevel();
    Ref<E::AudioClip> tone = Clip("tone");
    Script([&] {
        // One block is used for the whole test, so what a reader leaves in it is what the next one
        // finds.
        Ref<Durnex::Array<float>> block = Durnex::Array<float>::New(4);
        block->Data()[0] = 0.5F;
        // With no callback set, both invokers return quietly and the block keeps its 0.5.
        tone->InvokeSampleReader(block);
        tone->InvokeSamplePosition(7);
        EXPECT_EQ(block->Data()[0], 0.5F);

        Ref<SampleListener> first = Durnex::New<SampleListener>();
        Ref<SampleListener> second = Durnex::New<SampleListener>();
        // A position that no call here passes, so the check further down can tell that Moved has
        // not run.
        first->lastPosition = -1;
        // Two readers, called in the order they subscribed: the second sees
        // what the first wrote.
        tone->m_SampleReaderCallback = E::AudioSampleReaderHandler::Combine(
            E::AudioSampleReaderHandler::Create<&SampleListener::Read>(first),
            E::AudioSampleReaderHandler::Create<&SampleListener::Read>(second));
        // Traced through: the first reader finds 0.5 and leaves 1.5, the second finds 1.5 and
        // leaves 2.5. In the opposite order the two firstSample values would be swapped.
        tone->InvokeSampleReader(block);
        EXPECT_EQ(first->calls, 1);
        EXPECT_EQ(first->firstSample, 0.5F);
        EXPECT_EQ(second->firstSample, 1.5F);
        EXPECT_EQ(block->Data()[0], 2.5F) << "in place";
        EXPECT_EQ(first->lastPosition, -1) << "the position callback is still unset";

        tone->m_SamplePositionCallback = E::AudioSamplePositionHandler::Create<&SampleListener::Moved>(first);
        tone->InvokeSamplePosition(4410);
        // Read and Moved share one counter: the first listener has had one of each, the second
        // just the one Read.
        EXPECT_EQ(first->calls, 2);
        EXPECT_EQ(first->lastPosition, 4410);
        EXPECT_EQ(second->calls, 1);
    });
}

// Needs neither a level nor the audio kit, so it does without the fixture.
TEST(NameAndFlagsScript, TheNameAndBitZeroOfTheFlags)
{
    // 6 is 110 in binary, with bit 0 clear, and 7 is 111, with it set. The higher bits are the
    // same in both and must not affect the answer.
    E::NameAndFlags value{nullptr, 6};
    EXPECT_FALSE(value.get_flag0());
    value.m_Flags = 7;
    EXPECT_TRUE(value.get_flag0());
    EXPECT_EQ(value.get_name().Get(), nullptr);
}

// Takes one filter script through activation, disabling, deactivation and destruction. Its unit is
// made once and then kept. Leaving the lists only bypasses it, and destroying the script releases
// it.
TEST_F(AudioScriptClasses, AScriptFilterIsMadeAtTheFirstRequestWhileActiveBypassedOutOfItsListsAndDeletedWithIt)
{
    SceneFile level;
    // The game object is inactive from the start, so the filter can be looked at before anything
    // has asked for its unit.
    GameObject& rack = level.MakeGameObject("Rack", false);
    level.AddScript(rack, "SilencingFilter");
    level.AddScript(rack, "Plain");
    WriteAndLoad(level);
    GameObject* loaded = nullptr;
    // The loaded ids cover components too, and the cast picks out the game object. The level holds
    // just one, so the last match is the right one.
    for (InstanceID id : m_LoadedIds)
        if (auto* gameObject = dynamic_cast<GameObject*>(FindLiveObject(id)))
            loaded = gameObject;
    ASSERT_NE(loaded, nullptr);
    // Finds a behaviour by the class name of its script, since both scripts have the same engine
    // type. Behaviours without a script are passed over before the name is read.
    auto scriptOf = [&](const char* className) -> ::DurnexBehaviour* {
        for (int i = 0; i < loaded->GetComponentCount(); ++i)
            if (auto* behaviour = dynamic_cast<::DurnexBehaviour*>(loaded->GetComponentAtIndex(i)))
                if (behaviour->GetScript() != nullptr && behaviour->GetScript()->GetClassName() == className)
                    return behaviour;
        return nullptr;
    };
    ::DurnexBehaviour* filter = scriptOf("SilencingFilter");
    ::DurnexBehaviour* plain = scriptOf("Plain");
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(plain, nullptr);

    // Inactive: nothing made, and asking makes nothing.
    EXPECT_EQ(filter->PeekAudioFilterDSP(), nullptr);
    // Asking while inactive must have no lasting effect, so the filter itself is checked right
    // after for having stayed unmade.
    EXPECT_EQ(filter->GetOrCreateAudioFilterDSP(), nullptr);
    EXPECT_EQ(filter->GetAudioFilter(), nullptr);

    Ref<E::GameObject> scriptRack(static_cast<E::GameObject*>(GetOrCreateScriptObject(loaded)));
    Ref<E::Behaviour> scriptFilter(static_cast<E::Behaviour*>(GetOrCreateScriptObject(filter)));
    Script([&] { scriptRack->SetActive(true); });
    // Joining its lists asks for the unit to run it: made now, running.
    AudioKitDSP* unit = filter->PeekAudioFilterDSP();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(filter->GetOrCreateAudioFilterDSP(), unit) << "kept";
    // Starts as true so that the false expected below must have been written by GetBypass. The
    // later checks likewise expect the opposite of the value read before.
    bool bypass = true;
    unit->GetBypass(&bypass);
    EXPECT_FALSE(bypass);
    EXPECT_EQ(plain->GetOrCreateAudioFilterDSP(), nullptr) << "no OnAudioFilterRead, no filter";
    EXPECT_EQ(plain->GetAudioFilter(), nullptr);

    Script([&] { scriptFilter->set_enabled(false); });
    unit->GetBypass(&bypass);
    EXPECT_TRUE(bypass) << "out of its lists";
    // Disabling keeps the same unit, so enabling again only has to lift the bypass.
    EXPECT_EQ(filter->PeekAudioFilterDSP(), unit);
    Script([&] { scriptFilter->set_enabled(true); });
    unit->GetBypass(&bypass);
    EXPECT_FALSE(bypass) << "back in its lists";
    Script([&] { scriptRack->SetActive(false); });
    unit->GetBypass(&bypass);
    EXPECT_TRUE(bypass) << "its game object went inactive";
    // Made active again so that the script is destroyed while its unit is running, not while it is
    // bypassed.
    Script([&] { scriptRack->SetActive(true); });

    // Destroyed: the filter goes with it, and its unit with the filter.
    const AudioKitMemoryCounters before = AudioKitGetMemoryCounters();
    Script([&] { E::Object::DestroyImmediate(scriptFilter); });
    // After the destruction neither the filter nor its unit may be touched, so the release is seen
    // through the kit's count of frees.
    EXPECT_GT(AudioKitGetMemoryCounters().frees, before.frees) << "the unit was released";
}

TEST_F(AudioScriptClasses, AnOggClipStartedFromScriptIsHeardForItsLengthAndAScriptFilterSilencesIt)
{
    // The filter sits on the speaker from loading on, but disabled: the first half of the test
    // must hear the tone, and the second half enables it from script.
    LoadLevel(LevelOptions{.filterOnSpeaker = true, .filterEnabled = false});
    Ref<E::AudioSource> source = Speaker();
    float length = 0;
    Script([&] {
        length = source->get_clip()->get_length();
        source->Play();
    });
    EXPECT_NEAR(length, 1.0F, 1e-3F);

    // Two seconds of capture: the tone for its one second, then silence.
    const std::vector<float> out = FrameAndMix(2 * 44100);
    // Counts frames, not floats: samples alternate between left and right, and a frame sounds if
    // either side does. If nothing sounds this stays 0 and the length check fails.
    size_t lastSounding = 0;
    for (size_t frame = 0; frame < out.size() / 2; ++frame)
        if (std::fabs(out[2 * frame]) > 1e-4F || std::fabs(out[2 * frame + 1]) > 1e-4F)
            lastSounding = frame;
    // The allowance of 1024 frames is about 23 milliseconds either way.
    EXPECT_NEAR(double(lastSounding), 44100.0, 1024.0) << "sounds for the clip's length";
    // 44100 floats are 22050 stereo frames, the first half second, where the tone is certain to be
    // sounding.
    const std::vector<float> firstHalf(out.begin(), out.begin() + 44100);
    EXPECT_GT(Rms(firstHalf), 0.1) << "a 0.5 sine, not a trickle";
    Script([&] { EXPECT_FALSE(source->get_isPlaying()); });

    // The silencing filter enabled from script: nothing reaches the output.
    Ref<SilencingFilter> filter;
    Script([&] {
        filter = source->get_ownerGameObject()->GetComponent<SilencingFilter>();
        ASSERT_TRUE(E::Object::op_Implicit(filter));
        // With looping on, the end of the clip cannot be what makes the output silent.
        source->set_loop(true);
        source->Play();
        filter->set_enabled(true);
    });
    // Mixed on a thread of its own, as the kit's mixer thread runs it: the
    // filter attaches that thread to the script runtime for its call.
    IAudio::Get()->StepFrame();
    std::vector<float> silenced;
    // Only the mixing moves to the other thread; the frame step stays on this one. The buffer is
    // written there and read here after join, so the two threads do not touch it at once.
    std::thread mixer([&] { silenced = Mix(8192); });
    mixer.join();
    EXPECT_LT(Rms(silenced), 1e-6);
    // Silence alone could also mean that the source never started. The block count shows that the
    // filter was called.
    EXPECT_GT(filter->blocks, 0) << "ran on the mixer";

    // Disabled again: the sound comes through.
    Script([&] { filter->set_enabled(false); });
    // The source is not started again, so hearing it now shows that it was playing behind the
    // filter all along.
    const std::vector<float> heard = FrameAndMix(8192);
    EXPECT_GT(Rms(heard), 0.1);
}
} // namespace AudioScriptClassTests
