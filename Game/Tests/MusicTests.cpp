// The level music across scene loads: the clip by area, the duck on level
// completion, the long fade on an area boss's defeat, its end in the menu,
// and the scene music source that follows the menu's music button.
#include <cmath>
#include "Game/Core/LevelSession.h"
#include "Game/Core/MusicPlayer.h"
#include "Game/Core/PrefsStore.h"
#include "Game/TestSupport/GameSceneFixture.h"

namespace MusicTests
{
namespace
{
using namespace GameTest;

// Builds a music player in a named level scene, drives it through saved preferences, session calls
// and menu events, and reads the outcome from the fake audio sources. The fixture first registers
// four one-minute clips under their resource names, so the player can find them by area.
// StartMusic sets the scene, makes the object and runs one frame; ClipName and Volume then read
// the source that the player holds. A saved volume has to be stored before StartMusic, because the
// tests expect it on the source as soon as that returns.
class MusicTest : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        for (const char* name : {"FirstAreaMusic", "SecondAreaMusic", "ThirdAreaMusic", "FourthAreaMusic"})
        {
            Ref<E::AudioClip> clip = MakeClip(name, 60.0F);
            FakeSceneLoads::Get().resources[name] = IdOf(clip);
        }
    }

    // The music object as the bootstrap's prefab makes it, started in a level.
    Ref<MusicPlayer> StartMusic(const std::string& scene)
    {
        // The scene is set before the object exists, because the player picks its clip from the
        // scene's name.
        SetScene(scene);
        Ref<MusicPlayer> player;
        Script([&] {
            Ref<E::GameObject> music = Durnex::New<E::GameObject>(S("Music"));
            music->AddComponent<E::AudioSource>();
            player = music->AddComponent<MusicPlayer>();
        });
        Frame();
        return player;
    }
    static std::string ClipName(const Ref<MusicPlayer>& player)
    {
        // A source without a clip reads as "(none)", the value the area table uses for a scene
        // that has no music.
        std::string name;
        Script([&] {
            Ref<E::AudioClip> clip = player->source->get_clip();
            name = clip ? Durnex::StringToUtf8(clip->get_name()) : "(none)";
        });
        return name;
    }
    static float Volume(const Ref<MusicPlayer>& player)
    {
        // This is the volume that reached the audio side, not the player's own volume field. The
        // lookup result is used unchecked, so the source must still exist.
        return FakeAudioSources::Get().Find(IdOf(player->source))->volume;
    }
};

TEST_F(MusicTest, TheClipFollowsTheArea)
{
    struct Case
    {
        const char* scene;
        const char* clip;
    };
    // The final area has no clip of its own and borrows by level number: 3 and 10 take the first
    // area's, 5 the second's and 9 the third's. The workshop gets none.
    const Case cases[] = {{"FirstArea_2", "FirstAreaMusic"},  {"SecondArea_9", "SecondAreaMusic"}, {"ThirdArea_1", "ThirdAreaMusic"},
                          {"FourthArea_3", "FourthAreaMusic"}, {"FinalArea_3", "FirstAreaMusic"},  {"FinalArea_5", "SecondAreaMusic"},
                          {"FinalArea_9", "ThirdAreaMusic"},   {"FinalArea_10", "FirstAreaMusic"}, {"Workshop_1", "(none)"}};
    for (const Case& c : cases)
    {
        // Each row starts from an empty scene and fresh statics, so a clip left by the previous
        // row cannot satisfy this one.
        DestroyScene(false);
        ResetGameStatics();
        Ref<MusicPlayer> player = StartMusic(c.scene);
        EXPECT_EQ(ClipName(player), c.clip) << c.scene;
        if (std::string(c.clip) != "(none)")
        {
            EXPECT_TRUE(FakeAudioSources::Get().Playing(IdOf(player->source))) << c.scene;
        }
    }
}

TEST_F(MusicTest, CompletingALevelDucksAtOnceAndRestoresOverFourTenthsFromOneSeventyFive)
{
    Script([] { PrefsStore::SetFloat("MusicVolumeKey", 0.8F, false); });
    Ref<MusicPlayer> player = StartMusic("FirstArea_4");
    EXPECT_FLOAT_EQ(Volume(player), 0.8F);
    Ref<LevelSession> session;
    Script([&] { session = LevelSession::get_instance(); });
    // No frame runs between this call and the check, so the duck has to happen inside the call.
    Script([&] { session->CompleteLevel(); });
    EXPECT_FLOAT_EQ(Volume(player), 0.35F);
    // 1.7 s is just short of the 1.75 s hold, so the volume must not have begun to rise.
    Run(1.7F);
    EXPECT_FLOAT_EQ(Volume(player), 0.35F);
    // Now 1.96 s after completion, about 0.21 s into the 0.4 s fade from 0.35 to 0.8. An even fade
    // is near 0.59 here, and the bounds leave room for frame steps.
    Run(0.06F + 0.2F);
    const float halfway = Volume(player);
    EXPECT_GT(halfway, 0.45F);
    EXPECT_LT(halfway, 0.7F);
    // At 2.26 s the fade, due to end at 2.15 s, must have landed on the saved volume exactly.
    Run(0.3F);
    EXPECT_FLOAT_EQ(Volume(player), 0.8F);
}

TEST_F(MusicTest, ALevelCompletedWhilePausedStillDucksAtOnceAndRestores)
{
    Ref<MusicPlayer> player = StartMusic("FirstArea_4");
    Ref<LevelSession> session;
    Script([&] { session = LevelSession::get_instance(); });
    Script([&] { session->Pause(); });
    Frame();
    Script([&] { session->CompleteLevel(); });
    EXPECT_FLOAT_EQ(Volume(player), 0.35F);
    Frame();
    EXPECT_FLOAT_EQ(Volume(player), 0.35F);
    Script([&] { session->Resume(); });
    // Counted from the resume, this covers the whole 1.75 s hold and the 0.4 s fade. Nothing was
    // saved, so the volume returns to 1.
    Run(1.75F + 0.5F);
    EXPECT_FLOAT_EQ(Volume(player), 1.0F);
}

TEST_F(MusicTest, AnAreaBossDefeatFadesToSilenceOverThreeSeconds)
{
    Ref<MusicPlayer> player = StartMusic("ThirdArea_3");
    EXPECT_FLOAT_EQ(Volume(player), 1.0F);
    FakeMenuEvents::Get().RaiseAreaBossDefeated();
    Run(1.5F);
    EXPECT_NEAR(Volume(player), 0.5F, 0.03F);
    // 2.9 s into the three-second fade a little volume must be left; the next 0.2 s carries it
    // past the end to exactly zero.
    Run(1.4F);
    EXPECT_GT(Volume(player), 0.0F);
    Run(0.2F);
    EXPECT_FLOAT_EQ(Volume(player), 0.0F);
}

TEST_F(MusicTest, TheMusicSurvivesLevelsSwitchesByAreaAndEndsInTheMenu)
{
    Ref<MusicPlayer> player = StartMusic("FirstArea_9");
    LoadScene("FirstArea_10");
    Frame();
    ASSERT_TRUE(player);
    EXPECT_EQ(ClipName(player), "FirstAreaMusic");
    const int playsBefore = FakeAudioSources::Get().Find(IdOf(player->source))->plays;
    LoadScene("FirstArea_10");
    EXPECT_EQ(FakeAudioSources::Get().Find(IdOf(player->source))->plays, playsBefore) << "the same clip is not restarted";
    // The next area: its session has not started when the load is reported.
    LoadScene("SecondArea_1");
    // Checked without a frame in between, so the switch cannot wait for the new session to start.
    EXPECT_EQ(ClipName(player), "SecondAreaMusic");
    Frame();
    LoadScene("MainMenu");
    Frame();
    EXPECT_FALSE(player);
}

TEST_F(MusicTest, ASavedVolumeOfZeroKeepsTheLevelSilent)
{
    // Zero is a real setting and must not be taken for a missing one, which would play at full
    // volume.
    Script([] { PrefsStore::SetFloat("MusicVolumeKey", 0.0F, false); });
    Ref<MusicPlayer> player = StartMusic("SecondArea_2");
    EXPECT_FLOAT_EQ(Volume(player), 0.0F);
    Script([&] { player->SetVolume(0.6F); });
    EXPECT_FLOAT_EQ(Volume(player), 0.6F);
    Script([] { EXPECT_EQ(PrefsStore::GetFloat("MusicVolumeKey", 1.0F), 0.6F); });
}

TEST_F(MusicTest, ADamagedSavedVolumeIsMendedBeforeItReachesTheSource)
{
    struct Case
    {
        float saved;
        float expected;
    };
    // Out-of-range values go to the nearer end of 0 to 1, infinities included. NaN has no nearer
    // end and becomes 1.
    const Case cases[] = {{std::nanf(""), 1.0F}, {5.0F, 1.0F}, {-2.0F, 0.0F}, {INFINITY, 1.0F}, {-INFINITY, 0.0F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.saved);
        Script([&] { PrefsStore::SetFloat("MusicVolumeKey", c.saved, false); });
        Ref<MusicPlayer> player = StartMusic("FirstArea_4");
        EXPECT_EQ(player->volume, c.expected);
        EXPECT_EQ(Volume(player), c.expected);
        // The duck fades back to the mended volume.
        Script([] { LevelSession::get_instance()->CompleteLevel(); });
        // 2.5 s outlasts the 2.15 s of hold and fade, so the exact comparison sees the settled
        // value.
        Run(2.5F);
        EXPECT_EQ(Volume(player), c.expected);

        Ref<MusicVolume> music;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("SceneMusic"));
            holder->AddComponent<E::AudioSource>();
            music = holder->AddComponent<MusicVolume>();
        });
        EXPECT_EQ(music->volume, c.expected);
        EXPECT_EQ(FakeAudioSources::Get().Find(IdOf(music->source))->volume, c.expected);
        // Loading the menu ends this player, so the next row does not start with two.
        LoadScene("MainMenu");
        Frame();
        EXPECT_FALSE(player);
    }
}

TEST_F(MusicTest, TheSceneMusicSourceFollowsTheMusicButton)
{
    Script([] { PrefsStore::SetFloat("MusicVolumeKey", 0.7F, false); });
    SetScene("MainMenu");
    Ref<MusicVolume> music;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("MenuMusic"));
        holder->AddComponent<E::AudioSource>();
        music = holder->AddComponent<MusicVolume>();
    });
    const InstanceID source = IdOf(music->source);
    EXPECT_FLOAT_EQ(FakeAudioSources::Get().Find(source)->volume, 0.7F);
    EXPECT_EQ(FakeAudioSources::Get().Find(source)->plays, 1);
    // Zeroed here so that the count below covers only the mute, which writes two keys but must
    // save once.
    PreferenceSaveCounter::Count() = 0;
    FakeMenuEvents::Get().RaiseMusicOff();
    EXPECT_FLOAT_EQ(FakeAudioSources::Get().Find(source)->volume, 0.0F);
    EXPECT_EQ(PreferenceSaveCounter::Count(), 1);
    Script([] {
        EXPECT_EQ(PrefsStore::GetInt("MusicMuted", -1), 1);
        EXPECT_EQ(PrefsStore::GetFloat("MusicVolumeKey", -1.0F), 0.0F);
    });
    // Music comes back at 1, not at the earlier 0.7: switching it off had already overwritten the
    // saved volume with 0.
    FakeMenuEvents::Get().RaiseMusicOn();
    EXPECT_FLOAT_EQ(FakeAudioSources::Get().Find(source)->volume, 1.0F);
    Script([] { EXPECT_EQ(PrefsStore::GetInt("MusicMuted", -1), 0); });
}
} // namespace
} // namespace MusicTests
