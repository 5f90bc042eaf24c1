// The kit's input as the player runs it: a scene written to disk by our scene
// writer (a main camera, the kit's UI manager, a button with a trigger box)
// is loaded by the player's replacing level load through the
// PersistentManager, frames run through the player loop, and fingers go in
// at the engine's touch table. Everything the manager calls is the engine's
// own: the camera's screen rays, the main camera, the 3D physics layer's
// ray casts, the application's editor flag and the hit record class.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Tests/FiftyControlScene.h"
#include "TouchUI/Tests/KitPlayerBench.h"
#include "TouchUI/Tests/RecordingScriptControl.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace UIManagerPlayerLoopTests
{
namespace
{
constexpr const char* kButtonClass = "SceneButton";
using kit_player::kScreenHeight;
using kit_player::kScreenWidth;

void RegisterKitImage(Durnex::Image* image)
{
    RegisterTouchUIScriptImage(image);
    RegisterRecordingScriptControl(image, kButtonClass);
}

// A global manager of class T made from code into its empty slot, as
// loading the global managers would; taken out again at the end.
// A device of eleven touch slots while a test states it, so every finger
// of the many-finger frame gets a slot of its own (the player the tests run
// in reports another model).
struct PlayerLoopElevenTouchDevice
{
    static inline bool stating = false;
    static bool Stating() { return stating; }
    static System::String* Model() { return Durnex::NewString(KitLiterals::kElevenTouchDeviceModel).Get(); }
    static void InstallSwitch()
    {
        SwitchedInternalCall<&Model>::Install("OrvelEngine.SystemInfo::get_deviceModel", &Stating);
    }
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitch);
};

class UIManagerPlayerLoopTest : public kit_player::KitPlayerBench
{
protected:
    UIManagerPlayerLoopTest() : KitPlayerBench("kit-input-scenes") {}

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.registerImage = &RegisterKitImage;
        parts.clearAnimations = false;
        StartBench(parts);
    }
    void TearDown() override { StopBench(); }

    // The menu scene: an orthographic main camera showing one world unit per
    // screen pixel, the UI manager, and a button of 100 x 50 at the middle of
    // the screen with a trigger box. Each object is put together inactive, so
    // that the instances made for writing do not wake, and written active.
    void WriteMenuScene(const std::string& fileName)
    {
        SceneFileBuilder scene;
        GameObject& eye = kit_player::WriteMainCamera(scene, Vector3f(kScreenWidth / 2, kScreenHeight / 2, -10)).eye;

        GameObject& ui = scene.MakeGameObject("UI", Vector3f(0, 0, 0), false);
        AddScriptComponent(scene, ui, "UIManager");

        GameObject& button = scene.MakeGameObject("Play", Vector3f(kScreenWidth / 2, kScreenHeight / 2, 0), false);
        auto& box = scene.AddComponent<BoxCollider>(button);
        box.SetSize(Vector3f(100, 50, 1));
        box.SetIsTrigger(true);
        AddScriptComponent(scene, button, kButtonClass);

        for (GameObject* gameObject : {&eye, &ui, &button})
            gameObject->SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File(fileName)));
    }
    static void AddScriptComponent(SceneFileBuilder& scene, GameObject& holder, const char* className)
    {
        ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, holder, kTouchUIImageName, className), nullptr);
    }

    void LoadScene(const std::string& fileName) { SceneLoadSupport::LoadScene(fileName, "Menu"); }

    // Three of the manager's frames after the shell's hand-over, each
    // counted by the runtime's allocation counter: none allocates.
    void ExpectSteadyFramesAllocateNothing(UIManager& manager)
    {
        for (int i = 0; i < 3; ++i)
        {
            m_Touches->EndFrame();
            m_Time->Get()->AdvanceFrameTime();
            const int64_t before = Durnex::Gc::AllocationCount();
            manager.Update();
            EXPECT_EQ(Durnex::Gc::AllocationCount() - before, 0) << "frame " << i;
        }
    }

    template<class T>
    static T* Loaded(const char* className)
    {
        return SceneLoadSupport::Loaded<T>(className);
    }

    // The menu scene written and loaded: its manager, woken by the load, and its button.
    void LoadMenu(UIManager*& manager, RecordingScriptControl*& button)
    {
        WriteMenuScene("menu.scene");
        LoadScene("menu.scene");
        auto* managerComponent = Loaded<UIManagerComponent>("UIManager");
        button = Loaded<RecordingScriptControl>(kButtonClass);
        ASSERT_NE(managerComponent, nullptr);
        ASSERT_NE(button, nullptr);
        manager = managerComponent->GetManager();
        ASSERT_NE(manager, nullptr) << "the load woke the manager";
    }
};

TEST_F(UIManagerPlayerLoopTest, AButtonInALoadedSceneHearsPressThenTapFromInjectedTouchesThroughThePlayerLoop)
{
    UIManager* manager = nullptr;
    RecordingScriptControl* button = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadMenu(manager, button));
    EXPECT_EQ(UIManager::get_instance(), manager);
    EXPECT_EQ(manager->pointerMode, PointerMode::Touch) << "the player is no editor";
    ASSERT_EQ(manager->uiCameraList.size(), 1U);
    EXPECT_NE(manager->uiCameraList[0].camera, nullptr) << "the scene's main camera is the UI camera";

    Frame();
    const int finger = m_Touches->Down(515, 380);
    Frame();
    EXPECT_EQ(button->Events(), std::vector<InputEvent>({InputEvent::Press}));
    m_Touches->Lift(finger);
    Frame();
    EXPECT_EQ(button->Events(), std::vector<InputEvent>({InputEvent::Press, InputEvent::Tap}));

    // A finger beside the button reaches nothing; one that slides off and is
    // lifted elsewhere ends as a release outside the button.
    const int beside = m_Touches->Down(100, 700);
    Frame();
    m_Touches->Lift(beside);
    Frame();
    EXPECT_EQ(button->eventCount, 2);
    const int sliding = m_Touches->Down(512, 384);
    Frame();
    m_Touches->Move(sliding, 512, 600);
    Frame();
    m_Touches->Lift(sliding);
    Frame();
    EXPECT_EQ(button->Events(), std::vector<InputEvent>({InputEvent::Press, InputEvent::Tap, InputEvent::Press, InputEvent::Drag,
                                                         InputEvent::ReleasedOutside}));
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// Input locks of the scene left behind end with the load: the engine's
// scene-loaded message reaches the new scene's manager.
TEST_F(UIManagerPlayerLoopTest, ASceneLoadEndsInputLocksLeftByTheSceneBefore)
{
    WriteMenuScene("menu.scene");
    UIManager::blockInput = true;
    UIManager::blockInputCount = 2;
    LoadScene("menu.scene");
    ASSERT_NE(Loaded<UIManagerComponent>("UIManager"), nullptr);
    EXPECT_FALSE(UIManager::blockInput);
    EXPECT_EQ(UIManager::blockInputCount, 0);

    // Unlocked, a press reaches the button.
    auto* button = Loaded<RecordingScriptControl>(kButtonClass);
    ASSERT_NE(button, nullptr);
    Frame();
    m_Touches->Down(512, 384);
    Frame();
    EXPECT_EQ(button->Events(), std::vector<InputEvent>({InputEvent::Press}));
}

// The manager's frame with a finger held on a control makes nothing on the
// script heap: the touch table, the screen ray, the ray cast and the
// control's lookup on the hit collider allocate no script object.
TEST_F(UIManagerPlayerLoopTest, AFrameWithAFingerHeldOnAControlAllocatesNothingOnTheScriptHeap)
{
    UIManager* manager = nullptr;
    RecordingScriptControl* button = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadMenu(manager, button));
    Frame();
    m_Touches->Down(512, 384);
    Frame();
    Frame();
    ASSERT_FALSE(button->Events().empty());
    ASSERT_EQ(button->Events().front(), InputEvent::Press);
    ExpectSteadyFramesAllocateNothing(*manager);
    EXPECT_TRUE(manager->DidPointerHitUI(0)) << "the held finger is still over the button";
}
// The manager's steady frame with fifty controls and ten fingers held on
// ten of them makes nothing on the script heap either: every finger's touch
// record, screen ray, ray cast and control lookup allocate no script object.
TEST_F(UIManagerPlayerLoopTest, AFrameWithTenFingersHeldOnFiftyControlsAllocatesNothingOnTheScriptHeap)
{
    PlayerLoopElevenTouchDevice::stating = true;
    ASSERT_TRUE(kit_player::WriteFiftyControlScene(m_Folder.File("fifty.scene"), kButtonClass));
    LoadScene("fifty.scene");
    PlayerLoopElevenTouchDevice::stating = false;
    auto* component = Loaded<UIManagerComponent>("UIManager");
    ASSERT_NE(component, nullptr);
    UIManager* manager = component->GetManager();
    ASSERT_NE(manager, nullptr);
    Frame();
    kit_player::PutFingersOnFiftyControls(*m_Touches);
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_EQ(manager->get_activeCount(), kit_player::kFiftyControlFingers) << "every finger on a control of its own";
    ExpectSteadyFramesAllocateNothing(*manager);
    EXPECT_EQ(manager->get_activeCount(), kit_player::kFiftyControlFingers);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace UIManagerPlayerLoopTests
