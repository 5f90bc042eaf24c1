#pragma once
// Script classes for the coroutine tests: the engine's yield classes with
// their real layouts (the seconds of a wait, the native pointer of a
// coroutine handle or an operation) over the common engine image, and a
// behaviour whose iterator methods note every step with the frame and the
// part of the frame it ran in. The fixture runs headless frames in the
// player loop's order on a test clock.
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/BaseObject/TestSupport/FrameDriver.h"
#include "Runtime/Durnex/Coroutine.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/BaseObject/Objects.h"

namespace CoroutineTest
{
using CommonClassesTest::EngineObjectLayout;
using Durnex::Enumerator;
using Durnex::Ref;

constexpr const char* kImageName = "CoroutineScripts.dll";

using ScriptComponentTest::LoggedExceptions;

// ---- The engine's yield classes --------------------------------------------
class YieldDirective : public System::Object
{
};
class WaitForSeconds : public YieldDirective
{
public:
    float m_Seconds;
    void ctor(float seconds) { m_Seconds = seconds; }
};
class WaitForFixedUpdate : public YieldDirective
{
};
class WaitForEndOfFrame : public YieldDirective
{
};
// The script's handle on a coroutine record; its finalizer makes the
// release call, as the engine's script class does.
class CoroutineHandle : public YieldDirective
{
public:
    void* m_Ptr;
    void Finalize() override
    {
        if (auto release = ResolveTypedInternalCall<void(System::Object*)>("OrvelEngine.Coroutine::ReleaseCoroutine()"))
            release(this);
    }
};
class AsyncOperationHandle : public System::Object
{
public:
    void* m_Ptr;
};

inline void RegisterEngineImage(Durnex::Image* image)
{
    using namespace Durnex;
    static const char* const kOwnNames[] = {"OrvelEngine.WaitForSeconds", "OrvelEngine.WaitForFixedUpdate",
                                            "OrvelEngine.WaitForEndOfFrame", "OrvelEngine.Coroutine",
                                            "OrvelEngine.AsyncOperation"};
    for (const char* name : kOwnNames)
        CommonClassesTest::LeftOut().insert(name);
    CommonClassesTest::RegisterEngineImage(image);
    for (const char* name : kOwnNames)
        CommonClassesTest::LeftOut().erase(name);

    ClassBuilder<YieldDirective>(image, "OrvelEngine", "YieldDirective").Build();
    ClassBuilder<WaitForSeconds>(image, "OrvelEngine", "WaitForSeconds")
        .Parent<YieldDirective>()
        .Field("m_Seconds", &WaitForSeconds::m_Seconds)
        .Constructor<&WaitForSeconds::ctor>()
        .Build();
    ClassBuilder<WaitForFixedUpdate>(image, "OrvelEngine", "WaitForFixedUpdate").Parent<YieldDirective>().Build();
    ClassBuilder<WaitForEndOfFrame>(image, "OrvelEngine", "WaitForEndOfFrame").Parent<YieldDirective>().Build();
    ClassBuilder<CoroutineHandle>(image, "OrvelEngine", "Coroutine")
        .Parent<YieldDirective>()
        .Field("m_Ptr", &CoroutineHandle::m_Ptr, {.flags = kFieldPrivate})
        .Build();
    ClassBuilder<AsyncOperationHandle>(image, "OrvelEngine", "AsyncOperation")
        .Field("m_Ptr", &AsyncOperationHandle::m_Ptr, {.flags = kFieldPrivate})
        .Build();
}

// ---- What the scripts did -------------------------------------------------------
// One step of a script: its name, the frame, and the part of the frame it ran
// in ("begin" before the fixed steps, "fixed1".. after each fixed step,
// "update" after the Update pass, "late" after the LateUpdate pass,
// "render" at the end of the frame, "outside" between frames).
struct Step
{
    std::string name;
    int32_t frame;
    std::string phase;
    bool operator==(const Step&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << "{" << step.name << ", " << step.frame << ", " << step.phase << "}";
}
inline std::vector<Step>& Steps()
{
    static std::vector<Step> s_Steps;
    return s_Steps;
}
inline std::string& Phase()
{
    static std::string s_Phase = "outside";
    return s_Phase;
}
inline const FakeTimeManager*& Clock()
{
    static const FakeTimeManager* s_Clock = nullptr;
    return s_Clock;
}
// Runs in every Update of a script, after the phase is set: tests act here.
inline std::function<void(int32_t instanceId)>& OnUpdate()
{
    static std::function<void(int32_t)> s_Hook;
    return s_Hook;
}
// What the waiting scripts yield: a pinned handle on a script object.
inline ScriptObjectHandle& Yielded()
{
    static ScriptObjectHandle s_Handle = 0;
    return s_Handle;
}
inline float& SecondsToWait()
{
    static float s_Seconds = 0;
    return s_Seconds;
}

// Runs in every step, after it is noted: tests act here.
inline std::function<void(const std::string& name)>& OnStep()
{
    static std::function<void(const std::string&)> s_Hook;
    return s_Hook;
}

inline void Note(const char* name)
{
    Steps().push_back({name, Clock() != nullptr ? Clock()->GetFrameCount() : 0, Phase()});
    if (OnStep())
        OnStep()(name);
}

class Runner : public EngineObjectLayout
{
public:
    void Update()
    {
        Phase() = "update";
        if (OnUpdate())
            OnUpdate()(m_InstanceID);
    }
    Enumerator YieldNull()
    {
        Note("A0");
        co_yield nullptr;
        Note("A1");
        co_yield nullptr;
        Note("A2");
    }
    Enumerator YieldNullToo()
    {
        Note("B0");
        co_yield nullptr;
        Note("B1");
        co_yield nullptr;
        Note("B2");
    }
    Enumerator WaitSeconds()
    {
        Note("S0");
        co_yield Durnex::New<WaitForSeconds>(SecondsToWait());
        Note("S1");
    }
    Enumerator WaitFixed()
    {
        Note("F0");
        co_yield Durnex::New<WaitForFixedUpdate>();
        Note("F1");
        co_yield Durnex::New<WaitForFixedUpdate>();
        Note("F2");
    }
    Enumerator WaitEndOfFrame()
    {
        Note("E0");
        co_yield Durnex::New<WaitForEndOfFrame>();
        Note("E1");
    }
    // Yields whatever the test put in Yielded(): another coroutine's handle
    // or an operation.
    Enumerator WaitYielded()
    {
        Note("W0");
        co_yield Ref<System::Object>(ObjectHandleTarget(Yielded()));
        Note("W1");
    }
    Enumerator WaitYieldedThenNull()
    {
        Note("X0");
        co_yield Ref<System::Object>(ObjectHandleTarget(Yielded()));
        Note("X1");
        co_yield nullptr;
        Note("X2");
    }
    // Yields whatever the test put in Yielded() `count` times over.
    Enumerator WaitYieldedTimes(int32_t count)
    {
        Note("R0");
        for (int32_t i = 0; i < count; ++i)
            co_yield Ref<System::Object>(ObjectHandleTarget(Yielded()));
        Note("R1");
    }
    Enumerator Throwing()
    {
        Note("T0");
        co_yield nullptr;
        Note("T1");
        Durnex::ThrowInvalidOperationException("step failed");
    }
    Enumerator NoYield()
    {
        Note("N0");
        co_return;
    }
    Enumerator TakesCount(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Note("C");
            co_yield nullptr;
        }
    }
    // A new wait of no seconds in each of `count` steps.
    Enumerator WaitsEachStep(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Note("C");
            co_yield Durnex::New<WaitForSeconds>(0.0f);
        }
    }
    // Not an iterator method: only called.
    int32_t Plain()
    {
        Note("Plain");
        return 7;
    }
};

class StartRoutine : public EngineObjectLayout
{
public:
    Enumerator Start()
    {
        Note("Start0");
        co_yield nullptr;
        Note("Start1");
    }
};

// An engine message handler that is an iterator method.
class Messenger : public EngineObjectLayout
{
public:
    Enumerator OnLevelWasLoaded(int32_t level)
    {
        Note(("L" + std::to_string(level)).c_str());
        co_yield nullptr;
        Note("Loaded");
    }
};

inline void RegisterScriptImage(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<Runner>(image, "", "Runner")
        .Parent(behaviour)
        .Method<&Runner::Update>("Update")
        .Method<&Runner::YieldNull>("YieldNull")
        .Method<&Runner::YieldNullToo>("YieldNullToo")
        .Method<&Runner::WaitSeconds>("WaitSeconds")
        .Method<&Runner::WaitFixed>("WaitFixed")
        .Method<&Runner::WaitEndOfFrame>("WaitEndOfFrame")
        .Method<&Runner::WaitYielded>("WaitYielded")
        .Method<&Runner::WaitYieldedThenNull>("WaitYieldedThenNull")
        .Method<&Runner::WaitYieldedTimes>("WaitYieldedTimes")
        .Method<&Runner::Throwing>("Throwing")
        .Method<&Runner::NoYield>("NoYield")
        .Method<&Runner::TakesCount>("TakesCount")
        .Method<&Runner::WaitsEachStep>("WaitsEachStep")
        .Method<&Runner::Plain>("Plain")
        .Build();
    ClassBuilder<StartRoutine>(image, "", "StartRoutine").Parent(behaviour).Method<&StartRoutine::Start>("Start").Build();
    ClassBuilder<Messenger>(image, "", "Messenger")
        .Parent(behaviour)
        .Method<&Messenger::OnLevelWasLoaded>("OnLevelWasLoaded")
        .Build();
}

// An operation that finishes when the test says so.
class FakeAsyncOperation : public AsyncOperation
{
public:
    bool HasFinished() const override { return m_Finished; }
    float ProgressFraction() const override { return m_Finished ? 1.0f : 0.0f; }
    void Finish()
    {
        m_Finished = true;
        InvokeCompletionCallback();
    }
    void SetFinished(bool finished) { m_Finished = finished; }

private:
    bool m_Finished = false;
};

class Fixture : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        StartScripts(&RegisterEngineImage, kImageName, &RegisterScriptImage);
        if (HasFatalFailure())
            return;
        RegisterEngineInternalCalls();
        m_DelayedCalls = static_cast<DelayedCallManager*>(
            CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_DelayedCalls, nullptr);
        SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        Clock() = &m_Clock;
        Steps().clear();
        Phase() = "outside";
        OnUpdate() = nullptr;
        OnStep() = nullptr;
        m_Frames.physicsStep = [this] { Phase() = "fixed" + std::to_string(++m_FixedSteps); };
        m_Frames.animation = [] { Phase() = "late"; };
        m_Frames.render = [] { Phase() = "render"; };
    }
    void TearDown() override
    {
        OnUpdate() = nullptr;
        OnStep() = nullptr;
        FreeObjectHandle(Yielded());
        Yielded() = 0;
        DeleteSceneObjects();
        SetManagerInContext(kDelayedCallManagerSlot, nullptr);
        DeleteObject(m_DelayedCalls);
        Clock() = nullptr;
        StopScripts();
    }

    void RunFrames(int count, bool rendering = true)
    {
        for (int i = 0; i < count; ++i)
        {
            Phase() = "begin";
            m_FixedSteps = 0;
            m_Frames.RunFrame(rendering);
            Phase() = "outside";
        }
    }

    static DurnexScript* ScriptFor(const char* className)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kImageName), "", className);
        EXPECT_NE(klass, nullptr) << className;
        return CreateDurnexScriptForClass(klass);
    }

    // An active game object with one script component of the class.
    DurnexBehaviour* MakeScripted(const char* className = "Runner")
    {
        GameObject& gameObject = MakeGameObject(className);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(ScriptFor(className)->GetInstanceID());
        gameObject.AddComponentInternal(behaviour);
        gameObject.Activate();
        return behaviour;
    }

    // The enumerator the iterator method of the name makes (no step runs).
    static ScriptingObjectPtr EnumeratorOf(DurnexBehaviour& behaviour, const char* method)
    {
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr enumerator = behaviour.CallMethodWithArgument(behaviour.FindScriptMethod(method), nullptr, &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_NE(enumerator, nullptr) << method;
        return enumerator;
    }

    // Starts the method by name, and drops the handle at once the way the
    // collector would finalize a handle the script ignored. Whether the
    // coroutine outlived its first step.
    static bool StartDropped(DurnexBehaviour& behaviour, const char* method, ScriptingObjectPtr argument = nullptr)
    {
        ScriptingObjectPtr handle = behaviour.StartCoroutineByName(method, argument);
        if (handle == nullptr)
            return false;
        static_cast<CoroutineHandle*>(handle)->Finalize();
        return true;
    }

    // A script operation object over the native operation.
    static ScriptingObjectPtr OperationObject(AsyncOperation* operation)
    {
        ScriptingObjectPtr object = NewScriptObject(Durnex::ClassOf<AsyncOperationHandle>());
        static_cast<AsyncOperationHandle*>(object)->m_Ptr = operation;
        return object;
    }
    static void YieldNext(ScriptingObjectPtr object)
    {
        FreeObjectHandle(Yielded());
        Yielded() = NewPinnedObjectHandle(object);
    }

    static std::vector<std::string> StepNames()
    {
        std::vector<std::string> names;
        for (const Step& step : Steps())
            names.push_back(step.name);
        return names;
    }
    static const Step* FindStep(const std::string& name)
    {
        for (const Step& step : Steps())
            if (step.name == name)
                return &step;
        return nullptr;
    }

    FakeTimeManager m_Clock;
    FrameDriver m_Frames{m_Clock};
    DelayedCallManager* m_DelayedCalls = nullptr;
    int m_FixedSteps = 0;
};
} // namespace CoroutineTest
