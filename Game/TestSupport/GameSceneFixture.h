#pragma once
// The game's scripts on the player's start-up, in scenes built in C++: the
// engine image and "Game.dll" (the game's classes plus the test's own
// message recorder and test scripts) on the real runtime; the project's tags; the engine's
// time manager under a manual game clock, its delayed calls and input
// manager (the game's axes and buttons defined as the project defines
// them); the preference store emptied around each test. Audio, scene loads
// and resource loads, the controllers and the menus' events are the
// stand-ins beside this file.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include "Game/Core/LevelSession.h"
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/TestSupport/BodyStepper.h"
#include "Game/TestSupport/EnemyTestScripts.h"
#include "Game/TestSupport/EventRecorder.h"
#include "Game/TestSupport/FakeAudioSources.h"
#include "Game/TestSupport/FakeControllers.h"
#include "Game/TestSupport/FakeMenuEvents.h"
#include "Game/TestSupport/FakeSceneLoads.h"
#include "Game/TestSupport/GameTestScripts.h"
#include "Game/TestSupport/ManualGameClock.h"
#include "Game/TestSupport/MenuTestControls.h"
#include "Game/TestSupport/PreferenceSaveCounter.h"
#include "Platform/Foundation/TestSupport/PrivatePreferencesFolder.h"
#include "Game/TestSupport/RaycastCounter.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/BaseObject/Messages.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"

namespace GameTest
{
namespace E = OrvelEngine;
using Durnex::Ref;

// Counts the messages a pooled copy receives.
class MessageRecorder : public E::DurnexBehaviour
{
public:
    int32_t spawns = 0;
    void OnSpawnedFromPool() { ++spawns; }
};

inline void RegisterGameImageForTests(Durnex::Image* image)
{
    RegisterGameScriptImage(image);
    Durnex::ClassBuilder<MessageRecorder>(image, "", "MessageRecorder")
        .Parent<E::DurnexBehaviour>()
        .Field("spawns", &MessageRecorder::spawns)
        .Method<&MessageRecorder::OnSpawnedFromPool>(GameNames::kOnSpawnedFromPool)
        .Build();
    RegisterGameTestScripts(image);
    RegisterBodyStepper(image);
    RegisterEnemyTestScripts(image);
    RegisterMenuTestControls(image);
}

inline Ref<System::String> S(const std::string& text)
{
    return Durnex::NewString(text.c_str());
}

// Key codes the test's input settings bind.
enum TestKey : int32_t
{
    kKeyRight = 275,
    kKeyLeft = 276,
    kKeyDown = 274,
    kKeySpace = 32,
    kKeyX = 120,
    kKeyZ = 122,
};


class GameSceneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::UsePrivatePreferencesFolder();
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kGameImageName, &RegisterGameImageForTests));
        FakeSceneLoads::Install();
        FakeAudioSources::Install();
        FakeControllers::Install();
        PreferenceSaveCounter::Install();
        RaycastCounter::Install();
        m_Manager = EngineScriptStartup::InstallScriptManager(kGameImageName);
        m_Log.reset();
        m_Log.emplace();
        RegisterDefaultTagsAndLayers();
        RegisterDefaultTag(kFirstUserTag, GameNames::kManagersTag);
        RegisterDefaultTag(kFirstUserTag + 1, GameNames::kSoundHolderTag);

        m_DelayedCalls = MakeManager(DelayedCallManager::kClassID, kDelayedCallManagerSlot);
        m_Time = static_cast<TimeManager*>(MakeManager(TimeManager::kClassID, kTimeManagerSlot));
        m_Input = static_cast<InputManager*>(MakeManager(InputManager::kClassID, kInputManagerSlot));
        DefineGameInput();
        m_Clock.emplace(*m_Time);
        // The first frame only starts the clock.
        m_Time->AdvanceFrameTime();

        FakeSceneLoads::Get().Clear();
        FakeAudioSources::Get().Clear();
        FakeControllers::Get().Clear();
        FakeMenuEvents::Get().Clear();
        SetMenuEventSource(&FakeMenuEvents::Get());
        PlayerPrefs::DeleteAll();
        PreferenceSaveCounter::Count() = 0;
    }

    void TearDown() override
    {
        DestroyScene();
        MessageLog::Reset();
        ResetEnemyNotes();
        ResetGameStatics();
        SetMenuEventSource(nullptr);
        FakeMenuEvents::Get().Clear();
        FakeSceneLoads::Get().Clear();
        FakeAudioSources::Get().Clear();
        FakeControllers::Get().Clear();
        PlayerPrefs::DeleteAll();
        GetLoadedLevelState().dontDestroyIds.clear();
        m_Clock.reset();
        for (auto [object, slot] : m_Managers)
        {
            SetManagerInContext(slot, nullptr);
            DeleteObject(object);
        }
        // Memory of the engine's allocators goes back before they do.
        std::vector<std::pair<::Object*, int>>().swap(m_Managers);
        m_Log.reset();
        // The stand-ins off: a test of another fixture reaches the engine's bodies.
        RaycastCounter::Remove();
        PreferenceSaveCounter::Remove();
        FakeControllers::Remove();
        FakeAudioSources::Remove();
        FakeSceneLoads::Remove();
        EngineScriptStartup::StopEngine(m_Manager);
    }

    // ---- Scenes -----------------------------------------------------------------------
    // The scene the game believes is loaded.
    static void SetScene(const std::string& name) { FakeSceneLoads::Get().currentScene = name; }

    // Every game object and script component, roots first; the test's
    // clips too unless kept.
    static void DestroyScene(bool clipsToo = true)
    {
        if (clipsToo)
            EngineScriptStartup::DestroyScene({::AudioClip::kClassID});
        else
            EngineScriptStartup::DestroyScene();
    }

    // A scene load as the player does it: every object not kept across
    // loads goes, the new name is in force, then the survivors hear of it.
    void LoadScene(const std::string& name)
    {
        std::vector<::Object*> gameObjects;
        FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, true);
        std::vector<InstanceID> doomed;
        for (::Object* object : gameObjects)
        {
            Transform* transform = static_cast<GameObject*>(object)->GetTransform();
            if ((transform == nullptr || transform->GetParent() == nullptr) && !IsKeptAcrossLoads(object))
                doomed.push_back(object->GetInstanceID());
        }
        for (InstanceID id : doomed)
            if (::Object* root = FindLiveObject(id))
                DestroyObjectImmediate(root);
        SetScene(name);
        std::vector<::Object*> survivors;
        FindAllObjectsOfClass(GameObject::kClassID, &survivors, false);
        for (::Object* object : survivors)
        {
            Ref<E::GameObject> twin = Twin<E::GameObject>(object);
            Script([&] { twin->SendMessage(S("OnLevelWasLoaded"), Durnex::Box<int32_t>(1), E::SendMessageOptions::DontRequireReceiver); });
        }
    }

    static bool IsKeptAcrossLoads(::Object* object)
    {
        const std::vector<int32_t>& kept = GetLoadedLevelState().dontDestroyIds;
        return std::find(kept.begin(), kept.end(), object->GetInstanceID()) != kept.end();
    }

    // A new game object with a game component.
    template<class T>
    Ref<T> AddComponentOnNew(const char* objectName)
    {
        Ref<T> component;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(objectName));
            component = holder->AddComponent<T>();
        });
        return component;
    }

    // A level's session: the scene is named, the session made and started.
    Ref<LevelSession> StartLevel(const std::string& scene)
    {
        SetScene(scene);
        Ref<LevelSession> session;
        Script([&] { session = LevelSession::get_instance(); });
        Frame();
        return session;
    }

    // A clip of the given decoded length.
    Ref<E::AudioClip> MakeClip(const char* name, float seconds)
    {
        ::Object* clip = CreateObjectOfClass(::AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        clip->SetName(name);
        FakeAudioSources::Get().SetClipLength(clip->GetInstanceID(), seconds);
        return Twin<E::AudioClip>(clip);
    }

    template<class T>
    static Ref<T> Twin(::Object* object)
    {
        return Ref<T>(static_cast<T*>(static_cast<System::Object*>(GetOrCreateScriptObject(object))));
    }
    template<class T = ::Object>
    static T* Native(const Ref<E::Object>& scriptObject)
    {
        return static_cast<T*>(static_cast<::Object*>(GetScriptObjectNativePtr(scriptObject.Get())));
    }
    static InstanceID IdOf(const Ref<E::Object>& scriptObject) { return GetScriptObjectInstanceId(scriptObject.Get()); }

    // ---- Time and input ----------------------------------------------------------------
    void Frame() { m_Clock->Frame(); }
    void Run(float seconds) { m_Clock->Run(seconds); }
    double Now() const { return m_Clock->Now(); }

    // Holds a key through the input manager for the next reads.
    void SetKey(int32_t code, bool down)
    {
        m_Input->SetKeyState(code, down);
        m_Input->ProcessInput(0.02F);
    }
    // The input frame ends and the next one reads the keys afresh.
    void EndInputFrame()
    {
        m_Input->EndFrame();
        m_Input->ProcessInput(0.02F);
    }

    // ---- Script calls -------------------------------------------------------------------
    template<class Call>
    static void Script(Call&& call)
    {
        System::Exception* raised = DurnexTest::RaisedBy(call);
        EXPECT_EQ(raised, nullptr) << (raised != nullptr ? Durnex::StringToUtf8(raised->get_Message()) : std::string());
    }
    // The value a script call returns, run as Script runs it.
    template<class Call>
    static auto ScriptValue(Call&& call)
    {
        decltype(call()) value{};
        Script([&] { value = call(); });
        return value;
    }
    template<class Call>
    static System::Exception* Raised(Call&& call)
    {
        return DurnexTest::RaisedBy(call);
    }

    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<ManualGameClock> m_Clock;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;

private:
    ::Object* MakeManager(ClassID classId, int slot)
    {
        ::Object* manager = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(manager, nullptr);
        SetManagerInContext(slot, manager);
        m_Managers.push_back({manager, slot});
        return manager;
    }

    // The game's input names with the player suffix, as the project's input
    // settings define them.
    void DefineGameInput()
    {
        auto axis = [](const char* baseName, int32_t positive, int32_t negative) {
            InputAxis entry;
            entry.m_Name = std::string(baseName) + GameNames::kPlayerInputSuffix;
            entry.positiveButton = positive;
            entry.negativeButton = negative;
            entry.gravity = 1000.0F;
            entry.sensitivity = 1000.0F;
            return entry;
        };
        InputManager::Axes& axes = m_Input->GetAxes();
        axes.clear();
        axes.push_back(axis(GameNames::kHorizontalInput, kKeyRight, kKeyLeft));
        axes.push_back(axis(GameNames::kVerticalInput, 0, kKeyDown));
        axes.push_back(axis(GameNames::kJumpInput, kKeySpace, 0));
        axes.push_back(axis(GameNames::kMeleeInput, kKeyX, 0));
        axes.push_back(axis(GameNames::kShootInput, kKeyZ, 0));
    }

    DurnexManager* m_Manager = nullptr;
    ::Object* m_DelayedCalls = nullptr;
    std::vector<std::pair<::Object*, int>> m_Managers;
};
} // namespace GameTest
