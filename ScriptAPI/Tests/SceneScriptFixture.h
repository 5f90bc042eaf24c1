#pragma once
// The player's start-up with the engine image and a game image of C++
// script code ("SceneScripts.dll") whose behaviours build and search scenes
// through the engine's own script classes, as game code does.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/Transform.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"

namespace SceneTest
{
using DurnexTest::RaisedBy;
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr const char* kGameImage = "SceneScripts.dll";

// Counts the messages it receives and remembers the last argument.
class Pinger : public E::DurnexBehaviour
{
public:
    int32_t pings;
    int32_t pokes;
    Ref<System::Object> lastValue;
    void OnPing(Ref<System::Object> value)
    {
        ++pings;
        lastValue = value;
    }
    void OnPoke() { ++pokes; }
};

class Marker : public E::DurnexBehaviour
{
};

// A script-made asset.
// A component that links to a child of its own game object.
class Gauge : public E::DurnexBehaviour
{
public:
    Ref<E::Transform> fill;
    int32_t steps = 0;
};

class Notebook : public E::ScriptableObject
{
};

// Methods for delayed calls and coroutines by name; each counts its calls.
class Invoker : public E::DurnexBehaviour
{
public:
    int32_t ticks;
    int32_t others;
    int32_t argumentCalls;
    int32_t failures;
    int32_t steps;
    int32_t valueStarts;
    Ref<System::Object> lastValue;
    void Tick() { ++ticks; }
    void Other() { ++others; }
    void TakesArgument(int32_t) { ++argumentCalls; }
    void Fails()
    {
        ++failures;
        Durnex::ThrowInvalidOperationException("invoked method failed");
    }
    // Two frames long; each step counts.
    Durnex::Enumerator Counting()
    {
        ++steps;
        co_yield nullptr;
        ++steps;
        co_yield nullptr;
        ++steps;
    }
    Durnex::Enumerator WithValue(Ref<System::Object> value)
    {
        ++valueStarts;
        lastValue = value;
        co_yield nullptr;
    }
};

inline void RegisterSceneScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<Pinger>(image, "", "Pinger")
        .Parent<E::DurnexBehaviour>()
        .Field("pings", &Pinger::pings)
        .Field("pokes", &Pinger::pokes)
        .Field("lastValue", &Pinger::lastValue)
        .Method<&Pinger::OnPing>("OnPing")
        .Method<&Pinger::OnPoke>("OnPoke")
        .Build();
    ClassBuilder<Marker>(image, "", "Marker").Parent<E::DurnexBehaviour>().Build();
    ClassBuilder<Gauge>(image, "", "Gauge").Parent<E::DurnexBehaviour>().Field("fill", &Gauge::fill).Field("steps", &Gauge::steps).Build();
    ClassBuilder<Notebook>(image, "", "Notebook").Parent<E::ScriptableObject>().Build();
    ClassBuilder<Invoker>(image, "", "Invoker")
        .Parent<E::DurnexBehaviour>()
        .Field("ticks", &Invoker::ticks)
        .Field("others", &Invoker::others)
        .Field("argumentCalls", &Invoker::argumentCalls)
        .Field("failures", &Invoker::failures)
        .Field("steps", &Invoker::steps)
        .Field("valueStarts", &Invoker::valueStarts)
        .Field("lastValue", &Invoker::lastValue)
        .Method<&Invoker::Tick>("Tick")
        .Method<&Invoker::Other>("Other")
        .Method<&Invoker::TakesArgument>("TakesArgument")
        .Method<&Invoker::Fails>("Fails")
        .Method<&Invoker::Counting>("Counting")
        .Method<&Invoker::WithValue>("WithValue")
        .Build();
}

inline Ref<System::String> S(const char* text)
{
    return Durnex::NewString(text);
}

template<class T>
Ref<System::Type> TypeOf()
{
    return Durnex::TypeOf<T>();
}

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWithGameImage(kGameImage, &RegisterSceneScripts));
        // The built-in tags and layers, as the project settings give them.
        RegisterDefaultTagsAndLayers();
        ASSERT_EQ(TagNameToId("Player"), 6);
    }
    // What SetUp does, for a fixture with a game image of its own.
    void StartWithGameImage(const char* image, Durnex::ImageRegistration registration)
    {
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(image, registration));
        m_Manager = EngineScriptStartup::InstallScriptManager(image);
        // Waking the manager installs its own log hook: listen again from here on.
        m_StartupMessages = m_Log->Messages();
        m_Log.reset();
        m_Log.emplace();
        m_Clock.emplace();
        if (GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(m_DelayedCalls, nullptr);
            SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
    }
    void TearDown() override
    {
        DestroyScene();
        if (m_DelayedCalls != nullptr)
        {
            SetManagerInContext(kDelayedCallManagerSlot, nullptr);
            DeleteObject(m_DelayedCalls);
        }
        m_Clock.reset();
        m_Log.reset();
        // Memory of the engine's allocators goes back before they do.
        std::vector<std::string>().swap(m_StartupMessages);
        EngineScriptStartup::StopEngine(m_Manager);
    }

    // The scene first: script components release their caches into the manager.
    static void DestroyScene() { EngineScriptStartup::DestroyScene(); }

    static std::string ClassNameOf(System::Exception* exception)
    {
        if (exception == nullptr)
            return "(none)";
        Durnex::Class* klass = Durnex::ObjectClass(exception);
        return std::string(Durnex::ClassNamespace(klass)) + "." + Durnex::ClassName(klass);
    }
    static std::string MessageOf(System::Exception* exception)
    {
        return exception != nullptr ? Durnex::StringToUtf8(exception->get_Message()) : std::string("(none)");
    }
    // Runs script code; any script exception fails the test with its text.
    template<class Call>
    static void Script(Call&& call)
    {
        System::Exception* raised = RaisedBy(call);
        EXPECT_EQ(raised, nullptr) << ClassNameOf(raised) << ": " << MessageOf(raised);
    }

    // The engine object behind a script object.
    template<class T = ::Object>
    static T* Native(const Ref<E::Object>& scriptObject)
    {
        return static_cast<T*>(static_cast<::Object*>(GetScriptObjectNativePtr(scriptObject.Get())));
    }

    static void RunDelayedCalls() { GetDelayedCallManager()->Update(0xFF); }

    DurnexManager* m_Manager = nullptr;
    ::Object* m_DelayedCalls = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    std::vector<std::string> m_StartupMessages;
    std::optional<FakeTimeManager> m_Clock;
};
} // namespace SceneTest
