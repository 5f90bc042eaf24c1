#pragma once
// Level scenes as the player runs them: the game's and the kit's images on
// the player's start-up, scenes written to disk by our scene writer and
// loaded by the player's replacing level load, frames run through the
// player loop, fingers put in at the engine's touch table, and the 3D
// physics manager for the kit's rays and the panels' sphere queries.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Game/Core/InputMapper.h"
#include "Game/GameScriptImage.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/TestSupport/LoggedScriptExceptions.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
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
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace GameTest
{
namespace N = GameNames;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int32_t kButtonsLayer = 12;
constexpr uint32_t kUICameraTag = kFirstUserTag + 3;
// An orthographic camera of size 3.84 shows 100 pixels per unit.
constexpr float kPixelsPerUnit = 100.0F;

class LevelSceneFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::UsePrivatePreferencesFolder();
        UIManager::ClearInstance();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kGameImageName, &RegisterGameScriptImage));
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
        std::vector<GameObject*>().swap(m_Objects);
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
        // Memory of the engine's allocators goes back before they do.
        std::vector<GameObject*>().swap(m_Objects);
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

    GameObject& Make(SceneFileBuilder& scene, const char* name, Vector3f at)
    {
        GameObject& object = scene.MakeGameObject(name, at, false);
        m_Objects.push_back(&object);
        return object;
    }
    // The camera the binder and the kit's rays look for, on the object
    // given: orthographic at kPixelsPerUnit, tagged as the UI camera.
    static GameObject& AddUICamera(SceneFileBuilder& scene, GameObject& eye)
    {
        eye.SetTag(kUICameraTag);
        auto& camera = scene.AddComponent<Camera>(eye);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(kScreenHeight / 2 / kPixelsPerUnit);
        camera.SetNear(0.3F);
        camera.SetFar(1000.0F);
        camera.SetEnabled(true);
        return eye;
    }
    bool Write(SceneFileBuilder& scene, const std::string& fileName)
    {
        for (GameObject* gameObject : m_Objects)
            gameObject->SetActiveFlagInternal(true);
        // Memory of the engine's allocators goes back before they do.
        std::vector<GameObject*>().swap(m_Objects);
        return scene.Write(m_Folder.File(fileName));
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
    std::vector<std::string> ScriptExceptions() const { return GameTest::LoggedScriptExceptionMessages(); }

    DurnexManager* m_Scripts = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<MadeManager<DelayedCallManager>> m_DelayedCalls;
    std::optional<MadeManager<TimeManager>> m_Time;
    std::optional<MadeManager<InputManager>> m_Input;
    std::optional<MadeManager<PhysicsManager>> m_Physics;
    std::optional<TouchInjector> m_Touches;
    std::vector<GameObject*> m_Objects;
    TestSupport::TempDirectory m_Folder{"game-level-scenes"};
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
};
} // namespace GameTest
