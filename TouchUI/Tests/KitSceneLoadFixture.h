#pragma once
// Kit components as scenes carry them: the real runtime with the kit's
// script image over the object model's, the graphics' and the cameras'
// classes (the meshes, renderers and materials the kit's components add
// to their objects and the cameras they look through), a scene written to
// disk by our scene writer, and the player's replacing level load (the
// preload manager's thread reads it through the PersistentManager). Frame()
// runs one frame of the engine's Update pass and its coroutines.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerModules.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "TouchUI/TestSupport/KitTestInternalCalls.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace kit_test
{
inline void RegisterSceneEngineImage(Durnex::Image* image)
{
    RegisterEngineScriptImage(image);
    RegisterKitTestInternalCalls();
}

// The classes the kit's components reach on their objects.
inline void RegisterKitSceneClasses()
{
    DurnexTest::RegisterScriptLayerClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
}

class KitSceneLoadFixture : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    // Starts the runtime with `registerImage` as the kit's image and gets
    // the managers a level load and coroutines need.
    void StartSceneRuntime(Durnex::ImageRegistration registerImage)
    {
        // The script layer's classes alone have no mesh filter: a kit
        // component's AddComponent of one would answer null.
        m_PreviousClasses = DurnexTest::FixtureClassRegistration();
        DurnexTest::FixtureClassRegistration() = &RegisterKitSceneClasses;
        StartScripts(&RegisterSceneEngineImage, kTouchUIImageName, registerImage);
        if (HasFatalFailure())
            return;
        // Coroutines wait for the next frame of the clock.
        SetTimeSource(&m_Clock);
        m_Levels.Start(*m_Manager, m_Folder.Path());
    }

    void StopSceneRuntime()
    {
        m_Levels.StopLoading();
        SceneLoadSupport::DestroyAllGameObjects();
        DeleteSceneObjects();
        m_Levels.ReleaseManagers(m_Manager);
        RemoveTimeSource(&m_Clock);
        StopScripts();
        DurnexTest::FixtureClassRegistration() = m_PreviousClasses;
    }

    // A new, inactive object that is destroyed with the loaded ones, by the
    // engine's destruction.
    GameObject& MakeSceneObject(const char* name)
    {
        GameObject& gameObject = MakeGameObject(name);
        ForgetGameObject(gameObject);
        return gameObject;
    }

    // A script component of the kit's image on an object of the scene
    // being written; its instance is the one the writer saves.
    template<class T>
    T& AddWrittenScript(SceneFileBuilder& scene, GameObject& holder, const char* className)
    {
        DurnexBehaviour* behaviour = SceneLoadSupport::AddWrittenScriptComponent(scene, holder, kTouchUIImageName, className);
        return *SceneLoadSupport::InstanceOf<T>(*behaviour);
    }

    void LoadScene(const std::string& fileName) { SceneLoadSupport::LoadScene(fileName, "Menu"); }

    template<class T>
    static T* Loaded(const char* className)
    {
        return SceneLoadSupport::Loaded<T>(className);
    }

    template<class T>
    static std::vector<T*> AllLoaded(const char* className)
    {
        return SceneLoadSupport::AllLoaded<T>(className);
    }

    // One frame: the Update pass, then the coroutines waiting for it.
    void Frame()
    {
        ++m_Clock.frame;
        m_Clock.now += 1.0 / 60.0;
        GetBehaviourManager().Update();
        GetDelayedCallManager()->Update(RunAfterUpdate);
    }

    static std::vector<std::string> ExceptionMessages()
    {
        std::vector<std::string> messages;
        for (const auto& logged : ScriptComponentTest::LoggedExceptions())
            messages.push_back(logged.message);
        return messages;
    }

    TestSupport::TempDirectory m_Folder{"kit-scenes"};
    // The game clock of the frames: the kit's animations run on their own.
    struct FrameClock final : TimeSource
    {
        double GetCurTime() const override { return now; }
        int32_t GetFrameCount() const override { return frame; }
        double now = 0.0;
        int32_t frame = 0;
    };
    FrameClock m_Clock;
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
    DurnexTest::ClassRegistrationStep m_PreviousClasses = nullptr;
};
} // namespace kit_test
