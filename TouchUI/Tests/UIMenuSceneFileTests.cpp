// A menu as the player runs it: a scene written to disk by our scene writer
// (a main camera, the kit's UI manager, a panel manager over three panels
// with sliding transitions, two panel tabs, a change-panel button, a
// load-scene button and a web-link button) is loaded by the player's
// replacing level load; frames run through the player loop and fingers go
// in at the engine's touch table. The UI manager's ray casts find the
// controls' trigger boxes through the 3D physics; the manager's start-up
// runs as the engine's coroutine, delayed calls and the loading routine on
// the frames' clock, and the link goes to the engine's URL opener.
// The file's name keeps it after the tests on the physics stand-in when the
// executable runs whole: a script call keeps the first body it resolves.
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include "Platform/UIKit/OpenURL.h"
#include "Platform/UIKit/TestSupport/ReachabilityTestControls.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Animation/AnimationScriptCalls.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Controls/ChangePanelButton.h"
#include "TouchUI/Controls/LoadSceneButton.h"
#include "TouchUI/Controls/PanelTab.h"
#include "TouchUI/Controls/RadioGroup.h"
#include "TouchUI/Controls/WeblinkButton.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Panels/PanelScriptCalls.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"
#include "TouchUI/Tests/KitPlayerBench.h"

namespace UIMenuSceneFileTests
{
namespace
{
using kit_player::kScreenHeight;
using kit_player::kScreenWidth;
constexpr float kSlideTime = 0.1F;

using kit_player::FrameClock;
FrameClock& Clock()
{
    static FrameClock s_Clock;
    return s_Clock;
}
// The kit's animations run on the frames' clock too.
float KitClock()
{
    return static_cast<float>(Clock().now);
}

// The end callbacks of the panels, in the order they ran.
struct EndLog
{
    std::vector<std::pair<UIPanelBase*, int32_t>> ends;
    using Ends = std::vector<std::pair<UIPanelBase*, int32_t>>;
    // Transitions of one length end in the animator's order: compared as sets.
    static Ends Sort(Ends ends)
    {
        std::sort(ends.begin(), ends.end());
        return ends;
    }
    Ends Sorted() const { return Sort(ends); }
    static void Heard(void* self, UIPanelBase* panel, KitoTransition*)
    {
        static_cast<EndLog*>(self)->ends.push_back({panel, panel->get_CurrentTransitionIndex()});
    }
};

struct Spot
{
    float x, y;
};
constexpr Spot kScoresTab{200, 700};
constexpr Spot kFriendsTab{400, 700};
constexpr Spot kHomeButton{600, 700};
constexpr Spot kPlayButton{800, 700};
constexpr Spot kSiteButton{800, 600};

class MenuSceneFileTest : public kit_player::KitPlayerBench
{
protected:
    MenuSceneFileTest() : KitPlayerBench("kit-menu-scenes") {}

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.clock = &Clock();
        parts.animationClock = &KitClock;
        parts.clearRadioGroups = true;
        parts.clearPanelManager = true;
        ASSERT_NO_FATAL_FAILURE(StartBench(parts));
        // Links are recorded, never handed to a program.
        m_Opener = GetURLOpenerProgram();
        SetURLOpenerProgram("");
        SetReachabilityFlagsForTesting(kReachabilityReachable);
    }
    void TearDown() override
    {
        ResetReachabilityToMachine();
        SetURLOpenerProgram(m_Opener);
        StopBench();
    }

    template<class T>
    static T& AddScript(SceneFileBuilder& scene, GameObject& holder, const char* className)
    {
        DurnexBehaviour* behaviour = SceneLoadSupport::AddWrittenScriptComponent(scene, holder, kTouchUIImageName, className);
        EXPECT_NE(behaviour, nullptr) << className;
        return *SceneLoadSupport::InstanceOf<T>(*behaviour);
    }
    template<class T>
    static T& Sized(T& control)
    {
        control.width = 100.0F;
        control.height = 50.0F;
        control.anchor = SpriteAnchor::MiddleCenter;
        return control;
    }

    // The menu. Objects are put together inactive and written active. A
    // lone panel, outside the manager and without transitions, as asked.
    void WriteMenuScene(const std::string& fileName, bool withLonePanel = false)
    {
        SceneFileBuilder scene;
        std::vector<GameObject*> objects;
        auto make = [&](const char* name, Vector3f position, GameObject* parent = nullptr) -> GameObject& {
            GameObject& made = scene.MakeGameObject(name, position, false);
            if (parent != nullptr)
                made.GetTransform()->SetParent(parent->GetTransform());
            objects.push_back(&made);
            return made;
        };
        GameObject& eye = kit_player::WriteMainCamera(scene, Vector3f(kScreenWidth / 2, kScreenHeight / 2, -10)).eye;
        objects.push_back(&eye);
        GameObject& ui = make("UI", Vector3f(0, 0, 0));
        ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, ui, kTouchUIImageName, "UIManager"), nullptr);

        // The panel manager and its three panels, each sliding in and out.
        GameObject& managerObject = make("Panels", Vector3f(kScreenWidth / 2, 300, 0));
        PanelManager& manager = AddScript<PanelManager>(scene, managerObject, "PanelManager");
        manager.currentPanelOnly = true;
        std::vector<Panel*> panels;
        int32_t index = 0;
        for (const char* name : {"Home", "Scores", "Friends"})
        {
            GameObject& holder = make(name, Vector3f(kScreenWidth / 2, 300, 0), &managerObject);
            Panel& panel = AddScript<Panel>(scene, holder, "Panel");
            panel.panelIndex = index++;
            for (int32_t role = 0; role < kPanelRoleCount; ++role)
            {
                AnimationParams* slide = panel.GetTransition(role)->AddElement(AnimationKind::Slide);
                slide->mode = AnimationMode::By;
                slide->easing = EasingKind::Linear;
                slide->duration = kSlideTime;
                slide->vector1 = OrvelEngine::Vector3{0, role < 2 ? 10.0F : -10.0F, 0};
            }
            panels.push_back(&panel);
        }
        manager.startPanel = panels[0];
        if (withLonePanel)
            AddScript<Panel>(scene, make("Alone", Vector3f(kScreenWidth / 2, 100, 0)), "Panel").panelIndex = 7;

        // Two tabs under one parent: one radio group.
        GameObject& tabs = make("Tabs", Vector3f(0, 0, 0));
        int tab = 1;
        for (Spot spot : {kScoresTab, kFriendsTab})
        {
            GameObject& holder = make(tab == 1 ? "Scores Tab" : "Friends Tab", Vector3f(spot.x, spot.y, 0), &tabs);
            PanelTab& written = Sized(AddScript<PanelTab>(scene, holder, "PanelTab"));
            written.panel = panels[static_cast<size_t>(tab++)];
            written.panelManager = &manager;
            written.initialValue = false;
        }
        GameObject& home = make("Home Button", Vector3f(kHomeButton.x, kHomeButton.y, 0));
        ChangePanelButton& change = Sized(AddScript<ChangePanelButton>(scene, home, "ChangePanelButton"));
        change.panelName = "HOME";
        change.panelAction = static_cast<int32_t>(PanelAction::EnterNamed);
        GameObject& play = make("Play Button", Vector3f(kPlayButton.x, kPlayButton.y, 0));
        LoadSceneButton& load = Sized(AddScript<LoadSceneButton>(scene, play, "LoadSceneButton"));
        load.sceneName = "Second Level";
        load.delay = 1.0F;
        GameObject& site = make("Site Button", Vector3f(kSiteButton.x, kSiteButton.y, 0));
        WeblinkButton& link = Sized(AddScript<WeblinkButton>(scene, site, "WeblinkButton"));
        link.url = "https://example.org/orvel?menu=1&x=$(rm -rf ~)";

        for (GameObject* gameObject : objects)
            gameObject->SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File(fileName)));
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    void TapAt(Spot spot)
    {
        const int finger = m_Touches->Down(spot.x, spot.y);
        Frame();
        m_Touches->Lift(finger);
        Frame();
    }

    static bool Active(UIPanelBase& panel) { return PanelScriptCalls::ActiveInHierarchy(panel.get_gameObject()); }
    static std::string NameOf(UIPanelBase* panel)
    {
        return panel != nullptr ? PanelScriptCalls::ObjectName(panel->get_gameObject()) : std::string("none");
    }
    int LevelErrors(const std::string& level) const
    {
        int found = 0;
        for (const auto& entry : m_Log->Entries())
            found += entry.message.find("Level '" + level + "'") != std::string::npos ? 1 : 0;
        return found;
    }
    std::string m_Opener;
};

TEST_F(MenuSceneFileTest, TapsOnTheTabsAndTheChangeButtonMoveTheManagersCurrentPanel)
{
    ASSERT_NO_FATAL_FAILURE(WriteMenuScene("menu.scene"));
    SceneLoadSupport::LoadScene("menu.scene", "Menu");
    PanelManager* manager = SceneLoadSupport::Loaded<PanelManager>("PanelManager");
    ASSERT_NE(manager, nullptr);
    std::vector<Panel*> loaded = SceneLoadSupport::AllLoaded<Panel>("Panel");
    ASSERT_EQ(loaded.size(), 3U);
    Panel* home = nullptr;
    Panel* scores = nullptr;
    Panel* friends = nullptr;
    for (Panel* panel : loaded)
        (panel->panelIndex == 0 ? home : panel->panelIndex == 1 ? scores : friends) = panel;
    ASSERT_TRUE(home != nullptr && scores != nullptr && friends != nullptr);
    EXPECT_EQ(manager->startPanel, home) << "the start panel came through the scene";

    // The level load replaced the log's listener: listen again.
    m_Log.emplace();
    Frame();
    EXPECT_EQ(PanelManager::get_instance(), manager);
    EXPECT_EQ(manager->get_Count(), 3);
    EXPECT_EQ(manager->get_CurrentPanel(), home);
    EXPECT_TRUE(Active(*scores)) << "the first frame keeps every panel's activity";
    Frames(2);
    EXPECT_TRUE(Active(*home));
    EXPECT_FALSE(Active(*scores));
    EXPECT_FALSE(Active(*friends));

    EndLog log;
    for (Panel* panel : {home, scores})
        panel->AddOneShotEndCallback({&log, &EndLog::Heard});
    TapAt(kScoresTab);
    EXPECT_EQ(NameOf(manager->get_CurrentPanel()), "Scores");
    EXPECT_TRUE(Active(*scores)) << "activated to enter";
    EXPECT_EQ(home->get_CurrentTransitionIndex(), kPanelExitForward);
    EXPECT_EQ(scores->get_CurrentTransitionIndex(), kPanelEnterForward);
    EXPECT_EQ(manager->get_TransitionsRunning(), 2);
    EXPECT_TRUE(log.ends.empty());
    Frames(10);
    EXPECT_EQ(manager->get_TransitionsRunning(), 0);
    EXPECT_EQ(log.Sorted(), EndLog::Sort({{home, kPanelExitForward}, {scores, kPanelEnterForward}}));

    log.ends.clear();
    scores->AddOneShotEndCallback({&log, &EndLog::Heard});
    friends->AddOneShotEndCallback({&log, &EndLog::Heard});
    TapAt(kFriendsTab);
    EXPECT_EQ(NameOf(manager->get_CurrentPanel()), "Friends");
    EXPECT_EQ(scores->get_CurrentTransitionIndex(), kPanelExitBack) << "the deselected tab lets its panel exit back";
    EXPECT_EQ(friends->get_CurrentTransitionIndex(), kPanelEnterForward);
    EXPECT_TRUE(Active(*friends));
    Frames(10);
    EXPECT_EQ(log.Sorted(), EndLog::Sort({{scores, kPanelExitBack}, {friends, kPanelEnterForward}}));

    // The tabs' group is their parent's: its selected member is the tab tapped last.
    std::vector<PanelTab*> tabs = SceneLoadSupport::AllLoaded<PanelTab>("PanelTab");
    ASSERT_EQ(tabs.size(), 2U);
    PanelTab* friendsTab = tabs[0]->panel == friends ? tabs[0] : tabs[1];
    OrvelEngine::GameObject* row = friendsTab->get_transform()->get_parentTransform()->get_ownerGameObject().Get();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(RadioGroup::GetSelectedMember(row), static_cast<IRadioGroupMember*>(friendsTab));
    EXPECT_EQ(friendsTab->radioGroupNumber, row->get_transform()->get_instanceIdValue());

    TapAt(kHomeButton);
    EXPECT_EQ(NameOf(manager->get_CurrentPanel()), "Home");
    EXPECT_EQ(friends->get_CurrentTransitionIndex(), kPanelExitBack) << "home has the lower index";
    EXPECT_EQ(home->get_CurrentTransitionIndex(), kPanelEnterBack);
    EXPECT_EQ(manager->history, (std::vector<UIPanelBase*>{home, scores, nullptr, friends, home}));
    Frames(10);
    EXPECT_EQ(manager->get_TransitionsRunning(), 0);
    // A manager made while playing: on a new object, not the instance.
    PanelManager* made = PanelManager::Create("Made Panels", OrvelEngine::Vector3{1, 2, 3});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_name(), "Made Panels");
    EXPECT_EQ(made->get_transform()->get_position(), (OrvelEngine::Vector3{1, 2, 3}));
    EXPECT_EQ(PanelManager::get_instance(), manager);
    EXPECT_EQ(made->get_Count(), 0);
    // Every navigation started the manager's routine by its name: found.
    EXPECT_EQ(m_Log->Errors(), std::vector<std::string>());
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(MenuSceneFileTest, ThePlayButtonLoadsItsLevelByNameAboutASecondAndAFrameAfterTheTap)
{
    ASSERT_NO_FATAL_FAILURE(WriteMenuScene("menu.scene"));
    SceneLoadSupport::LoadScene("menu.scene", "Menu");
    Frame();
    // The level load replaced the log's listener: listen again.
    m_Log.emplace();
    TapAt(kPlayButton);
    const double tappedAt = Clock().now;
    // The level is not in this build's list: its load logs that by name.
    while (LevelErrors("Second Level") == 0 && Clock().now - tappedAt < 2.0)
        Frame();
    ASSERT_EQ(LevelErrors("Second Level"), 1);
    EXPECT_NEAR(Clock().now - tappedAt, 1.0 + 1.0 / 60.0, 1.5 / 60.0);
    EXPECT_EQ(SceneLoadSupport::AllLoaded<LoadSceneButton>("LoadSceneButton").size(), 1U) << "no second menu";

    // A name is looked up in the build's list, never read as a file: the
    // menu's own scene file beside the data is not loaded through it.
    LoadSceneButton* play = SceneLoadSupport::Loaded<LoadSceneButton>("LoadSceneButton");
    ASSERT_NE(play, nullptr);
    play->sceneName = m_Folder.File("menu.scene");
    play->delay = 0.0F;
    TapAt(kPlayButton);
    Frames(3);
    EXPECT_EQ(LevelErrors(play->sceneName), 1);
    EXPECT_EQ(SceneLoadSupport::AllLoaded<LoadSceneButton>("LoadSceneButton").size(), 1U);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(MenuSceneFileTest, ThePlayButtonWithALoadingPanelLoadsOneFrameAfterThePanelsEnterTransitionNotAfterItsDelay)
{
    ASSERT_NO_FATAL_FAILURE(WriteMenuScene("menu.scene", true));
    SceneLoadSupport::LoadScene("menu.scene", "Menu");
    Frames(3);
    m_Log.emplace();
    PanelManager* manager = SceneLoadSupport::Loaded<PanelManager>("PanelManager");
    LoadSceneButton* play = SceneLoadSupport::Loaded<LoadSceneButton>("LoadSceneButton");
    ASSERT_TRUE(manager != nullptr && play != nullptr);
    Panel* friends = nullptr;
    Panel* alone = nullptr;
    for (Panel* panel : SceneLoadSupport::AllLoaded<Panel>("Panel"))
    {
        if (panel->panelIndex == 2)
            friends = panel;
        else if (panel->panelIndex == 7)
            alone = panel;
    }
    ASSERT_TRUE(friends != nullptr && alone != nullptr);
    play->loadScreenPanel = friends;
    play->delay = 3.0F;

    TapAt(kPlayButton);
    EXPECT_EQ(NameOf(manager->get_CurrentPanel()), "Friends") << "through the manager it belongs to";
    EXPECT_EQ(friends->get_CurrentTransitionIndex(), kPanelEnterForward);
    int frames = 0;
    while (manager->get_TransitionsRunning() > 0 && frames++ < 60)
    {
        EXPECT_EQ(LevelErrors("Second Level"), 0) << "loaded before the panel entered, frame " << frames;
        Frame();
    }
    ASSERT_EQ(manager->get_TransitionsRunning(), 0);
    EXPECT_EQ(LevelErrors("Second Level"), 0) << "the routine waits one frame";
    Frame();
    EXPECT_EQ(LevelErrors("Second Level"), 1) << "the delay is not used";

    // A panel outside any manager runs its own enter transition; an empty
    // one ends at once.
    play->loadScreenPanel = alone;
    TapAt(kPlayButton);
    EXPECT_EQ(NameOf(manager->get_CurrentPanel()), "Friends");
    EXPECT_EQ(alone->get_CurrentTransitionIndex(), kPanelEnterForward);
    Frame();
    EXPECT_EQ(LevelErrors("Second Level"), 2);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(MenuSceneFileTest, TheSiteButtonHandsItsAddressToTheOpenerOnlyWhileTheNetworkIsReachable)
{
    ASSERT_NO_FATAL_FAILURE(WriteMenuScene("menu.scene"));
    SceneLoadSupport::LoadScene("menu.scene", "Menu");
    Frame();
    const size_t before = GetRequestedURLs().size();
    SetReachabilityUnavailableForTesting();
    TapAt(kSiteButton);
    Frames(2);
    EXPECT_EQ(GetRequestedURLs().size(), before) << "nothing opens without a network";
    SetReachabilityFlagsForTesting(kReachabilityReachable);
    TapAt(kSiteButton);
    Frames(2);
    ASSERT_EQ(GetRequestedURLs().size(), before + 1);
    EXPECT_EQ(GetRequestedURLs().back(), "https://example.org/orvel?menu=1&x=$(rm -rf ~)");
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace UIMenuSceneFileTests
