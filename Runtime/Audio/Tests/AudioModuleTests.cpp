// The audio module: its registration, the IAudio slots the core calls, the
// script filters the kit's mixer runs, and the script calls by name.
#include <cmath>
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioScriptCalls.h"
#include "Runtime/Audio/TestSupport/FakeWWW.h"
#include "Runtime/Audio/Tests/AudioSceneFixture.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Graphics/VideoTextures.h"

using namespace audio_scene;

namespace
{
// Runs the call and turns a thrown wrapper into the script exception it carries. Null means that
// the call returned normally; a C++ exception of any other type passes through to the test
// framework.
template<class Call>
System::Exception* RaisedBy(Call&& call)
{
    try
    {
        call();
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        return wrapper.Exception();
    }
    return nullptr;
}

// Stands in for the texture subsystem's movie and camera textures.
class FakeVideoTexture : public VideoTexture
{
public:
    // Each override but IsPlaying appends one word and a space, so the log shows which calls were
    // made and in what order.
    void Pause() override { log += "pause "; }
    void Stop() override { log += "stop "; }
    void UpdateFrame() override { log += "update "; }
    bool IsPlaying() const override { return playing; }
    void ReleaseFrames() override { log += "frames "; }
    void ReleaseSource() override { log += "source "; }
    std::string log;
    bool playing = true;
};

// A test calls MakeFilteredSpeaker first, then Play and a frame step, and after that reads states
// or mixes. The clip belongs to the fixture and is deleted in TearDown, while the filter is a
// component of the speaker and is merely pointed to here.
class AudioModuleTest : public AudioSceneTest
{
protected:
    // An active speaker at the origin playing a 2D sine, a listener beside it,
    // and a script filter of `filterClass` before the source.
    AudioSource& MakeFilteredSpeaker(const char* filterClass)
    {
        GameObject& ear = MakeGameObject("Ear");
        ear.Activate();
        AddComponent(ear, AudioListener::kClassID, nullptr, nullptr);
        GameObject& speaker = MakeGameObject("Speaker");
        speaker.Activate();
        auto* source = static_cast<AudioSource*>(AddComponent(speaker, AudioSource::kClassID, nullptr, nullptr));
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kScriptImage), "", filterClass);
        std::string error;
        // The pointer is kept because the tests reach the filter's DSP unit through this
        // behaviour.
        m_Filter = static_cast<DurnexBehaviour*>(AddComponent(speaker, DurnexBehaviour::kClassID, klass, &error));
        // The error text filled in by AddComponent becomes the failure message, so a script class
        // that cannot be added explains itself.
        EXPECT_NE(m_Filter, nullptr) << error;
        m_Clip = Make<AudioClip>();
        // 44100 samples make one second, which the length check of the script calls relies on.
        const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5));
        EXPECT_TRUE(m_Clip->InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kDecompressOnLoad, kAudioKitSoundTypeWAV, 0));
        // The source has its clip but is not started; playing is left to the test.
        source->SetClip(m_Clip);
        return *source;
    }
    void TearDown() override
    {
        // Stays null in tests that never build the speaker.
        if (m_Clip != nullptr)
        {
            for (Object* object : std::vector<Object*>{m_Clip})
                DeleteObject(object);
        }
        // The base fixture is torn down last, so the clip is deleted while the scene it was used
        // in still exists.
        AudioSceneTest::TearDown();
    }

    // Callers pass a function pointer type such as float (*)(ScriptingObjectPtr), and the pointer
    // is stripped because the lookup takes the bare function type. The returned entry is then
    // called directly with native arguments.
    template<class Function>
    Function Call(const char* name)
    {
        Function entry = ResolveTypedInternalCall<std::remove_pointer_t<Function>>(name);
        EXPECT_NE(entry, nullptr) << name;
        return entry;
    }

    DurnexBehaviour* m_Filter = nullptr;
    AudioClip* m_Clip = nullptr;
};
} // namespace

TEST_F(AudioModuleTest, RegisteringTheModuleAddsItsStepsAndInstallsItsInterface)
{
    // Cleared first, so that a non-null interface afterwards can have come from the registration
    // alone.
    IAudio::Set(nullptr);
    // The count before registration is also the index of the entry that registration appends.
    const int before = ModuleRegistry::GetModuleCount();
    RegisterAudioModule();
    ASSERT_EQ(ModuleRegistry::GetModuleCount(), before + 1);
    const ModuleEntry* entry = ModuleRegistry::GetModule(before);
    EXPECT_EQ(entry->classRegistration, &RegisterAudioClasses);
    EXPECT_EQ(entry->internalCallRegistration, &RegisterAudioInternalCalls);
    // Equality here means that CreateAudioModule hands back the instance already installed and not
    // a second one.
    EXPECT_EQ(IAudio::Get(), CreateAudioModule());
    // The registry is shared by the process, so the entry is taken out again. The entry pointer is
    // not used after this, and the class records below are looked up by class ID, not through the
    // registry.
    ModuleRegistry::RemoveAllModules();

    // The classes its step registers, with their bases.
    struct Expected
    {
        ClassID id;
        const char* name;
        ClassID base;
        bool isAbstract;
    };
    // The two abstract rows, 180 and 181, are the bases of the others: 180 of the listener and the
    // source, 181 of the effect filters. The reverb zone derives from 8 directly, as the two
    // abstract classes do.
    const Expected classes[] = {
        {11, "AudioManager", 6, false},         {81, "AudioListener", 180, false},      {82, "AudioSource", 180, false},
        {83, "AudioClip", 130, false},          {180, "AudioBehaviour", 8, true},       {164, "AudioReverbFilter", 181, false},
        {165, "AudioHighPassFilter", 181, false}, {166, "AudioChorusFilter", 181, false}, {167, "AudioReverbZone", 8, false},
        {168, "AudioEchoFilter", 181, false},   {169, "AudioLowPassFilter", 181, false}, {170, "AudioDistortionFilter", 181, false},
        {181, "AudioFilter", 8, true},          {158, "WebCamTexture", 27, false},
    };
    for (const Expected& c : classes)
    {
        SCOPED_TRACE(c.name);
        const ClassRecord* record = FindClassRecord(c.id);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(ClassIdToName(c.id), c.name);
        ASSERT_NE(record->base, nullptr);
        EXPECT_EQ(record->base->classId, c.base);
        EXPECT_EQ(record->isAbstract, c.isAbstract);
    }
}

TEST_F(AudioModuleTest, TheCoreReachesAudioThroughTheFourteenSlots)
{
    IAudio& audio = *IAudio::Get();
    AudioSource& source = MakeFilteredSpeaker("TrivialFilter");
    source.Play(0);
    audio.StepFrame();
    ASSERT_TRUE(source.IsPlaying());

    audio.PauseAll(true);
    // The pause shows up in two places, the manager's flag and the source's own state. Resuming
    // brings back both without another call to Play.
    EXPECT_TRUE(m_Manager->IsPaused());
    EXPECT_FALSE(source.IsPlaying());
    audio.PauseAll(false);
    EXPECT_FALSE(m_Manager->IsPaused());
    EXPECT_TRUE(source.IsPlaying());

    // The frame step moves the listener; the fixed step does not (no rigid body).
    AudioListener* listener = m_Manager->GetActiveListener();
    ASSERT_NE(listener, nullptr);
    listener->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(0, 2, 0));
    // The fixed step is tried before the frame step. In the other order the listener would already
    // be at height 2, and nothing would show that the fixed step leaves it alone.
    audio.StepFixed();
    EXPECT_EQ(AudioKitGetListenerState(m_Manager->GetKitSystem()).position.y, 0.0F);
    audio.StepFrame();
    EXPECT_EQ(AudioKitGetListenerState(m_Manager->GetKitSystem()).position.y, 2.0F);

    FakeVideoTexture video;
    // The registry refers to an object on this function's stack, so it is unregistered before the
    // function ends.
    VideoTextures::Register(video);
    audio.RefreshVideoTextures();
    audio.PauseEveryVideoTexture();
    audio.StopEveryVideoTexture();
    VideoTextures::Unregister(video);
    // Refreshing and pausing make one call each, while stopping makes three in a fixed order:
    // stop, then release the frames, then release the source.
    EXPECT_EQ(video.log, "update pause stop frames source ");

    // Clips made from downloads.
    FakeWWW wavDownload("http://example.com/a/beep.wav");
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
    // The whole file arrives in one piece with progress 1.0, and the download is finished before a
    // clip is made from it.
    wavDownload.Receive(wav.data(), wav.size(), 1.0F);
    wavDownload.Finish();
    AudioClip* fromDownload = audio.MakeClipFromDownload(&wavDownload, false, false, false, kAudioKitSoundTypeWAV);
    ASSERT_NE(fromDownload, nullptr);
    EXPECT_FALSE(fromDownload->Is3D());
    EXPECT_NE(fromDownload->GetInstanceID(), 0);
    // The caller owns a clip made from a download. It is not the fixture's m_Clip, so TearDown
    // does not delete it.
    DeleteObject(fromDownload);

    FakeWWW oggDownload("http://example.com/music/level/theme.ogg");
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(330, 8820, 0.5));
    oggDownload.Receive(ogg.data(), ogg.size(), 1.0F);
    oggDownload.Finish();
    AudioClip* fromPath = audio.MakeClipFromPathSource(&oggDownload);
    ASSERT_NE(fromPath, nullptr);
    // The name is the last segment of the address with its extension kept, so
    // "music/level/theme.ogg" gives "theme.ogg".
    EXPECT_STREQ(fromPath->GetName(), "theme.ogg");
    EXPECT_EQ(fromPath->GetType(), kAudioKitSoundTypeOggVorbis);
    EXPECT_EQ(fromPath->GetFormat(), kAudioKitFormatPCM16);
    EXPECT_EQ(fromPath->GetLoadType(), AudioClip::kCompressedInMemory);
    EXPECT_FALSE(fromPath->Is3D());
    DeleteObject(fromPath);
    FakeWWW broken("http://example.com/broken.ogg");
    // The address ends in .ogg but these eight bytes are not Ogg data, so the content decides and
    // not the extension.
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    broken.Receive(junk, sizeof(junk), 1.0F);
    broken.Finish();
    m_Log->Clear();
    EXPECT_EQ(audio.MakeClipFromPathSource(&broken), nullptr) << "bad bytes give no clip";

    EXPECT_TRUE(audio.AcceptsAudioFormat("wav"));
    EXPECT_FALSE(audio.AcceptsAudioFormat("txt"));

    // Script filters.
    ScriptAudioFilter* filter = m_Filter->GetAudioFilter();
    ASSERT_NE(filter, nullptr);
    AudioKitDSP* unit = audio.PeekFilterDSP(filter);
    ASSERT_NE(unit, nullptr);
    // Peek reads the existing unit, and Query returns that same one when there is one already.
    EXPECT_EQ(audio.QueryFilterDSP(filter), unit);
    // The flag is the bypass value itself: true switches the unit out of the chain's processing
    // and false lets it run, whatever the method's name suggests.
    audio.EnableScriptFilterDSP(unit, true);
    bool bypass = false;
    unit->GetBypass(&bypass);
    EXPECT_TRUE(bypass);
    // A second filter for the same behaviour, owned by this pointer and separate from the one that
    // the behaviour holds.
    std::unique_ptr<ScriptAudioFilter> made(audio.MakeScriptFilter(m_Filter));
    ASSERT_NE(made, nullptr);
    AudioKitDSP* madeUnit = audio.PeekFilterDSP(made.get());
    ASSERT_NE(madeUnit, nullptr) << "made with its unit";
    madeUnit->GetBypass(&bypass);
    EXPECT_TRUE(bypass) << "bypassed until its behaviour enables it";
    // Released before the settings are applied again, so its unit is gone when the kit restarts.
    made.reset();

    // The manager's settings again: a new speaker mode restarts the kit.
    m_Manager->SetDefaultSpeakerMode(5);
    audio.ReapplyAudioSettings(kAwakeFromCode);
    EXPECT_EQ(m_Manager->GetActiveSpeakerMode(), 5);
}

TEST_F(AudioModuleTest, AScriptFilterGetsEachBlockAsOneArrayWithItsChannelCount)
{
    AudioSource& source = MakeFilteredSpeaker("RecordingFilter");
    source.Play(0);
    IAudio::Get()->StepFrame();
    Mix(1024);
    EXPECT_GE(Seen().calls, 1);
    // The length counts array elements and not frames: 1024 frames of two interleaved channels
    // make 2048.
    EXPECT_EQ(Seen().length, 2048);
    EXPECT_EQ(Seen().channels, 2);
    // Room for four units while one is expected, so an extra unit on the chain changes the count
    // and fails the check.
    AudioKitDSP* chain[4] = {};
    ASSERT_EQ(AudioKitGetGroupDSPs(source.GetWetGroup(), chain, 4), 1);
    EXPECT_EQ(chain[0], m_Filter->PeekAudioFilterDSP()) << "on the source's wet chain";
}

TEST_F(AudioModuleTest, AScriptFilterChangesTheBlockUnlessItThrowsOrIsDisabled)
{
    AudioSource& source = MakeFilteredSpeaker("DoublingFilter");
    source.Play(0);
    IAudio::Get()->StepFrame();
    std::vector<float> out = Mix(8192);
    EXPECT_NEAR(audio_test::SideRms(out.data(), 8192, 0), 2 * kDrySineRms, 0.01) << "doubled";

    // Disabled while its unit still runs: the block passes as the kit made it.
    m_Filter->SetEnabled(false);
    // Passing false clears the bypass, so the kit calls the unit although its component is
    // disabled. That brings the block to the filter's own check of the enabled state, which must
    // leave it unchanged.
    IAudio::Get()->EnableScriptFilterDSP(m_Filter->PeekAudioFilterDSP(), false);
    out = Mix(8192);
    EXPECT_NEAR(audio_test::SideRms(out.data(), 8192, 0), kDrySineRms, 0.01);
}

TEST_F(AudioModuleTest, AThrowingScriptFilterIsLoggedAndLeavesTheBlock)
{
    AudioSource& source = MakeFilteredSpeaker("ThrowingFilter");
    source.Play(0);
    IAudio::Get()->StepFrame();
    const std::vector<float> out = Mix(4096);
    EXPECT_NEAR(audio_test::SideRms(out.data(), 4096, 0), kDrySineRms, 0.01) << "the output was not written";
    // The RMS averages over the block and could hide a single bad sample, so every value is
    // checked too. The sine peaks at 0.5, well below the limit of 1.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_LT(std::fabs(out[i]), 1.0F) << i;
    // An assertion, because the first entry is indexed on the next line.
    ASSERT_FALSE(ScriptComponentTest::LoggedExceptions().empty());
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions()[0].instanceId, m_Filter->GetInstanceID());
    // The callback mark must be cleared even when the script leaves by an exception; otherwise the
    // filter would look busy from then on.
    EXPECT_FALSE(static_cast<AudioCustomFilter*>(m_Filter->GetAudioFilter())->IsInCallback());
}

TEST_F(AudioModuleTest, ABehaviourWithoutTheFilterMethodMakesNoFilter)
{
    GameObject& gameObject = MakeGameObject("Plain");
    gameObject.Activate();
    AddComponent(gameObject, AudioSource::kClassID, nullptr, nullptr);
    ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kScriptImage), "", "NoFilter");
    auto* behaviour = static_cast<DurnexBehaviour*>(AddComponent(gameObject, DurnexBehaviour::kClassID, klass, nullptr));
    // The missing method does not keep the behaviour from being added; it just gets no filter.
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetOrCreateAudioFilterDSP(), nullptr);
    // Checked after the attempt to create the unit, which shows that the attempt leaves no
    // half-made filter behind.
    EXPECT_EQ(behaviour->GetAudioFilter(), nullptr);
}

TEST_F(AudioModuleTest, TheSeventeenScriptCallsReachTheSourceAndTheClip)
{
    AudioSource& source = MakeFilteredSpeaker("TrivialFilter");
    ScriptingObjectPtr self = GetOrCreateScriptObject(&source);
    ScriptingObjectPtr clip = GetOrCreateScriptObject(m_Clip);
    ASSERT_NE(self, nullptr);
    ASSERT_NE(clip, nullptr);

    EXPECT_NEAR(Call<float (*)(ScriptingObjectPtr)>("OrvelEngine.AudioClip::get_length")(clip), 1.0F, 1e-4F);
    Call<void (*)(ScriptingObjectPtr, float)>("OrvelEngine.AudioSource::set_volume")(self, 0.25F);
    EXPECT_EQ(Call<float (*)(ScriptingObjectPtr)>("OrvelEngine.AudioSource::get_volume")(self), 0.25F);
    Call<void (*)(ScriptingObjectPtr, float)>("OrvelEngine.AudioSource::set_pitch")(self, 2.0F);
    EXPECT_EQ(Call<float (*)(ScriptingObjectPtr)>("OrvelEngine.AudioSource::get_pitch")(self), 2.0F);
    // The getter returns the very script object obtained above for the clip, so a native object
    // keeps one script object and scripts can compare by reference.
    EXPECT_EQ(Call<ScriptingObjectPtr (*)(ScriptingObjectPtr)>("OrvelEngine.AudioSource::get_clip")(self), clip);
    // Null is a valid value for the clip and takes it off the source, unlike a null target, which
    // raises an exception at the end of this test.
    Call<void (*)(ScriptingObjectPtr, ScriptingObjectPtr)>("OrvelEngine.AudioSource::set_clip")(self, nullptr);
    EXPECT_EQ(source.GetClip(), nullptr);
    Call<void (*)(ScriptingObjectPtr, ScriptingObjectPtr)>("OrvelEngine.AudioSource::set_clip")(self, clip);
    EXPECT_EQ(source.GetClip(), m_Clip);
    Call<void (*)(ScriptingObjectPtr, bool)>("OrvelEngine.AudioSource::set_loop")(self, true);
    EXPECT_TRUE(source.GetLoop());
    Call<void (*)(ScriptingObjectPtr, bool)>("OrvelEngine.AudioSource::set_playOnAwake")(self, false);
    EXPECT_FALSE(source.GetPlayOnAwake());
    // 9 is above the upper limit and is stored as 5.
    Call<void (*)(ScriptingObjectPtr, float)>("OrvelEngine.AudioSource::set_dopplerLevel")(self, 9.0F);
    EXPECT_EQ(source.GetDopplerLevel(), 5.0F);
    Call<void (*)(ScriptingObjectPtr, float)>("OrvelEngine.AudioSource::set_minDistance")(self, 3.0F);
    EXPECT_EQ(source.GetMinDistance(), 3.0F);
    // Depends on the minimum of 3 set just before: a request for 2 is raised to 3, so the maximum
    // cannot fall below the minimum.
    Call<void (*)(ScriptingObjectPtr, float)>("OrvelEngine.AudioSource::set_maxDistance")(self, 2.0F);
    EXPECT_EQ(source.GetMaxDistance(), 3.0F) << "at least the minimum";
    Call<void (*)(ScriptingObjectPtr, int32_t)>("OrvelEngine.AudioSource::set_rolloffMode")(self, 1);
    EXPECT_EQ(source.GetRolloffMode(), 1);

    // Play with a delay in samples: 44100 is one second, with the deprecation warning.
    m_Log->Clear();
    Call<void (*)(ScriptingObjectPtr, uint64_t)>("OrvelEngine.AudioSource::Play")(self, 0);
    EXPECT_EQ(m_Log->Count(), 0u) << "no delay, no warning";
    // The 44100 samples are stored as a delay of one second with a negative sign, which marks it
    // as relative to now, hence the -1.0 checked below.
    Call<void (*)(ScriptingObjectPtr, uint64_t)>("OrvelEngine.AudioSource::Play")(self, 44100);
    ASSERT_EQ(m_Log->CountMessage("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"), 1u);
    EXPECT_EQ(m_Log->Entries().back().mode, kLogModeWarning);
    EXPECT_EQ(m_Log->Entries().back().instanceId, source.GetInstanceID());
    EXPECT_EQ(source.m_ScheduledDelay, -1.0) << "relative to now";
    // Mixing moves the DSP clock on between Play and the frame step. The start clock checked below
    // therefore proves that the delay counts from the frame step and not from the call to Play.
    Mix(4096);
    const uint64_t now = m_Manager->GetDSPClock();
    IAudio::Get()->StepFrame();
    EXPECT_EQ(AudioKitGetChannelState(source.GetMainChannel()).startClock, now + 44100u);
    // The source already counts as playing although its start still lies 44100 samples ahead.
    EXPECT_TRUE(Call<bool (*)(ScriptingObjectPtr)>("OrvelEngine.AudioSource::get_isPlaying")(self));
    Call<void (*)(ScriptingObjectPtr)>("OrvelEngine.AudioSource::INTERNAL_CALL_Pause")(self);
    EXPECT_FALSE(Call<bool (*)(ScriptingObjectPtr)>("OrvelEngine.AudioSource::get_isPlaying")(self));

    auto playOneShot = Call<void (*)(ScriptingObjectPtr, ScriptingObjectPtr, float)>("OrvelEngine.AudioSource::PlayOneShot");
    // A null clip is ignored and raises nothing, so the call returns normally with no one-shot
    // added.
    playOneShot(self, nullptr, 1.0F);
    EXPECT_TRUE(source.GetOneShots().empty()) << "nothing for a null clip";
    playOneShot(self, clip, 0.5F);
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    EXPECT_EQ(source.GetOneShots()[0]->volumeScale, 0.5F);

    // A missing target raises the null-reference exception.
    EXPECT_NE(RaisedBy([&] { Call<float (*)(ScriptingObjectPtr)>("OrvelEngine.AudioSource::get_volume")(nullptr); }), nullptr);
    // A target of the wrong type is treated like a missing one. The next check does the same the
    // other way round, with a source given to a clip call.
    EXPECT_NE(RaisedBy([&] { Call<void (*)(ScriptingObjectPtr)>("OrvelEngine.AudioSource::INTERNAL_CALL_Pause")(clip); }), nullptr)
        << "a clip is not a source";
    EXPECT_NE(RaisedBy([&] { Call<float (*)(ScriptingObjectPtr)>("OrvelEngine.AudioClip::get_length")(self); }), nullptr);
}

TEST_F(AudioModuleTest, ARestartOfTheAudioSystemRebuildsFiltersGroupsAndScriptUnits)
{
    AudioSource& source = MakeFilteredSpeaker("DoublingFilter");
    // Class 168 is the echo filter, so the speaker carries a built-in effect next to the script
    // filter and both have to survive the restart.
    auto* echo = static_cast<AudioFilter*>(AddComponent(*source.GetGameObjectPtr(), 168, nullptr, nullptr));
    ASSERT_NE(echo, nullptr);
    source.Play(0);
    // The unit exists before the restart, so finding one afterwards speaks for the rebuild. The
    // pointer is not kept, because units of the old kit end with it; the checks below ask for it
    // again.
    ASSERT_NE(m_Filter->PeekAudioFilterDSP(), nullptr);

    // A new speaker mode restarts the kit through the module.
    m_Manager->SetDefaultSpeakerMode(7);
    IAudio::Get()->ReapplyAudioSettings(kAwakeFromCode);
    ASSERT_EQ(m_Manager->GetActiveSpeakerMode(), 7);
    ASSERT_NE(m_Filter->PeekAudioFilterDSP(), nullptr) << "the script unit made again";
    // Starts as true, so the false expected below has to come from the rebuilt unit.
    bool bypass = true;
    m_Filter->PeekAudioFilterDSP()->GetBypass(&bypass);
    EXPECT_FALSE(bypass) << "its bypass follows the enabled component";
    ASSERT_NE(source.GetWetGroup(), nullptr) << "the source's groups made again";
    // A rebuilt group must also hang below the new kit's FX_UseVol group, or the global volume
    // would no longer reach this source.
    EXPECT_EQ(AudioKitGetGroupParent(source.GetWetGroup()), m_Manager->GetFXUseVolumeGroup());
    EXPECT_NE(echo->PeekDSP(), nullptr);
}
