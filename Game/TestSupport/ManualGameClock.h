#pragma once
// The game's clock under the test's hand: each frame moves the engine's time
// manager by a fixed step times the time scale (so scaled waits stand
// still at scale 0), then runs the frame's object-model steps in the player
// loop's order: delayed calls, Update, coroutines and delayed calls,
// LateUpdate, the end of the frame.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Misc/TimeManager.h"

class ManualGameClock
{
public:
    explicit ManualGameClock(TimeManager& time, float step = 0.02F) : m_Time(time), m_Step(step) {}

    float Step() const { return m_Step; }
    double Now() const { return m_Time.GetCurTime(); }

    void Frame() { Frame(m_Step); }
    void Frame(float seconds)
    {
        const double previous = m_Time.GetCurTime();
        // The frame count moves on; the time is then set by hand.
        m_Time.AdvanceFrameTime();
        m_Time.JumpToTime(previous);
        m_Time.JumpToTime(previous + static_cast<double>(seconds) * m_Time.GetTimeScale());
        RunDelayedCalls(RunBeforeFixedSteps);
        GetBehaviourManager().Update();
        RunDelayedCalls(RunAfterUpdate);
        GetLateBehaviourManager().Update();
        RunDelayedCalls(RunAfterUpdate);
        RunDelayedCalls(RunEndOfFrame);
    }
    // Frames of the fixed step covering `seconds` of unscaled time.
    void Run(float seconds)
    {
        const int frames = static_cast<int>(seconds / m_Step + 0.5F);
        for (int i = 0; i < frames; ++i)
            Frame();
    }

private:
    static void RunDelayedCalls(int32_t mask)
    {
        if (DelayedCallManager* manager = GetDelayedCallManager())
            manager->Update(mask);
    }

    TimeManager& m_Time;
    float m_Step;
};
