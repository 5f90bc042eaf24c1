// The screen fader on the HUD's bench: its two panels under the HUD's UI
// root, the boss death in an area's third level and elsewhere, the ending
// load, and the game core hearing the fader's events through the menus'
// event bridge; saves counted at the engine's save call, loads at the
// scene-load stand-in.
#include "Game/Core/LevelSession.h"
#include "Game/Core/MenuEventSource.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/MenuEventBridge.h"
#include "Game/Menus/ScreenFader.h"
#include "Game/Tests/HudBench.h"

namespace GameTest::ScreenFaderTests
{
namespace
{
namespace N = GameNames;
using Strings = std::vector<std::string>;

class ScreenFaderTest : public HudBench
{
protected:
    // The handlers below are bound as plain static functions and receive no test object. What they
    // write and the running test are therefore reached through statics.
    static Strings& Log()
    {
        static Strings s_Log;
        return s_Log;
    }
    static ScreenFaderTest*& Current()
    {
        static ScreenFaderTest* s_Current = nullptr;
        return s_Current;
    }
    static void Note(const char* what) { Log().push_back(std::string(what) + "@" + Current()->Since()); }
    static void OnBoss() { Note("BossDefeated"); }
    static void OnAreaBoss() { Note("AreaBossDefeated"); }
    // The transitions started so far come first: the panel starts before the event.
    static void OnEndPanel()
    {
        // Started() hands over each transition once, so what is logged here is not logged again by
        // RunNoting at the end of the same frame.
        for (const std::string& started : Current()->Started())
            Log().push_back(started);
        Note("EndPanelShown");
    }
    static void OnMenu() { Note("MainMenuRequested"); }
    static void OnCoreBoss() { Note("core BossDefeated"); }
    static void OnCoreAreaBoss() { Note("core AreaBossDefeated"); }
    static void OnLoad() { Note("LevelLoadRequested"); }

    void SetUp() override
    {
        HudBench::SetUp();
        // A fatal check in the base SetUp returns only from that function, so the failure has to
        // be looked for here before going on.
        if (HasFatalFailure())
            return;
        Current() = this;
        Log().clear();
    }
    void TearDown() override
    {
        // Swapping with a temporary releases the log's memory as well as its entries, where
        // clear() would keep the storage in the static.
        Strings().swap(Log());
        Current() = nullptr;
        HudBench::TearDown();
    }

    // The level and the HUD come first, because the fader places its panels under the HUD's UI
    // root. The holder stays inactive until both prefabs are set, so the fader does not wake with
    // empty fields.
    Ref<ScreenFader> MakeFader(const std::string& scene)
    {
        m_Session = StartLevel(scene);
        m_Hud = MakeHudStandIn();
        Ref<ScreenFader> fader;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Fader"));
            holder->SetActive(false);
            fader = holder->AddComponent<ScreenFader>();
            fader->endPanelPrefab = LivePrefab("EndPanel", true);
            fader->fadePanelPrefab = LivePrefab("FadePanel", true);
            holder->SetActive(true);
            ScreenFader::add_BossDefeated(ScreenFader::Action::Create<&OnBoss>());
            ScreenFader::add_AreaBossDefeated(ScreenFader::Action::Create<&OnAreaBoss>());
            ScreenFader::add_EndPanelShown(ScreenFader::Action::Create<&OnEndPanel>());
            LevelSession::MainMenuRequested.Add(ScreenFader::Action::Create<&OnMenu>());
            LevelSession::LevelLoadRequested.Add(ScreenFader::Action::Create<&OnLoad>());
        });
        Frame();
        Watch(ScriptValue([&] { return fader->endPanel; }), "end");
        Watch(ScriptValue([&] { return fader->fadePanel; }), "fade");
        return fader;
    }
    // Frames for `seconds`, with the saves and the transitions noted.
    void RunNoting(float seconds)
    {
        // Adding 0.5 before the cast rounds to the nearest frame. 7.0 s is 350 frames, and a
        // quotient of 349.99 would otherwise lose one.
        const int frames = static_cast<int>(seconds / 0.02F + 0.5F);
        int saves = PreferenceSaveCounter::Count();
        for (int f = 0; f < frames; ++f)
        {
            Frame();
            for (const std::string& started : Started())
                Log().push_back(started);
            // Adds one entry for each save, even if a frame makes several. Events log themselves
            // during Frame(), so within one frame they come before its transitions and saves.
            for (; saves < PreferenceSaveCounter::Count(); ++saves)
                Log().push_back("saved@" + Since());
        }
    }

    Ref<LevelSession> m_Session;
    Ref<HudRoot> m_Hud;
};

TEST_F(ScreenFaderTest, PanelsWaitUnderTheUiRootTheEndPanelHighAbove)
{
    Ref<ScreenFader> fader = MakeFader("SecondArea_2");
    Ref<E::Transform> root = ScriptValue([&] { return m_Hud->get_UiRoot(); });
    const E::Vector3 centre = ScriptValue([] { return ScreenAnchors::Center(); });
    const E::Vector3 end = ScriptValue([&] { return fader->endPanel->get_transform()->get_position(); });
    const E::Vector3 fade = ScriptValue([&] { return fader->fadePanel->get_transform()->get_position(); });
    // Both heights are measured from the screen's centre: the end panel waits 100 units above it,
    // the fade panel just 1.125.
    EXPECT_FLOAT_EQ(end.y, centre.y + 100.0F);
    EXPECT_FLOAT_EQ(fade.y, centre.y + 1.125F);
    EXPECT_EQ(ScriptValue([&] { return fader->endPanel->get_transform()->get_parentTransform(); }).Get(), root.Get());
    // The fade is asked for by message name on the fader's object. RequireReceiver makes it an
    // error if nothing there answers to "FadeOut".
    Script([&] { fader->get_ownerGameObject()->SendMessage(S("FadeOut"), E::SendMessageOptions::RequireReceiver); });
    RunNoting(0.02F);
    EXPECT_EQ(Log(), (Strings{"fade:2@0.0"}));
}

TEST_F(ScreenFaderTest, ABossInAnAreasThirdLevelOnlyAnnouncesItself)
{
    Ref<ScreenFader> fader = MakeFader("SecondArea_3");
    MarkOrigin();
    Script([&] { fader->OnBossDefeated(); });
    EXPECT_FALSE(ScriptValue([&] { return m_Session->get_LevelActive(); }));
    // Seven seconds run past the 5.0 s at which the other levels save and return to the menu, so a
    // late save or load would still be caught.
    RunNoting(7.0F);
    EXPECT_EQ(Log(), (Strings{"BossDefeated@0.0", "AreaBossDefeated@0.0"}));
    EXPECT_TRUE(FakeSceneLoads::Get().loads.empty());
}

TEST_F(ScreenFaderTest, ABossElsewhereShowsTheEndPanelSavesAndReturnsToTheMenu)
{
    Ref<ScreenFader> fader = MakeFader("SecondArea_2");
    MarkOrigin();
    Script([&] { fader->OnBossDefeated(); });
    RunNoting(6.0F);
    // The menu request comes one frame (0.02 s) after the save.
    EXPECT_EQ(Log(), (Strings{"BossDefeated@0.0", "end:0@1.0", "EndPanelShown@1.0", "saved@5.0", "MainMenuRequested@5.0"}));
    EXPECT_EQ(FakeSceneLoads::Get().loads, Strings{N::kMainMenuScene});
}

// The save and the menu request land in separate frames, the request exactly
// one frame after the save (the log's tenths cannot tell them apart).
TEST_F(ScreenFaderTest, TheMenuRequestComesExactlyOneFrameAfterTheSave)
{
    Ref<ScreenFader> fader = MakeFader("SecondArea_2");
    Script([&] { fader->OnBossDefeated(); });
    // The count is taken after the boss's death, so only saves made by the sequence itself are
    // seen.
    const int saves = PreferenceSaveCounter::Count();
    int saveFrame = -1, menuFrame = -1;
    // 400 frames are 8 s, well beyond the expected 5 s. The limit ends the loop if the request
    // never comes, and the checks below then report it.
    for (int frame = 0; frame < 400 && menuFrame < 0; ++frame)
    {
        Frame();
        if (saveFrame < 0 && PreferenceSaveCounter::Count() > saves)
            saveFrame = frame;
        // Entries end in "@" and a time, so only the beginning is compared. The first frame that
        // shows the entry is kept.
        for (const std::string& entry : Log())
            if (menuFrame < 0 && entry.rfind("MainMenuRequested", 0) == 0)
                menuFrame = frame;
    }
    ASSERT_GE(saveFrame, 0) << "no save";
    ASSERT_GE(menuFrame, 0) << "no menu request";
    EXPECT_EQ(menuFrame, saveFrame + 1);
}

TEST_F(ScreenFaderTest, ASecondBossDeathDuringTheSequenceSavesAndAsksForTheMenuTwice)
{
    Ref<ScreenFader> fader = MakeFader("SecondArea_2");
    MarkOrigin();
    Script([&] { fader->OnBossDefeated(); });
    RunNoting(0.5F);
    Script([&] { fader->OnBossDefeated(); });
    RunNoting(5.5F);
    // The second death neither cancels the first sequence nor joins it. Both run side by side, and
    // each step comes twice, 0.5 s apart.
    EXPECT_EQ(Log(), (Strings{"BossDefeated@0.0", "BossDefeated@0.5", "end:0@1.0", "EndPanelShown@1.0", "end:0@1.5",
                              "EndPanelShown@1.5", "saved@5.0", "MainMenuRequested@5.0", "saved@5.5", "MainMenuRequested@5.5"}));
}

TEST_F(ScreenFaderTest, AChangedEndDelayMovesOnlyTheSave)
{
    Ref<ScreenFader> fader = MakeFader("SecondArea_2");
    Script([&] { fader->endDelay = 2.0F; });
    MarkOrigin();
    Script([&] { fader->OnBossDefeated(); });
    RunNoting(4.0F);
    // The delay counts from the end panel, not from the death: the panel still appears at 1.0 s
    // and the save follows 2.0 s later, at 3.0. With the default delay it comes at 5.0.
    EXPECT_EQ(Log(), (Strings{"BossDefeated@0.0", "end:0@1.0", "EndPanelShown@1.0", "saved@3.0", "MainMenuRequested@3.0"}));
}

TEST_F(ScreenFaderTest, TheGameCoreHearsTheFaderAndAsksItForTheEndingThroughTheBridge)
{
    Ref<ScreenFader> fader = MakeFader("FinalArea_3");
    Script([&] {
        SetMenuEventSource(&MenuEventBridge::Get());
        AddMenuHandler(MenuEvent::kBossDefeated, MenuEventSource::Handler::Create<&OnCoreBoss>());
        AddMenuHandler(MenuEvent::kAreaBossDefeated, MenuEventSource::Handler::Create<&OnCoreAreaBoss>());
    });
    MarkOrigin();
    Script([&] { fader->OnBossDefeated(); });
    // For each event the fader's own listener comes before the core's handler, since MakeFader
    // subscribed it before the bridge was connected. The second event starts only when both have
    // heard the first.
    EXPECT_EQ(Log(), (Strings{"BossDefeated@0.0", "core BossDefeated@0.0", "AreaBossDefeated@0.0", "core AreaBossDefeated@0.0"}));
    Log().clear();
    // Times are counted afresh from the ending request, so the load event at 1.0 is one second
    // after it.
    MarkOrigin();
    Script([] { StartEndingLoad(); });
    RunNoting(2.0F);
    EXPECT_EQ(Log().front(), "LevelLoadRequested@1.0");
    EXPECT_EQ(FakeSceneLoads::Get().loads.back(), N::kEndingScene);
}

// A boss's death handler tells the game core's source; the menus' bridge
// hands it to the level's fader, which ends the level.
TEST_F(ScreenFaderTest, ABossDeathThroughTheBridgeReachesTheLevelsFader)
{
    MakeFader("SecondArea_3");
    Script([&] { SetMenuEventSource(&MenuEventBridge::Get()); });
    MarkOrigin();
    // This is the game core's free function, not the fader's method of the same name. The fader is
    // never touched directly in this test, so the events can come only by way of the bridge.
    Script([] { OnBossDefeated(); });
    EXPECT_FALSE(ScriptValue([&] { return m_Session->get_LevelActive(); }));
    EXPECT_EQ(Log(), (Strings{"BossDefeated@0.0", "AreaBossDefeated@0.0"}));
}
} // namespace
} // namespace GameTest::ScreenFaderTests
