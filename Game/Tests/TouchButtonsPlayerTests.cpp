// The touch buttons as the player runs them: a level scene written to disk
// by our scene writer (the UI camera, the kit's UI manager with the game's
// camera binder, the action panel and its three kit buttons with their
// handles, each with a box on the "TouchButtons" layer) is loaded by the
// player's replacing level load, frames run through the player loop, and
// fingers go in at the engine's touch table. The kit casts its ray from the
// bound UI camera into the 3D physics, hands the pointer to the button it
// hit, and the panel's sphere query picks the button whose flag it sets.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Game/Core/InputMapper.h"
#include "Game/Core/TouchActionButtons.h"
#include "Game/Core/UiCameraBinder.h"
#include "Game/GameScriptImage.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Runtime/BaseObject/DelayedCallManager.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
namespace N = GameNames;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int32_t kButtonsLayer = 12;
constexpr uint32_t kUICameraTag = kFirstUserTag + 3;
// An orthographic camera of size 3.84 shows 100 pixels per unit.
constexpr float kPixelsPerUnit = 100.0F;

class TouchButtonsPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameTest::UsePrivatePreferencesFolder();
        UIManager::ClearInstance();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kGameImageName, &RegisterGameScriptImage));
        BuildMessageHandlerTables();
        m_Scripts = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", kGameImageName, kTouchUIImageName});
        ASSERT_NE(m_Scripts, nullptr);
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        ScriptComponentTest::LoggedExceptions().clear();
        m_Log.emplace();
        RegisterDefaultTagsAndLayers();
        RegisterDefaultTag(kFirstUserTag, N::kManagersTag);
        RegisterDefaultTag(kUICameraTag, N::kUICameraTag);
        RegisterDefaultLayer(kButtonsLayer, N::kTouchButtonsLayer);
        m_DelayedCalls.emplace(kDelayedCallManagerSlot);
        m_Time.emplace(kTimeManagerSlot);
        m_Input.emplace(kInputManagerSlot);
        m_Physics.emplace(kPhysicsManagerSlot);
        m_Touches.emplace();
        m_Touches->Start(kScreenWidth, kScreenHeight);
        m_Levels.Start(*m_Scripts, m_Folder.Path(), false);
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
        m_Levels.ReleaseManagers(m_Scripts);
        m_Physics.reset();
        m_Input.reset();
        m_Time.reset();
        m_DelayedCalls.reset();
        PlayerPrefs::DeleteAll();
        EngineScriptStartup::StopEngine(m_Scripts);
        UIManager::ClearInstance();
    }

    template<class T>
    static T& AddScript(SceneFileBuilder& scene, GameObject& holder, const char* image, const char* className)
    {
        DurnexBehaviour* behaviour = SceneLoadSupport::AddWrittenScriptComponent(scene, holder, image, className);
        EXPECT_NE(behaviour, nullptr) << className;
        return *SceneLoadSupport::InstanceOf<T>(*behaviour);
    }
    template<class T>
    static Durnex::Ref<T> ScriptOf(::Object& object)
    {
        return Durnex::Ref<T>(static_cast<T*>(static_cast<System::Object*>(GetOrCreateScriptObject(&object))));
    }

    // A kit button with a box on the buttons' layer, at a world point.
    GameObject& KitButton(SceneFileBuilder& scene, const char* name, Vector3f at)
    {
        GameObject& object = scene.MakeGameObject(name, at, false);
        object.SetLayer(kButtonsLayer);
        auto& box = scene.AddComponent<BoxCollider>(object);
        box.SetSize(Vector3f(0.8F, 0.8F, 0.2F));
        box.SetIsTrigger(true);
        SceneLoadSupport::AddWrittenScriptComponent(scene, object, kTouchUIImageName, "Button");
        m_Objects.push_back(&object);
        return object;
    }

    // The level: the UI camera at (0, 0, -10), the UI manager with the
    // camera binder, and the action panel with jump at (3, -2.5), attack at
    // (1.5, -2.5) and ranged at (3, -1); each handle sits on its button.
    void WriteLevelScene(const std::string& fileName)
    {
        SceneFileBuilder scene;
        GameObject& eye = scene.MakeGameObject("UI Camera", Vector3f(0, 0, -10), false);
        eye.SetTag(kUICameraTag);
        auto& camera = scene.AddComponent<Camera>(eye);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(kScreenHeight / 2 / kPixelsPerUnit);
        camera.SetNear(0.3F);
        camera.SetFar(1000.0F);
        camera.SetEnabled(true);
        m_Objects.push_back(&eye);

        GameObject& ui = scene.MakeGameObject("UI", Vector3f(0, 0, 0), false);
        SceneLoadSupport::AddWrittenScriptComponent(scene, ui, kTouchUIImageName, "UIManager");
        SceneLoadSupport::AddWrittenScriptComponent(scene, ui, kGameImageName, "UiCameraBinder");
        m_Objects.push_back(&ui);

        GameObject& jump = KitButton(scene, N::kJumpButtonChild, Vector3f(3.0F, -2.5F, 0));
        GameObject& jumpHandle = KitButton(scene, N::kJumpHandleChild, Vector3f(3.0F, -2.5F, 0));
        GameObject& attack = KitButton(scene, N::kAttackButtonChild, Vector3f(1.5F, -2.5F, 0));
        GameObject& attackHandle = KitButton(scene, N::kAttackHandleChild, Vector3f(1.5F, -2.5F, 0));
        GameObject& ranged = KitButton(scene, N::kRangedButtonChild, Vector3f(3.0F, -1.0F, 0));
        GameObject& rangedHandle = KitButton(scene, N::kRangedHandleChild, Vector3f(3.0F, -1.0F, 0));

        GameObject& panel = scene.MakeGameObject("RightPanel", Vector3f(0, 0, 0), false);
        TouchActionButtons& buttons = AddScript<TouchActionButtons>(scene, panel, kGameImageName, "TouchActionButtons");
        buttons.jumpButton = ScriptOf<OrvelEngine::Transform>(*jump.GetTransform());
        buttons.jumpHandle = ScriptOf<OrvelEngine::Transform>(*jumpHandle.GetTransform());
        buttons.attackButton = ScriptOf<OrvelEngine::Transform>(*attack.GetTransform());
        buttons.attackHandle = ScriptOf<OrvelEngine::Transform>(*attackHandle.GetTransform());
        buttons.rangedButton = ScriptOf<OrvelEngine::Transform>(*ranged.GetTransform());
        buttons.rangedHandle = ScriptOf<OrvelEngine::Transform>(*rangedHandle.GetTransform());
        m_Objects.push_back(&panel);

        for (GameObject* gameObject : m_Objects)
            gameObject->SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File(fileName)));
        m_Objects.clear();
    }

    // One player frame: the shell hands over this frame's touches, then the
    // player loop runs.
    void Frame()
    {
        m_Touches->EndFrame();
        ASSERT_TRUE(PlayerLoop());
    }
    // The screen pixel of a world point on the UI plane.
    static float PixelX(float x) { return kScreenWidth / 2.0F + x * kPixelsPerUnit; }
    static float PixelY(float y) { return kScreenHeight / 2.0F + y * kPixelsPerUnit; }

    static InputMapper& Mapper()
    {
        InputMapper* mapper = InputMapper::instance.Get();
        EXPECT_NE(mapper, nullptr);
        return *mapper;
    }
    std::vector<std::string> ScriptExceptions() const
    {
        std::vector<std::string> messages;
        for (const auto& logged : ScriptComponentTest::LoggedExceptions())
            messages.push_back(logged.message);
        return messages;
    }

    DurnexManager* m_Scripts = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<MadeManager<DelayedCallManager>> m_DelayedCalls;
    std::optional<MadeManager<TimeManager>> m_Time;
    std::optional<MadeManager<InputManager>> m_Input;
    std::optional<MadeManager<PhysicsManager>> m_Physics;
    std::optional<TouchInjector> m_Touches;
    std::vector<GameObject*> m_Objects;
    TestSupport::TempDirectory m_Folder{"game-touch-scenes"};
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
};

TEST_F(TouchButtonsPlayerTest, AFingerOnTheJumpButtonSetsTheJumpFlagForOnePointerUpdate)
{
    ASSERT_NO_FATAL_FAILURE(WriteLevelScene("level.scene"));
    SceneLoadSupport::LoadScene("level.scene", "SecondArea_1");
    auto* manager = SceneLoadSupport::Loaded<UIManagerComponent>("UIManager");
    auto* panel = SceneLoadSupport::Loaded<TouchActionButtons>("TouchActionButtons");
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(panel, nullptr);
    Frame();
    ASSERT_NE(manager->GetManager(), nullptr);
    ASSERT_FALSE(manager->GetManager()->uiCameraList.empty());
    EXPECT_EQ(manager->GetManager()->rayCamera, manager->GetManager()->uiCameraList[0].camera)
        << "the binder gave the kit the UI camera";
    EXPECT_NE(manager->GetManager()->rayCamera, nullptr);
    ASSERT_TRUE(panel->jumpTarget) << "the panel wired its controls at Start";

    const int finger = m_Touches->Down(PixelX(3.1F), PixelY(-2.45F));
    Frame();
    EXPECT_TRUE(Mapper().jumpFlag) << "the press reached the panel through the kit's ray and the sphere query";
    EXPECT_FALSE(Mapper().attackFlag);
    EXPECT_TRUE(Mapper().actionButtonsHeld);
    Frame();
    EXPECT_FALSE(Mapper().jumpFlag) << "cleared at the pointer's next update";
    EXPECT_TRUE(Mapper().actionButtonsHeld) << "still held";
    m_Touches->Lift(finger);
    Frame();
    EXPECT_FALSE(Mapper().actionButtonsHeld);

    // A finger nearer the attack button's centre presses attack.
    const int second = m_Touches->Down(PixelX(1.6F), PixelY(-2.5F));
    Frame();
    EXPECT_TRUE(Mapper().attackFlag);
    EXPECT_FALSE(Mapper().jumpFlag);
    m_Touches->Lift(second);
    Frame();
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
