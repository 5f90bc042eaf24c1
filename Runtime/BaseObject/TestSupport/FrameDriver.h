#pragma once
// Runs frames of the player loop's object-model steps on the test clock,
// in the loop's order, until the player loop itself exists:
//   advance the clock and the frame count; delayed calls (mask 4);
//   per fixed step: FixedUpdate pass, physics, delayed calls (mask 1);
//   Update pass, delayed calls (mask 2); animation;
//   LateUpdate pass, delayed calls (mask 2); UpdateManager pass;
//   when rendering: render, delayed calls (mask 32).
// The behaviour managers must exist (Behaviour's class init); the delayed
// calls run on the manager in its slot, when there is one.
#include <functional>
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/DelayedCallManager.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"

class FrameDriver
{
public:
    explicit FrameDriver(FakeTimeManager& clock, double deltaTime = 0.02, double fixedDeltaTime = 0.02)
        : m_Clock(clock), m_DeltaTime(deltaTime), m_FixedDeltaTime(fixedDeltaTime)
    {
    }

    // Work of other subsystems at its place in the frame; empty by default.
    std::function<void()> physicsStep;
    std::function<void()> animation;
    std::function<void()> render;

    void SetDeltaTime(double seconds) { m_DeltaTime = seconds; }
    void SetFixedDeltaTime(double seconds) { m_FixedDeltaTime = seconds; }

    void RunFrame(bool rendering = true)
    {
        m_Clock.SetFrameCount(m_Clock.GetFrameCount() + 1);
        m_Clock.SetTime(m_Clock.GetFrameTime() + m_DeltaTime);
        RunDelayedCalls(RunBeforeFixedSteps);

        // The fixed clock catches up with the frame clock in whole steps.
        while (m_FixedDeltaTime > 0 && m_Clock.GetFixedTime() + m_FixedDeltaTime <= m_Clock.GetFrameTime())
        {
            m_Clock.SetFixedTime(m_Clock.GetFixedTime() + m_FixedDeltaTime);
            m_Clock.SetInFixedStep(true);
            GetFixedBehaviourManager().Update();
            Call(physicsStep);
            RunDelayedCalls(RunAfterFixedStep);
            m_Clock.SetInFixedStep(false);
        }

        GetBehaviourManager().Update();
        RunDelayedCalls(RunAfterUpdate);
        Call(animation);
        GetLateBehaviourManager().Update();
        RunDelayedCalls(RunAfterUpdate);
        GetUpdateManager().Update();

        if (rendering)
        {
            Call(render);
            RunDelayedCalls(RunEndOfFrame);
        }
    }

    void RunFrames(int count, bool rendering = true)
    {
        for (int i = 0; i < count; ++i)
            RunFrame(rendering);
    }

private:
    static void Call(const std::function<void()>& step)
    {
        if (step)
            step();
    }
    static void RunDelayedCalls(int32_t mask)
    {
        if (DelayedCallManager* manager = GetDelayedCallManager())
            manager->Update(mask);
    }

    FakeTimeManager& m_Clock;
    double m_DeltaTime;
    double m_FixedDeltaTime;
};
