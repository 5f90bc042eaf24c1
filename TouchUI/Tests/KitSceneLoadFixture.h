#pragma once
// Kit components as scenes carry them: the real runtime with the kit's
// script image, a scene written to disk by our scene writer, and the
// player's replacing level load (the preload manager's thread reads it
// through the PersistentManager). Frame() runs one frame of the engine's
// Update pass and its coroutines.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/DelayedCallManager.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerModules.h"
#include "Runtime/BaseObject/TimeSource.h"
#include "Runtime/Serialize/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace kit_test
{
inline void RegisterSceneEngineImage(Durnex::Image* image)
{
    RegisterEngineScriptImage(image);
    RegisterEngineInternalCalls();
    RegisterPlayerInternalCalls();
}

class KitSceneLoadFixture : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    // Starts the runtime with `registerImage` as the kit's image and gets
    // the managers a level load and coroutines need.
    void StartSceneRuntime(Durnex::ImageRegistration registerImage)
    {
        StartScripts(&RegisterSceneEngineImage, kTouchUIImageName, registerImage);
        if (HasFatalFailure())
            return;
        // Coroutines wait for the next frame of the clock.
        SetTimeSource(&m_Clock);
        if (GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(m_DelayedCalls, nullptr);
            SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
        // The level load files the loaded managers in their slots again: the
        // script manager is made as a loaded one is, so that it is found there.
        auto* scripts = static_cast<DurnexManager*>(CreateObjectOfClass(DurnexManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(scripts, nullptr);
        m_Scripts = scripts;
        scripts->GetAssemblyNames() = m_Manager->GetAssemblyNames();
        SetManagerInContext(kDurnexManagerSlot, scripts);
        scripts->AwakeAfterLoad(kAwakeFromCode);
        SetBaseDirectory(m_Folder.Path());
        ASSERT_NE(CreatePathNamePersistentManager(), nullptr);
        GetLoadedLevelState().Reset(-1);
        m_PreviousCompleteLevelLoad = GetCompleteLevelLoadFunction();
        SetCompleteLevelLoadFunction(&CompleteLevelLoad);
    }

    void StopSceneRuntime()
    {
        SetCompleteLevelLoadFunction(m_PreviousCompleteLevelLoad);
        StopPreloadManager();
        DestroyPreloadManager();
        DestroyPersistentManager();
        ClearBaseDirectory();
        GetLoadedLevelState().Reset(-1);
        DestroyLoadedObjects();
        DeleteSceneObjects();
        if (m_Scripts != nullptr)
        {
            SetManagerInContext(kDurnexManagerSlot, m_Manager);
            DeleteObject(m_Scripts);
            m_Scripts = nullptr;
        }
        if (m_DelayedCalls != nullptr)
        {
            SetManagerInContext(kDelayedCallManagerSlot, nullptr);
            DeleteObject(m_DelayedCalls);
            m_DelayedCalls = nullptr;
        }
        RemoveTimeSource(&m_Clock);
        StopScripts();
    }

    static void DestroyLoadedObjects()
    {
        std::vector<Object*> gameObjects;
        FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, true);
        std::vector<InstanceID> ids;
        for (Object* object : gameObjects)
            ids.push_back(object->GetInstanceID());
        for (InstanceID id : ids)
            if (Object* object = FindLiveObject(id))
                DestroyObjectImmediate(object);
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
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kTouchUIImageName), "", className);
        EXPECT_NE(klass, nullptr) << className;
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        scene.Keep(*script);
        scene.Add(*script);
        auto& behaviour = scene.AddComponent<DurnexBehaviour>(holder);
        behaviour.SetScript(script->GetInstanceID());
        behaviour.SetEnabled(true);
        return *static_cast<T*>(static_cast<System::Object*>(behaviour.GetInstance()));
    }

    void LoadScene(const std::string& fileName)
    {
        GetLoadedLevelState().pendingLevelName = "Menu";
        PreloadLevelOperation* operation = PreloadLevelOperation::CreateAndQueue(fileName, "", -1, LevelLoadMode::kReplace, false);
        ASSERT_NE(operation, nullptr);
        PreloadManager& preload = PreloadManagerInstance();
        // Generous: the loading thread is slow on a busy machine.
        for (int step = 0; step < 20000 && (!operation->HasFinished() || preload.IsBusy()); ++step)
        {
            preload.UpdateOnMainThread();
            SleepSeconds(0.001);
        }
        const bool finished = operation->HasFinished();
        operation->RemoveReference();
        ASSERT_TRUE(finished) << fileName;
    }

    // The instance of the first loaded component of that script class.
    template<class T>
    static T* Loaded(const char* className)
    {
        std::vector<Object*> found;
        FindAllObjectsOfClass(DurnexBehaviour::kClassID, &found, false);
        for (Object* object : found)
        {
            auto* behaviour = static_cast<DurnexBehaviour*>(object);
            if (behaviour->GetScriptClass() != nullptr && std::string(Durnex::ClassName(behaviour->GetScriptClass())) == className)
                return static_cast<T*>(static_cast<System::Object*>(behaviour->GetInstance()));
        }
        return nullptr;
    }

    // The instances of every loaded or made component of that script class.
    template<class T>
    static std::vector<T*> AllLoaded(const char* className)
    {
        std::vector<T*> instances;
        std::vector<Object*> found;
        FindAllObjectsOfClass(DurnexBehaviour::kClassID, &found, false);
        for (Object* object : found)
        {
            auto* behaviour = static_cast<DurnexBehaviour*>(object);
            if (behaviour->GetScriptClass() != nullptr && std::string(Durnex::ClassName(behaviour->GetScriptClass())) == className)
                instances.push_back(static_cast<T*>(static_cast<System::Object*>(behaviour->GetInstance())));
        }
        return instances;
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
    Object* m_DelayedCalls = nullptr;
    Object* m_Scripts = nullptr;
    CompleteLevelLoadFunction m_PreviousCompleteLevelLoad = nullptr;
};
} // namespace kit_test
