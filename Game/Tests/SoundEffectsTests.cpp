// Sound requests as game scripts make them: one object per sound under the
// holder, the shared source set-up, repeat suppression on game time, the
// saved master volume and the sound buttons of the menus.
#include <cmath>
#include <limits>
#include "Game/Core/SoundEffects.h"
#include "Game/Core/PrefsStore.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "ScriptAPI/EngineServices.h"

namespace SoundEffectsTests
{
namespace
{
using namespace GameTest;

class SoundEffectsTest : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        SetScene("FirstArea_1");
        // The lengths matter to the tests: a one-shot of this clip has to be gone soon after 0.75
        // s, while the 0.4 s one is looped well past its own end.
        m_Clip = MakeClip("Coin", 0.75F);
        m_Other = MakeClip("Jump", 0.4F);
    }
    // No test creates the sound object itself: asking for the instance makes one when there is
    // none, and later calls in the same test return that same one.
    Ref<SoundEffects> Sounds()
    {
        Ref<SoundEffects> sounds;
        Script([&] { sounds = SoundEffects::get_instance(); });
        return sounds;
    }
    static bool Playing(const Ref<E::AudioSource>& source) { return FakeAudioSources::Get().Playing(IdOf(source)); }
    static const FakeAudioSources::Source& State(const Ref<E::AudioSource>& source)
    {
        const FakeAudioSources::Source* state = FakeAudioSources::Get().Find(IdOf(source));
        EXPECT_NE(state, nullptr);
        // The function returns a reference, so the fallback has to outlive the call. A source
        // without a record fails the check above, and the test can still go on reading plain
        // values.
        static FakeAudioSources::Source s_None;
        return state != nullptr ? *state : s_None;
    }
    Ref<E::AudioClip> m_Clip;
    Ref<E::AudioClip> m_Other;
};

TEST_F(SoundEffectsTest, ASoundIsAnObjectUnderTheHolderWithTheSharedSetUp)
{
    Ref<SoundEffects> sounds = Sounds();
    Ref<E::AudioSource> source;
    Script([&] { source = sounds->PlayPitched(m_Clip, 0.5F, 1.25F); });
    ASSERT_TRUE(source);
    Script([&] {
        Ref<E::GameObject> holder = E::GameObject::FindGameObjectWithTag(S("SoundHolder"));
        // Inside the lambda a failed ASSERT leaves only the lambda. It guards the lines that use
        // the holder, but the rest of the test still runs.
        ASSERT_TRUE(holder);
        EXPECT_EQ(Durnex::StringToUtf8(holder->get_name()), "Sounds");
        EXPECT_EQ(Durnex::StringToUtf8(source->get_ownerGameObject()->get_name()), "Sfx_Coin");
        EXPECT_EQ(source->get_transform()->get_parentTransform().Get(), holder->get_transform().Get());
        Ref<E::GameObject> managers = E::GameObject::FindGameObjectWithTag(S("Managers"));
        ASSERT_TRUE(managers);
        EXPECT_EQ(sounds->get_transform()->get_parentTransform().Get(), managers->get_transform().Get());
    });
    // The request named only clip, volume and pitch. The other values are ones that SoundEffects
    // puts on the source unasked.
    const FakeAudioSources::Source& state = State(source);
    EXPECT_EQ(state.rolloffMode, 1);
    EXPECT_FALSE(state.playOnAwake);
    EXPECT_FLOAT_EQ(state.dopplerLevel, 0.2F);
    EXPECT_FLOAT_EQ(state.minDistance, 13.0F);
    EXPECT_FLOAT_EQ(state.maxDistance, 15.0F);
    EXPECT_FLOAT_EQ(state.volume, 0.5F);
    EXPECT_FLOAT_EQ(state.pitch, 1.25F);
    EXPECT_FALSE(state.loop);
    EXPECT_TRUE(Playing(source));
}

TEST_F(SoundEffectsTest, OneClipRequestedEveryThirtyMillisecondsIsHeardOnce)
{
    Ref<SoundEffects> sounds = Sounds();
    Frame();
    std::vector<Ref<E::AudioSource>> sources;
    for (int i = 0; i < 3; ++i)
    {
        // The requests fall at 0, 0.03 and 0.06 s. The third is 0.06 after the one that was heard
        // but only 0.03 after the silent second, and it is still held back.
        Script([&] { sources.push_back(sounds->PlayAtZero(m_Clip, 1.0F)); });
        m_Clock->Frame(0.03F);
    }
    EXPECT_EQ(State(sources[0]).plays, 1);
    // The second and the third exist but stay silent: each suppressed request moved the window.
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_TRUE(sources[i]) << i;
        EXPECT_EQ(State(sources[i]).plays, 0) << i;
    }
    // A different clip in the same frame plays; the first clip after the window does too.
    Script([&] {
        // The window is kept for each clip separately: this one has not been asked for before, so
        // the recent requests for the other clip do not silence it.
        Ref<E::AudioSource> other = sounds->PlayAtZero(m_Other, 1.0F);
        EXPECT_EQ(State(other).plays, 1);
    });
    // A gap of 0.06 s since this clip's last request is long enough to be heard again, where 0.03
    // was not.
    m_Clock->Frame(0.06F);
    Script([&] { EXPECT_EQ(State(sounds->PlayAtZero(m_Other, 1.0F)).plays, 1); });
}

TEST_F(SoundEffectsTest, AtTimeScaleZeroEveryRequestPlays)
{
    Ref<SoundEffects> sounds = Sounds();
    Script([&] {
        // Game time stands still at scale 0, so all three requests share one moment. Measured by
        // the window alone, the second and third would be silent.
        E::Time::set_timeScale(0.0F);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(State(sounds->PlayAtZero(m_Clip, 1.0F)).plays, 1) << i;
        // The scale is global to the engine, so it is put back before anything else runs on the
        // clock.
        E::Time::set_timeScale(1.0F);
    });
}

TEST_F(SoundEffectsTest, MasterVolumeComesFromThePreferencesAndScalesRequests)
{
    // Written before the sound object exists, because it picks the volume up as it is made. The
    // request of 0.8 is then heard at 0.8 * 0.5 = 0.4.
    Script([] { PrefsStore::SetFloat("SfxVolume", 0.5F, false); });
    Ref<SoundEffects> sounds = Sounds();
    Ref<E::AudioSource> source;
    Script([&] { source = sounds->PlayAt(m_Clip, E::Vector3{1, 2, 0}, 0.8F); });
    EXPECT_FLOAT_EQ(State(source).volume, 0.4F);
    Script([&] {
        const E::Vector3 at = source->get_transform()->get_position();
        EXPECT_EQ(at.x, 1.0F);
        EXPECT_EQ(at.y, 2.0F);
    });
}

// A damaged stored master volume is mended before it scales a request: no
// number counts as none (full volume), anything else is kept within 0..1.
TEST_F(SoundEffectsTest, ADamagedSavedMasterVolumeIsMendedBeforeItScalesARequest)
{
    struct Case
    {
        float saved;
        float heard;
    };
    const float endless = std::numeric_limits<float>::infinity();
    // Each row pairs a saved value with what a request of 0.8 must give: not-a-number, 5 and plus
    // infinity all end at a master of 1, so 0.8 is heard, and minus infinity ends at 0.
    const Case cases[] = {{std::nanf(""), 0.8F}, {5.0F, 0.8F}, {endless, 0.8F}, {-endless, 0.0F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.saved);
        Script([&] { PrefsStore::SetFloat("SfxVolume", c.saved, false); });
        Ref<SoundEffects> sounds = Sounds();
        EXPECT_EQ(sounds->masterVolume, c.heard / 0.8F);
        Ref<E::AudioSource> source;
        Script([&] { source = sounds->PlayAtZero(m_Clip, 0.8F); });
        EXPECT_FLOAT_EQ(State(source).volume, c.heard);
        // The next round needs a new object that reads the newly saved value. Destroy takes effect
        // only at the end of a frame, so without the frame below the old instance would still
        // answer.
        Script([&] { E::Object::Destroy(sounds->get_ownerGameObject()); });
        Frame();
    }
}

TEST_F(SoundEffectsTest, AOneShotLivesForItsClipsLengthAndALoopUntilStopped)
{
    Ref<SoundEffects> sounds = Sounds();
    Ref<E::AudioSource> once;
    Ref<E::AudioSource> looped;
    Script([&] {
        once = sounds->PlayAtZero(m_Clip, 1.0F);
        looped = sounds->PlayLoopedAtZero(m_Other, true, 1.0F);
    });
    // 0.7 s is just short of the clip's 0.75 and the next step ends at 0.8, so the object's end is
    // pinned between the two.
    Run(0.7F);
    EXPECT_TRUE(once);
    EXPECT_TRUE(Playing(once));
    Run(0.1F);
    EXPECT_FALSE(once) << "destroyed once its 0.75 s clip has played";
    // By now the 0.4 s clip has run for about 3.8 s, over nine times its length, so only the loop
    // can have kept it alive.
    Run(3.0F);
    ASSERT_TRUE(looped);
    EXPECT_TRUE(Playing(looped));
    EXPECT_EQ(sounds->entries->get_Count(), 1) << "the finished sound left the list";
    Script([&] { sounds->StopSource(looped); });
    Frame();
    EXPECT_FALSE(looped);
    // The list may lag behind the source: the object is gone after the first frame, and its entry
    // has to be gone after this second one.
    Frame();
    EXPECT_EQ(sounds->entries->get_Count(), 0);
}

TEST_F(SoundEffectsTest, UnmutingRestoresNewRequestsButNotSourcesThatPlayedThroughTheMute)
{
    Ref<SoundEffects> sounds = Sounds();
    Ref<E::AudioSource> looped;
    Script([&] { looped = sounds->PlayLoopedAtZero(m_Other, true, 0.6F); });
    FakeMenuEvents::Get().RaiseSoundOff();
    EXPECT_FLOAT_EQ(State(looped).volume, 0.0F);
    EXPECT_FLOAT_EQ(sounds->masterVolume, 0.0F);
    Script([] {
        // The defaults are the opposite of what is expected, here and in the check after unmuting,
        // so a value that was never stored cannot pass by accident.
        EXPECT_TRUE(PrefsStore::GetBool("SfxMuted", 0));
        EXPECT_EQ(PrefsStore::GetFloat("SfxVolume", 1.0F), 0.0F);
    });
    FakeMenuEvents::Get().RaiseSoundOn();
    // The sound that was playing stays at 0 although the master is back at full. Only a request
    // made afterwards gets its 0.6.
    EXPECT_FLOAT_EQ(State(looped).volume, 0.0F);
    Ref<E::AudioSource> fresh;
    Script([&] { fresh = sounds->PlayAtZero(m_Clip, 0.6F); });
    EXPECT_FLOAT_EQ(State(fresh).volume, 0.6F);
    Script([] { EXPECT_FALSE(PrefsStore::GetBool("SfxMuted", 1)); });

    // Disabled, the player no longer hears the buttons.
    Script([&] { sounds->set_enabled(false); });
    EXPECT_FALSE(FakeMenuEvents::Get().HasHandlers(MenuEvent::kSoundOff));
}

TEST_F(SoundEffectsTest, NullClipsMakeNothingAndAttachedSoundsFollowTheirTarget)
{
    Ref<SoundEffects> sounds = Sounds();
    Script([&] {
        // A null clip gives back a null source and leaves no entry behind, which is why the count
        // at the end is 1, for the attached sound alone.
        EXPECT_EQ(sounds->PlayAtZero(nullptr, 1.0F).Get(), nullptr);
        Ref<E::GameObject> target = Durnex::New<E::GameObject>(S("Hero"));
        target->get_transform()->set_position(E::Vector3{4, 5, 0});
        Ref<E::AudioSource> source = sounds->PlayAttached(m_Clip, target->get_transform(), false, 1.0F);
        // The sound hangs under the target instead of the common holder, so it takes its position
        // from there and moves along with it.
        EXPECT_EQ(source->get_transform()->get_parentTransform().Get(), target->get_transform().Get());
        EXPECT_EQ(source->get_transform()->get_position().x, 4.0F);
    });
    EXPECT_EQ(sounds->entries->get_Count(), 1);
}

TEST_F(SoundEffectsTest, PauseAndResumeReachEveryListedSource)
{
    Ref<SoundEffects> sounds = Sounds();
    Ref<E::AudioSource> a;
    Ref<E::AudioSource> b;
    Script([&] {
        // Both are looped, so neither can end by itself and be mistaken for a paused one.
        a = sounds->PlayLoopedAtZero(m_Clip, true, 1.0F);
        b = sounds->PlayLoopedAtZero(m_Other, true, 1.0F);
        sounds->PauseAll();
    });
    EXPECT_FALSE(Playing(a));
    EXPECT_FALSE(Playing(b));
    Script([&] { sounds->ResumeAll(); });
    EXPECT_TRUE(Playing(a));
    EXPECT_TRUE(Playing(b));
}
} // namespace

namespace
{
using namespace GameTest;

TEST_F(SoundEffectsTest, SoundsThatEndedBeforePruningAreSkippedByPauseVolumeAndResume)
{
    Ref<SoundEffects> sounds = Sounds();
    Ref<E::AudioSource> once;
    Ref<E::AudioSource> looped;
    Script([&] {
        once = sounds->PlayAtZero(m_Clip, 1.0F);
        looped = sounds->PlayLoopedAtZero(m_Other, true, 1.0F);
    });
    // DestroyImmediate removes the object at once. As no frame passes, the list is not pruned and
    // still holds two entries, one of them for a dead source, which the ASSERT makes sure of
    // before the real test.
    Script([&] { E::Object::DestroyImmediate(once->get_ownerGameObject()); });
    ASSERT_EQ(sounds->entries->get_Count(), 2);
    Script([&] {
        // Each of these three calls has to step over the dead entry and still reach the living one
        // behind it. The volume changes during the pause and must hold after resuming: 1.0 * 0.5 =
        // 0.5.
        sounds->PauseAll();
        sounds->SetMasterVolume(0.5F);
        sounds->ResumeAll();
    });
    EXPECT_TRUE(Playing(looped));
    EXPECT_FLOAT_EQ(State(looped).volume, 0.5F);
}
} // namespace
} // namespace SoundEffectsTests
