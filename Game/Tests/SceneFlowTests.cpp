// The scene flow from start-up to the menu on the game's bench: the screen
// anchors through a real orthographic camera, the start-up loader, the
// intro's skip and finish, the closing transition and the navigator's
// loads, reset, links and quit.
#include <cmath>
#include "Game/Core/ScreenAnchors.h"
#include "Game/Menus/IntroScene.h"
#include "Game/Menus/LevelTransition.h"
#include "Game/Menus/StartupLoader.h"
#include "Game/Tests/MenuBench.h"
#include "Platform/UIKit/OpenURL.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/Panels/UIPanelBase.h"

namespace GameTest::SceneFlowTests
{
namespace
{
using Strings = std::vector<std::string>;

// ---- Screen anchors -----------------------------------------------------------------
class ScreenAnchorsTest : public MenuBench
{
};

TEST_F(ScreenAnchorsTest, NinePointsSitOnTheScreenEdgesSnappedDownToASixteenth)
{
    MakeUICamera();
    struct Case
    {
        const char* name;
        E::Vector3 (*anchor)();
        float x, y;
    };
    // Half-width 5 · 640 / 960 = 3.3333: right snaps down to 3.3125, left
    // (-3.3333) down to -3.375.
    const Case cases[] = {
        {"Center", &ScreenAnchors::Center, 0.0F, 0.0F},
        {"BottomCenter", &ScreenAnchors::BottomCenter, 0.0F, -5.0F},
        {"TopCenter", &ScreenAnchors::TopCenter, 0.0F, 5.0F},
        {"LeftCenter", &ScreenAnchors::LeftCenter, -3.375F, 0.0F},
        {"RightCenter", &ScreenAnchors::RightCenter, 3.3125F, 0.0F},
        {"BottomLeft", &ScreenAnchors::BottomLeft, -3.375F, -5.0F},
        {"BottomRight", &ScreenAnchors::BottomRight, 3.3125F, -5.0F},
        {"TopLeft", &ScreenAnchors::TopLeft, -3.375F, 5.0F},
        {"TopRight", &ScreenAnchors::TopRight, 3.3125F, 5.0F},
    };
    for (const Case& c : cases)
    {
        const E::Vector3 at = ScriptValue([&] { return c.anchor(); });
        EXPECT_NEAR(at.x, c.x, 1e-4F) << c.name;
        EXPECT_NEAR(at.y, c.y, 1e-4F) << c.name;
        EXPECT_NEAR(at.z, 0.0F, 1e-4F) << c.name;
    }
}

TEST_F(ScreenAnchorsTest, SnapMovesDownToTheGridAndKeepsValuesOnIt)
{
    struct Case
    {
        float in, out;
    };
    const Case cases[] = {{1.03F, 1.0F}, {1.0625F, 1.0625F}, {-0.03F, -0.0625F}, {-2.0F, -2.0F}, {0.1F, 0.0625F}};
    for (const Case& c : cases)
    {
        const E::Vector3 snapped = ScriptValue([&] { return ScreenAnchors::SnapToSixteenth(E::Vector3{c.in, c.in, 7.3F}); });
        EXPECT_FLOAT_EQ(snapped.x, c.out) << c.in;
        EXPECT_FLOAT_EQ(snapped.y, c.out) << c.in;
        EXPECT_FLOAT_EQ(snapped.z, 7.3F) << "z is never snapped";
    }
}

TEST_F(ScreenAnchorsTest, OddWidthUsesTheIntegerHalfAndTheCameraIsLookedUpEachCall)
{
    m_Screen.Stop();
    m_Screen.Start(1135, 960);
    Ref<E::Camera> camera = MakeUICamera();
    // Column 567 of 1135 lies a hair left of the middle: it snaps to -1/16.
    EXPECT_FLOAT_EQ(ScriptValue([] { return ScreenAnchors::Center(); }).x, -0.0625F);
    EXPECT_FLOAT_EQ(ScriptValue([] { return ScreenAnchors::CameraDistance(); }), 10.0F);
    // Moved later: the next call sees the new place.
    Script([&] { camera->get_transform()->set_position(E::Vector3{2.0F, 0.0F, -4.0F}); });
    EXPECT_FLOAT_EQ(ScriptValue([] { return ScreenAnchors::CameraDistance(); }), 4.0F);
    // A camera made later takes over once it is the tagged one.
    Script([&] { camera->get_ownerGameObject()->set_tag(S("Untagged")); });
    MakeUICamera(-7.0F);
    EXPECT_FLOAT_EQ(ScriptValue([] { return ScreenAnchors::CameraDistance(); }), 7.0F);
}

TEST_F(ScreenAnchorsTest, WithoutATaggedCameraACallRaisesNullReference)
{
    System::Exception* raised = Raised([] { ScreenAnchors::Center(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_NE(Durnex::StringToUtf8(raised->get_Message()).find("Object reference"), std::string::npos)
        << Durnex::StringToUtf8(raised->get_Message());
    // A tagged object without a camera is no better.
    Script([] { Durnex::New<E::GameObject>(S("Not a camera"))->set_tag(S(GameNames::kUICameraTag)); });
    EXPECT_NE(Raised([] { ScreenAnchors::TopRight(); }), nullptr);
}

// ---- Start-up --------------------------------------------------------------------------
class StartupLoaderTest : public MenuBench
{
};

TEST_F(StartupLoaderTest, TheIntroSeenFlagChoosesTheFirstScene)
{
    struct Case
    {
        bool stored;
        int32_t flag;
        const char* scene;
    };
    const Case cases[] = {{false, 0, GameNames::kIntroScene}, {true, 1, GameNames::kMainMenuScene}, {true, 2, GameNames::kIntroScene},
                          {true, 0, GameNames::kIntroScene}};
    for (const Case& c : cases)
    {
        PlayerPrefs::DeleteAll();
        FakeSceneLoads::Get().loads.clear();
        if (c.stored)
            Script([&] { E::PlayerPrefs::StoreInt(S(GameNames::kIntroSeenKey), c.flag); });
        AddComponentOnNew<StartupLoader>("Startup");
        Frame();
        EXPECT_EQ(FakeSceneLoads::Get().loads, Strings{c.scene}) << "flag " << c.flag;
        DestroyScene();
    }
}

// ---- Intro -------------------------------------------------------------------------------
// The names of the panel transitions that ended, in order.
struct TransitionEnds
{
    std::vector<std::string> names;
    static void Heard(void* self, UIPanelBase*, KitoTransition* transition)
    {
        static_cast<TransitionEnds*>(self)->names.push_back(transition != nullptr ? transition->name : "?");
    }
};

class IntroSceneTest : public MenuBench
{
protected:
    void SetUp() override
    {
        MenuBench::SetUp();
        if (HasFatalFailure())
            return;
        MakeUICamera();
        m_Root = MakeUIRoot();
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Intro"));
            holder->SetActive(false);
            m_Intro = holder->AddComponent<IntroScene>();
            m_Intro->panelPrefab = Prefab("IntroPanel");
            m_Intro->panelPrefab->AddComponent<Panel>();
            m_Intro->cornerPrefab = Prefab("SkipCorner");
            m_Intro->topLeftPrefab = Prefab("IntroTitle");
            m_Intro->fadePrefab = Prefab("Fade");
            m_Intro->fadePrefab->AddComponent<E::SpriteRenderer>();
            holder->SetActive(true);
        });
        Frame();
    }

    float FadeAlpha() { return ScriptValue([&] { return m_Intro->fadeSprite->get_color().a; }); }
    E::Vector3 FadePosition() { return PositionOf(ScriptValue([&] { return m_Intro->fadeSprite->get_ownerGameObject(); })); }

    Ref<E::GameObject> m_Root;
    Ref<IntroScene> m_Intro;
};

TEST_F(IntroSceneTest, StartPlacesThePiecesAtTheirAnchorsAboveTheView)
{
    Ref<E::GameObject> panel = ScriptValue([&] { return m_Intro->panel->get_ownerGameObject(); });
    EXPECT_TRUE(ScriptValue([&] { return panel->get_transform()->get_parentTransform() == m_Root->get_transform(); }));
    const E::Vector3 panelAt = PositionOf(panel);
    EXPECT_FLOAT_EQ(panelAt.x, 0.0F);
    EXPECT_FLOAT_EQ(panelAt.y, 20.0F);
    EXPECT_FLOAT_EQ(FadePosition().y, 20.0F);
    std::vector<Ref<E::GameObject>> corners = LiveObjectsNamed("SkipCorner(Clone)");
    ASSERT_EQ(corners.size(), 1U);
    // The corner rides with the panel: placed at the bottom right, lifted with it.
    EXPECT_TRUE(ScriptValue([&] { return corners[0]->get_transform()->get_parentTransform() == panel->get_transform(); }));
    EXPECT_FLOAT_EQ(PositionOf(corners[0]).x, 3.3125F);
    EXPECT_FLOAT_EQ(PositionOf(corners[0]).y, 15.0F);
    std::vector<Ref<E::GameObject>> titles = LiveObjectsNamed("IntroTitle(Clone)");
    ASSERT_EQ(titles.size(), 1U);
    EXPECT_FLOAT_EQ(PositionOf(titles[0]).x, -3.375F);
    EXPECT_FLOAT_EQ(PositionOf(titles[0]).y, 5.0F);
    // The intro joins the shared container.
    EXPECT_TRUE(ScriptValue([&] { return m_Intro->get_transform()->get_parentTransform() != nullptr; }));
}

TEST_F(IntroSceneTest, SkipFadesStoresTheFlagOnceAndLoadsTheGuardedSceneAQuarterSecondLater)
{
    const double pressedAt = Now();
    PressFor(kKeySkip);
    EXPECT_TRUE(ScriptValue([&] { return m_Intro->finished; }));
    EXPECT_EQ(PlayerPrefs::GetInt(GameNames::kIntroSeenKey, 0), 1);
    EXPECT_EQ(PreferenceSaveCounter::Count(), 1);
    EXPECT_EQ(FadePosition().z, -2.0F);
    EXPECT_FLOAT_EQ(FadePosition().y, 0.0F);
    // Alpha grows by 4·Δt per frame and stops at the first step at or past 1.
    float previous = FadeAlpha();
    EXPECT_NEAR(previous, 4.0F * 0.02F, 1e-5F);
    for (int frame = 0; frame < 30; ++frame)
    {
        Frame();
        const float alpha = FadeAlpha();
        if (previous >= 1.0F)
            EXPECT_EQ(alpha, previous) << "the fade ended at its first step past 1";
        else
            EXPECT_NEAR(alpha - previous, 0.08F, 1e-5F);
        previous = alpha;
        if (Now() - pressedAt < 0.2399)
        {
            EXPECT_TRUE(FakeSceneLoads::Get().loads.empty()) << "loaded early at " << Now() - pressedAt;
        }
    }
    EXPECT_GE(previous, 1.0F);
    EXPECT_LT(previous, 1.08F);
    // Loaded as itself, not redirected through the intro.
    EXPECT_EQ(FakeSceneLoads::Get().loads, Strings{GameNames::kIntroGuardedScene});
    // The panel was asked to come in.
    Ref<UIPanelBase> panel = ScriptValue([&] { return m_Intro->panel; });
    EXPECT_TRUE(panel->get_Started());
}

TEST_F(IntroSceneTest, ASecondSkipOnlyFadesAgain)
{
    Script([&] { m_Intro->Skip(); });
    Run(0.5F);
    ASSERT_EQ(FakeSceneLoads::Get().loads.size(), 1U);
    ASSERT_GE(FadeAlpha(), 1.0F);
    Script([&] { m_Intro->Skip(); });
    // A new fade starts from clear and takes its first step at once.
    EXPECT_NEAR(FadeAlpha(), 0.08F, 1e-5F);
    Run(0.5F);
    EXPECT_GE(FadeAlpha(), 1.0F);
    EXPECT_EQ(FakeSceneLoads::Get().loads.size(), 1U);
    EXPECT_EQ(PreferenceSaveCounter::Count(), 1);
    // Once finished, the button is no longer read.
    PressFor(kKeySkip);
    Run(0.5F);
    EXPECT_EQ(FakeSceneLoads::Get().loads.size(), 1U);
}

TEST_F(IntroSceneTest, ThePagesEndWithoutAFadeAndLoadAQuarterSecondLater)
{
    const float alphaBefore = FadeAlpha();
    TransitionEnds ends;
    Ref<UIPanelBase> panel = ScriptValue([&] { return m_Intro->panel; });
    panel->AddOneShotEndCallback({&ends, &TransitionEnds::Heard});
    Script([&] { m_Intro->Finish(); });
    Script([&] { m_Intro->Finish(); });
    EXPECT_EQ(PreferenceSaveCounter::Count(), 1);
    Run(0.2F);
    EXPECT_TRUE(FakeSceneLoads::Get().loads.empty());
    Run(0.1F);
    EXPECT_EQ(FakeSceneLoads::Get().loads, Strings{GameNames::kIntroGuardedScene});
    EXPECT_EQ(FadeAlpha(), alphaBefore);
    EXPECT_FLOAT_EQ(FadePosition().y, 20.0F);
    // The panel was brought in by the kit's bring-in transition.
    EXPECT_EQ(ends.names, std::vector<std::string>{"Bring In Forward"});
}

TEST_F(IntroSceneTest, AMissingPrefabStopsTheStartWithANullReference)
{
    DestroyScene();
    Ref<IntroScene> broken;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Intro"));
        holder->SetActive(false);
        broken = holder->AddComponent<IntroScene>();
        holder->SetActive(true);
    });
    MakeUICamera();
    MakeUIRoot();
    Frame();
    // One failure logged against the start; later frames go on without more.
    EXPECT_EQ(ScriptExceptionLog::Lines().size(), 1U);
    Frame();
    EXPECT_EQ(ScriptExceptionLog::Lines().size(), 1U);
    EXPECT_EQ(ScriptValue([&] { return broken->panel.Get() == nullptr; }), true);
    EXPECT_EQ(ScriptValue([&] { return broken->uiRoot.Get() != nullptr; }), true) << "the start ran up to the first prefab";
}

// ---- Closing transition ---------------------------------------------------------------------
class LevelTransitionTest : public MenuBench
{
};

TEST_F(LevelTransitionTest, BeginFadesForOneSecondAndLoadsTheMenuAt1_2Seconds)
{
    MakeUICamera();
    MakeUIRoot();
    Ref<LevelTransition> transition;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Transition"));
        holder->SetActive(false);
        transition = holder->AddComponent<LevelTransition>();
        transition->fadePrefab = Prefab("Fade");
        transition->fadePrefab->AddComponent<E::SpriteRenderer>();
        holder->SetActive(true);
    });
    Frame();
    Ref<E::GameObject> fade = ScriptValue([&] { return transition->fadeSprite->get_ownerGameObject(); });
    EXPECT_FLOAT_EQ(PositionOf(fade).y, 20.0F);
    const double begunAt = Now();
    Script([&] { transition->Begin(); });
    EXPECT_FLOAT_EQ(PositionOf(fade).z, -3.0F);
    auto alpha = [&] { return ScriptValue([&] { return transition->fadeSprite->get_color().a; }); };
    Run(0.5F);
    EXPECT_NEAR(alpha(), 0.5F, 0.021F);
    Run(0.56F);
    EXPECT_FLOAT_EQ(alpha(), 1.0F) << "clamped at 1";
    while (Now() - begunAt < 1.17)
        Frame();
    EXPECT_TRUE(FakeSceneLoads::Get().loads.empty()) << Now() - begunAt;
    Run(0.06F);
    EXPECT_EQ(FakeSceneLoads::Get().loads, Strings{GameNames::kMainMenuScene});
}

// ---- Navigator ----------------------------------------------------------------------------------
class SceneNavigatorTest : public MenuBench
{
protected:
    void SetUp() override
    {
        MenuBench::SetUp();
        if (HasFatalFailure())
            return;
        SetURLOpenerProgram("");
        m_Navigator = AddComponentOnNew<SceneNavigator>("Navigator");
        Script([] { SceneNavigator::add_LoadingStarted(SceneNavigator::Action::Create<&OnLoadingStarted>()); });
        Starts() = 0;
    }

    static int& Starts()
    {
        static int s_Starts = 0;
        return s_Starts;
    }
    static void OnLoadingStarted() { ++Starts(); }

    Ref<SceneNavigator> m_Navigator;
};

TEST_F(SceneNavigatorTest, TheGuardedSceneLoadsTheIntroAndOthersLoadUnchangedHalfASecondLater)
{
    struct Case
    {
        const char* asked;
        const char* loaded;
    };
    const Case cases[] = {{GameNames::kIntroGuardedScene, GameNames::kIntroScene}, {"FirstArea_2", "FirstArea_2"}, {"NoSuchScene", "NoSuchScene"}};
    for (const Case& c : cases)
    {
        FakeSceneLoads::Get().loads.clear();
        Starts() = 0;
        Script([&] { m_Navigator->LoadScene(S(c.asked)); });
        EXPECT_EQ(Starts(), 1) << c.asked;
        Run(0.48F);
        EXPECT_TRUE(FakeSceneLoads::Get().loads.empty()) << c.asked;
        Run(0.04F);
        EXPECT_EQ(FakeSceneLoads::Get().loads, Strings{c.loaded});
        EXPECT_EQ(Starts(), 1);
    }
}

TEST_F(SceneNavigatorTest, TheDelayIsScaledTimeAndEachRequestLoadsOnItsOwn)
{
    Script([] { E::Time::set_timeScale(0.5F); });
    Script([&] {
        m_Navigator->LoadScene(S("FirstArea_3"));
        m_Navigator->LoadScene(S("FirstArea_4"));
    });
    EXPECT_EQ(Starts(), 2);
    // 0.5 s of game time at half speed: a second of frames.
    for (int frame = 0; frame < 48; ++frame)
        Frame();
    EXPECT_TRUE(FakeSceneLoads::Get().loads.empty());
    Run(0.1F);
    EXPECT_EQ(FakeSceneLoads::Get().loads, (Strings{"FirstArea_3", "FirstArea_4"}));
    Script([] { E::Time::set_timeScale(1.0F); });
}

TEST_F(SceneNavigatorTest, ANavigatorDestroyedBeforeTheDelayLoadsNothing)
{
    Script([&] { m_Navigator->LoadScene(S("FirstArea_2")); });
    Run(0.2F);
    Script([&] { E::Object::Destroy(m_Navigator->get_ownerGameObject()); });
    Run(1.0F);
    EXPECT_EQ(Starts(), 1);
    EXPECT_TRUE(FakeSceneLoads::Get().loads.empty());
}

TEST_F(SceneNavigatorTest, ResetProgressDeletesEveryEntryWithoutSavingAndTheNextStartShowsTheIntro)
{
    Script([] {
        E::PlayerPrefs::StoreInt(S(GameNames::kIntroSeenKey), 1);
        E::PlayerPrefs::StoreInt(S("FirstArea_2"), 1);
        E::PlayerPrefs::StoreString(S(GameNames::kFirstShopEntryKey), S("Shield"));
    });
    PreferenceSaveCounter::Count() = 0;
    Script([&] { m_Navigator->ResetProgress(); });
    for (const char* key : {GameNames::kIntroSeenKey, "FirstArea_2", GameNames::kFirstShopEntryKey})
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    EXPECT_EQ(PreferenceSaveCounter::Count(), 0);
    Run(0.52F);
    EXPECT_EQ(FakeSceneLoads::Get().loads, Strings{GameNames::kMainMenuScene});
    FakeSceneLoads::Get().loads.clear();
    AddComponentOnNew<StartupLoader>("Startup");
    Frame();
    EXPECT_EQ(FakeSceneLoads::Get().loads, Strings{GameNames::kIntroScene});
}

TEST_F(SceneNavigatorTest, LinksOpenOnlyTheirConfiguredWebAddresses)
{
    const size_t before = GetRequestedURLs().size();
    Script([&] {
        m_Navigator->webLinks = Durnex::Array<Ref<System::String>>::New(3);
        (*m_Navigator->webLinks)[0] = S("https://example.org/one");
        (*m_Navigator->webLinks)[1] = S("http://example.org/two?x=1");
        (*m_Navigator->webLinks)[2] = S("file:///etc/passwd; rm -rf ~");
    });
    Script([] { SceneNavigator::OpenLink2(); });
    Script([] { SceneNavigator::OpenLink1(); });
    std::vector<std::string> urls = GetRequestedURLs();
    ASSERT_EQ(urls.size(), before + 2);
    EXPECT_EQ(urls[before], "http://example.org/two?x=1");
    EXPECT_EQ(urls[before + 1], "https://example.org/one");
    // Not a web address: refused with an error, nothing handed on.
    Script([] { SceneNavigator::OpenLink3(); });
    EXPECT_EQ(GetRequestedURLs().size(), before + 2);
    EXPECT_EQ(m_Log->CountContaining("Web link 3 is not an http or https address"), 1U);
    struct Case
    {
        const char* address;
        bool openable;
    };
    const Case cases[] = {{"https://a.b", true}, {"http://", false}, {"javascript:alert(1)", false}, {"https://a b", false},
                          {"https://a\nb", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(SceneNavigator::IsOpenableAddress(c.address), c.openable) << c.address;
}

TEST_F(SceneNavigatorTest, QuitSetsState17WithoutAnEventThenAsksTheEngineToQuit)
{
    Ref<MenuDirector> director = AddComponentOnNew<MenuDirector>("Director");
    Script([] { MenuEventLog::SubscribeAll(); });
    ASSERT_FALSE(m_Input->IsQuitRequested());
    Script([] { SceneNavigator::Quit(); });
    EXPECT_EQ(ScriptValue([&] { return director->get_MenuState(); }), 17);
    EXPECT_TRUE(MenuEventLog::Names().empty());
    EXPECT_TRUE(m_Input->IsQuitRequested());
    m_Input->SetQuitRequested(false);
}
} // namespace
} // namespace GameTest::SceneFlowTests
