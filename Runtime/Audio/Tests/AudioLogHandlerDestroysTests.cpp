// A source or listener that logs (a deprecated script argument, a filter that
// cannot be the played sound, a unit or group the kit will not move or play) runs the game's
// script log handler at once, and the handler may destroy the component, its
// game object or a filter there: nothing destroyed is touched afterwards.
// (The freed objects show under AddressSanitizer.)
#include <functional>
#include <string>
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/TestSupport/FakeWWW.h"
#include "Runtime/Audio/Tests/AudioSceneFixture.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"

using namespace audio_scene;

namespace
{
// Each test follows one pattern: build a game object, take the instance id of what will be
// destroyed, arm a LogReaction that destroys it at the expected message, run the call that logs,
// then look the id up again. Ids are used because pointers and references dangle once the handler
// has run. The closing frame and mix give a stale pointer left in the audio system a chance to be
// used.
class AudioLogHandlerDestroys : public AudioSceneTest
{
protected:
    // Components added to the result join an object that is already awake. Tests that need the
    // waking itself to log use MakeGameObject and call Activate later.
    GameObject& MakeActiveObject(const char* name)
    {
        GameObject& gameObject = MakeGameObject(name);
        gameObject.Activate();
        return gameObject;
    }
    // T has to be the class its own kClassID creates, since the cast is unchecked. The null check
    // is an EXPECT because gtest's fatal assertions need a function that returns void.
    template<class T>
    static T& Add(GameObject& gameObject)
    {
        auto* component = static_cast<T*>(AddComponent(gameObject, T::kClassID, nullptr, nullptr));
        EXPECT_NE(component, nullptr);
        return *component;
    }
    // A case's game object goes, whatever of it the handler left, and the
    // audio system runs a frame and a mix over what is left.
    void EndCase(GameObject& gameObject, InstanceID gameObjectId)
    {
        // The reference may already be dangling here, so whether the object still lives is decided
        // by the id, which the caller has to read before the handler can run. The fixture has to
        // forget the object in both cases, or it would delete it a second time.
        ForgetGameObject(gameObject);
        // Null when the handler destroyed the whole game object; otherwise a component, filter or
        // clip was the victim and the object is still there to destroy.
        if (Object* left = ObjectFromInstanceId(gameObjectId))
            DestroyObjectImmediate(left);
        // The step and the mix come after the destruction on purpose: a source, listener or filter
        // still listed in the manager or wired into the mix would be reached here.
        IAudio::Get()->StepFrame();
        Mix(512);
    }
    // The caller deletes the clip after its last case, so one clip can serve a whole table in
    // which it is not itself a victim. The wav bytes are local and end with this call, so the clip
    // must not depend on them afterwards.
    AudioClip& MakeAudioClip()
    {
        AudioClip& clip = *Make<AudioClip>();
        const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
        EXPECT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kDecompressOnLoad,
                                        kAudioKitSoundTypeWAV, 0));
        return clip;
    }
};

// What the handler destroys.
enum AudioVictim
{
    kAudioVictimGameObject,
    kAudioVictimComponent, // the source or listener that logs
    // Usable just with a build function that returns a second component; the null check on the
    // victim in the loop stops a row that breaks this.
    kAudioVictimFilter,    // the first filter beside it
};
} // namespace

TEST_F(AudioLogHandlerDestroys, AComponentOrFilterDestroyedAtTheMessageIsNotTouchedAgain)
{
    typedef void PlayCall(ScriptingObjectPtr, uint64_t);
    // The deprecated delay is reached through the internal call that scripts use, while the other
    // cases call AudioSource methods directly.
    PlayCall* const scriptPlay = ResolveTypedInternalCall<PlayCall>("OrvelEngine.AudioSource::Play");
    ASSERT_NE(scriptPlay, nullptr);
    AudioClip& clip = MakeAudioClip();
    // Text of the same result code that the injected failures return, so the reaction fires on the
    // kit's refusal and not on some other error.
    const std::string kitRefusal = AudioKitResultText(kAudioKitErrMemory);
    struct Case
    {
        const char* name;
        LogKind kind;
        std::string message;
        AudioVictim victim;
        // Builds the game object; returns the component that logs and its first filter, if any.
        std::function<std::pair<Component*, Component*>(GameObject&)> build;
        // Gets the logging component alone. When it returns, that component may be gone, so an act
        // must not use its argument after the call that logs.
        std::function<void(Component&)> act;
    };
    // Sets the clip without starting it, so the first play is the one made by act. The null second
    // member means there is no filter to choose as victim.
    const auto playingSource = [&](GameObject& o) -> std::pair<Component*, Component*> {
        AudioSource& source = Add<AudioSource>(o);
        source.SetClip(&clip);
        return {&source, nullptr};
    };
    // A delay other than zero is what brings the warning; 4410 has no further role, as the handler
    // destroys the source or its object at the message.
    const auto scriptPlayWithDelay = [&](Component& c) { scriptPlay(GetOrCreateScriptObject(&c), 4410); };
    // No clip is set, so Play turns to the filters beside the source for its sound. The low-pass
    // filter is a built-in one, which gives the "Only custom filters" warning.
    const auto filteredSource = [&](GameObject& o) -> std::pair<Component*, Component*> {
        AudioSource& source = Add<AudioSource>(o);
        AudioLowPassFilter& lowPass = Add<AudioLowPassFilter>(o);
        return {&source, &lowPass};
    };
    const auto playWithoutClip = [](Component& c) { static_cast<AudioSource&>(c).Play(0); };
    // Two filters, so that ApplyFilters still has the chorus to deal with after the echo's refusal
    // has destroyed the echo or the whole object.
    const auto listenerWithFilters = [](GameObject& o) -> std::pair<Component*, Component*> {
        AudioListener& listener = Add<AudioListener>(o);
        AudioEchoFilter& echo = Add<AudioEchoFilter>(o);
        Add<AudioChorusFilter>(o);
        return {&listener, &echo};
    };
    // The failure is set just around the call, so building the object is not refused. After
    // ApplyFilters the listener may be gone, and clearing the failure touches the kit alone.
    const auto moveRefused = [](Component& c) {
        AudioKitInjectFailure("DSPRemove", kAudioKitErrMemory);
        static_cast<AudioListener&>(c).ApplyFilters();
        AudioKitClearInjectedFailures();
    };
    const ScriptClass doubling = FindScriptClassInImage(Durnex::FindOpenImage(kScriptImage), "", "DoublingFilter");
    // The script filter is added before the source, and no clip is set, so the filter becomes the
    // sound that is played. Stopping the source first leaves the play under test to act. The class
    // is captured by value.
    const auto scriptFilteredSource = [doubling](GameObject& o) -> std::pair<Component*, Component*> {
        Component* filter = AddComponent(o, DurnexBehaviour::kClassID, doubling, nullptr);
        AudioSource& source = Add<AudioSource>(o);
        source.Stop(true);
        return {&source, filter};
    };
    // Injects a different code from the other acts, kAudioKitErrInternal, so its row must expect
    // playRefusal and not kitRefusal. That keeps a refused play apart from a refused move of the
    // filter's unit.
    const auto playRefused = [](Component& c) {
        AudioKitInjectFailure("PlayDSP", kAudioKitErrInternal);
        static_cast<AudioSource&>(c).Play(0);
        AudioKitClearInjectedFailures();
    };
    // With both a clip and a filter, playing has to move the echo's unit into place for the new
    // sound, which is the step that filterMoveRefused makes fail.
    const auto echoedSource = [&](GameObject& o) -> std::pair<Component*, Component*> {
        AudioSource& source = Add<AudioSource>(o);
        source.SetClip(&clip);
        AudioEchoFilter& echo = Add<AudioEchoFilter>(o);
        return {&source, &echo};
    };
    // Returns the act for either way of playing. The inner lambda outlives this call, so it copies
    // oneShot; its reference to clip is bound to the test's own clip, which lives until the end of
    // the test.
    const auto filterMoveRefused = [&clip](bool oneShot) {
        return [&clip, oneShot](Component& c) {
            AudioKitInjectFailure("DSPRemove", kAudioKitErrMemory);
            auto& source = static_cast<AudioSource&>(c);
            if (oneShot)
                source.PlayOneShot(clip, 1.0F);
            else
                source.Play(0);
            AudioKitClearInjectedFailures();
        };
    };
    // Same shape as filterMoveRefused, but the kit refuses to attach a group, so the rows need no
    // filter beside the source.
    const auto groupRefused = [&clip](bool oneShot) {
        return [&clip, oneShot](Component& c) {
            AudioKitInjectFailure("AddGroup", kAudioKitErrMemory);
            auto& source = static_cast<AudioSource&>(c);
            if (oneShot)
                source.PlayOneShot(clip, 1.0F);
            else
                source.Play(0);
            AudioKitClearInjectedFailures();
        };
    };
    const std::string playRefusal = AudioKitResultText(kAudioKitErrInternal);
    const char* const kDelayed = "Delayed playback via the optional argument of Play is deprecated.";
    const char* const kOnlyCustom = "Only custom filters can be played.";
    // Kind and message of a row must match what its act provokes: rows with playRefused expect
    // playRefusal, the other kit refusals expect kitRefusal, and the two script-facing warnings
    // expect their fixed texts. A mismatch shows up as a reaction that did not run.
    const Case cases[] = {
        {"script play with a delay, source", kLogKindWarning, kDelayed, kAudioVictimComponent, playingSource,
         scriptPlayWithDelay},
        {"script play with a delay, game object", kLogKindWarning, kDelayed, kAudioVictimGameObject, playingSource,
         scriptPlayWithDelay},
        {"built-in filter as the sound, source", kLogKindWarning, kOnlyCustom, kAudioVictimComponent, filteredSource,
         playWithoutClip},
        {"built-in filter as the sound, game object", kLogKindWarning, kOnlyCustom, kAudioVictimGameObject,
         filteredSource, playWithoutClip},
        {"listener unit refused, game object", kLogKindError, kitRefusal, kAudioVictimGameObject, listenerWithFilters,
         moveRefused},
        {"listener unit refused, the filter moved", kLogKindError, kitRefusal, kAudioVictimFilter, listenerWithFilters,
         moveRefused},
        {"script filter's play refused, source", kLogKindError, playRefusal, kAudioVictimComponent,
         scriptFilteredSource, playRefused},
        {"filter unit refused as the source plays, source", kLogKindError, kitRefusal, kAudioVictimComponent,
         echoedSource, filterMoveRefused(false)},
        {"filter unit refused as a one-shot plays, source", kLogKindError, kitRefusal, kAudioVictimComponent,
         echoedSource, filterMoveRefused(true)},
        {"filter unit refused as the source plays, the filter", kLogKindError, kitRefusal, kAudioVictimFilter,
         echoedSource, filterMoveRefused(false)},
        {"filter unit refused as a one-shot plays, the filter", kLogKindError, kitRefusal, kAudioVictimFilter,
         echoedSource, filterMoveRefused(true)},
        {"script filter's unit refused as it is played, the filter", kLogKindError, kitRefusal, kAudioVictimFilter,
         scriptFilteredSource, filterMoveRefused(false)},
        {"group refused as the source plays, source", kLogKindError, kitRefusal, kAudioVictimComponent, playingSource,
         groupRefused(false)},
        {"group refused as a one-shot plays, game object", kLogKindError, kitRefusal, kAudioVictimGameObject,
         playingSource, groupRefused(true)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = MakeActiveObject("Speaker");
        // Read now, since after act the game object may no longer exist to be asked.
        const InstanceID gameObjectId = gameObject.GetInstanceID();
        const auto [component, filter] = c.build(gameObject);
        ASSERT_NE(component, nullptr);
        // The casts give the three arms one common type, which the conditional operator needs for
        // a GameObject and a Component.
        Object* victim = c.victim == kAudioVictimGameObject ? static_cast<Object*>(&gameObject)
                         : c.victim == kAudioVictimComponent ? static_cast<Object*>(component)
                                                             : static_cast<Object*>(filter);
        ASSERT_NE(victim, nullptr);
        const InstanceID victimId = victim->GetInstanceID();
        // Drops whatever was logged while the object was built, so the log starts empty for the
        // call under test.
        m_Log->Clear();
        {
            // The reaction is confined to this block, so messages from the clean-up below cannot
            // set it off and destroy the victim twice. It holds the victim's pointer by value,
            // which is good for one destruction.
            TestSupport::LogReaction reaction(c.kind, c.message, [victim] { DestroyObjectImmediate(victim); });
            c.act(*component);
            // Without this check a case whose message never came would look like a pass, though
            // nothing had been destroyed during the call.
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(ObjectFromInstanceId(victimId), nullptr) << "the handler destroyed it";
        // Not the fixture's to delete any more: it may be gone.
        EndCase(gameObject, gameObjectId);
    }
    // Each case has destroyed its sources by now, so no source of this test still refers to the
    // clip.
    DeleteObject(&clip);
}

// Three listeners are the least that show it: index 0 logs, index 1 is destroyed while the reload
// is still going through them, and index 2 must still be reached.
TEST_F(AudioLogHandlerDestroys, AListenerDestroyedAtAnotherListenersRefusalIsPassedOverAndTheRestStillTakeTheirFilters)
{
    // The reload hands every enabled listener its filters again; the first
    // one's refused unit logs, and the handler destroys the next listener.
    const std::string kitRefusal = AudioKitResultText(kAudioKitErrMemory);
    const struct
    {
        const char* name;
        bool wholeGameObject;
    } cases[] = {{"the next listener", false}, {"the next listener's game object", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* gameObjects[3] = {&MakeActiveObject("First"), &MakeActiveObject("Second"),
                                      &MakeActiveObject("Third")};
        InstanceID ids[3] = {};
        AudioListener* listeners[3] = {};
        AudioEchoFilter* echoes[3] = {};
        for (int i = 0; i < 3; ++i)
        {
            ids[i] = gameObjects[i]->GetInstanceID();
            listeners[i] = &Add<AudioListener>(*gameObjects[i]);
            echoes[i] = &Add<AudioEchoFilter>(*gameObjects[i]);
        }
        // Destroying just the component leaves the second game object alive, while destroying the
        // object takes its echo filter as well. The reload has to cope with both.
        Object* victim = c.wholeGameObject ? static_cast<Object*>(gameObjects[1])
                                           : static_cast<Object*>(listeners[1]);
        ASSERT_NE(victim, nullptr);
        const InstanceID victimId = victim->GetInstanceID();
        m_Log->Clear();
        {
            TestSupport::LogReaction reaction(kLogKindError, kitRefusal, [victim] { DestroyObjectImmediate(victim); });
            // Stays in force for the whole reload, so the listeners after the first meet the same
            // refusal.
            AudioKitInjectFailure("DSPRemove", kAudioKitErrMemory);
            m_Manager->ReloadAudioSystem();
            AudioKitClearInjectedFailures();
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(ObjectFromInstanceId(victimId), nullptr) << "the handler destroyed it";
        // Index 1 is left out because its echo may be freed. For 0 and 2 the filter must have a
        // unit again, and that unit must sit in the group for effects that ignore the volume,
        // despite the injected refusal.
        for (int i : {0, 2})
        {
            ASSERT_NE(echoes[i]->PeekDSP(), nullptr) << i;
            EXPECT_EQ(AudioKitGetDSPGroup(echoes[i]->PeekDSP()), m_Manager->GetFXIgnoreVolumeGroup()) << i;
        }
        // EndCase is not used because it would step and mix after each object; here all three go
        // first, and one frame then runs over what is left.
        for (int i = 0; i < 3; ++i)
        {
            ForgetGameObject(*gameObjects[i]);
            if (Object* left = ObjectFromInstanceId(ids[i]))
                DestroyObjectImmediate(left);
        }
        IAudio::Get()->StepFrame();
        Mix(512);
    }
}

// A clip logs when the kit refuses it a sound as a source plays it (one more
// stream of a streamed clip, a download made again): the handler may destroy
// the source, its game object or the clip itself, and none is touched again.
TEST_F(AudioLogHandlerDestroys, ASourceOrClipDestroyedAtTheClipsRefusalAsItPlaysIsNotTouchedAgain)
{
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(300, 4410, 0.5));
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
    // One repeated byte, which is no audio file: the clip accepts it as a finished download, and
    // the failure comes when a sound is made from it.
    const std::vector<uint8_t> junk(4096, 0x5A);
    enum class Clip
    {
        // A streamed clip whose stream is held by another channel, so that playing it again needs
        // a further sound from the kit.
        kStreamedWithItsStreamBusy,
        kStreamedDownload,
        kRefusedWholeDownload,
    };
    enum class Victim
    {
        kSource,
        kGameObject,
        kClip,
    };
    const struct
    {
        const char* name;
        Clip clip;
        Victim victim;
        bool oneShot;
        // Wording from the clip's own error, unlike the kit result text matched elsewhere, so it
        // depends on how the clip was loaded: memory or download.
        const char* message;
    } cases[] = {
        {"one more stream refused as the source plays, source", Clip::kStreamedWithItsStreamBusy,
         Victim::kSource, false, "could not be loaded"},
        {"one more stream refused as a one-shot plays, game object", Clip::kStreamedWithItsStreamBusy,
         Victim::kGameObject, true, "could not be loaded"},
        {"one more stream refused as the source plays, the clip", Clip::kStreamedWithItsStreamBusy,
         Victim::kClip, false, "could not be loaded"},
        {"a streamed download refused as the source plays, source", Clip::kStreamedDownload, Victim::kSource,
         false, "could not be made from the download"},
        {"a streamed download refused as a one-shot plays, the clip", Clip::kStreamedDownload, Victim::kClip,
         true, "could not be made from the download"},
        {"a whole download refused as the source plays, the clip", Clip::kRefusedWholeDownload, Victim::kClip,
         false, "could not be made from the download"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the clip is made and alive until the end of the iteration, so its
        // reference count can still be read after the clip is gone.
        FakeWWW download(c.clip == Clip::kStreamedDownload ? "http://example.com/a.wav" : "http://example.com/b.wav");
        AudioClip& clip = *Make<AudioClip>();
        AudioKitChannel busy;
        if (c.clip == Clip::kStreamedWithItsStreamBusy)
        {
            ASSERT_TRUE(clip.InitFromMemory(ogg.data(), ogg.size(), false, false, AudioClip::kStreamed, 0, 0));
            // Takes the clip's stream and keeps it. Without this channel the play below could use
            // the existing stream and would ask the kit for nothing.
            busy = clip.CreateChannel();
            ASSERT_FALSE(busy.IsNull());
        }
        else
        {
            const std::vector<uint8_t>& bytes = c.clip == Clip::kStreamedDownload ? wav : junk;
            download.Receive(bytes.data(), bytes.size(), 1.0F);
            download.Finish();
            // Must succeed even for the junk bytes, as the refusal under test belongs to the later
            // play and not to loading.
            ASSERT_TRUE(clip.InitFromDownload(&download, c.clip == Clip::kStreamedDownload, false, 0));
        }
        // Each case makes its own clip because the clip may be the victim; its id tells the
        // clean-up whether it still has to be destroyed.
        const InstanceID clipId = clip.GetInstanceID();
        GameObject& gameObject = MakeActiveObject("Speaker");
        const InstanceID gameObjectId = gameObject.GetInstanceID();
        AudioSource& source = Add<AudioSource>(gameObject);
        source.SetClip(&clip);
        Object* victim = c.victim == Victim::kGameObject ? static_cast<Object*>(&gameObject)
                         : c.victim == Victim::kSource ? static_cast<Object*>(&source)
                                                             : static_cast<Object*>(&clip);
        const InstanceID victimId = victim->GetInstanceID();
        m_Log->Clear();
        {
            TestSupport::LogReaction reaction(kLogKindError, c.message, [victim] { DestroyObjectImmediate(victim); });
            // Set after the clip is loaded and the busy channel made, both of which have to
            // succeed, so what is refused is the sound that playing asks for.
            AudioKitInjectFailure("CreateSound", kAudioKitErrMemory);
            if (c.oneShot)
                source.PlayOneShot(clip, 1.0F);
            else
                source.Play(0);
            AudioKitClearInjectedFailures();
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(ObjectFromInstanceId(victimId), nullptr) << "the handler destroyed it";
        // Asked just where the source itself was destroyed, alone or with its object. When the
        // clip is the victim the source lives on, and the test makes no claim about its state.
        if (c.victim != Victim::kClip)
        {
            EXPECT_EQ(m_Manager->CountPlayingSources(), 0u) << "nothing plays for the destroyed source";
        }
        // Null in the download cases, where no channel was made. In the streamed case it is
        // stopped before a surviving clip is destroyed below.
        if (!busy.IsNull())
            busy.Stop();
        ForgetGameObject(gameObject);
        if (Object* left = ObjectFromInstanceId(gameObjectId))
            DestroyObjectImmediate(left);
        if (Object* left = ObjectFromInstanceId(clipId))
            DestroyObjectImmediate(left);
        IAudio::Get()->StepFrame();
        Mix(512);
        // The one reference left is the download's own: a clip that took another must have given
        // it back, whether the handler or the clean-up destroyed it.
        EXPECT_EQ(download.references, 1);
    }
}

// A filter or reverb zone whose kit object is refused logs as it is made (as
// its game object wakes, as it is added, as the source beside it plays): the
// handler may destroy it, the source or the game object, and none is touched
// again.
TEST_F(AudioLogHandlerDestroys, AFilterZoneOrSourceDestroyedAtAKitObjectsRefusalIsNotTouchedAgain)
{
    // Decides three things below: whether the object is active before the component is added,
    // whether the source has a clip, and which call finally logs.
    enum class When
    {
        kGameObjectWakes,
        kAddedToAnActiveGameObject,
        kSourcePlaysItsClip,
        kSourcePlaysWithoutAClip,
    };
    enum class Victim
    {
        kRefused,
        kSource,
        kGameObject,
    };
    const struct
    {
        const char* name;
        // The kit call that makes the object of classId: a reverb for a zone, a unit by type for a
        // built-in filter. The two must agree, or nothing is refused.
        const char* operation;
        ClassID classId;
        When when;
        Victim victim;
    } cases[] = {
        {"zone, as its game object wakes", "CreateReverb", AudioReverbZone::kClassID, When::kGameObjectWakes,
         Victim::kRefused},
        {"zone, as it is added", "CreateReverb", AudioReverbZone::kClassID, When::kAddedToAnActiveGameObject,
         Victim::kRefused},
        {"filter, as its game object wakes", "CreateDSPByType", AudioEchoFilter::kClassID, When::kGameObjectWakes,
         Victim::kRefused},
        {"filter, as it is added", "CreateDSPByType", AudioEchoFilter::kClassID, When::kAddedToAnActiveGameObject,
         Victim::kRefused},
        {"filter, as the source plays its clip", "CreateDSPByType", AudioEchoFilter::kClassID,
         When::kSourcePlaysItsClip, Victim::kRefused},
        {"the source, at its filter as it plays its clip", "CreateDSPByType", AudioEchoFilter::kClassID,
         When::kSourcePlaysItsClip, Victim::kSource},
        {"the game object, at the filter as the source plays without a clip", "CreateDSPByType",
         AudioEchoFilter::kClassID, When::kSourcePlaysWithoutAClip, Victim::kGameObject},
        {"filter, as the source plays without a clip", "CreateDSPByType", AudioEchoFilter::kClassID,
         When::kSourcePlaysWithoutAClip, Victim::kRefused},
    };
    AudioClip& clip = MakeAudioClip();
    const std::string kitRefusal = AudioKitResultText(kAudioKitErrMemory);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Inactive at first, so that the kGameObjectWakes cases can have everything in place
        // before Activate makes the kit objects.
        GameObject& gameObject = MakeGameObject("Speaker");
        const InstanceID gameObjectId = gameObject.GetInstanceID();
        AudioSource& source = Add<AudioSource>(gameObject);
        if (c.when == When::kSourcePlaysItsClip)
            source.SetClip(&clip);
        if (c.when != When::kGameObjectWakes)
            gameObject.Activate();
        // Refused from here on: as it is added, and again as it is made later.
        AudioKitInjectFailure(c.operation, kAudioKitErrMemory);
        // On an object already active, adding the filter is refused once here, before the reaction
        // is armed; Play then tries to make the unit again and is refused again. On an inactive
        // object the first refusal waits for Activate. The case that tests the adding itself skips
        // this and adds the component in the switch.
        if (c.when != When::kAddedToAnActiveGameObject)
        {
            ASSERT_NE(AddComponent(gameObject, c.classId, nullptr, nullptr), nullptr);
        }
        // Clears away the refusal logged by the adding above, which is not the one under test.
        m_Log->Clear();
        // Zero means the handler has not run. The handler fills it in, and the check after the
        // block rejects a case where it is still zero.
        InstanceID victimId = 0;
        {
            // The refused component may only be made here: it is looked up when the handler runs.
            const ClassID refusedClass = c.classId;
            const Victim who = c.victim;
            // victimId is captured by reference because the handler writes it, while the class and
            // the choice of victim are copies. A fatal assertion in here leaves just the lambda,
            // not the test.
            TestSupport::LogReaction reaction(kLogKindError, kitRefusal, [&, refusedClass, who] {
                Object* victim = who == Victim::kSource       ? static_cast<Object*>(&source)
                                 : who == Victim::kGameObject ? static_cast<Object*>(&gameObject)
                                                              : gameObject.FindComponent(refusedClass);
                ASSERT_NE(victim, nullptr);
                // Has to be read before the next line, which frees the object.
                victimId = victim->GetInstanceID();
                DestroyObjectImmediate(victim);
            });
            switch (c.when)
            {
            case When::kGameObjectWakes: gameObject.Activate(); break;
            // The result is ignored, as the new component may have been destroyed by the handler
            // before the call returns.
            case When::kAddedToAnActiveGameObject: AddComponent(gameObject, c.classId, nullptr, nullptr); break;
            case When::kSourcePlaysItsClip:
            case When::kSourcePlaysWithoutAClip: source.Play(0); break;
            }
            AudioKitClearInjectedFailures();
            EXPECT_TRUE(reaction.Ran());
        }
        ASSERT_NE(victimId, 0);
        EXPECT_EQ(ObjectFromInstanceId(victimId), nullptr) << "the handler destroyed it";
        EndCase(gameObject, gameObjectId);
    }
    DeleteObject(&clip);
}

// The unit of a script filter the kit refused at first is made again as a
// source beside it plays, and refused again: the handler of that message may
// destroy the script (its filter goes with it), the source or the game
// object, and none is touched again.
TEST_F(AudioLogHandlerDestroys, AScriptFilterDestroyedAtItsUnitsRefusalAsASourcePlaysIsNotTouchedAgain)
{
    enum class Victim
    {
        kScript,
        kSource,
        kGameObject,
    };
    const struct
    {
        const char* name;
        // With a clip the script filter works on the clip's sound; without one it is the sound
        // itself. The two ways of playing both ask for the filter's unit.
        bool withClip;
        Victim victim;
    } cases[] = {
        {"the script, the source playing its clip", true, Victim::kScript},
        {"the script, the source playing the filter", false, Victim::kScript},
        {"the source, playing the filter", false, Victim::kSource},
        {"the game object, the source playing its clip", true, Victim::kGameObject},
    };
    AudioClip& clip = MakeAudioClip();
    const std::string kitRefusal = AudioKitResultText(kAudioKitErrMemory);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = MakeActiveObject("Synth");
        const InstanceID gameObjectId = gameObject.GetInstanceID();
        AudioSource& source = Add<AudioSource>(gameObject);
        if (c.withClip)
            source.SetClip(&clip);
        // Set before the script is added to the active object, so its unit is refused there a
        // first time, and left on so that Play's second attempt is refused too. The Clear below
        // separates the two messages.
        AudioKitInjectFailure("CreateDSP", kAudioKitErrMemory);
        DurnexBehaviour* script = AddScript(gameObject, "TrivialFilter");
        ASSERT_NE(script, nullptr);
        Object* victim = c.victim == Victim::kScript   ? static_cast<Object*>(script)
                         : c.victim == Victim::kSource ? static_cast<Object*>(&source)
                                                       : static_cast<Object*>(&gameObject);
        const InstanceID victimId = victim->GetInstanceID();
        m_Log->Clear();
        {
            TestSupport::LogReaction reaction(kLogKindError, kitRefusal, [victim] { DestroyObjectImmediate(victim); });
            // Both the source and the script may be gone when this returns, so the lines after it
            // use neither.
            source.Play(0);
            EXPECT_TRUE(reaction.Ran());
        }
        AudioKitClearInjectedFailures();
        EXPECT_EQ(ObjectFromInstanceId(victimId), nullptr) << "the handler destroyed it";
        EndCase(gameObject, gameObjectId);
    }
    DeleteObject(&clip);
}

TEST_F(AudioLogHandlerDestroys, AScriptDestroyedAtItsNewFiltersRefusalKeepsNoFilter)
{
    // The script's filter is made when its game object first wakes; the unit
    // the new filter asks for is refused, and the handler destroys the
    // script, or its game object, at that message.
    for (const bool destroyGameObject : {false, true})
    {
        SCOPED_TRACE(destroyGameObject ? "the game object" : "the script");
        GameObject& gameObject = MakeGameObject("Synth");
        const InstanceID gameObjectId = gameObject.GetInstanceID();
        // Adding the source while the object is inactive puts something beside the script that its
        // filter would belong to, without waking anything yet.
        AudioSource& source = Add<AudioSource>(gameObject);
        (void)source;
        DurnexBehaviour* script = AddScript(gameObject, "TrivialFilter");
        ASSERT_NE(script, nullptr);
        // Proves that the unit is first asked for in Activate below. Had it been made already, the
        // injected failure would come too late to be met.
        ASSERT_EQ(script->PeekAudioFilterDSP(), nullptr) << "no filter before the game object wakes";
        Object* victim = destroyGameObject ? static_cast<Object*>(&gameObject) : static_cast<Object*>(script);
        const InstanceID victimId = victim->GetInstanceID();
        AudioKitInjectFailure("CreateDSP", kAudioKitErrMemory);
        m_Log->Clear();
        {
            TestSupport::LogReaction reaction(kLogKindError, AudioKitResultText(kAudioKitErrMemory),
                                              [victim] { DestroyObjectImmediate(victim); });
            // The handler runs inside this call, while the script is still being given its new
            // filter, so the script or the whole object disappears under the code that is waking
            // it.
            gameObject.Activate();
            EXPECT_TRUE(reaction.Ran());
        }
        AudioKitClearInjectedFailures();
        EXPECT_EQ(ObjectFromInstanceId(victimId), nullptr) << "the handler destroyed it";
        EndCase(gameObject, gameObjectId);
    }
}
