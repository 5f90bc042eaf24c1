// The scene flow as the player runs it: the start-up, intro and menu scenes
// written to disk by our scene writer, loaded by the player's replacing
// level load, and run through the player loop with keys held at the
// engine's input manager and an empty preference store. The scenes' own
// level requests go to the engine's loader by name; this build lists no
// levels, so each request shows as the loader's error naming the level.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Game/Core/TouchActionButtons.h"
#include "Game/Core/TouchLayout.h"
#include "Game/Core/TouchMoveButtons.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus/MenuButtons.h"
#include "Game/Menus/IntroScene.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/Menus/MenuLinks.h"
#include "Game/Menus/StartupLoader.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "TouchUI/Text/BitmapText.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/TestSupport/LoggedScriptExceptions.h"
#include "Game/Tests/NominalFrameSceneFileBench.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Game/Menus/ControllerNavigator.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace SceneFlowSceneFileTests
{
namespace
{
namespace N = GameNames;

using GameTest::NominalClock;

constexpr int32_t kSkipKey = 115;
constexpr int32_t kConfirmKey = 13;

class SceneFlowSceneFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::UsePrivatePreferencesFolder();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kGameImageName, &RegisterGameScriptImage));
        // The kit's image too: the scenes hold its panels and texts.
        m_Scripts = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", kGameImageName, "TouchUI.dll"});
        ASSERT_NE(m_Scripts, nullptr);
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        ScriptComponentTest::LoggedExceptions().clear();
        m_Log.emplace();
        RegisterDefaultTagsAndLayers();
        RegisterDefaultTag(kFirstUserTag, N::kManagersTag);
        RegisterDefaultTag(kFirstUserTag + 2, N::kUIRootTag);
        RegisterDefaultTag(kFirstUserTag + 3, N::kUICameraTag);
        m_DelayedCalls.emplace(kDelayedCallManagerSlot);
        m_Time.emplace(kTimeManagerSlot);
        m_Input.emplace(kInputManagerSlot);
        DefineButtons(*m_Input->Get());
        NominalClock() = GameTest::NominalFrameClock{};
        SetTimeSource(&NominalClock());
        m_Touches.emplace();
        m_Touches->Start(640, 960);
        m_Levels.Start(*m_Scripts, m_Folder.Path(), false);
        // The launch begins with an empty preference store.
        PlayerPrefs::DeleteAll();
    }
    void TearDown() override
    {
        m_Levels.StopLoading();
        SetScriptExceptionEntryWriter(nullptr);
        m_Log.reset();
        EngineScriptStartup::DestroyScene();
        ResetGameStatics();
        if (m_Touches)
            m_Touches->Stop();
        m_Touches.reset();
        RemoveTimeSource(&NominalClock());
        m_Levels.ReleaseManagers(m_Scripts);
        m_Input.reset();
        m_Time.reset();
        m_DelayedCalls.reset();
        PlayerPrefs::DeleteAll();
        EngineScriptStartup::StopEngine(m_Scripts);
    }

    static void DefineButtons(InputManager& input)
    {
        auto button = [](const char* baseName, int32_t key) {
            InputAxis entry;
            entry.m_Name = std::string(baseName) + N::kPlayerInputSuffix;
            entry.positiveButton = key;
            entry.gravity = 1000.0F;
            entry.sensitivity = 1000.0F;
            return entry;
        };
        input.GetAxes().clear();
        input.GetAxes().push_back(button(N::kSkipInput, kSkipKey));
        input.GetAxes().push_back(button(N::kConfirmInput, kConfirmKey));
        input.GetAxes().push_back(button(N::kBackInput, 27));
    }

    template<class T>
    static T& AddScript(SceneFileBuilder& scene, GameObject& holder, const char* className)
    {
        DurnexBehaviour* behaviour = SceneLoadSupport::AddWrittenScriptComponent(scene, holder, kGameImageName, className);
        EXPECT_NE(behaviour, nullptr) << className;
        return *SceneLoadSupport::InstanceOf<T>(*behaviour);
    }
    template<class T>
    static T& AddKitScript(SceneFileBuilder& scene, GameObject& holder, const char* className)
    {
        DurnexBehaviour* behaviour = SceneLoadSupport::AddWrittenScriptComponent(scene, holder, "TouchUI.dll", className);
        EXPECT_NE(behaviour, nullptr) << className;
        return *SceneLoadSupport::InstanceOf<T>(*behaviour);
    }
    static Durnex::Ref<OrvelEngine::GameObject> ScriptOf(GameObject& object)
    {
        return Durnex::Ref<OrvelEngine::GameObject>(
            static_cast<OrvelEngine::GameObject*>(static_cast<System::Object*>(GetOrCreateScriptObject(&object))));
    }

    // Every prefab slot of the director, the arrays' too, on one prefab.
    static void FillDirectorSlots(MenuDirector& director, const Durnex::Ref<OrvelEngine::GameObject>& prefab)
    {
#define MENU_SCENE_FILL(name) director.name = prefab;
        MENU_DIRECTOR_PREFABS_A(MENU_SCENE_FILL)
        MENU_DIRECTOR_PREFABS_B(MENU_SCENE_FILL)
        MENU_DIRECTOR_PREFABS_C(MENU_SCENE_FILL)
#undef MENU_SCENE_FILL
        director.areaScreenPrefabs = MenuDirector::Prefabs::New(3);
        for (int32_t i = 0; i < 3; ++i)
            (*director.areaScreenPrefabs)[i] = prefab;
        for (int32_t i = 0; i < 10; ++i)
        {
            (*director.upgradeEntryPrefabs)[i] = prefab;
            (*director.upgradeViewPrefabs)[i] = prefab;
        }
    }

    // A UI camera and the UI root, shared by the intro and the menu.
    struct Stage
    {
        std::vector<GameObject*> objects;
        SceneFileBuilder* scene;
        GameObject& Make(const char* name, Vector3f position = Vector3f(0, 0, 0))
        {
            GameObject& made = scene->MakeGameObject(name, position, false);
            objects.push_back(&made);
            return made;
        }
        // Templates stay inactive: the scripts clone them.
        GameObject& Template(const char* name)
        {
            return scene->MakeGameObject(name, Vector3f(0, 0, 0), false);
        }
        void Camera()
        {
            OrthographicCamera("UI Camera", kFirstUserTag + 3);
            Make("UI Root").SetTag(kFirstUserTag + 2);
        }
        // An orthographic camera of size 5 looking along z from -10, tagged.
        void OrthographicCamera(const char* name, uint32_t tag)
        {
            GameObject& eye = Make(name, Vector3f(0, 0, -10));
            eye.SetTag(tag);
            auto& camera = scene->AddComponent<::Camera>(eye);
            camera.SetOrthographic(true);
            camera.SetOrthographicSize(5.0F);
            camera.SetNear(0.3F);
            camera.SetFar(1000.0F);
            camera.SetEnabled(true);
        }
        bool Write(const std::string& path)
        {
            for (GameObject* gameObject : objects)
                gameObject->SetActiveFlagInternal(true);
            return scene->Write(path);
        }
    };

    void WriteStartupScene()
    {
        SceneFileBuilder scene;
        Stage stage{{}, &scene};
        AddScript<StartupLoader>(scene, stage.Make("Startup"), "StartupLoader");
        ASSERT_TRUE(stage.Write(m_Folder.File("startup.scene")));
    }

    void WriteIntroScene()
    {
        SceneFileBuilder scene;
        Stage stage{{}, &scene};
        stage.Camera();
        IntroScene& intro = AddScript<IntroScene>(scene, stage.Make("Intro"), "IntroScene");
        GameObject& panel = stage.Template("IntroPanel");
        AddKitScript<Panel>(scene, panel, "Panel");
        GameObject& fade = stage.Template("Fade");
        scene.AddComponent<SpriteRenderer>(fade);
        intro.panelPrefab = ScriptOf(panel);
        intro.cornerPrefab = ScriptOf(stage.Template("SkipCorner"));
        intro.topLeftPrefab = ScriptOf(stage.Template("Title"));
        intro.fadePrefab = ScriptOf(fade);
        ASSERT_TRUE(stage.Write(m_Folder.File("intro.scene")));
    }

    // Every slot of the director is one template carrying what any slot needs.
    void WriteMenuScene()
    {
        SceneFileBuilder scene;
        Stage stage{{}, &scene};
        stage.Camera();
        MenuDirector& director = AddScript<MenuDirector>(scene, stage.Make("Menu"), "MenuDirector");
        GameObject& element = stage.Template("Element");
        for (const char* script : {"NavNode", "LevelButton", "AreaButton", "BonusLevelButton", "LockedBonusButton"})
            ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, element, kGameImageName, script), nullptr);
        UpgradePurchaseScreen& purchase = AddScript<UpgradePurchaseScreen>(scene, element, "UpgradePurchaseScreen");
        purchase.upgradeViews = Durnex::Array<Durnex::Ref<OrvelEngine::GameObject>>::New(10);
        AddKitScript<BitmapText>(scene, element, "BitmapText");
        FillDirectorSlots(director, ScriptOf(element));
        ASSERT_TRUE(stage.Write(m_Folder.File("menu.scene")));
    }

    void Frame()
    {
        ++NominalClock().frame;
        NominalClock().now += 0.02;
        m_Touches->EndFrame();
        ASSERT_TRUE(PlayerLoop());
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    void Press(int32_t key)
    {
        m_Input->Get()->SetKeyState(key, true);
        Frame();
        m_Input->Get()->SetKeyState(key, false);
        Frame();
    }

    // The level requests the loader refused by name, in order.
    std::vector<std::string> RequestedLevels() const
    {
        std::vector<std::string> levels;
        for (const auto& entry : m_Log->Entries())
        {
            const size_t open = entry.message.find("Level '");
            if (open == std::string::npos)
                continue;
            const size_t start = open + 7;
            levels.push_back(entry.message.substr(start, entry.message.find('\'', start) - start));
        }
        return levels;
    }
    std::vector<std::string> ScriptExceptions() const { return GameTest::LoggedScriptExceptionMessages(); }

    DurnexManager* m_Scripts = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<MadeManager<DelayedCallManager>> m_DelayedCalls;
    std::optional<MadeManager<TimeManager>> m_Time;
    std::optional<MadeManager<InputManager>> m_Input;
    std::optional<TouchInjector> m_Touches;
    TestSupport::TempDirectory m_Folder{"game-flow-scenes"};
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
};

TEST_F(SceneFlowSceneFileTest, AFirstLaunchGoesThroughTheIntroAndALaterOneToTheMenuWhereConfirmLeavesTheTitle)
{
    ASSERT_NO_FATAL_FAILURE(WriteStartupScene());
    ASSERT_NO_FATAL_FAILURE(WriteIntroScene());
    ASSERT_NO_FATAL_FAILURE(WriteMenuScene());

    // First launch: the start-up scene asks for the intro.
    SceneLoadSupport::LoadScene("startup.scene", N::kStartupScene);
    m_Log.emplace();
    Frames(2);
    EXPECT_EQ(RequestedLevels(), (std::vector<std::string>{N::kIntroScene}));

    // The intro: a skip stores the flag and asks for the guarded scene.
    SceneLoadSupport::LoadScene("intro.scene", N::kIntroScene);
    m_Log.emplace();
    Frames(2);
    IntroScene* intro = SceneLoadSupport::Loaded<IntroScene>("IntroScene");
    ASSERT_NE(intro, nullptr);
    ASSERT_TRUE(intro->panel) << "the start found its panel " << ::testing::PrintToString(ScriptExceptions()) << ::testing::PrintToString(m_Log->Errors());
    Press(kSkipKey);
    EXPECT_TRUE(intro->finished);
    EXPECT_EQ(PlayerPrefs::GetInt(N::kIntroSeenKey, 0), 1);
    Frames(15);
    EXPECT_EQ(RequestedLevels(), (std::vector<std::string>{N::kIntroGuardedScene}));

    // A relaunch: straight to the menu.
    SceneLoadSupport::LoadScene("startup.scene", N::kStartupScene);
    m_Log.emplace();
    Frames(2);
    EXPECT_EQ(RequestedLevels(), (std::vector<std::string>{N::kMainMenuScene}));

    // The menu builds its screens and leaves the title on confirm.
    SceneLoadSupport::LoadScene("menu.scene", N::kMainMenuScene);
    m_Log.emplace();
    Frames(2);
    MenuDirector* director = SceneLoadSupport::Loaded<MenuDirector>("MenuDirector");
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(director->get_MenuState(), 0);
    EXPECT_GT(SceneLoadSupport::LoadedBehaviours("LevelButton").size(), 30U) << "the level-select screens were built";
    Press(kConfirmKey);
    EXPECT_EQ(director->get_MenuState(), 1);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace

namespace
{
// The menu as a player taps it: the menu scene of the flow above plus the
// kit's UI manager (with the controller navigator beside it) under a main
// camera, and a shop button (a kit button with its script) at the centre.
// A finger put on the engine's touch table reaches the button through the
// UI manager's ray cast on the 3D physics; the script opens the shop. The
// navigator starts off (no controller) and the touch keeps it off.
class MenuSceneFileTest : public SceneFlowSceneFileTest
{
protected:
    // The main camera with the kit's UI manager and the controller navigator.
    void AddKitInput(SceneFileBuilder& scene, Stage& stage)
    {
        stage.OrthographicCamera("Main Camera", kMainCameraTag);
        GameObject& ui = stage.Make("UI");
        ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, ui, "TouchUI.dll", "UIManager"), nullptr);
        AddScript<ControllerNavigator>(scene, ui, "ControllerNavigator");
    }

    // The director with every slot on one template carrying what any slot needs.
    MenuDirector& AddFilledDirector(SceneFileBuilder& scene, Stage& stage)
    {
        MenuDirector& director = AddScript<MenuDirector>(scene, stage.Make("Menu"), "MenuDirector");
        GameObject& element = stage.Template("Element");
        for (const char* script : {"NavNode", "LevelButton", "AreaButton", "BonusLevelButton", "LockedBonusButton"})
            EXPECT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, element, kGameImageName, script), nullptr);
        AddScript<UpgradePurchaseScreen>(scene, element, "UpgradePurchaseScreen");
        AddKitScript<BitmapText>(scene, element, "BitmapText");
        FillDirectorSlots(director, ScriptOf(element));
        return director;
    }

    // A kit button of 1 x 1 at the centre carrying the menu button script.
    template<class T>
    void AddCentreButton(SceneFileBuilder& scene, Stage& stage, const char* name, const char* script)
    {
        GameObject& holder = stage.Make(name);
        Button& button = AddKitScript<Button>(scene, holder, "Button");
        button.width = 1.0F;
        button.height = 1.0F;
        button.anchor = SpriteAnchor::MiddleCenter;
        AddScript<T>(scene, holder, script);
    }

    void WriteTappableMenuScene()
    {
        SceneFileBuilder scene;
        Stage stage{{}, &scene};
        stage.Camera();
        ASSERT_NO_FATAL_FAILURE(AddKitInput(scene, stage));
        AddFilledDirector(scene, stage);
        AddCentreButton<ShopButton>(scene, stage, "Shop", "ShopButton");
        ASSERT_TRUE(stage.Write(m_Folder.File("tappable-menu.scene")));
    }
};

TEST_F(MenuSceneFileTest, AFingerOnTheShopButtonOpensTheShopAndKeepsControllerNavigationOff)
{
    MadeManager<PhysicsManager> physics(kPhysicsManagerSlot);
    ASSERT_NO_FATAL_FAILURE(WriteTappableMenuScene());
    SceneLoadSupport::LoadScene("tappable-menu.scene", N::kMainMenuScene);
    Frames(2);
    MenuDirector* director = SceneLoadSupport::Loaded<MenuDirector>("MenuDirector");
    ControllerNavigator* navigator = SceneLoadSupport::Loaded<ControllerNavigator>("ControllerNavigator");
    Button* button = SceneLoadSupport::Loaded<Button>("Button");
    ASSERT_NE(director, nullptr);
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->collider, nullptr) << "the button added its trigger box";
    EXPECT_FALSE(navigator->get_ControllerActive()) << "no controller connected";
    EXPECT_EQ(director->get_MenuState(), 0);

    // A tap beside the button reaches nothing.
    const int beside = m_Touches->Down(40, 900);
    Frame();
    m_Touches->Lift(beside);
    Frame();
    EXPECT_EQ(director->get_MenuState(), 0);
    // The button's centre is the screen's: (320, 480) of 640 x 960.
    const int finger = m_Touches->Down(320, 480);
    Frame();
    EXPECT_EQ(director->get_MenuState(), 0) << "a press does not open the shop";
    m_Touches->Lift(finger);
    Frame();
    EXPECT_EQ(director->get_MenuState(), 12) << "the tap did";
    EXPECT_FALSE(navigator->get_ControllerActive());
    // In another state the same tap does nothing.
    const int again = m_Touches->Down(320, 480);
    Frame();
    m_Touches->Lift(again);
    Frame();
    EXPECT_EQ(director->get_MenuState(), 12);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace

namespace
{
// The touch-controls layout screen as the player reaches it: the tappable
// menu with the game's touch layout (its panel and button prefabs written
// under an inactive holder), the director's two layout items and its layout
// root, and the layout button (a kit button with its script) at the centre.
// The layout builds its two panels at the bottom corners when the scene
// starts; a finger on the layout button in the controls state asks for the
// layout screen, which the director builds and hands the two panels.
class TouchLayoutMenuSceneFileTest : public MenuSceneFileTest
{
protected:
    static constexpr int32_t kTouchButtonsLayer = 12;

    void SetUp() override
    {
        MenuSceneFileTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterDefaultLayer(kTouchButtonsLayer, N::kTouchButtonsLayer);
    }

    void WriteLayoutMenuScene(const char* fileName, bool withTouchLayout)
    {
        SceneFileBuilder scene;
        Stage stage{{}, &scene};
        stage.Camera();
        ASSERT_NO_FATAL_FAILURE(AddKitInput(scene, stage));
        MenuDirector& director = AddFilledDirector(scene, stage);
        director.layoutItemUpper = ScriptOf(stage.Template("LayoutUpper"));
        director.layoutItemLower = ScriptOf(stage.Template("LayoutLower"));
        // Written active, as the game's prefabs are: what it takes in stays live.
        director.layoutRoot = ScriptOf(stage.Make("LayoutRoot", Vector3f(0, 50, 0)));
        if (withTouchLayout)
            AddTouchLayout(scene, stage);
        AddCentreButton<ControlsLayoutButton>(scene, stage, "LayoutButton", "ControlsLayoutButton");
        ASSERT_TRUE(stage.Write(m_Folder.File(fileName)));
    }

    void AddTouchLayout(SceneFileBuilder& scene, Stage& stage)
    {
        GameObject& prefabs = stage.Template("TouchPrefabs");
        auto prefab = [&](const char* name) -> GameObject& {
            GameObject& made = stage.Make(name);
            made.GetTransform()->SetParent(prefabs.GetTransform());
            return made;
        };
        GameObject& leftPanel = prefab("LeftPanel");
        AddScript<TouchMoveButtons>(scene, leftPanel, "TouchMoveButtons");
        GameObject& rightPanel = prefab("RightPanel");
        AddScript<TouchActionButtons>(scene, rightPanel, "TouchActionButtons");
        // A button prefab: a root with the button and its handle, kit buttons on the buttons' layer.
        auto buttonPrefab = [&](const char* name, const char* button, const char* handle) {
            GameObject& root = prefab(name);
            for (const char* child : {button, handle})
            {
                GameObject& part = stage.Make(child);
                part.SetLayer(kTouchButtonsLayer);
                part.GetTransform()->SetParent(root.GetTransform());
                Button& kit = AddKitScript<Button>(scene, part, "Button");
                kit.width = 0.8F;
                kit.height = 0.8F;
                kit.anchor = SpriteAnchor::MiddleCenter;
            }
            return ScriptOf(root);
        };
        TouchLayout& layout = AddScript<TouchLayout>(scene, stage.Make("TouchLayout"), "TouchLayout");
        layout.leftPanelPrefab = ScriptOf(leftPanel);
        layout.rightPanelPrefab = ScriptOf(rightPanel);
        layout.leftButtonPrefab = buttonPrefab("LeftPrefab", N::kLeftButtonChild, N::kLeftHandleChild);
        layout.rightButtonPrefab = buttonPrefab("RightPrefab", N::kRightButtonChild, N::kRightHandleChild);
        layout.jumpButtonPrefab = buttonPrefab("JumpPrefab", N::kJumpButtonChild, N::kJumpHandleChild);
        layout.attackButtonPrefab = buttonPrefab("AttackPrefab", N::kAttackButtonChild, N::kAttackHandleChild);
        layout.rangedButtonPrefab = buttonPrefab("RangedPrefab", N::kRangedButtonChild, N::kRangedHandleChild);
    }

    static std::vector<GameObject*> ObjectsNamed(const std::string& name)
    {
        std::vector<Object*> all;
        FindAllObjectsOfClass(GameObject::kClassID, &all, false);
        std::vector<GameObject*> named;
        for (Object* object : all)
            if (name == static_cast<GameObject*>(object)->GetName())
                named.push_back(static_cast<GameObject*>(object));
        return named;
    }
    static GameObject* OneNamed(const std::string& name)
    {
        const std::vector<GameObject*> named = ObjectsNamed(name);
        EXPECT_EQ(named.size(), 1U) << name;
        return named.size() == 1 ? named[0] : nullptr;
    }
    // The live object carrying the script class (the prefab's stays asleep).
    static GameObject* LiveHolderOf(const char* className)
    {
        for (DurnexBehaviour* behaviour : SceneLoadSupport::LoadedBehaviours(className))
            if (behaviour->GetGameObject().IsActiveInHierarchy())
                return &behaviour->GetGameObject();
        return nullptr;
    }
    static Transform* ParentOf(GameObject* object) { return object != nullptr ? object->GetTransform()->GetParent() : nullptr; }

    void Tap(int x, int y)
    {
        const int finger = m_Touches->Down(x, y);
        Frame();
        m_Touches->Lift(finger);
        Frame();
    }
    // The menu's controls state, entered as its button enters it.
    static void EnterControlsState(MenuDirector* director)
    {
        System::Exception* raised = DurnexTest::RaisedBy([&] { director->EnterState9(); });
        EXPECT_EQ(raised, nullptr);
    }
};

TEST_F(TouchLayoutMenuSceneFileTest, ATapOnTheLayoutButtonBuildsTheLayoutScreenAndHandsItTheTouchPanels)
{
    MadeManager<PhysicsManager> physics(kPhysicsManagerSlot);
    ASSERT_NO_FATAL_FAILURE(WriteLayoutMenuScene("layout-menu.scene", true));
    SceneLoadSupport::LoadScene("layout-menu.scene", N::kMainMenuScene);
    Frames(2);
    MenuDirector* director = SceneLoadSupport::Loaded<MenuDirector>("MenuDirector");
    ASSERT_NE(director, nullptr);
    GameObject* movePanel = LiveHolderOf("TouchMoveButtons");
    GameObject* actionPanel = LiveHolderOf("TouchActionButtons");
    ASSERT_NE(movePanel, nullptr) << "the touch layout built its panels " << ::testing::PrintToString(ScriptExceptions());
    ASSERT_NE(actionPanel, nullptr);
    EXPECT_EQ(ParentOf(movePanel), nullptr) << "in the menu the panels start at the scene root";
    const Vector3f moveAt = movePanel->GetTransform()->GetPosition();
    const Vector3f actionAt = actionPanel->GetTransform()->GetPosition();
    Transform* uiRoot = OneNamed("UI Root")->GetTransform();
    EXPECT_TRUE(ObjectsNamed("LayoutRoot(Clone)").empty()) << "not built at start";

    // On the title the layout button does nothing.
    Tap(320, 480);
    EXPECT_TRUE(ObjectsNamed("LayoutRoot(Clone)").empty());

    // In the controls state a tap builds the screen.
    EnterControlsState(director);
    Tap(320, 480);
    GameObject* root = OneNamed("LayoutRoot(Clone)");
    ASSERT_NE(root, nullptr) << ::testing::PrintToString(ScriptExceptions());
    EXPECT_EQ(ParentOf(root), uiRoot);
    EXPECT_NEAR(root->GetTransform()->GetPosition().y, 0.0F, 1e-5F) << "at the centre";
    GameObject* upper = OneNamed("LayoutUpper(Clone)");
    GameObject* lower = OneNamed("LayoutLower(Clone)");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_NEAR(upper->GetTransform()->GetPosition().y, 0.75F, 1e-5F);
    EXPECT_NEAR(lower->GetTransform()->GetPosition().y, -0.75F, 1e-5F);
    EXPECT_EQ(ParentOf(upper), root->GetTransform());
    EXPECT_EQ(ParentOf(lower), root->GetTransform());
    EXPECT_EQ(ParentOf(movePanel), root->GetTransform());
    EXPECT_EQ(ParentOf(actionPanel), root->GetTransform());
    EXPECT_TRUE(CompareApproximately(movePanel->GetTransform()->GetPosition(), moveAt)) << "the panels keep their places";
    EXPECT_TRUE(CompareApproximately(actionPanel->GetTransform()->GetPosition(), actionAt));
    EXPECT_EQ(LiveHolderOf("TouchMoveButtons"), movePanel) << "still live under the screen";

    // Every request builds it anew; the newest root holds the panels.
    Tap(320, 480);
    const std::vector<GameObject*> roots = ObjectsNamed("LayoutRoot(Clone)");
    ASSERT_EQ(roots.size(), 2U);
    GameObject* newest = roots[0] == root ? roots[1] : roots[0];
    EXPECT_EQ(ParentOf(movePanel), newest->GetTransform());
    EXPECT_EQ(ParentOf(actionPanel), newest->GetTransform());
    EXPECT_EQ(ObjectsNamed("LayoutUpper(Clone)").size(), 2U);

    // A disabled director follows no request.
    SceneLoadSupport::LoadedBehaviour("MenuDirector")->SetEnabled(false);
    Tap(320, 480);
    EXPECT_EQ(ObjectsNamed("LayoutRoot(Clone)").size(), 2U);
    EXPECT_EQ(director->get_MenuState(), 9);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(TouchLayoutMenuSceneFileTest, WithoutTouchControlsTheRequestStopsWithOneLoggedErrorAndTheMenuRunsOn)
{
    MadeManager<PhysicsManager> physics(kPhysicsManagerSlot);
    ASSERT_NO_FATAL_FAILURE(WriteLayoutMenuScene("layout-menu-bare.scene", false));
    SceneLoadSupport::LoadScene("layout-menu-bare.scene", N::kMainMenuScene);
    Frames(2);
    MenuDirector* director = SceneLoadSupport::Loaded<MenuDirector>("MenuDirector");
    ASSERT_NE(director, nullptr);
    ASSERT_EQ(ScriptExceptions(), std::vector<std::string>());
    EnterControlsState(director);
    Tap(320, 480);
    const std::vector<std::string> logged = ScriptExceptions();
    ASSERT_EQ(logged.size(), 1U) << ::testing::PrintToString(logged);
    // It stopped where the panels were looked for: the root is in, the items are not.
    GameObject* root = OneNamed("LayoutRoot(Clone)");
    GameObject* upper = OneNamed("LayoutUpper(Clone)");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(ParentOf(root), OneNamed("UI Root")->GetTransform());
    EXPECT_EQ(ParentOf(upper), nullptr);
    // The frames go on: the director still answers confirm on the title.
    director->set_MenuState(0);
    Press(kConfirmKey);
    EXPECT_EQ(director->get_MenuState(), 1);
    EXPECT_EQ(ScriptExceptions().size(), 1U);
}
} // namespace
} // namespace SceneFlowSceneFileTests
