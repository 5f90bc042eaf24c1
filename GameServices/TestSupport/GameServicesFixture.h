#pragma once
// The engine with the player's classes, its own engine image and the game's Game Center
// scripts ("GameServices.dll") on the real runtime; the preference store is
// the engine's own, emptied around each test; the Application calls, not
// built yet, answer from values the test sets; the package's hooks go to the engine's message
// queue and to the `FakeEngineSetPaused` recorder; the game's events come
// from `FakeGameEvents`.
#include <map>
#include <string>
#include <vector>
#include "GameServices/AchievementReporter.h"
#include "GameServices/GameCenterBinding.h"
#include "GameServices/GameCenterManager.h"
#include "GameServices/GameServicesScriptImage.h"
#include "GameServices/TestSupport/FakeGameEvents.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/GameServicePackage/TestSupport/FakeGameServiceHost.h"
#include "Platform/SocialKit/SocialKit.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/NativeMessageQueue.h"
#include "Runtime/Misc/PlayerModules.h"
#include "Runtime/Misc/TestSupport/PlayerClassesInScriptFixtures.h"
#include "ScriptAPI/ScriptBinding.h"

namespace GameServicesTest
{
struct FakeEngineState
{
    int32_t platform = 8;
    std::string loadedLevelName = "Forest_1";
    std::string persistentDataPath = "/tmp";
};
inline FakeEngineState& Engine()
{
    static FakeEngineState s_State;
    return s_State;
}

inline int32_t GetPlatform() { return Engine().platform; }
inline System::String* GetLoadedLevelName() { return Durnex::NewString(Engine().loadedLevelName.c_str()).Get(); }
inline System::String* GetPersistentDataPath() { return Durnex::NewString(Engine().persistentDataPath.c_str()).Get(); }

// The engine's own script image and calls, plus the script calls above.
inline void RegisterEngineImage(Durnex::Image* image)
{
    RegisterEngineScriptImage(image);
    RegisterEngineInternalCalls();
    RegisterPlayerInternalCalls();
    RegisterInternalCall("OrvelEngine.Application::get_platform()", &GetPlatform);
    RegisterInternalCall("OrvelEngine.Application::get_loadedLevelName()", &GetLoadedLevelName);
    RegisterInternalCall("OrvelEngine.Application::get_persistentDataPath()", &GetPersistentDataPath);
}

class Fixture : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        Engine() = FakeEngineState();
        PlayerPrefs::DeleteAll();
        ResetGameServicePackage();
        GameCenterBinding::ForgetEntryPoints();
        StartScripts(&RegisterEngineImage, kGameServicesImageName, &RegisterGameServicesScriptImage);
        InstallGameServicesHost();
        // The pause entry point is recorded, not run.
        GameServiceHost host;
        host.sendMessage = &EngineSendMessage;
        host.setEnginePaused = &FakeGameServiceHost::FakeEngineSetPaused;
        SetGameServiceHost(host);
        FakeGameServiceHost::Clear();
        SetGameEventSource(&m_Events);
        SocialKit::Get().SetLocalPlayer("Ada", "G:42", false);
    }
    void TearDown() override
    {
        TearDownScene();
        StopEngine();
    }
    // The scripts' objects, the package and the stores, while the engine runs.
    void TearDownScene()
    {
        NativeMessageQueue::Get().Dispatch();
        ResetGameServicePackage();
        SetGameEventSource(nullptr);
        m_Events.Clear();
        GameCenter::GameCenterManager::ResetStatics();
        DeleteCreated();
        DeleteSceneObjects();
        FakeGameServiceHost::Remove();
        Engine() = FakeEngineState();
        PlayerPrefs::DeleteAll();
    }
    void StopEngine() { StopScripts(); }

    // One frame: the kit's completions, then the engine's message queue.
    void NextFrame()
    {
        SocialKit::Get().PumpCompletions();
        NativeMessageQueue::Get().Dispatch();
    }
    // Frames until neither the kit nor the queue holds anything.
    void Settle()
    {
        for (int i = 0; i < 20 && (SocialKit::Get().PendingCompletions() > 0 || NativeMessageQueue::Get().GetPendingCount() > 0); ++i)
            NextFrame();
    }

    // Every script component of the class in the loaded objects.
    static std::vector<DurnexBehaviour*> ComponentsOf(const char* className)
    {
        std::vector<Object*> found;
        FindAllObjectsOfClass(DurnexBehaviour::kClassID, &found, false);
        std::vector<DurnexBehaviour*> result;
        for (Object* object : found)
        {
            auto* behaviour = static_cast<DurnexBehaviour*>(object);
            if (behaviour->GetScriptClass() != nullptr && std::string(Durnex::ClassName(behaviour->GetScriptClass())) == className)
                result.push_back(behaviour);
        }
        return result;
    }

    // A scripted component of the game image on a new active object.
    DurnexBehaviour* AddGameScript(const char* objectName, const char* className)
    {
        GameObject& gameObject = MakeGameObject(objectName);
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kGameServicesImageName), "", className);
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        behaviour->SetEnabled(true);
        gameObject.AddComponentInternal(behaviour);
        gameObject.Activate();
        return behaviour;
    }

    // Destroys the game object and its components now.
    void DestroyNow(GameObject& gameObject)
    {
        ForgetGameObject(gameObject);
        if (Transform* transform = gameObject.GetTransform())
            transform->RemoveFromParent(false);
        ScriptComponentTest::DeleteWithComponents(gameObject);
    }

    FakeGameEvents m_Events;

private:
    // The persistent holder the scripts made, with the receivers under it
    // (objects the test made itself are the fixture's).
    void DeleteCreated()
    {
        while (Transform* holder = FindTransformFromRoot("/GameServicePersistentHolder"))
        {
            if (std::string(holder->GetGameObjectPtr()->GetName()) != "GameServicePersistentHolder")
                break;
            while (holder->GetChildrenCount() > 0)
            {
                Transform* child = holder->GetChild(0);
                GameObject* gameObject = child->GetGameObjectPtr();
                child->RemoveFromParent(false);
                ScriptComponentTest::DeleteWithComponents(*gameObject);
            }
            ScriptComponentTest::DeleteWithComponents(*holder->GetGameObjectPtr());
        }
    }
};
} // namespace GameServicesTest
