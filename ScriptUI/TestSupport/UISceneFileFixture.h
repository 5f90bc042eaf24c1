#pragma once
// Script UI tests over scene files: a scene made with the scene writer (its
// UI components as script behaviours of the UI image's classes), written to
// a folder of the test's own, read back through the path-name persistent
// manager and run by the player loop on the player's own time manager over
// a clock the test moves a frame at a time.
//
// SetUp and TearDown run the two halves in order: StartSceneFiles then
// StartPlayer, StopPlayer then StopSceneFiles. A test with managers of its
// own between them writes its SetUp or TearDown from the halves.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/Misc/MonotonicClockSource.h"
#include "Runtime/Misc/PlayerRenderEnvironment.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace UITestScene
{
// The real-time clock the player's time manager reads.
struct SceneFrameClock final : MonotonicClockSource
{
    double NowSeconds() override { return now; }
    double now = 10.0;
};

class SceneFileFixture : public Fixture
{
protected:
    // The scene files go to a temp folder named after `folderName`, the
    // program binaries to one after `cacheFolderName`; a `windowSize` above
    // 0 makes the camera registry's window that many pixels square.
    SceneFileFixture(const std::string& folderName, const std::string& cacheFolderName, int windowSize = 0)
        : m_Folder(folderName), m_CacheFolder(cacheFolderName), m_WindowSize(windowSize)
    {
    }

    void SetUp() override
    {
        StartSceneFiles();
        if (HasFatalFailure())
            return;
        StartPlayer();
    }
    void TearDown() override
    {
        StopPlayer();
        StopSceneFiles();
    }

    // The UI scene, the player's render environment, the base directory
    // and the program-binary cache in the temp folders, the path-name
    // persistent manager and the window.
    void StartSceneFiles()
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        InstallPlayerRenderEnvironment();
        SetBaseDirectory(m_Folder.Path());
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
        if (m_WindowSize > 0)
            GetCameraRegistry().SetWindowRect(Rectf(0, 0, m_WindowSize, m_WindowSize));
    }
    // The player's own time manager in place of the UI scene's fake one, so
    // script time (the cross-fades, the coroutines) moves with the frames.
    void StartPlayer()
    {
        m_Clock.reset();
        SetMonotonicClockSource(&m_RealTime);
        m_Time.emplace(kTimeManagerSlot);
        m_Time->Get()->AdvanceFrameTime();
    }
    // The time manager and its clock, then what was loaded.
    void StopPlayer()
    {
        m_Time.reset();
        SetMonotonicClockSource(nullptr);
        DeleteLoaded();
    }
    void StopSceneFiles()
    {
        DestroyPersistentManager();
        SetProgramBinaryCacheBaseFolder("");
        ClearBaseDirectory();
        SetCameraRenderLoop(nullptr);
        SetRenderEnvironment(RenderEnvironment());
        Fixture::TearDown();
    }

    // A script behaviour of the UI image's class on the holder, its script
    // kept by the scene; its instance, for the test to fill in what the file
    // stores (nullptr, with a failure, if there is no such class).
    template<class T>
    T* AddScript(SceneFileBuilder& scene, GameObject& holder, const char* className,
                 const char* classNamespace = kScriptUINamespace)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kScriptUIImageName), classNamespace, className);
        EXPECT_NE(klass, nullptr) << className;
        if (klass == nullptr)
            return nullptr;
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        scene.Keep(*script);
        scene.Add(*script);
        auto& behaviour = scene.AddComponent<DurnexBehaviour>(holder);
        behaviour.SetScript(script->GetInstanceID());
        behaviour.SetEnabled(true);
        return static_cast<T*>(static_cast<System::Object*>(behaviour.GetInstance()));
    }
    // A game object with a rect transform under the parent: as the rect
    // transform makes it, or at a position with a size.
    static GameObject& AddRect(SceneFileBuilder& scene, const char* name, GameObject& parent)
    {
        GameObject& element = scene.MakeGameObject(name, Vector3f(0, 0, 0), true, RectTransform::kClassID);
        SceneFileBuilder::SetParent(element, parent);
        return element;
    }
    static GameObject& AddRect(SceneFileBuilder& scene, const char* name, GameObject& parent, Vector2f position,
                               Vector2f size)
    {
        GameObject& element = AddRect(scene, name, parent);
        auto* rect = static_cast<RectTransform*>(element.GetTransform());
        rect->SetAnchoredPosition(position);
        rect->SetSizeDelta(size);
        return element;
    }
    // The rect with a canvas renderer, for a graphic.
    static GameObject& AddElement(SceneFileBuilder& scene, const char* name, GameObject& parent, Vector2f position,
                                  Vector2f size)
    {
        GameObject& element = AddRect(scene, name, parent, position, size);
        scene.AddComponent<CanvasRenderer>(element);
        return element;
    }
    template<class T>
    static Ref<T> ScriptOf(::Object* native)
    {
        return Ref<T>(static_cast<T*>(static_cast<System::Object*>(GetOrCreateScriptObject(native))));
    }

    // Loads the scene file from the folder at once: its game objects and,
    // unless `gameObjectsOnly`, its other objects (the assets) are kept for
    // DeleteLoaded.
    void LoadScene(const char* fileName, bool gameObjectsOnly = false)
    {
        SceneLoadSupport::LoadSceneFileAtOnce(*m_Files, fileName, m_Loaded, gameObjectsOnly ? nullptr : &m_LoadedAssets);
    }
    // The game objects, then the assets (a font before its texture and
    // material, a shader while its device is still there).
    void DeleteLoaded()
    {
        for (auto it = m_Loaded.rbegin(); it != m_Loaded.rend(); ++it)
            if (FindLiveObject((*it)->GetInstanceID()) != nullptr && (*it)->GetTransform()->GetParent() == nullptr)
                DestroyObjectImmediate(*it);
        m_Loaded.clear();
        for (auto it = m_LoadedAssets.rbegin(); it != m_LoadedAssets.rend(); ++it)
            if (::Object* asset = FindLiveObject(*it))
                DestroyObjectImmediate(asset);
        m_LoadedAssets.clear();
    }
    GameObject& Loaded(const char* name)
    {
        for (GameObject* gameObject : m_Loaded)
            if (std::string(gameObject->GetName()) == name)
                return *gameObject;
        ADD_FAILURE() << name << " was not loaded";
        return *m_Loaded.front();
    }
    template<class T>
    Ref<T> ComponentOf(const char* name)
    {
        Ref<E::GameObject> object(static_cast<E::GameObject*>(static_cast<System::Object*>(GetOrCreateScriptObject(&Loaded(name)))));
        return object->GetComponent<T>();
    }

    TestSupport::TempDirectory m_Folder;
    TestSupport::TempDirectory m_CacheFolder;
    int m_WindowSize = 0;
    PersistentManager* m_Files = nullptr;
    std::vector<GameObject*> m_Loaded;
    std::vector<InstanceID> m_LoadedAssets;
    SceneFrameClock m_RealTime;
    std::optional<MadeManager<TimeManager>> m_Time;
};
} // namespace UITestScene
