#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Managers.h"

// One clock: its time, the time before its last change and the step between.
struct TimeHolder
{
    double curTime = 0;
    double lastTime = 0;
    float deltaTime = 0;
    float smoothDeltaTime = 0;
    // Weight of the smoothing filter; 0 after a reset.
    float smoothingWeight = 0;
    float invDeltaTime = 0;
};

// 1 / delta when delta > 1e-5, else 1.
float SafeInverseDelta(float delta);

// The engine's clocks: the frame clock scripts read, the fixed-step clock of
// physics and FixedUpdate, the time scale and the frame count. The player
// loop advances it once per frame and asks it step by step whether a fixed
// step is due; during a fixed step every reader sees the fixed clock.
// Main thread only. Installs itself as the object model's clock.
class TimeManager : public GlobalGameManager, public TimeSource
{
    ORVEL_OBJECT_CLASS(TimeManager, GlobalGameManager, 5)
    ORVEL_OBJECT_TRANSFERS()
public:
    TimeManager(MemoryLabel label, ObjectCreationMode mode);
    ~TimeManager() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The manager in its slot, or null.
    static TimeManager* Get();

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;

    // Once per frame, from the player loop.
    virtual void AdvanceFrameTime();
    // Called until it answers false: each true is one fixed step to run,
    // with the fixed clock active while it runs.
    bool FixedStepDue();
    // Sets the frame clock to t; real time continues from there.
    void JumpToTime(double t);
    // Resets every clock; the next frame does not move time.
    void ClearClock();
    // The next frame moves time by one nominal step (after a pause).
    void MarkResumed();
    void MarkLevelLoaded();
    // Accepts 0-100 (both included); anything else, NaN included, is
    // refused with a logged error and the old scale stays.
    void ChangeTimeScale(float scale);
    // Real seconds since the last clock reset.
    double GetRealtimeSinceStart() const;

    // TimeSource: what the object model reads.
    double GetCurTime() const override { return m_ActiveTime.curTime; }
    int32_t GetFrameCount() const override { return m_FrameCount; }
    float GetFixedDeltaTime() const override { return m_FixedTime.deltaTime; }
    double GetLastFixedStepTime() const override { return m_FixedTime.curTime; }
    float GetActiveInverseDeltaTime() const override { return m_ActiveTime.invDeltaTime; }

    // The script-visible reads.
    float GetTime() const { return static_cast<float>(m_ActiveTime.curTime); }
    float GetTimeSinceLevelLoad() const override { return static_cast<float>(m_ActiveTime.curTime + m_LevelLoadOffset); }
    float GetDeltaTime() const override { return m_ActiveTime.deltaTime; }
    float GetUnscaledTime() const { return static_cast<float>(m_UnscaledTime); }
    float GetUnscaledDeltaTime() const override { return static_cast<float>(m_UnscaledDeltaTime); }
    float GetTimeScale() const override { return m_TimeScale; }
    float GetMaximumAllowedTimestep() const { return m_MaximumAllowedTimestep; }
    int32_t GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    bool IsInFixedStep() const override { return m_InFixedStep; }

    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }
    const TimeHolder& GetDynamicTime() const { return m_DynamicTime; }
    const TimeHolder& GetFixedTime() const { return m_FixedTime; }

    // "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The frame clock moves to t without the real-time re-anchoring.
    void MoveDynamicTime(double t);
    void ApplyDynamicSmoothing();

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrame;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrame;
    int32_t m_FrameCount;
    int32_t m_RenderedFrameCount;
    double m_ZeroTime;
    double m_RealZeroTime;
    double m_LevelLoadOffset;
    double m_UnscaledTime;
    double m_UnscaledDeltaTime;
    bool m_InFixedStep;
    float m_TimeScale;
    float m_MaximumAllowedTimestep;
};

// Registers the time script calls ("OrvelEngine.Time::get_time" ...) by name.
void RegisterTimeInternalCalls();
