// The menu button scripts on real kit buttons: pointer events handed to the
// button as the kit's UI manager hands them (the button passes them to its
// input callbacks first), the menu director's and the level session's real
// state and events, the scene navigator's loads and links, and the clicks
// through the sound effects. The HUD's state and clip are the stand-in.
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/SoundEffects.h"
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/IntroScene.h"
#include "Game/Menus/MenuButtons.h"
#include "Game/Menus/MenuEventBridge.h"
#include "Game/TestSupport/FakeHudState.h"
#include "Game/Tests/MenuBench.h"
#include "GameServices/GameCenterBinding.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/SocialKit/SocialKit.h"
#include "Platform/UIKit/OpenURL.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Text/BitmapText.h"

namespace GameTest::MenuButtonTests
{
namespace
{
using Strings = std::vector<std::string>;

// The buttons' own events, by name.
struct ButtonEventLog
{
    // The handlers are plain static functions with no object to write to, so the log is a
    // function-local static made on first use. It outlives a single test, which is why
    // SubscribeAll clears it and TearDown empties it.
    static Strings& Names()
    {
        static Strings s_Names;
        return s_Names;
    }
    // Holds the argument of the latest locked-bonus event. Neither SubscribeAll nor Events resets
    // it, so read it only after a tap that is known to raise the event.
    static int32_t& LastAsked()
    {
        static int32_t s_Asked;
        return s_Asked;
    }
    static void OnMusicOff() { Names().push_back("MusicOff"); }
    static void OnMusicOn() { Names().push_back("MusicOn"); }
    static void OnControls() { Names().push_back("ControlsRequested"); }
    static void OnLayout() { Names().push_back("LayoutEditRequested"); }
    static void OnLayoutReset() { Names().push_back("ResetRequested"); }
    static void OnStartHint() { Names().push_back("StartHintTapped"); }
    static void OnResultsHint() { Names().push_back("ResultsHintTapped"); }
    // The amount is kept apart from the name, so lists of names compare equal whatever was asked
    // for.
    static void OnLockedBonus(int32_t asked)
    {
        Names().push_back("LockedBonusTapped");
        LastAsked() = asked;
    }
    static void OnRestart() { Names().push_back("RestartRequested"); }
    static void OnMainMenu() { Names().push_back("MainMenuRequested"); }
    static void OnNextLevel() { Names().push_back("NextLevelRequested"); }
    // One event with a flag becomes two names, so a list of names alone shows which way the pause
    // went.
    static void OnPause(bool paused) { Names().push_back(paused ? "Paused" : "Resumed"); }
    // Runs inside Script, as SetUp does it, after the director exists. The log is cleared before
    // the handlers are added, so a name left by an earlier test cannot be counted in this one.
    static void SubscribeAll()
    {
        using A = MenuButton::Action;
        Names().clear();
        MusicToggle::add_MusicOff(A::Create<&OnMusicOff>());
        MusicToggle::add_MusicOn(A::Create<&OnMusicOn>());
        PauseControlsButton::add_ControlsRequested(A::Create<&OnControls>());
        ControlsLayoutButton::add_LayoutEditRequested(A::Create<&OnLayout>());
        LayoutResetButton::add_ResetRequested(A::Create<&OnLayoutReset>());
        StartHintButton::add_Tapped(A::Create<&OnStartHint>());
        ResultsHintButton::add_Tapped(A::Create<&OnResultsHint>());
        LockedBonusButton::add_Tapped(Durnex::Delegate<void(int32_t)>::Create<&OnLockedBonus>());
        LevelSession::RestartRequested.Add(A::Create<&OnRestart>());
        LevelSession::MainMenuRequested.Add(A::Create<&OnMainMenu>());
        LevelSession::NextLevelRequested.Add(A::Create<&OnNextLevel>());
        LevelSession::PauseChanged.Add(Durnex::Delegate<void(bool)>::Create<&OnPause>());
    }
};

class MenuButtonTest : public MenuBench
{
protected:
    void SetUp() override
    {
        MenuBench::SetUp();
        // A fatal assertion inside the base SetUp returns from that function only. Without this
        // check the lines below would run on a bench that is half set up.
        if (HasFatalFailure())
            return;
        SetScene(GameNames::kMainMenuScene);
        // Three separate clips, because Sounds tells the menu click, the refusal and the HUD click
        // apart by the clip's id.
        m_Click = MakeClip("Click", 0.01F);
        m_Denied = MakeClip("Denied", 0.01F);
        m_HudClick = MakeClip("HudClick", 0.01F);
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Menu"));
            // The object is switched off before the director is added, and the instance is then
            // set by hand. The buttons therefore find this director whether or not its own
            // start-up code has run.
            holder->SetActive(false);
            m_Director = holder->AddComponent<MenuDirector>();
            MenuDirector::instance = m_Director;
            m_Navigator = Durnex::New<E::GameObject>(S("Navigator"))->AddComponent<SceneNavigator>();
            m_Navigator->clickClip = m_Click;
            m_Navigator->deniedClip = m_Denied;
            m_Navigator->webLinks = Durnex::Array<Ref<System::String>>::New(3);
            // Index i holds the address ending in i + 1, so entry 0 ends in 1 and entry 2 in 3.
            // The link test relies on this to tell which button opened which entry.
            for (int32_t i = 0; i < 3; ++i)
                (*m_Navigator->webLinks)[i] = S("https://example.org/" + std::to_string(i + 1));
            MenuEventLog::SubscribeAll();
            ButtonEventLog::SubscribeAll();
        });
        FakeHudState::Get().Clear();
        FakeHudState::Get().clickClip = m_HudClick;
        SetHudStateSource(&FakeHudState::Get());
    }
    void TearDown() override
    {
        SetHudStateSource(nullptr);
        FakeHudState::Get().Clear();
        // Swapping with an empty temporary also gives back the list's memory, which clear() would
        // keep for as long as the static lives.
        Strings().swap(ButtonEventLog::Names());
        MenuBench::TearDown();
    }

public:
    // A kit button with the member beside it, started.
    template<class T>
    Ref<T> MakeButton(const std::string& name, std::function<void(T&)> configure = nullptr)
    {
        Ref<T> member;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(name));
            holder->AddComponent<Button>();
            member = holder->template AddComponent<T>();
            if (configure)
                configure(*member);
        });
        Frame();
        return member;
    }

protected:
    // The event as the kit hands it to the button; then past the sound
    // effects' guard against a clip repeated within 0.05 s of game time.
    void Send(const Ref<MenuButton>& member, InputEvent kind)
    {
        // Finds the kit button through the member, so it needs a script that is still attached. A
        // test that has destroyed its script must build the event itself.
        Script([&] {
            POINTER_INFO pointer;
            pointer.Reset(1);
            pointer.eventKind = kind;
            member->GetComponent<Button>()->OnInput(pointer);
        });
        // The guard counts game time, which stands still while the time scale is 0. After a pause
        // these frames do not get past it until something sets the scale back to 1.
        Frame();
        Frame();
        Frame();
    }
    // Writes the number without going through the director's EnterState calls, so no EnteredState
    // event is logged. An event found after a tap therefore comes from the tap.
    void SetState(int32_t state)
    {
        Script([&] { m_Director->set_MenuState(state); });
    }
    int32_t State() { return ScriptValue([&] { return m_Director->get_MenuState(); }); }
    // Plays of each clip since the last call: "click", "denied", "hud".
    Strings Sounds()
    {
        Strings sounds;
        auto take = [&](const Ref<E::AudioClip>& clip, const char* name, int32_t& seen) {
            const int32_t now = FakeAudioSources::Get().PlaysOf(IdOf(clip));
            for (; seen < now; ++seen)
                sounds.push_back(name);
        };
        // The result is grouped by clip in this fixed order, not by the time of play. To prove
        // that one clip came before another, call Sounds between the two taps.
        take(m_Click, "click", m_Clicks);
        take(m_Denied, "denied", m_Denials);
        take(m_HudClick, "hud", m_HudClicks);
        // Past the sound effects' repeat guard before the next sound.
        Frame();
        Frame();
        Frame();
        return sounds;
    }
    // The director's names come first and the buttons' names after them, whatever order they were
    // raised in. Both logs are emptied, so a call whose result is ignored serves as a reset.
    Strings Events()
    {
        Strings all = MenuEventLog::Names();
        all.insert(all.end(), ButtonEventLog::Names().begin(), ButtonEventLog::Names().end());
        MenuEventLog::Names().clear();
        ButtonEventLog::Names().clear();
        return all;
    }

    Ref<MenuDirector> m_Director;
    Ref<SceneNavigator> m_Navigator;
    Ref<E::AudioClip> m_Click, m_Denied, m_HudClick;
    // The test framework builds a new fixture for each test, so these start from 0 together with
    // the newly made clips.
    int32_t m_Clicks = 0, m_Denials = 0, m_HudClicks = 0;
};

// Members whose action is a state of the director: they act on their
// event kind in their state, then click; elsewhere nothing, not even a sound.
TEST_F(MenuButtonTest, EachStateButtonActsOnItsEventKindInItsStateOnlyAndClicksAfterTheAction)
{
    // One row of the table: the event kind and state in which the button acts, then the state and
    // the event names expected afterwards. The button is given as a factory so that it is made
    // only when its row runs.
    struct Case
    {
        const char* name;
        std::function<Ref<MenuButton>(MenuButtonTest&)> make;
        InputEvent kind;
        int32_t state;
        int32_t after;
        Strings events;
    };
// The explicit return type turns each Ref to a concrete button into a Ref<MenuButton>, so all rows
// fit one std::function type. The type's name doubles as the name of the game object.
#define MAKE(Type) [](MenuButtonTest& t) -> Ref<MenuButton> { return t.MakeButton<Type>(#Type); }
    // Reads as name, factory, kind, state before, state after, events. In the first row a Press in
    // state 0 leads to state 1 and logs EnteredState1. ResetCancelButton starts and ends in 11,
    // since its tap shows up as BackRequested and not as a new state.
    const Case cases[] = {
        {"StartButton", MAKE(StartButton), InputEvent::Press, 0, 1, {"EnteredState1"}},
        {"ShopButton", MAKE(ShopButton), InputEvent::Tap, 0, 12, {"EnteredState12"}},
        {"OptionsButton", MAKE(OptionsButton), InputEvent::Tap, 0, 8, {"EnteredState8"}},
        {"PlayButton", MAKE(PlayButton), InputEvent::Tap, 1, 2, {"EnteredState2"}},
        {"BonusButton", MAKE(BonusButton), InputEvent::Tap, 1, 6, {"EnteredState6"}},
        {"AreaSelect1Button", MAKE(AreaSelect1Button), InputEvent::Tap, 2, 3, {"EnteredState3"}},
        {"AreaSelect2Button", MAKE(AreaSelect2Button), InputEvent::Tap, 2, 4, {"EnteredState4"}},
        {"AreaSelect3Button", MAKE(AreaSelect3Button), InputEvent::Tap, 2, 5, {"EnteredState5"}},
        {"ControlsButton", MAKE(ControlsButton), InputEvent::Tap, 8, 9, {"EnteredState9"}},
        {"LinkScreenButton", MAKE(LinkScreenButton), InputEvent::Tap, 8, 10, {"EnteredState10"}},
        {"ResetProgressButton", MAKE(ResetProgressButton), InputEvent::Tap, 8, 11, {"EnteredState11"}},
        {"ResetCancelButton", MAKE(ResetCancelButton), InputEvent::Tap, 11, 11, {"BackRequested"}},
        {"LockedBonusButton", MAKE(LockedBonusButton), InputEvent::Tap, 6, 7, {"LockedBonusTapped"}},
    };
#undef MAKE
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<MenuButton> button = c.make(*this);
        // The kind the row does not use: Press for the tap buttons, Tap for StartButton, which
        // acts on Press.
        const InputEvent other = c.kind == InputEvent::Tap ? InputEvent::Press : InputEvent::Tap;
        // The next state number serves as the wrong one. LockedBonusButton, for example, is tried
        // in 7 before it is tried in its own state 6.
        SetState(c.state + 1);
        Send(button, c.kind);
        EXPECT_EQ(State(), c.state + 1) << "another state: nothing";
        SetState(c.state);
        Send(button, other);
        Send(button, InputEvent::Move);
        Send(button, InputEvent::Release);
        EXPECT_EQ(State(), c.state) << "another kind: nothing";
        // Covers everything since the previous row, the wrong state included, so the three refused
        // kinds and the refused state are checked in one go.
        EXPECT_TRUE(Events().empty());
        EXPECT_TRUE(Sounds().empty()) << "not even the sound";
        Send(button, c.kind);
        EXPECT_EQ(State(), c.after);
        EXPECT_EQ(Events(), c.events);
        // LockedBonusButton is the one row that plays the refusal clip, although it does change
        // the state, from 6 to 7.
        EXPECT_EQ(Sounds(), Strings{std::string(c.name) == "LockedBonusButton" ? "denied" : "click"});
        // Switches the finished row's button off, so that it takes no part in the director events
        // raised by later rows.
        Script([&] { button->get_ownerGameObject()->SetActive(false); });
    }
}

TEST_F(MenuButtonTest, AScriptRemovedFromItsControlHearsNoMoreOfIt)
{
    Ref<ShopButton> shop = MakeButton<ShopButton>("Shop");
    // The control has to be fetched now, because the script about to be destroyed is the way to
    // reach it.
    Ref<Button> control = ScriptValue([&] { return shop->GetComponent<Button>(); });
    Script([&] { E::Object::DestroyImmediate(shop); });
    // Built by hand because Send goes through the script, which is gone. Tap in state 0 is the
    // very case in which an attached ShopButton would act.
    Script([&] {
        POINTER_INFO pointer;
        pointer.Reset(1);
        pointer.eventKind = InputEvent::Tap;
        control->OnInput(pointer);
    });
    // With the script still attached, this tap would have led to state 12.
    EXPECT_EQ(State(), 0);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(MenuButtonTest, LevelAreaAndBonusButtonsLoadTheirScenesLockedOnesOnlyRefuse)
{
    // The scene name is the area name with the level number appended: "SecondArea_" and 3 give
    // SecondArea_3. The underscore is part of the area name.
    Ref<LevelButton> level = MakeButton<LevelButton>("Level", [](LevelButton& b) {
        b.levelNumber = 3;
        b.areaName = S("SecondArea_");
    });
    Ref<AreaButton> area = MakeButton<AreaButton>("Area", [](AreaButton& b) { b.number = 2; });
    Ref<BonusLevelButton> bonus = MakeButton<BonusLevelButton>("Bonus", [](BonusLevelButton& b) { b.number = 4; });
    Ref<LockedLevelButton> lockedLevel = MakeButton<LockedLevelButton>("LockedLevel");
    Ref<LockedAreaButton> lockedArea = MakeButton<LockedAreaButton>("LockedArea");
    Ref<LockedAreaSelectButton> lockedSelect = MakeButton<LockedAreaSelectButton>("LockedSelect");
    // The three area pages. One LevelButton acts in all of them, whatever its own area name is,
    // and so makes three loads of the same scene.
    for (int32_t state : {3, 4, 5})
    {
        SetState(state);
        Send(level, InputEvent::Tap);
        EXPECT_EQ(Sounds(), Strings{"click"}) << state;
        Send(lockedLevel, InputEvent::Tap);
        Send(lockedArea, InputEvent::Tap);
        EXPECT_EQ(Sounds(), (Strings{"denied", "denied"})) << state;
    }
    // The loop has left the state at 5, and that is where the area button is tapped.
    Send(area, InputEvent::Tap);
    SetState(6);
    Send(bonus, InputEvent::Tap);
    Send(level, InputEvent::Tap);
    Send(lockedLevel, InputEvent::Tap);
    // Four taps but two clicks: the area button in state 5 and the bonus button in state 6. The
    // level button and the locked level do nothing in state 6, so there is no third click and no
    // refusal.
    EXPECT_EQ(Sounds(), (Strings{"click", "click"}));
    SetState(2);
    Send(lockedSelect, InputEvent::Tap);
    EXPECT_EQ(Sounds(), Strings{"denied"});
    // Loads are compared only after this extra time, so one that follows its click with a delay is
    // still in the list.
    Run(0.6F);
    // Loads in the order of the taps: the level once in each of states 3, 4 and 5, then area
    // number 2 and bonus number 4. The level tap in state 6 adds no entry.
    EXPECT_EQ(FakeSceneLoads::Get().loads,
              (Strings{"SecondArea_3", "SecondArea_3", "SecondArea_3", "FourthArea_2", "FinalArea_4"}));
    EXPECT_EQ(State(), 2) << "the locked ones change nothing";
}

TEST_F(MenuButtonTest, ALockedBonusLevelAsksForTenItemsPerStepBeforeIt)
{
    for (int32_t number : {1, 2, 3})
    {
        Ref<LockedBonusButton> locked = MakeButton<LockedBonusButton>("Locked", [&](LockedBonusButton& b) { b.number = number; });
        // Set again on each pass, because the tap before it left the director in state 7.
        SetState(6);
        Send(locked, InputEvent::Tap);
        // Numbers 1, 2 and 3 ask for 0, 10 and 20 items.
        EXPECT_EQ(ButtonEventLog::LastAsked(), 10 * (number - 1)) << number;
        EXPECT_EQ(State(), 7);
        // Looks at the director's log alone. The button's own LockedBonusTapped is in the other
        // log and is expected there.
        EXPECT_TRUE(MenuEventLog::Names().empty()) << "state 7 has no event of its own";
    }
}

TEST_F(MenuButtonTest, LinksBackResetConfirmAndTheInertQuitPair)
{
    Ref<Link1Button> link1 = MakeButton<Link1Button>("Link1");
    Ref<Link2Button> link2 = MakeButton<Link2Button>("Link2");
    Ref<Link3Button> link3 = MakeButton<Link3Button>("Link3");
    Ref<BackButton> back = MakeButton<BackButton>("Back");
    Ref<QuitCancelButton> quitCancel = MakeButton<QuitCancelButton>("QuitCancel");
    Ref<QuitConfirmButton> quitConfirm = MakeButton<QuitConfirmButton>("QuitConfirm");
    // Requests are counted from here, so addresses opened before this point do not disturb the
    // indexes below.
    const size_t urlsBefore = GetRequestedURLs().size();
    // Links 2 and 3 act in state 8. Link 1 is tapped here too and must stay quiet, since its state
    // is 10.
    SetState(8);
    Send(link1, InputEvent::Tap);
    Send(link2, InputEvent::Tap);
    Send(link3, InputEvent::Tap);
    EXPECT_TRUE(Sounds().empty()) << "links 2 and 3 play nothing";
    SetState(10);
    Send(link1, InputEvent::Tap);
    EXPECT_EQ(Sounds(), Strings{"click"});
    const std::vector<std::string> urls = GetRequestedURLs();
    // Fatal on purpose: the lines below index three entries past the earlier ones and would read
    // out of range if a request were lacking.
    ASSERT_EQ(urls.size(), urlsBefore + 3);
    // Entries follow the order of opening, not the button numbers. Link 1 was refused in state 8
    // and opened last, so its address stands third.
    EXPECT_EQ(urls[urlsBefore], "https://example.org/2");
    EXPECT_EQ(urls[urlsBefore + 1], "https://example.org/3");
    EXPECT_EQ(urls[urlsBefore + 2], "https://example.org/1");

    // Back acts in every state; the quit pair in none the menu reaches.
    Events();
    for (int32_t state = 0; state <= 18; ++state)
    {
        if (state == 16)
            continue;
        SetState(state);
        Send(back, InputEvent::Tap);
        Send(quitCancel, InputEvent::Tap);
        Send(quitConfirm, InputEvent::Tap);
        // All three buttons were tapped, yet one event and one click are expected. Both belong to
        // the back button, and either quit button acting would add to the lists or change the quit
        // request checked below.
        EXPECT_EQ(Events(), Strings{"BackRequested"}) << state;
        EXPECT_EQ(Sounds(), Strings{"click"}) << state;
    }
    EXPECT_FALSE(m_Input->IsQuitRequested());

    Ref<ResetConfirmButton> confirm = MakeButton<ResetConfirmButton>("ResetConfirm");
    // Gives the reset something to remove; the missing key afterwards shows that the progress was
    // cleared.
    Script([] { E::PlayerPrefs::StoreInt(S(GameNames::kIntroSeenKey), 1); });
    SetState(11);
    Send(confirm, InputEvent::Tap);
    EXPECT_EQ(State(), 18);
    EXPECT_FALSE(PlayerPrefs::HasKey(GameNames::kIntroSeenKey)) << "progress reset";
    EXPECT_EQ(Sounds(), Strings{"click"});
}

TEST_F(MenuButtonTest, GameCenterClicksOnTheTitleOnlyAndThePurchaseConfirmationMessagesItsTargetSilently)
{
    // The game-service package's shared manager is made by the call: it
    // goes with this test.
    struct PackageReset
    {
        // Being a local object's destructor, this also runs when a fatal assertion leaves the test
        // early, and it runs before the fixture's TearDown.
        ~PackageReset()
        {
            SocialKit::Get().Reset();
            ResetGameServicePackage();
            GameCenterBinding::ForgetEntryPoints();
        }
    } packageReset;
    Ref<GameCenterButton> gameCenter = MakeButton<GameCenterButton>("GameCenter");
    // The calls are compared with this count instead of with 0, so calls made earlier do not
    // matter.
    const int32_t shown = GameServiceEntryPointCalls("_gcsShowAchievements");
    for (int32_t state : {1, 8, 12})
    {
        SetState(state);
        Send(gameCenter, InputEvent::Tap);
    }
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(GameServiceEntryPointCalls("_gcsShowAchievements"), shown);
    SetState(0);
    Send(gameCenter, InputEvent::Tap);
    EXPECT_EQ(GameServiceEntryPointCalls("_gcsShowAchievements"), shown + 1) << "the achievements view was asked for";
    EXPECT_EQ(Sounds(), Strings{"click"});

    Ref<PurchaseReceiver> entry = AddComponentOnNew<PurchaseReceiver>("Entry");
    // The receiver's object is set as the target before the button starts. The receiver counts the
    // messages that reach it.
    Ref<PurchaseConfirmButton> confirm =
        MakeButton<PurchaseConfirmButton>("Confirm", [&](PurchaseConfirmButton& b) { b.target = entry->get_ownerGameObject(); });
    SetState(12);
    Send(confirm, InputEvent::Tap);
    // State 12 is the neighbour of the state in which the button acts, 13, and must send nothing.
    EXPECT_EQ(entry->purchases, 0);
    SetState(13);
    Send(confirm, InputEvent::Tap);
    EXPECT_EQ(entry->purchases, 1);
    EXPECT_TRUE(Sounds().empty());
    // Without a target the message goes nowhere, and nothing fails.
    Ref<PurchaseConfirmButton> loose = MakeButton<PurchaseConfirmButton>("Loose");
    // The state is still 13, so this button does reach its send, and the lack of a target is what
    // is tested.
    Send(loose, InputEvent::Tap);
    EXPECT_EQ(entry->purchases, 1);
}

TEST_F(MenuButtonTest, TheIntroSkipActsOnPressWithoutASound)
{
    Ref<IntroScene> intro;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Intro"));
        // Switched off before the intro is added, as with the director in SetUp. The sprite and
        // the instance are set by hand for the button to use.
        holder->SetActive(false);
        intro = holder->AddComponent<IntroScene>();
        intro->fadeSprite = Durnex::New<E::GameObject>(S("Fade"))->AddComponent<E::SpriteRenderer>();
        IntroScene::instance = intro;
    });
    Ref<IntroSkipButton> skip = MakeButton<IntroSkipButton>("Skip");
    // The state is 0 here and 5 for the press below, so the event kind makes the difference and
    // not the state.
    Send(skip, InputEvent::Tap);
    EXPECT_FALSE(intro->finished);
    SetState(5);
    Send(skip, InputEvent::Press);
    EXPECT_TRUE(intro->finished) << "in any state";
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(MenuButtonTest, TheMusicToggleFlipsItsMarkerAndRaisesItsEventsWithoutWritingAPreference)
{
    // Stored before the toggle is made, because the toggle takes its first position from this
    // value when it starts.
    Script([] { E::PlayerPrefs::StoreInt(S(GameNames::kMusicMutedKey), 1); });
    Ref<E::SpriteRenderer> marker;
    Script([&] { marker = Durnex::New<E::GameObject>(S("Marker"))->AddComponent<E::SpriteRenderer>(); });
    Ref<MusicToggle> music = MakeButton<MusicToggle>("Music", [&](MusicToggle& b) { b.marker = marker->get_ownerGameObject(); });
    Ref<SoundToggle> sound = MakeButton<SoundToggle>("Sound");
    // The stored 1 reads as muted, so the music toggle starts in the off position. Nothing was
    // stored for the sound, and its toggle starts in the on position.
    EXPECT_TRUE(music->off);
    EXPECT_FALSE(sound->off);
    EXPECT_FALSE(ScriptValue([&] { return marker->get_enabled(); })) << "muted: marker hidden";
    const int32_t saves = PreferenceSaveCounter::Count();
    SetState(8);
    Send(music, InputEvent::Tap);
    // The event names the new position: the toggle stood at off, so the first tap raises MusicOn
    // and shows the marker, and the second raises MusicOff and hides it.
    EXPECT_EQ(Events(), Strings{"MusicOn"});
    EXPECT_TRUE(ScriptValue([&] { return marker->get_enabled(); }));
    EXPECT_EQ(Sounds(), Strings{"click"});
    Send(music, InputEvent::Tap);
    EXPECT_EQ(Events(), Strings{"MusicOff"});
    EXPECT_FALSE(ScriptValue([&] { return marker->get_enabled(); }));
    // Two flips end where they began, so a written value would be 1 as well. The save count is
    // compared for that reason.
    EXPECT_EQ(PlayerPrefs::GetInt(GameNames::kMusicMutedKey, -1), 1) << "the toggle wrote nothing";
    EXPECT_EQ(PreferenceSaveCounter::Count(), saves);
    // The toggle belongs to state 8, so in the neighbouring state a tap raises no event.
    SetState(9);
    Send(music, InputEvent::Tap);
    EXPECT_TRUE(Events().empty());
}

TEST_F(MenuButtonTest, TheSoundToggleMutesTheSoundEffectsWhichKeepThePreference)
{
    SetMenuEventSource(&MenuEventBridge::Get());
    Ref<SoundEffects> effects = ScriptValue([] { return SoundEffects::get_instance(); });
    Ref<SoundToggle> sound = MakeButton<SoundToggle>("Sound");
    SetState(8);
    Send(sound, InputEvent::Tap);
    EXPECT_TRUE(sound->off);
    EXPECT_EQ(effects->masterVolume, 0.0F);
    // Muted is stored as 1 and audible as 0. The default of -1 keeps a key that was never written
    // from passing as either.
    EXPECT_EQ(PlayerPrefs::GetInt(GameNames::kSfxMutedKey, -1), 1) << "written by the sound effects";
    Send(sound, InputEvent::Tap);
    EXPECT_EQ(effects->masterVolume, 1.0F);
    EXPECT_EQ(PlayerPrefs::GetInt(GameNames::kSfxMutedKey, -1), 0);
    SetMenuEventSource(&FakeMenuEvents::Get());
}

TEST_F(MenuButtonTest, ALevelWithItemsOneAndThreeFoundShowsTheFirstTwoMarkersAndItsSecret)
{
    // Item keys are built from the area name with its underscore, then L, the level number and a
    // zero-based item index. Indexes 0 and 2 are stored and 1 is left out. The secret's key has
    // the level number without the L.
    Script([] {
        E::PlayerPrefs::StoreInt(S("Item_FirstArea_L4_0"), 1);
        E::PlayerPrefs::StoreInt(S("Item_FirstArea_L4_2"), 1);
        E::PlayerPrefs::StoreInt(S("Secret_FirstArea_4"), 1);
    });
    std::vector<Ref<E::SpriteRenderer>> markers;
    Ref<E::SpriteRenderer> secret;
    Script([&] {
        for (int i = 0; i < 3; ++i)
        {
            markers.push_back(Durnex::New<E::GameObject>(S("Marker" + std::to_string(i)))->AddComponent<E::SpriteRenderer>());
            // Hidden first, so a marker found visible later was switched on by the button.
            markers.back()->set_enabled(false);
        }
        secret = Durnex::New<E::GameObject>(S("Secret"))->AddComponent<E::SpriteRenderer>();
        secret->set_enabled(false);
    });
    Ref<LevelButton> level = MakeButton<LevelButton>("Level", [&](LevelButton& b) {
        b.levelNumber = 4;
        b.areaName = S("FirstArea_");
        b.itemMarkers = Durnex::Array<Ref<E::Renderer>>::New(3);
        for (int i = 0; i < 3; ++i)
            (*b.itemMarkers)[i] = markers[static_cast<size_t>(i)];
        b.secretMarker = secret;
    });
    // Markers show how many items were found, not which ones. Items 0 and 2 make a count of 2, so
    // markers 0 and 1 appear and marker 2 stays hidden.
    EXPECT_EQ(level->itemsFound, 2);
    EXPECT_TRUE(ScriptValue([&] { return markers[0]->get_enabled(); }));
    EXPECT_TRUE(ScriptValue([&] { return markers[1]->get_enabled(); }));
    EXPECT_FALSE(ScriptValue([&] { return markers[2]->get_enabled(); }));
    EXPECT_TRUE(ScriptValue([&] { return secret->get_enabled(); }));
    std::vector<Ref<E::SpriteRenderer>>().swap(markers);
}

TEST_F(MenuButtonTest, TouchOnlyButtonsCannotBeSeenOrHitWhileAControllerIsConnected)
{
    Ref<ControlsButton> controls = MakeButton<ControlsButton>("Controls");
    Ref<BackButton> back = MakeButton<BackButton>("Back");
    Ref<E::MeshRenderer> label;
    Script([&] {
        Ref<E::GameObject> text = Durnex::New<E::GameObject>(S("Label"));
        text->AddComponent<BitmapText>();
        // The renderer is not added here: it comes with the text component. The assertion below
        // stops the test if it did not.
        label = text->GetComponent<E::MeshRenderer>();
        // The label must be a child of the control, since the button hides it along with itself.
        text->get_transform()->SetParent(controls->get_transform());
    });
    ASSERT_TRUE(label);
    // Gives whether the button can be seen and whether it can be hit. A missing renderer or
    // collider counts as false, so the check for true and true comes first and proves that both
    // exist.
    auto visible = [&](const Ref<MenuButton>& b) {
        return ScriptValue([&] {
            Ref<E::Renderer> renderer = b->GetComponent<E::Renderer>();
            Ref<E::Collider> collider = b->GetComponent<E::Collider>();
            return std::make_pair(renderer ? renderer->get_enabled() : false,
                                  collider ? Native<::Collider>(collider)->GetEnabled() : false);
        });
    };
    ASSERT_EQ(visible(controls), std::make_pair(true, true));
    // Raises the event itself, so no controller has to be present for the buttons to react.
    Script([] { ControllerWatcher::ConnectionChanged.Raise(true); });
    EXPECT_EQ(visible(controls), std::make_pair(false, false));
    EXPECT_EQ(visible(back), std::make_pair(false, false));
    EXPECT_FALSE(ScriptValue([&] { return label->get_enabled(); })) << "with its label";
    Script([] { ControllerWatcher::ConnectionChanged.Raise(false); });
    EXPECT_EQ(visible(controls), std::make_pair(true, true));
    EXPECT_EQ(visible(back), std::make_pair(true, true));
    EXPECT_TRUE(ScriptValue([&] { return label->get_enabled(); }));
}

// ---- In-level buttons ---------------------------------------------------------------------------
class HudButtonTest : public MenuButtonTest
{
protected:
    void SetUp() override
    {
        MenuButtonTest::SetUp();
        if (HasFatalFailure())
            return;
        // Leaves the menu scene for a level. From here the buttons go by the HUD state instead of
        // the director's state, and those that make a sound use the HUD's clip.
        StartLevel("FirstArea_2");
    }
};

TEST_F(HudButtonTest, PauseResumeRestartAndQuitActOnlyInTheirHudStateAndClickWithTheHudClip)
{
    Ref<PauseButton> pause = MakeButton<PauseButton>("Pause");
    Ref<ResumeButton> resume = MakeButton<ResumeButton>("Resume");
    Ref<RestartButton> restart = MakeButton<RestartButton>("Restart");
    Ref<QuitToMenuButton> quit = MakeButton<QuitToMenuButton>("Quit");
    Ref<PauseControlsButton> controls = MakeButton<PauseControlsButton>("PauseControls");
    Ref<ControlsLayoutButton> layout = MakeButton<ControlsLayoutButton>("Layout");
    Ref<LayoutResetButton> reset = MakeButton<LayoutResetButton>("LayoutReset");
    Events();
    Send(resume, InputEvent::Tap);
    Send(restart, InputEvent::Tap);
    Send(quit, InputEvent::Tap);
    Send(controls, InputEvent::Tap);
    Send(layout, InputEvent::Tap);
    Send(reset, InputEvent::Tap);
    EXPECT_TRUE(Events().empty()) << "running: only pause acts";
    EXPECT_TRUE(Sounds().empty());
    Send(pause, InputEvent::Tap);
    // HUD state 0 is the running level and 1 the pause. The results buttons below use 2 for a
    // completed level and 3 once one of them has acted.
    EXPECT_EQ(FakeHudState::Get().hudState, 1);
    EXPECT_EQ(Events(), Strings{"Paused"});
    EXPECT_EQ(ScriptValue([] { return E::Time::get_timeScale(); }), 0.0F);
    EXPECT_TRUE(Sounds().empty()) << "pause plays nothing";
    Send(pause, InputEvent::Tap);
    EXPECT_TRUE(Events().empty()) << "pause in HUD state 1 does nothing";
    // The restart puts the time scale back to 1.
    Send(restart, InputEvent::Tap);
    // Neither restart nor quit changes the HUD state in this test, so one pause serves for these
    // two and for the three controls buttons after them.
    Send(quit, InputEvent::Tap);
    EXPECT_EQ(Events(), (Strings{"RestartRequested", "MainMenuRequested"}));
    EXPECT_EQ(Sounds(), (Strings{"hud", "hud"}));
    Send(controls, InputEvent::Tap);
    Send(layout, InputEvent::Tap);
    Send(reset, InputEvent::Tap);
    EXPECT_EQ(Events(), (Strings{"ControlsRequested", "LayoutEditRequested", "ResetRequested"}));
    EXPECT_EQ(Sounds(), (Strings{"hud", "hud", "hud"}));
    // Resume comes last because it takes the HUD state back to 0, where the other buttons would no
    // longer act.
    Send(resume, InputEvent::Tap);
    EXPECT_EQ(FakeHudState::Get().hudState, 0);
    EXPECT_EQ(Events(), Strings{"Resumed"});
    EXPECT_EQ(Sounds(), Strings{"hud"});
}

namespace
{
// A log of its own for what arrives through the bridge. The buttons' direct events go to
// ButtonEventLog, which has a ResetRequested too, so mixing them would hide which path delivered
// it.
std::vector<std::string>& EditingEvents()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}
void OnEditStarted() { EditingEvents().push_back("EditStarted"); }
void OnEditFinished() { EditingEvents().push_back("EditFinished"); }
void OnResetAsked() { EditingEvents().push_back("ResetRequested"); }
} // namespace

// The game core's touch controls hear their editing events through the
// menus' bridge: the pause menu's controls button starts the editing, the
// layout button ends it, the reset button puts the buttons back.
TEST_F(HudButtonTest, TheControlsButtonsReachTheGameCoresEditingEventsThroughTheBridge)
{
    using A = MenuEventSource::Handler;
    SetMenuEventSource(&MenuEventBridge::Get());
    EditingEvents().clear();
    // The references are kept because the same handler objects are handed to RemoveMenuHandler at
    // the end.
    const Ref<A> started = ScriptValue([] { return A::Create<&OnEditStarted>(); });
    const Ref<A> finished = ScriptValue([] { return A::Create<&OnEditFinished>(); });
    const Ref<A> reset = ScriptValue([] { return A::Create<&OnResetAsked>(); });
    AddMenuHandler(MenuEvent::kControlsEditStarted, started);
    AddMenuHandler(MenuEvent::kControlsEditFinished, finished);
    AddMenuHandler(MenuEvent::kControlsResetRequested, reset);
    Ref<PauseButton> pause = MakeButton<PauseButton>("Pause");
    Ref<PauseControlsButton> controls = MakeButton<PauseControlsButton>("PauseControls");
    Ref<ControlsLayoutButton> layout = MakeButton<ControlsLayoutButton>("Layout");
    Ref<LayoutResetButton> resetButton = MakeButton<LayoutResetButton>("LayoutReset");
    // The three controls buttons need HUD state 1, so the level is paused first.
    Send(pause, InputEvent::Tap);
    Send(controls, InputEvent::Tap);
    Send(resetButton, InputEvent::Tap);
    Send(layout, InputEvent::Tap);
    // Names follow the order of the taps: controls, reset, layout.
    EXPECT_EQ(EditingEvents(), (Strings{"EditStarted", "ResetRequested", "EditFinished"}));
    RemoveMenuHandler(MenuEvent::kControlsEditStarted, started);
    RemoveMenuHandler(MenuEvent::kControlsEditFinished, finished);
    RemoveMenuHandler(MenuEvent::kControlsResetRequested, reset);
    // The level is still paused, so the button does act. A count that stays at 3 therefore shows
    // that the handler is gone, not that the tap was refused.
    Send(controls, InputEvent::Tap);
    EXPECT_EQ(EditingEvents().size(), 3u) << "removed handlers hear nothing";
    SetMenuEventSource(&FakeMenuEvents::Get());
    std::vector<std::string>().swap(EditingEvents());
}

TEST_F(HudButtonTest, OnlyTheFirstResultsButtonTappedActsAndTheHintsActOnce)
{
    Ref<ResultsMenuButton> menu = MakeButton<ResultsMenuButton>("ResultsMenu");
    Ref<ResultsNextButton> next = MakeButton<ResultsNextButton>("ResultsNext");
    Ref<ResultsRetryButton> retry = MakeButton<ResultsRetryButton>("ResultsRetry");
    Ref<StartHintButton> startHint = MakeButton<StartHintButton>("StartHint");
    Ref<ResultsHintButton> resultsHint = MakeButton<ResultsHintButton>("ResultsHint");
    Events();
    Send(next, InputEvent::Tap);
    EXPECT_TRUE(Events().empty()) << "not before the level is completed";
    FakeHudState::Get().hudState = 2;
    Send(next, InputEvent::Tap);
    Send(menu, InputEvent::Tap);
    Send(retry, InputEvent::Tap);
    // The next button moves the HUD state from 2 to 3. The menu and retry buttons then find 3
    // instead of 2 and do nothing, so a second choice cannot be made.
    EXPECT_EQ(Events(), Strings{"NextLevelRequested"});
    EXPECT_EQ(FakeHudState::Get().hudState, 3);
    // Three rounds of taps, but each hint is expected in the log once. They act in HUD state 3,
    // where the results buttons do not.
    for (int i = 0; i < 3; ++i)
    {
        Send(startHint, InputEvent::Tap);
        Send(resultsHint, InputEvent::Tap);
    }
    EXPECT_EQ(Events(), (Strings{"StartHintTapped", "ResultsHintTapped"}));
    EXPECT_TRUE(Sounds().empty());
    // Each of the other two, first on a completed level.
    FakeHudState::Get().hudState = 2;
    Send(retry, InputEvent::Tap);
    EXPECT_EQ(Events(), Strings{"RestartRequested"});
    // The retry tap moved the state on to 3, so it has to be put back to 2 before the menu button
    // can act.
    FakeHudState::Get().hudState = 2;
    Send(menu, InputEvent::Tap);
    EXPECT_EQ(Events(), Strings{"MainMenuRequested"});
    EXPECT_EQ(FakeHudState::Get().hudState, 3);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(MenuButtonTest, TheLayoutButtonsActInTheMenusControlsPageWithTheMenuClick)
{
    Ref<ControlsLayoutButton> layout = MakeButton<ControlsLayoutButton>("Layout");
    Ref<LayoutResetButton> reset = MakeButton<LayoutResetButton>("LayoutReset");
    Ref<PauseControlsButton> controls = MakeButton<PauseControlsButton>("PauseControls");
    // In a level this value would let the layout button act. It is set to show that here the
    // director's state decides.
    FakeHudState::Get().hudState = 1;
    SetState(8);
    Send(layout, InputEvent::Tap);
    EXPECT_TRUE(Events().empty()) << "in the menu scene the HUD state does not count";
    SetState(9);
    Send(layout, InputEvent::Tap);
    Send(reset, InputEvent::Tap);
    Send(controls, InputEvent::Tap);
    EXPECT_EQ(Events(), (Strings{"LayoutEditRequested", "ResetRequested", "ControlsRequested"}));
    EXPECT_EQ(Sounds(), (Strings{"click", "click", "click"}));
}

// ---- Focus hooks --------------------------------------------------------------------------------
TEST_F(MenuButtonTest, FocusHooksSelectTheirControlOnTheirEvent)
{
    // Lists a connected controller before the navigator is made, as the focus is there for
    // controller use.
    FakeControllers::Get().names = {"Pad"};
    Ref<ControllerNavigator> navigator = AddComponentOnNew<ControllerNavigator>("UI");
    struct Case
    {
        const char* name;
        std::function<Ref<MenuButton>(MenuButtonTest&)> make;
        std::function<void(MenuDirector&)> enter;
    };
#define MAKE(Type) [](MenuButtonTest& t) -> Ref<MenuButton> { return t.MakeButton<Type>(#Type); }
    const Case cases[] = {
        {"OptionsButton", MAKE(OptionsButton), [](MenuDirector& d) { d.EnterState0(); }},
        {"PlayButton", MAKE(PlayButton), [](MenuDirector& d) { d.EnterState1(); }},
        {"AreaSelect1Button", MAKE(AreaSelect1Button), [](MenuDirector& d) { d.EnterState2(); }},
        {"MusicToggle", MAKE(MusicToggle), [](MenuDirector& d) { d.EnterState8(); }},
        {"Link1Button", MAKE(Link1Button), [](MenuDirector& d) { d.EnterState10(); }},
        {"ResetConfirmButton", MAKE(ResetConfirmButton), [](MenuDirector& d) { d.EnterState11(); }},
        {"QuitCancelButton", MAKE(QuitCancelButton), [](MenuDirector&) { MenuDirector::Reserved1.Raise(); }},
    };
#undef MAKE
    // The name of the object the navigator has selected, or an empty string while there is none.
    auto focused = [&] {
        return ScriptValue([&]() -> std::string {
            return navigator->current ? Durnex::StringToUtf8(Ref<E::GameObject>(navigator->current->get_gameObject())->get_name()) : "";
        });
    };
    for (const Case& c : cases)
    {
        c.make(*this);
        // Making and starting a button must not select it, so the match below is due to the event.
        EXPECT_NE(focused(), c.name);
        // Calls the director's EnterState functions instead of SetState, because the hooks listen
        // to the events and not to the number. The quit button's row raises its event directly.
        Script([&] { c.enter(*m_Director); });
        EXPECT_EQ(focused(), c.name);
    }
    // The level buttons: the first level of the area entered.
    std::vector<Ref<LevelButton>> levels;
    const char* stems[] = {"FirstArea_", "SecondArea_", "ThirdArea_"};
    // Six buttons, levels 1 and 2 of each area, all present at once, so a hook has to match both
    // the area and the number.
    for (int area = 0; area < 3; ++area)
        for (int32_t number : {1, 2})
            levels.push_back(MakeButton<LevelButton>(std::string(stems[area]) + std::to_string(number), [&](LevelButton& b) {
                b.levelNumber = number;
                b.areaName = S(stems[area]);
            }));
    // States 4, 5 and 3 stand for the second, third and first area. Entering them out of order
    // shows that the focus follows the area and not the order in which the buttons were made.
    Script([&] { m_Director->EnterState4(); });
    EXPECT_EQ(focused(), "SecondArea_1");
    Script([&] { m_Director->EnterState5(); });
    EXPECT_EQ(focused(), "ThirdArea_1");
    Script([&] { m_Director->EnterState3(); });
    EXPECT_EQ(focused(), "FirstArea_1");
    // The bonus grid: its first entry.
    MakeButton<BonusLevelButton>("Bonus2", [](BonusLevelButton& b) { b.number = 2; });
    // Made after number 2 on purpose of order: the focus must go by the number and not by which
    // button came first.
    MakeButton<BonusLevelButton>("Bonus1", [](BonusLevelButton& b) { b.number = 1; });
    Script([&] { m_Director->EnterState6(); });
    EXPECT_EQ(focused(), "Bonus1");
    // The purchase confirmation: one frame later, only the one below y 0.
    MakeButton<PurchaseConfirmButton>("ConfirmAbove");
    Ref<PurchaseConfirmButton> below = MakeButton<PurchaseConfirmButton>("ConfirmBelow");
    // Moves this button to y -2, below the limit of 0, before the event is raised. The other one
    // keeps the position it was made with and must not be chosen.
    Script([&] { below->get_transform()->set_position(E::Vector3{0, -2, 0}); });
    Script([&] { m_Director->EnterState13(); });
    EXPECT_EQ(focused(), "Bonus1") << "not within the event";
    // The selection is put off past the event, so frames have to run before it can be seen.
    Frame();
    Frame();
    EXPECT_EQ(focused(), "ConfirmBelow");
    std::vector<Ref<LevelButton>>().swap(levels);
}
} // namespace
} // namespace GameTest::MenuButtonTests
