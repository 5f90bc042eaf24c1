// The event sounds on the game clock: the found item's clip half a second
// of game time later (frozen while paused), the death clip, the timer's
// time-up clip and the end panel's clip of the level's number, raised by
// the level session, the level timer and the menus' stand-in.
#include "Game/Core/EventSounds.h"
#include "Game/Core/LevelTimer.h"
#include "Game/TestSupport/GameSceneFixture.h"

namespace GameTest::EventSoundsTests
{
namespace
{
class EventSoundsTest : public GameSceneFixture
{
protected:
    Ref<EventSounds> PlaceSounds()
    {
        m_ItemClip = MakeClip("ItemFound", 0.4F);
        m_DeathClip = MakeClip("Death", 0.4F);
        m_TimeUpClip = MakeClip("TimeUp", 0.4F);
        Ref<EventSounds> sounds;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("EventSounds"));
            // Inactive until the clips are assigned, so the component does not wake with empty
            // fields.
            holder->SetActive(false);
            sounds = holder->AddComponent<EventSounds>();
            sounds->itemFoundClip = m_ItemClip;
            sounds->deathClip = m_DeathClip;
            sounds->timeUpClip = m_TimeUpClip;
            // The array comes with the component; only its entries are filled here, clip i for
            // level i + 1.
            for (int32_t i = 0; i < 3; ++i)
            {
                m_PanelClips[i] = MakeClip(("EndPanel" + std::to_string(i + 1)).c_str(), 0.4F);
                (*sounds->endPanelClips)[i] = m_PanelClips[i];
            }
            holder->SetActive(true);
        });
        return sounds;
    }
    int Plays(const Ref<E::AudioClip>& clip) const { return FakeAudioSources::Get().PlaysOf(IdOf(clip)); }

    Ref<E::AudioClip> m_ItemClip;
    Ref<E::AudioClip> m_DeathClip;
    Ref<E::AudioClip> m_TimeUpClip;
    Ref<E::AudioClip> m_PanelClips[3];
};

TEST_F(EventSoundsTest, TheItemSoundFollowsHalfASecondOfGameTimeLaterAndWaitsOutAPause)
{
    Ref<LevelSession> session = StartLevel("FirstArea_1");
    Ref<EventSounds> sounds = PlaceSounds();
    // PlaceSounds sets no parent, so the component must have moved itself below the tagged object.
    Script([&] {
        EXPECT_EQ(Durnex::StringToUtf8(sounds->get_transform()->get_parentTransform()->get_ownerGameObject()->get_tag()),
                  GameNames::kManagersTag);
    });
    Script([&] { session->MarkItemFound(0); });
    Run(0.3F);
    Script([&] { session->Pause(); });
    // Only the 0.3 s before the pause count. After the resume 0.16 s make 0.46 s, short of the
    // half second, and another 0.06 s make 0.52 s.
    Run(2.0F);
    EXPECT_EQ(Plays(m_ItemClip), 0) << "paused: the wait stands still";
    Script([&] { session->Resume(); });
    Run(0.16F);
    EXPECT_EQ(Plays(m_ItemClip), 0);
    Run(0.06F);
    EXPECT_EQ(Plays(m_ItemClip), 1);
    EXPECT_FLOAT_EQ(FakeAudioSources::Get().VolumeOfLatest(IdOf(m_ItemClip)), 1.0F);
}

TEST_F(EventSoundsTest, DeathAndTimeUpPlayTheirClipsAtOnce)
{
    Ref<LevelSession> session = StartLevel("FirstArea_1");
    PlaceSounds();
    Ref<LevelTimer> timer = AddComponentOnNew<LevelTimer>("Timer");
    Script([&] { timer->timeLimit = 2.0F; });
    Frame();
    // The limit of 2 s counts from here, so 1.5 s is too early and 3 s is past it.
    Script([&] { session->MarkPlayerStarted(); });
    Run(1.5F);
    EXPECT_EQ(Plays(m_TimeUpClip), 0);
    Run(1.5F);
    EXPECT_EQ(Plays(m_TimeUpClip), 1);
    EXPECT_EQ(Plays(m_DeathClip), 0);
    Script([&] { session->KillPlayer(); });
    EXPECT_EQ(Plays(m_DeathClip), 1);
}

TEST_F(EventSoundsTest, TheEndPanelClipFollowsTheLevelNumber)
{
    for (int32_t level = 1; level <= 3; ++level)
    {
        // Clears away the sounds of the previous round, which could otherwise hear the next event
        // too.
        DestroyScene(false);
        ResetGameStatics();
        StartLevel("SecondArea_" + std::to_string(level));
        PlaceSounds();
        Script([] { FakeMenuEvents::Get().RaiseEndPanelShown(); });
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(Plays(m_PanelClips[i]), i == level - 1 ? 1 : 0) << "level " << level << ", clip " << i + 1;
    }
}

TEST_F(EventSoundsTest, AnEndPanelOutsideLevelsOneToThreeIsAnIndexErrorAndPlaysNothing)
{
    StartLevel("SecondArea_4");
    PlaceSounds();
    // Level 4 asks for index 3 of an array of three. Raised hands the exception back so that its
    // class can be compared.
    System::Exception* raised = Raised([] { FakeMenuEvents::Get().RaiseEndPanelShown(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_STREQ(Durnex::ClassName(Durnex::ObjectClass(raised)), "IndexOutOfRangeException");
    for (const Ref<E::AudioClip>& clip : m_PanelClips)
        EXPECT_EQ(Plays(clip), 0);
    // An unassigned clip plays nothing either.
    DestroyScene(false);
    ResetGameStatics();
    StartLevel("SecondArea_2");
    Ref<EventSounds> sounds = PlaceSounds();
    // Level 2 uses index 1, the slot emptied here.
    Script([&] { (*sounds->endPanelClips)[1] = nullptr; });
    Script([] { FakeMenuEvents::Get().RaiseEndPanelShown(); });
    for (const Ref<E::AudioClip>& clip : m_PanelClips)
        EXPECT_EQ(Plays(clip), 0);
}
} // namespace
} // namespace GameTest::EventSoundsTests
