#pragma once
// Script classes whose lifecycle methods write what they were called into
// one event log ("LifecycleScripts.dll", over the common engine image), and
// a fixture that starts the engine with the behaviour managers, the delayed
// call manager and a DurnexManager over both images, and runs headless
// frames in the player loop's order.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/BaseObject/TestSupport/FrameDriver.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"

namespace LifecycleTest
{
using CommonClassesTest::EngineObjectLayout;

constexpr const char* kImageName = "LifecycleScripts.dll";

// One script call: the engine object it ran for and the method's name.
struct Event
{
    int32_t instanceId;
    std::string name;
};
inline std::vector<Event>& Events()
{
    static std::vector<Event> s_Events;
    return s_Events;
}
// Runs inside every recorded call, after it is recorded: tests act here.
inline std::function<void(int32_t instanceId, const std::string& name)>& OnEvent()
{
    static std::function<void(int32_t, const std::string&)> s_Hook;
    return s_Hook;
}

// The engine's render texture with a C++ type of its own, so that an image
// filter's parameters name it.
class RenderTextureLayout : public EngineObjectLayout
{
};

class Script : public EngineObjectLayout
{
public:
    void Awake() { Note("Awake"); }
    void OnEnable() { Note("OnEnable"); }
    void Start() { Note("Start"); }
    void Main() { Note("Main"); }
    void Update() { Note("Update"); }
    void FixedUpdate() { Note("FixedUpdate"); }
    void LateUpdate() { Note("LateUpdate"); }
    void OnDisable() { Note("OnDisable"); }
    void OnDisableInternal() { Note("OnDisableINTERNAL"); }
    void OnDestroy() { Note("OnDestroy"); }
    void OnDidApplyAnimationProperties() { Note("OnDidApplyAnimationProperties"); }
    void OnRenderImage(Durnex::Ref<RenderTextureLayout>, Durnex::Ref<RenderTextureLayout>) { Note("OnRenderImage"); }
    void AwakeThrows()
    {
        Note("Awake");
        Durnex::ThrowInvalidOperationException("Awake failed");
    }
    void UpdateThrows()
    {
        Note("Update");
        Durnex::ThrowInvalidOperationException("Update failed");
    }
    void UpdateFailsNatively()
    {
        Note("Update");
        throw std::runtime_error("native trouble");
    }

private:
    void Note(const char* name)
    {
        const int32_t instanceId = m_InstanceID;
        Events().push_back({instanceId, name});
        if (OnEvent())
            OnEvent()(instanceId, name);
    }
};

typedef Durnex::ClassBuilder<Script> Builder;

inline void RegisterLifecycleEngineImage(Durnex::Image* image)
{
    CommonClassesTest::LeftOut().insert("OrvelEngine.RenderTexture");
    CommonClassesTest::RegisterEngineImage(image);
    CommonClassesTest::LeftOut().erase("OrvelEngine.RenderTexture");
    Durnex::Class* object = Durnex::FindClass(image, "OrvelEngine", "Object");
    Durnex::ClassBuilder<RenderTextureLayout>(image, "OrvelEngine", "RenderTexture").Parent(object).Build();
}

inline void RegisterLifecycleImage(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    Image* engine = FindOpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(engine, "OrvelEngine", "DurnexBehaviour");
    Class* scriptableObject = FindClass(engine, "OrvelEngine", "ScriptableObject");

    Builder(image, "", "Full")
        .Parent(behaviour)
        .Method<&Script::Awake>("Awake")
        .Method<&Script::OnEnable>("OnEnable")
        .Method<&Script::Start>("Start")
        .Method<&Script::FixedUpdate>("FixedUpdate")
        .Method<&Script::Update>("Update")
        .Method<&Script::LateUpdate>("LateUpdate")
        .Method<&Script::OnDisable>("OnDisable")
        .Method<&Script::OnDestroy>("OnDestroy")
        .Build();
    Builder(image, "", "OnlyStart").Parent(behaviour).Method<&Script::Start>("Start").Build();
    Builder(image, "", "MainAndStart")
        .Parent(behaviour)
        .Method<&Script::Start>("Start")
        .Method<&Script::Main>("Main")
        .Method<&Script::Update>("Update")
        .Build();
    Builder(image, "", "ThrowingAwake")
        .Parent(behaviour)
        .Method<&Script::AwakeThrows>("Awake")
        .Method<&Script::OnEnable>("OnEnable")
        .Method<&Script::Start>("Start")
        .Method<&Script::Update>("Update")
        .Method<&Script::OnDisable>("OnDisable")
        .Method<&Script::OnDestroy>("OnDestroy")
        .Build();
    Builder(image, "", "ImageFilter")
        .Parent(behaviour)
        .Method<&Script::Awake>("Awake")
        .Method<&Script::OnEnable>("OnEnable")
        .Method<&Script::OnRenderImage>("OnRenderImage")
        .Method<&Script::OnDisable>("OnDisable")
        .Build();
    Builder(image, "", "ThrowingUpdate").Parent(behaviour).Method<&Script::UpdateThrows>("Update").Build();
    Builder(image, "", "NativeFailingUpdate").Parent(behaviour).Method<&Script::UpdateFailsNatively>("Update").Build();
    Builder(image, "", "UpdateA").Parent(behaviour).Method<&Script::Update>("Update").Build();
    Builder(image, "", "UpdateB").Parent(behaviour).Method<&Script::Update>("Update").Build();
    Builder(image, "", "Animated")
        .Parent(behaviour)
        .Method<&Script::Awake>("Awake")
        .Method<&Script::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties")
        .Build();
    Builder(image, "", "Settings")
        .Parent(scriptableObject)
        .Method<&Script::Awake>("Awake")
        .Method<&Script::OnEnable>("OnEnable")
        .Method<&Script::OnDisable>("OnDisable")
        .Method<&Script::OnDisableInternal>("OnDisableINTERNAL")
        .Method<&Script::OnDestroy>("OnDestroy")
        .Build();
}

using ScriptComponentTest::LoggedException;
using ScriptComponentTest::LoggedExceptions;
using ScriptComponentTest::RecordException;

// Script call names, in the order they were made (see Fixture::EventsOf).
typedef std::vector<std::string> Names;

class Fixture : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        StartScripts(&RegisterLifecycleEngineImage, kImageName, &RegisterLifecycleImage);
        if (HasFatalFailure())
            return;
        m_DelayedCalls = static_cast<DelayedCallManager*>(
            CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_DelayedCalls, nullptr);
        SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        Events().clear();
        OnEvent() = nullptr;
    }
    void TearDown() override
    {
        OnEvent() = nullptr;
        DeleteSceneObjects();
        SetManagerInContext(kDelayedCallManagerSlot, nullptr);
        DeleteObject(m_DelayedCalls);
        StopScripts();
    }

    // A script asset of a class of the test image, with its execution order.
    static DurnexScript* ScriptFor(const char* className, int executionOrder = 0)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kImageName), "", className);
        EXPECT_NE(klass, nullptr) << className;
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        if (script != nullptr)
            script->SetExecutionOrder(executionOrder);
        return script;
    }

    // A script component with the script of `className` on `gameObject`,
    // enabled or disabled as it was saved.
    static DurnexBehaviour* AddScript(GameObject& gameObject, DurnexScript* script, bool enabled = true)
    {
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        behaviour->SetEnabled(enabled);
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }

    // A loaded game object with one script component, then woken.
    DurnexBehaviour* LoadScriptedObject(const char* className, bool enabled = true, int executionOrder = 0)
    {
        GameObject& gameObject = MakeGameObject(className);
        DurnexBehaviour* behaviour = AddScript(gameObject, ScriptFor(className, executionOrder), enabled);
        gameObject.Activate();
        return behaviour;
    }

    // Destruction as the engine does it: deactivated for destruction, told,
    // then every component and the game object deleted.
    void Destroy(GameObject& gameObject)
    {
        ForgetGameObject(gameObject);
        gameObject.Deactivate(kDestroyDeactivateMode);
        ScriptComponentTest::DeleteWithComponents(gameObject);
    }

    // The names of the script calls made for `object`, in order.
    static std::vector<std::string> EventsOf(const Object* object)
    {
        std::vector<std::string> names;
        for (const Event& event : Events())
            if (event.instanceId == object->GetInstanceID())
                names.push_back(event.name);
        return names;
    }
    static int CountEvents(const Object* object, const std::string& name)
    {
        int count = 0;
        for (const std::string& each : EventsOf(object))
            count += each == name ? 1 : 0;
        return count;
    }

    static constexpr DeactivateMode kDestroyDeactivateMode = kDeactivateBeforeDestroyingGameObject;

    FakeTimeManager m_Clock;
    FrameDriver m_Frames{m_Clock};
    DelayedCallManager* m_DelayedCalls = nullptr;
};
} // namespace LifecycleTest
