#pragma once
// The player's classes registered and initialised (which builds the key-name
// tables), and the time and input managers made and put in their slots.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/MonotonicClockSource.h"
#include "Runtime/Misc/TestSupport/VirtualClock.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Misc/TimeManager.h"

namespace player_test
{
using ::VirtualClock;

inline void StartPlayerClasses()
{
    RuntimeInitialize();
    RegisterPlayerClasses();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    InitManagerSlots();
    CallAllClassInits();
}

template<class T>
T* MakeManager(int slot)
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_NE(object, nullptr);
    SetManagerInContext(slot, object);
    return static_cast<T*>(object);
}

// The player classes, a virtual clock, and a time manager in its slot.
class TimeManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartPlayerClasses();
        m_Time = MakeManager<TimeManager>(kTimeManagerSlot);
        ASSERT_NE(m_Time, nullptr);
    }
    void TearDown() override
    {
        DeleteObject(m_Time);
        ShutdownEngine();
    }

    // One frame that ended `seconds` after the previous one.
    void Frame(double seconds)
    {
        m_Clock.Advance(seconds);
        m_Time->AdvanceFrameTime();
    }
    // Fixed steps due after the frame advance.
    int CountFixedSteps()
    {
        int steps = 0;
        while (m_Time->FixedStepDue() && steps < 1000000)
            ++steps;
        return steps;
    }

    VirtualClock m_Clock;
    TimeManager* m_Time = nullptr;
};

// The player classes and an input manager in its slot.
class InputManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartPlayerClasses();
        m_Input = MakeManager<InputManager>(kInputManagerSlot);
        ASSERT_NE(m_Input, nullptr);
    }
    void TearDown() override
    {
        DeleteObject(m_Input);
        ShutdownEngine();
    }

    InputManager& Input() { return *m_Input; }

    InputManager* m_Input = nullptr;
};
} // namespace player_test
