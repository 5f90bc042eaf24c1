// The audio source's data, settings, distance gain and routing.
#include <atomic>
#include <cmath>
#include <chrono>
#include <limits>
#include <thread>
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioScriptCalls.h"
#include "Runtime/Audio/Tests/AudioSceneFixture.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace audio_scene;

namespace
{
// Builds the object's type tree and returns the names of its direct children in written order,
// leaving out fields nested inside them. The version is filled in only when the caller passes a
// pointer for it.
std::vector<std::string> TopFieldNames(Object& object, int32_t* version = nullptr)
{
    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &object, static_cast<int32_t>(FindClassRecord(object.GetClassID())->instanceSize));
    object.BuildObjectTypeTree(builder);
    if (version != nullptr)
        *version = root.m_Version;
    std::vector<std::string> names;
    for (const TypeTree& child : root.m_Children)
        names.push_back(child.m_Name.c_str());
    return names;
}

class AudioSourceTest : public AudioSceneTest
{
protected:
    // An active game object with a source (and whatever `add` puts before it).
    AudioSource& MakeSource(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        // Position comes before activation and activation before the source, so the source is
        // added to an object already active and in place.
        GameObject& gameObject = MakeGameObject(name);
        gameObject.GetTransform()->SetPosition(position);
        gameObject.Activate();
        auto* source = static_cast<AudioSource*>(AddComponent(gameObject, AudioSource::kClassID, nullptr, nullptr));
        EXPECT_NE(source, nullptr);
        return *source;
    }
};
} // namespace

TEST_F(AudioSourceTest, TheSourceIsWrittenInItsVersionThreeOrder)
{
    AudioSource& source = MakeSource("Speaker");
    int32_t version = 0;
    // The vectors are compared whole, so a field that is renamed, moved, added or dropped fails
    // the test. Such a change alters the stored layout and needs thought about the version and
    // about files already written.
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled",     "m_audioClip",         "m_PlayOnAwake",
                                               "m_Volume",     "m_Pitch",       "Loop",                "Mute",
                                               "Priority",     "DopplerLevel",  "MinDistance",         "MaxDistance",
                                               "Pan2D",        "rolloffMode",   "BypassEffects",       "BypassListenerEffects",
                                               "BypassReverbZones", "rolloffCustomCurve", "panLevelCustomCurve", "spreadCustomCurve"};
    EXPECT_EQ(TopFieldNames(source, &version), expected);
    EXPECT_EQ(version, 3);
}

TEST_F(AudioSourceTest, LoadingClampsPitchAndKeepsTheMaximumAboveTheMinimum)
{
    SceneFile scene;
    GameObject& speaker = scene.MakeGameObject("Speaker", Vector3f(0, 0, 0));
    AudioSource& source = scene.AddComponent<AudioSource>(speaker);
    source.SetPlayOnAwake(false);
    // The setter accepts 5; it is the load that brings it down to 3.
    source.SetPitch(5.0F);
    source.SetVolume(0.5F);
    // The maximum is set first and the minimum then goes past it, so the loaded source has to end
    // up with its maximum just above 10.
    source.SetMaxDistance(2.0F);
    source.SetMinDistance(10.0F);
    // An empty curve is no use to a source, so loading puts back the default one, checked below by
    // its two keys: value 1 at the first and time 1 at the last.
    source.GetRolloffCurve() = AnimationCurve();
    source.GetPanLevelCurve() = AnimationCurve();
    source.GetPanLevelCurve().AddKey(Keyframe(0, 7.0F));
    source.SetRolloffMode(AudioSource::kRolloffLinear);
    WriteAndLoad(scene);
    auto* loaded = static_cast<AudioSource*>(LoadedGameObject("Speaker")->FindComponent(AudioSource::kClassID));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetPitch(), 3.0F);
    EXPECT_EQ(loaded->GetVolume(), 0.5F);
    EXPECT_EQ(loaded->GetMinDistance(), 10.0F);
    EXPECT_FLOAT_EQ(loaded->GetMaxDistance(), 10.0F + 1e-6F);
    // Needed beside the check above, because EXPECT_FLOAT_EQ allows 4 steps of float precision.
    // One step at 10 is about 9.5e-7, so a maximum of exactly 10 would pass there and fail here.
    EXPECT_GT(loaded->GetMaxDistance(), loaded->GetMinDistance());
    EXPECT_EQ(loaded->GetRolloffMode(), AudioSource::kRolloffLinear);
    ASSERT_EQ(loaded->GetRolloffCurve().KeyCount(), 2) << "the default keys come back";
    EXPECT_EQ(loaded->GetRolloffCurve().GetKey(0).value, 1.0F);
    EXPECT_EQ(loaded->GetRolloffCurve().GetKey(1).time, 1.0F);
    ASSERT_EQ(loaded->GetPanLevelCurve().KeyCount(), 1);
    EXPECT_EQ(loaded->GetPanLevelCurve().GetKey(0).value, 1.0F) << "a single key is clamped";
}

// NaN and infinity are told apart by message, and the route by severity: the native setter logs an
// error, the script call a warning with its own text. One entry for each attempt means the script
// route does not set off the native error too.
TEST_F(AudioSourceTest, BadPitchesAreIgnoredWithErrorsNativelyAndWarningsFromScript)
{
    AudioSource& source = MakeSource("Speaker");
    source.SetPitch(1.5F);
    struct Case
    {
        float pitch;
        bool fromScript;
        const char* message;
        int mode;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {nan, false, "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", kLogModeError},
        {inf, false, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", kLogModeError},
        {-inf, false, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", kLogModeError},
        {nan, true, "Attempt to set pitch to NaN value from script ignored!", kLogModeWarning},
        {inf, true, "Attempt to set pitch to infinite value from script ignored!", kLogModeWarning},
    };
    typedef void (*SetPitchCall)(ScriptingObjectPtr, float);
    // The resolver takes the function type, not a pointer to it, hence the remove_pointer.
    auto setPitch = ResolveTypedInternalCall<std::remove_pointer_t<SetPitchCall>>("OrvelEngine.AudioSource::set_pitch");
    ASSERT_NE(setPitch, nullptr);
    ScriptingObjectPtr scriptSource = GetOrCreateScriptObject(&source);
    ASSERT_NE(scriptSource, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        m_Log->Clear();
        if (c.fromScript)
            setPitch(scriptSource, c.pitch);
        else
            source.SetPitch(c.pitch);
        ASSERT_EQ(m_Log->Count(), 1u);
        const TestSupport::LoggedEntry entry = m_Log->Entries()[0];
        EXPECT_EQ(entry.message, c.message);
        EXPECT_EQ(entry.mode, c.mode);
        EXPECT_EQ(entry.instanceId, source.GetInstanceID());
        EXPECT_EQ(source.GetPitch(), 1.5F);
    }
    // A good pitch through the same call still gets in, so the refusals above were not the work of
    // a call that does nothing.
    setPitch(scriptSource, 2.0F);
    EXPECT_EQ(source.GetPitch(), 2.0F);
}

// A float ends near 3.4e38. At a clip rate of 10000, for example, pitch 1e30 asks for 1e34, which
// fits, while 1e35 asks for 1e39, which becomes infinite. The channel should then run as it does
// for the large finite rate.
TEST_F(AudioSourceTest, APitchWhoseRateOverflowsPlaysAtTheRateOfAMerelyLargeOne)
{
    AudioSource& source = MakeSource("Speaker");
    AudioClip& clip = *Make<AudioClip>();
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
    ASSERT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kDecompressOnLoad,
                                    kAudioKitSoundTypeWAV, 0));
    source.SetClip(&clip);
    source.Play(0);
    // Goes back to pitch 1 before each reading. If the kit then refused the new rate, the channel
    // would show the rate at 1 and not one left by an earlier call, which might match by accident.
    auto rateAt = [&source](float pitch) {
        source.SetPitch(1.0F);
        source.SetPitch(pitch);
        float rate = -1;
        EXPECT_EQ(source.GetMainChannel().GetFrequency(&rate), kAudioKitOk);
        return rate;
    };
    const float rateAtOne = rateAt(1.0F);
    // Pitch times the clip's rate is finite for the first of each pair and
    // overflows for the second.
    const float pairs[][2] = {{1e30F, 1e35F}, {1e30F, std::numeric_limits<float>::max()}, {-1e30F, -1e35F}};
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(pair[1]);
        const float expected = rateAt(pair[0]);
        // The large pitch must really move the channel off its normal rate; otherwise two refused
        // rates would look equal and the next check would pass for nothing.
        EXPECT_NE(expected, rateAtOne);
        EXPECT_EQ(rateAt(pair[1]), expected);
        // Only the rate given to the channel is limited. The source still reports the pitch it was
        // given, unlike on loading, where pitch is clamped.
        EXPECT_EQ(source.GetPitch(), pair[1]);
    }
    source.Stop(true);
    DeleteObject(&clip);
}

TEST_F(AudioSourceTest, TheDistanceGainFollowsTheRolloffMode)
{
    struct Case
    {
        const char* what;
        int mode;
        float minDistance;
        float maxDistance;
        float rolloffScale;
        float distance;
        float gain;
    };
    // Worked values: logarithmic with scale 2 at 3 is 1 / (1 + 2 * 2) = 0.2; linear at 250.5 is
    // (500 - 250.5) / 499 = 0.5; custom at 5 of 10 reads the curve at 0.5. Equal linear distances
    // and a custom maximum of 0 would divide by zero, and like an unknown mode they give 1.
    const Case cases[] = {
        {"logarithmic at 4", AudioSource::kRolloffLogarithmic, 1, 500, 1, 4.0F, 0.25F},
        {"logarithmic inside the minimum", AudioSource::kRolloffLogarithmic, 1, 500, 1, 0.5F, 1.0F},
        {"logarithmic scaled by 2", AudioSource::kRolloffLogarithmic, 1, 500, 2, 3.0F, 0.2F},
        {"linear halfway", AudioSource::kRolloffLinear, 1, 500, 1, 250.5F, 0.5F},
        {"linear beyond the maximum", AudioSource::kRolloffLinear, 1, 500, 1, 600.0F, 0.0F},
        {"linear with min equal to max", AudioSource::kRolloffLinear, 5, 5, 1, 100.0F, 1.0F},
        {"custom with maximum 0", AudioSource::kRolloffCustom, 0, 0, 1, 3.0F, 1.0F},
        {"custom halfway down the default curve", AudioSource::kRolloffCustom, 1, 10, 1, 5.0F, 0.5F},
        {"unknown mode", 7, 1, 500, 1, 40.0F, 1.0F},
    };
    AudioSource& source = MakeSource("Speaker");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rolloff scale comes from the manager's data, so each case reads a new manager, puts
        // it in its slot and wakes it. The source is made once and outlives them all.
        StopManager();
        AudioManagerValues values;
        values.rolloffScale = c.rolloffScale;
        m_Manager = static_cast<AudioManager*>(CreateObjectOfClass(AudioManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(ReadBytes(AudioManagerBytes(values), 0, [this](BinaryReadTransfer& transfer) { m_Manager->ReadObjectData(transfer); }));
        SetManagerInContext(kAudioManagerSlot, m_Manager);
        m_Manager->AwakeAfterLoad(kAwakeLoadedFromFile);
        source.SetRolloffMode(c.mode);
        source.SetMinDistance(c.minDistance);
        source.SetMaxDistance(c.maxDistance);
        // Set a second time so that the last write is the case's own minimum, whatever setting the
        // maximum did to it. The cases with minimum and maximum equal depend on this.
        source.SetMinDistance(c.minDistance);
        // The tolerance leaves room for rounding in the curve evaluation and in 0.2, which a float
        // cannot hold exactly.
        EXPECT_NEAR(source.RolloffGain(c.distance), c.gain, 1e-5F);
    }
}

// Main and one-shot channels lead back to their source by different routes, so both are checked. A
// channel with no source behind it gets gain 0, that is silence, and must not be followed to a
// null source.
TEST_F(AudioSourceTest, TheKitAsksTheSourceBehindAChannelForItsGain)
{
    AudioSource& source = MakeSource("Speaker", Vector3f(0, 0, 4));
    AudioClip& clip = *Make<AudioClip>();
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
    ASSERT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), true, false, AudioClip::kDecompressOnLoad, kAudioKitSoundTypeWAV, 0));
    source.SetClip(&clip);
    source.Play(0);
    source.PlayOneShot(clip, 1.0F);
    ASSERT_FALSE(source.GetMainChannel().IsNull());
    EXPECT_EQ(ChannelToSource(source.GetMainChannel()), &source);
    EXPECT_EQ(ChannelToSource(source.GetOneShots()[0]->channel), &source) << "through the tagged one-shot record";
    EXPECT_FLOAT_EQ(AudioRolloffCallback(source.GetMainChannel(), 4.0F), 0.25F);
    EXPECT_EQ(AudioRolloffCallback(AudioKitChannel(), 4.0F), 0.0F) << "no source";
    source.Stop(true);
    DeleteObject(&clip);
}

TEST_F(AudioSourceTest, ALowPassLevelCurveSetsTheCutoffByTheListenerDistance)
{
    GameObject& ear = MakeGameObject("Ear");
    ear.Activate();
    ASSERT_NE(AddComponent(ear, AudioListener::kClassID, nullptr, nullptr), nullptr);
    AudioSource& source = MakeSource("Speaker", Vector3f(0, 0, 25));
    // The source stands 25 from the listener, so a maximum of 100 makes the curve position 25 /
    // 100 = 0.25.
    source.SetMaxDistance(100.0F);
    auto* lowPass = static_cast<AudioLowPassFilter*>(AddComponent(*source.GetGameObjectPtr(), AudioLowPassFilter::kClassID, nullptr, nullptr));
    ASSERT_NE(lowPass, nullptr);
    lowPass->GetLevelCurve() = AnimationCurve();
    lowPass->GetLevelCurve().AddKey(Keyframe(0.0F, 0.0F));
    Keyframe end(1.0F, 1.0F);
    lowPass->GetLevelCurve().AddKey(end);
    AudioClip& clip = *Make<AudioClip>();
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5));
    ASSERT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), true, false, AudioClip::kDecompressOnLoad, kAudioKitSoundTypeWAV, 0));
    source.SetClip(&clip);
    // No frame step follows, so Play itself has to work out the cutoff and hand it to the unit.
    source.Play(0);
    // The level is asked of the curve, since its value a quarter of the way along depends on the
    // slopes at the keys and need not be 0.25. The formula then runs from 22000 at level 0 down to
    // 10 at level 1.
    const float level = lowPass->GetLevelCurve().ValueAtClamped(0.25F);
    EXPECT_NEAR(lowPass->GetCutoffFrequency(), 22000.0F - 21990.0F * level, 0.01F);
    float pushed = 0;
    ASSERT_EQ(lowPass->PeekDSP()->GetParameter(0, &pushed), kAudioKitOk);
    EXPECT_NEAR(pushed, 22000.0F - 21990.0F * level, 0.01F) << "pushed to the unit";
    source.Stop(true);
    DeleteObject(&clip);
}

// The pan level and the spread at t = listener distance / max distance: a
// single key gives its value anywhere, more keys the curve inside its key
// range; the spread is a share of 360 degrees.
TEST_F(AudioSourceTest, PanLevelAndSpreadFollowTheirCurvesByTheListenerDistance)
{
    struct Case
    {
        const char* what;
        std::vector<Keyframe> panKeys;
        std::vector<Keyframe> spreadKeys;
        float distance;
        float panLevel;
        float spread;
    };
    // The two curves run in opposite directions, so pan level and spread read from each other's
    // curve would fail at either end.
    const std::vector<Keyframe> rising = {Keyframe(0.0F, 0.0F), Keyframe(1.0F, 1.0F)};
    const std::vector<Keyframe> falling = {Keyframe(0.0F, 1.0F), Keyframe(1.0F, 0.0F)};
    // A single spread key of 0.25 gives 0.25 * 360 = 90 degrees at any distance. With a maximum of
    // 100, distance 50 reads both curves at 0.5, while 250 gives 2.5, past the last key, and so
    // keeps that key's value.
    const Case cases[] = {
        {"single keys, near", {Keyframe(0.0F, 0.7F)}, {Keyframe(0.0F, 0.25F)}, 10.0F, 0.7F, 90.0F},
        {"single keys far beyond the key time", {Keyframe(0.0F, 0.7F)}, {Keyframe(0.0F, 0.25F)}, 250.0F, 0.7F, 90.0F},
        {"curves halfway", rising, falling, 50.0F, 0.5F, 180.0F},
        {"curves at the source", rising, falling, 0.0F, 0.0F, 360.0F},
        {"curves past the max distance keep their last key", rising, falling, 250.0F, 1.0F, 0.0F},
    };
    GameObject& ear = MakeGameObject("Ear");
    ear.Activate();
    ASSERT_NE(AddComponent(ear, AudioListener::kClassID, nullptr, nullptr), nullptr);
    AudioSource& source = MakeSource("Speaker");
    source.SetMaxDistance(100.0F);
    AudioClip& clip = *Make<AudioClip>();
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5));
    ASSERT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), true, false, AudioClip::kDecompressOnLoad, kAudioKitSoundTypeWAV, 0));
    source.SetClip(&clip);
    // Looping keeps the one channel alive through the frame steps of all the cases; its state is
    // read again in each.
    source.SetLoop(true);
    source.Play(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The curves are edited in place with no call to announce it, unlike the rolloff curve in
        // the mixer thread test. The frame step below is what picks up both the new keys and the
        // new position.
        source.GetPanLevelCurve() = AnimationCurve();
        for (const Keyframe& key : c.panKeys)
            source.GetPanLevelCurve().AddKey(key);
        source.GetSpreadCurve() = AnimationCurve();
        for (const Keyframe& key : c.spreadKeys)
            source.GetSpreadCurve().AddKey(key);
        source.GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(0, 0, c.distance));
        IAudio::Get()->StepFrame();
        const AudioKitChannelState state = AudioKitGetChannelState(source.GetMainChannel());
        EXPECT_NEAR(state.panLevel, c.panLevel, 1e-5F);
        EXPECT_NEAR(state.spread, c.spread, 1e-3F);
    }
    source.Stop(true);
    DeleteObject(&clip);
}

// A source's sound runs from its dry group through its wet group, where the filter units sit, into
// one of the manager's four groups. The two flags choose which of the four.
TEST_F(AudioSourceTest, TheBypassAndIgnoreFlagsPickTheGroupAndTheWetChainFollowsComponentOrder)
{
    struct Case
    {
        bool bypassListenerEffects;
        bool ignoreListenerVolume;
        AudioKitChannelGroup* (AudioManager::*group)() const;
    };
    const Case cases[] = {
        {false, false, &AudioManager::GetFXUseVolumeGroup},
        {false, true, &AudioManager::GetFXIgnoreVolumeGroup},
        {true, false, &AudioManager::GetNoFXUseVolumeGroup},
        {true, true, &AudioManager::GetNoFXIgnoreVolumeGroup},
    };
    AudioSource& source = MakeSource("Speaker");
    GameObject& gameObject = *source.GetGameObjectPtr();
    // Echo is added before chorus, and the chain read back below must keep that order.
    auto* echo = static_cast<AudioFilter*>(AddComponent(gameObject, AudioEchoFilter::kClassID, nullptr, nullptr));
    auto* chorus = static_cast<AudioFilter*>(AddComponent(gameObject, AudioChorusFilter::kClassID, nullptr, nullptr));
    ASSERT_NE(echo, nullptr);
    ASSERT_NE(chorus, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bypassListenerEffects << c.ignoreListenerVolume);
        source.SetBypassListenerEffects(c.bypassListenerEffects);
        source.SetIgnoreListenerVolume(c.ignoreListenerVolume);
        // The flags are stored first and the groups are then rebuilt by this call, so the parents
        // are read only after it.
        source.SetupGroups();
        EXPECT_EQ(AudioKitGetGroupParent(source.GetDryGroup()), source.GetWetGroup());
        EXPECT_EQ(AudioKitGetGroupParent(source.GetWetGroup()), (m_Manager->*c.group)());
    }

    // The wet chain in component order, each unit active.
    source.SetBypassListenerEffects(false);
    source.SetIgnoreListenerVolume(false);
    source.SetupGroups();
    source.ApplyFilters();
    // Room for four although two are expected, so that a stray unit would show up in the count.
    AudioKitDSP* chain[4] = {};
    ASSERT_EQ(AudioKitGetGroupDSPs(source.GetWetGroup(), chain, 4), 2);
    EXPECT_EQ(chain[0], echo->PeekDSP());
    EXPECT_EQ(chain[1], chorus->PeekDSP());
    // Starts as false, so a GetActive call that wrote nothing would fail the check and not pass
    // it.
    bool active = false;
    echo->PeekDSP()->GetActive(&active);
    EXPECT_TRUE(active);

    // Bypassing effects: the units stop and the dry group goes straight to the target.
    source.SetBypassEffects(true);
    source.SetupGroups();
    // The wet group drops out of the path, so neither unit could colour the sound even if it were
    // still active.
    EXPECT_EQ(AudioKitGetGroupParent(source.GetDryGroup()), m_Manager->GetFXUseVolumeGroup());
    for (AudioFilter* filter : {echo, chorus})
    {
        filter->PeekDSP()->GetActive(&active);
        EXPECT_FALSE(active);
    }
}

// The flag is set with the channel already playing, so the change must reach live channels and not
// only new ones. Reading 0 first shows that the later value comes from the flag.
TEST_F(AudioSourceTest, BypassingReverbZonesTakesTheChannelsOutOfThem)
{
    AudioSource& source = MakeSource("Speaker");
    AudioClip& clip = *Make<AudioClip>();
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
    ASSERT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), true, false, AudioClip::kDecompressOnLoad, kAudioKitSoundTypeWAV, 0));
    source.SetClip(&clip);
    source.Play(0);
    EXPECT_EQ(AudioKitGetChannelState(source.GetMainChannel()).reverbRoom, 0);
    source.SetBypassReverbZones(true);
    source.SetupGroups();
    EXPECT_EQ(AudioKitGetChannelState(source.GetMainChannel()).reverbRoom, -10000);
    source.Stop(true);
    DeleteObject(&clip);
}

// Groups the kit will not make are logged and left out; the source still
// plays, its filter units still follow bypass effects and its channels
// still leave the reverb zones.
TEST_F(AudioSourceTest, RefusedGroupsAreLoggedAndTheOtherSettingsStillApply)
{
    // Injected before the source exists, so group creation is refused from the start, however
    // early the source first tries.
    AudioKitInjectFailure("CreateChannelGroup", kAudioKitErrMemory);
    AudioSource& source = MakeSource("Speaker");
    auto* echo = static_cast<AudioFilter*>(AddComponent(*source.GetGameObjectPtr(), AudioEchoFilter::kClassID, nullptr, nullptr));
    ASSERT_NE(echo, nullptr);
    // Only group creation is made to fail. The filter must still have its unit, or there would be
    // nothing to check for bypassing.
    ASSERT_NE(echo->PeekDSP(), nullptr);
    AudioClip& clip = *Make<AudioClip>();
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
    ASSERT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), true, false, AudioClip::kDecompressOnLoad, kAudioKitSoundTypeWAV, 0));
    source.SetClip(&clip);
    source.SetBypassEffects(true);
    source.SetBypassReverbZones(true);
    m_Log->Clear();

    source.Play(0);
    EXPECT_EQ(source.GetDryGroup(), nullptr);
    EXPECT_EQ(source.GetWetGroup(), nullptr);
    // Counted since the clear above, so the refusals come from Play. At least two are asked for,
    // one for each group, which leaves room for further attempts.
    EXPECT_GE(m_Log->CountMessage(AudioKitResultText(kAudioKitErrMemory)), 2u) << "both groups refused";
    ASSERT_FALSE(source.GetMainChannel().IsNull());
    EXPECT_EQ(AudioKitGetChannelState(source.GetMainChannel()).reverbRoom, -10000);
    // Starts as true, the opposite of what is expected, so an unwritten value cannot pass.
    bool active = true;
    echo->PeekDSP()->GetActive(&active);
    EXPECT_FALSE(active);
    source.Stop(true);
    DeleteObject(&clip);
}

// The kit's real-time mixer thread asks the source for its gain while the
// main thread changes the distances, the mode and the curve: what the
// callback reads is atomic or an immutable snapshot (a thread sanitizer run
// of this test stays clean).
TEST_F(AudioSourceTest, TheMixerThreadReadsTheRolloffWhileTheMainThreadChangesIt)
{
    StopManager();
    // Set between stopping the old manager and starting the new one, so that the new one starts
    // with this output.
    AudioManager::SetRequestedOutput(kAudioKitOutputNoSound);
    StartManager(false);
    GameObject& ear = MakeGameObject("Ear");
    ear.Activate();
    AddComponent(ear, AudioListener::kClassID, nullptr, nullptr);
    AudioSource& source = MakeSource("Speaker", Vector3f(0, 0, 3));
    AudioClip& clip = *Make<AudioClip>();
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5));
    ASSERT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), true, false, AudioClip::kDecompressOnLoad, kAudioKitSoundTypeWAV, 0));
    source.SetLoop(true);
    source.SetClip(&clip);
    source.Play(0);
    IAudio::Get()->StepFrame();
    ASSERT_TRUE(source.IsPlaying());

    const uint64_t startClock = AudioKitGetSystemState(m_Manager->GetKitSystem()).dspClock;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int round = 0;
    // Runs for at least 300 ms, and on a slow machine longer, until the kit's clock has moved.
    // Without that second condition the loop could end before a single block was mixed, with
    // nothing raced.
    while (std::chrono::steady_clock::now() < until || AudioKitGetSystemState(m_Manager->GetKitSystem()).dspClock == startClock)
    {
        // The distances go to the kit too (under its lock); the mode and the
        // curve are the source's alone, so nothing orders these writes
        // against the mixer's reads.
        if (round % 50 == 0)
        {
            source.SetMinDistance(1.0F + static_cast<float>(round % 5));
            source.SetMaxDistance(10.0F + static_cast<float>(round % 7));
        }
        source.SetRolloffMode(round % 2 == 0 ? AudioSource::kRolloffCustom : AudioSource::kRolloffLinear);
        AnimationCurve& curve = source.GetRolloffCurve();
        curve = AnimationCurve();
        curve.AddKey(Keyframe(0.0F, 1.0F));
        // The middle key moves between 0.50 and 0.59, so it stays between the end keys and the
        // curve remains well ordered in each round.
        curve.AddKey(Keyframe(0.5F + 0.01F * static_cast<float>(round % 10), 0.5F));
        curve.AddKey(Keyframe(1.0F, 0.0F));
        // Has to come after the last key. The edits above go to the source's own curve, and this
        // call is what passes the finished curve on to the mixer's side.
        source.RolloffCurveChanged();
        ++round;
    }
    const AudioKitSystemState state = AudioKitGetSystemState(m_Manager->GetKitSystem());
    EXPECT_GT(state.dspClock, startClock) << "the mixer ran meanwhile";
    // If mixing happened on this thread, reads and writes could never overlap and the test would
    // prove nothing.
    EXPECT_NE(state.mixerThread, std::this_thread::get_id()) << "on its own thread";
    EXPECT_GT(round, 10);
    source.Stop(true);
    DeleteObject(&clip);
}

// A mix running on another thread asks for the gain of channels the main
// thread is stopping: stopping a channel only queues the stop, so their
// one-shot records are freed, and their sources destroyed, while the mix may
// be inside the rolloff callback for them (a sanitizer run stays clean).
TEST_F(AudioSourceTest, AMixInProgressNeverReadsAFreedOneShotOrSource)
{
    // One clip serves all the rounds, so it must outlive the mixer thread and is deleted only
    // after the join.
    AudioClip& clip = *Make<AudioClip>();
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.1));
    ASSERT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), true, false, AudioClip::kDecompressOnLoad,
                                    kAudioKitSoundTypeWAV, 0));
    AudioKitSystem* kit = m_Manager->GetKitSystem();
    constexpr unsigned int kBlock = 256;
    std::atomic<bool> done{false};
    // A plain float is enough: only the mixer thread writes it, and the main thread reads it after
    // the join, which orders the two.
    float loudest = 0;
    std::thread mixer([&] {
        // Two samples for each frame of the block.
        std::vector<float> out(2 * kBlock);
        while (!done.load())
        {
            kit->MixFrames(kBlock, out.data());
            for (float sample : out)
                loudest = std::max(loudest, std::fabs(sample));
        }
    });
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round)
    {
        AudioSource& source = MakeSource("Speaker", Vector3f(0, 0, 2));
        // The mode goes by threes and the way of ending by twos, so in every six rounds each mode
        // meets both endings.
        source.SetRolloffMode(round % 3 == 0 ? AudioSource::kRolloffCustom : AudioSource::kRolloffLinear);
        source.SetLoop(true);
        source.SetClip(&clip);
        source.Play(0);
        for (int i = 0; i < 16; ++i)
            source.PlayOneShot(clip, 0.5F);
        // The mix has taken the channels up (and asked for their gains).
        const uint64_t started = AudioKitGetSystemState(kit).dspClock;
        while (AudioKitGetSystemState(kit).dspClock < started + 2 * kBlock)
            std::this_thread::yield();
        // Even rounds free the one-shot records through Stop and then destroy the source; odd
        // rounds destroy it with its main channel and 16 one-shots still playing. Both paths race
        // with the mix.
        if (round % 2 == 0)
            source.Stop(true);  // frees the one-shot records
        DestroyObjectImmediate(&source);
    }
    done = true;
    // The join comes before the reading of the peak and the deletion of the clip, as a last block
    // may still be mixing the clip's samples.
    mixer.join();
    // A silent run would mean the channels never reached the mix, and with them the rolloff
    // callback this test is about.
    EXPECT_GT(loudest, 0.05F) << "the channels were mixed";
    DeleteObject(&clip);
}
