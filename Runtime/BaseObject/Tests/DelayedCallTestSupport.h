#pragma once
// The engine started with the delayed-call manager in its slot, a test
// clock, objects for calls to belong to, and calls that write what happens
// to them into one event log.
#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/DelayedCallManager.h"
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"

namespace delayedcalltest
{
// One queued call of a test: its name goes to the log when it runs and
// "<name> cleanup" when its cleanup runs; `action` runs inside the callback.
struct TestCall
{
    std::string name;
    std::function<void(Object*)> action;
    std::vector<std::string>* log = nullptr;
};

inline void RunTestCall(Object* object, void* userData)
{
    TestCall* call = static_cast<TestCall*>(userData);
    call->log->push_back(call->name);
    if (call->action)
        call->action(object);
}

// The same, under another callback identity (as the coroutine step and the
// web-request polling are two callbacks of one behaviour).
inline void RunOtherTestCall(Object* object, void* userData)
{
    RunTestCall(object, userData);
}

inline void CleanUpTestCall(void* userData)
{
    TestCall* call = static_cast<TestCall*>(userData);
    call->log->push_back(call->name + " cleanup");
}

// Cancels only the call whose user data is the argument.
inline int IsThisCall(void* userData, void* argument)
{
    return userData == argument ? 1 : 0;
}
} // namespace delayedcalltest

class DelayedCallFixture : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    typedef delayedcalltest::TestCall TestCall;

    void SetUp() override
    {
        RuntimeInitialize();
        EditorExtension::RegisterClassCallbacks();
        DelayedCallManager::RegisterClassCallbacks();
        InstallMoreClassCallbacks();
        CallAllClassRegistrations();
        CallAllClassInits();
        manager = static_cast<DelayedCallManager*>(
            CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(manager, nullptr);
        SetManagerInContext(kDelayedCallManagerSlot, manager);
        owner = NewOwner();
    }

    void TearDown() override
    {
        DeleteObject(manager);
        manager = nullptr;
        CallAllClassCleanups();
    }

    // Fixtures that need more classes add their callbacks here.
    virtual void InstallMoreClassCallbacks() {}

public:
    // Open to the tables of cases, whose actions get the fixture.

    InstanceID NewOwner()
    {
        return CreateObjectOfClass(EditorExtension::kClassID, 0, kMemBaseObject, kCreateObjectDefault)->GetInstanceID();
    }

    // A call named `name` whose callback runs `action`; it lives as long as
    // the test.
    TestCall* NewCall(const std::string& name, std::function<void(Object*)> action = nullptr)
    {
        calls.push_back(TestCall{name, std::move(action), &log});
        return &calls.back();
    }

    // Queues a call of the owner on the test callback, with a cleanup.
    TestCall* Schedule(const std::string& name, int32_t mode, float delay, float repeatRate = 0,
                       std::function<void(Object*)> action = nullptr)
    {
        return ScheduleFor(owner, name, mode, delay, repeatRate, std::move(action));
    }
    TestCall* ScheduleFor(InstanceID object, const std::string& name, int32_t mode, float delay, float repeatRate = 0,
                          std::function<void(Object*)> action = nullptr)
    {
        TestCall* call = NewCall(name, std::move(action));
        manager->ScheduleDelayedCall(&delayedcalltest::RunTestCall, object, call, &delayedcalltest::CleanUpTestCall,
                                     mode, delay, repeatRate);
        return call;
    }

    void Cancel(TestCall* call)
    {
        manager->CancelCalls(owner, &delayedcalltest::RunTestCall, &delayedcalltest::IsThisCall, call);
    }

    // Moves the clock on by `seconds` and runs the manager once.
    void RunAfter(double seconds, int32_t mask)
    {
        clock.SetTime(clock.GetFrameTime() + seconds);
        manager->Update(mask);
    }

    // The log since the last look, then cleared.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    FakeTimeManager clock;
    DelayedCallManager* manager = nullptr;
    InstanceID owner = 0;
    std::vector<std::string> log;
    std::deque<TestCall> calls;
};
