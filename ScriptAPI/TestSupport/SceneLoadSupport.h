#pragma once
// Scenes as the player loads them, for tests of script components: the
// managers a replacing level load needs beside a running script manager,
// the load itself (the preload manager's thread reads the file through the
// PersistentManager), and lookups of the script components it brought.
// The scenes are written by our scene writer.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace SceneLoadSupport
{
// The managers of a level load. Start once the scripts run; StopLoading
// before the scene's objects go; ReleaseManagers before the scripts stop.
class LevelLoadEnvironment
{
public:
    // Files are read from `folder`. The load files the loaded managers in
    // their slots again, so a second script manager is made as a loaded one
    // is, beside `running`. A delayed-call manager is made unless one runs
    // or `makeDelayedCalls` is false.
    void Start(DurnexManager& running, const std::string& folder, bool makeDelayedCalls = true)
    {
        if (makeDelayedCalls && GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(m_DelayedCalls, nullptr);
            SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
        auto* scripts = static_cast<DurnexManager*>(CreateObjectOfClass(DurnexManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(scripts, nullptr);
        m_LoadedScripts = scripts;
        scripts->GetAssemblyNames() = running.GetAssemblyNames();
        SetManagerInContext(kDurnexManagerSlot, scripts);
        scripts->AwakeAfterLoad(kAwakeFromCode);
        SetBaseDirectory(folder);
        ASSERT_NE(CreatePathNamePersistentManager(), nullptr);
        GetLoadedLevelState().Reset(-1);
        m_PreviousCompleteLevelLoad = GetCompleteLevelLoadFunction();
        SetCompleteLevelLoadFunction(&CompleteLevelLoad);
        m_Started = true;
    }

    void StopLoading()
    {
        if (!m_Started)
            return;
        m_Started = false;
        SetCompleteLevelLoadFunction(m_PreviousCompleteLevelLoad);
        StopPreloadManager();
        DestroyPreloadManager();
        DestroyPersistentManager();
        ClearBaseDirectory();
        GetLoadedLevelState().Reset(-1);
    }

    // Puts `running` back in its slot and deletes what Start made.
    void ReleaseManagers(DurnexManager* running)
    {
        if (m_LoadedScripts != nullptr)
        {
            SetManagerInContext(kDurnexManagerSlot, running);
            DeleteObject(m_LoadedScripts);
            m_LoadedScripts = nullptr;
        }
        if (m_DelayedCalls != nullptr)
        {
            SetManagerInContext(kDelayedCallManagerSlot, nullptr);
            DeleteObject(m_DelayedCalls);
            m_DelayedCalls = nullptr;
        }
    }

private:
    Object* m_DelayedCalls = nullptr;
    Object* m_LoadedScripts = nullptr;
    CompleteLevelLoadFunction m_PreviousCompleteLevelLoad = nullptr;
    bool m_Started = false;
};

// Loads the scene file as the player's level load of that mode does and
// waits for it; generous, since the loading thread is slow on a busy machine.
inline void LoadSceneFile(const std::string& fileName, LevelLoadMode mode)
{
    PreloadLevelOperation* operation = PreloadLevelOperation::CreateAndQueue(fileName, "", -1, mode, false);
    ASSERT_NE(operation, nullptr);
    PreloadManager& preload = PreloadManagerInstance();
    for (int step = 0; step < 20000 && (!operation->HasFinished() || preload.IsBusy()); ++step)
    {
        preload.UpdateOnMainThread();
        SleepSeconds(0.001);
    }
    const bool finished = operation->HasFinished();
    operation->RemoveReference();
    ASSERT_TRUE(finished) << fileName;
}

// The player's replacing level load of the scene file, under the level's name.
inline void LoadScene(const std::string& fileName, const char* levelName)
{
    GetLoadedLevelState().pendingLevelName = levelName;
    LoadSceneFile(fileName, LevelLoadMode::kReplace);
}

// Reads the scene file at once through the persistent manager (on the
// calling thread), wakes what it brought and unloads the file: the loaded
// game objects go to `gameObjects` and, when asked for, the ids of the other
// objects that are no components (scripts, assets) to `others`.
inline void LoadSceneFileAtOnce(PersistentManager& files, const std::string& fileName, std::vector<GameObject*>& gameObjects,
                                std::vector<InstanceID>* others = nullptr)
{
    std::vector<int32_t> pathIds;
    std::vector<InstanceID> ids;
    ASSERT_FALSE(files.LoadFileOnLoadingThread(fileName, pathIds, ids, -1, true, nullptr)) << fileName;
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    files.ExtractIntegrationQueue(queue);
    files.AwakeIntegrationQueue(queue);
    files.UnloadFile(fileName);
    for (InstanceID id : ids)
    {
        Object* object = ObjectFromInstanceId(id);
        if (auto* gameObject = dynamic_cast<GameObject*>(object))
            gameObjects.push_back(gameObject);
        else if (others != nullptr && object != nullptr && !IsClassDerivedFrom(object->GetClassID(), Component::kClassID))
            others->push_back(object->GetInstanceID());
    }
}

// Destroys every game object, loaded or made, by the engine's destruction.
inline void DestroyAllGameObjects()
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

// Every live script component of that script class.
inline std::vector<DurnexBehaviour*> LoadedBehaviours(const char* className)
{
    std::vector<DurnexBehaviour*> behaviours;
    std::vector<Object*> found;
    FindAllObjectsOfClass(DurnexBehaviour::kClassID, &found, false);
    for (Object* object : found)
    {
        auto* behaviour = static_cast<DurnexBehaviour*>(object);
        if (behaviour->GetScriptClass() != nullptr && std::string(Durnex::ClassName(behaviour->GetScriptClass())) == className)
            behaviours.push_back(behaviour);
    }
    return behaviours;
}

inline DurnexBehaviour* LoadedBehaviour(const char* className)
{
    const std::vector<DurnexBehaviour*> behaviours = LoadedBehaviours(className);
    return behaviours.empty() ? nullptr : behaviours.front();
}

template<class T>
T* InstanceOf(DurnexBehaviour& behaviour)
{
    return static_cast<T*>(static_cast<System::Object*>(behaviour.GetInstance()));
}

// The script instance of the first live component of that script class.
template<class T>
T* Loaded(const char* className)
{
    DurnexBehaviour* behaviour = LoadedBehaviour(className);
    return behaviour != nullptr ? InstanceOf<T>(*behaviour) : nullptr;
}

template<class T>
std::vector<T*> AllLoaded(const char* className)
{
    std::vector<T*> instances;
    for (DurnexBehaviour* behaviour : LoadedBehaviours(className))
        instances.push_back(InstanceOf<T>(*behaviour));
    return instances;
}

// A script asset of the class in the image, kept and written with the scene.
inline DurnexScript* WrittenScript(SceneFileBuilder& scene, const char* imageName, const char* className)
{
    ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(imageName), "", className);
    EXPECT_NE(klass, nullptr) << className;
    if (klass == nullptr)
        return nullptr;
    DurnexScript* script = CreateDurnexScriptForClass(klass);
    scene.Keep(*script);
    scene.Add(*script);
    return script;
}

// An enabled script component of that class on an object of the scene being
// written; its instance is the one the writer saves. Null when the class is
// missing (a test failure).
inline DurnexBehaviour* AddWrittenScriptComponent(SceneFileBuilder& scene, GameObject& holder, const char* imageName,
                                                  const char* className)
{
    DurnexScript* script = WrittenScript(scene, imageName, className);
    if (script == nullptr)
        return nullptr;
    auto& behaviour = scene.AddComponent<DurnexBehaviour>(holder);
    behaviour.SetScript(script->GetInstanceID());
    behaviour.SetEnabled(true);
    return &behaviour;
}
} // namespace SceneLoadSupport
