#pragma once
// Test stand-in for the time manager's clock: a frame clock, a fixed-step
// clock that is the active one during fixed steps, and a frame count, all
// set by the test. Installed as the clock while it lives.
#include <cstdint>
#include "Runtime/BaseObject/TimeSource.h"

class FakeTimeManager : public TimeSource
{
public:
    FakeTimeManager() { SetTimeSource(this); }
    ~FakeTimeManager() { RemoveTimeSource(this); }
    FakeTimeManager(const FakeTimeManager&) = delete;
    FakeTimeManager& operator=(const FakeTimeManager&) = delete;

    double GetCurTime() const override { return m_InFixedStep ? m_FixedTime : m_FrameTime; }
    int32_t GetFrameCount() const override { return m_FrameCount; }
    float GetFixedDeltaTime() const override { return m_FixedDeltaTime; }
    double GetLastFixedStepTime() const override { return m_FixedTime; }
    float GetActiveInverseDeltaTime() const override { return m_InFixedStep ? 1.0f / m_FixedDeltaTime : m_FrameInverseDelta; }

    float GetDeltaTime() const override { return m_InFixedStep ? m_FixedDeltaTime : m_DeltaTime; }
    float GetUnscaledDeltaTime() const override { return m_UnscaledDeltaTime; }
    float GetTimeScale() const override { return m_TimeScale; }
    // The frame's scaled and real steps and the time scale.
    void SetDeltaTime(float seconds) { m_DeltaTime = seconds; }
    void SetUnscaledDeltaTime(float seconds) { m_UnscaledDeltaTime = seconds; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }

    void SetTime(double seconds) { m_FrameTime = seconds; }
    double GetFrameTime() const { return m_FrameTime; }
    void SetFixedTime(double seconds) { m_FixedTime = seconds; }
    double GetFixedTime() const { return m_FixedTime; }
    void SetFrameCount(int32_t frame) { m_FrameCount = frame; }
    void SetFixedDeltaTime(float seconds) { m_FixedDeltaTime = seconds; }
    // What the active clock reports as 1 / delta outside fixed steps.
    void SetFrameInverseDelta(float inverse) { m_FrameInverseDelta = inverse; }
    // While set, the fixed-step clock is the active one.
    void SetInFixedStep(bool inFixedStep) { m_InFixedStep = inFixedStep; }
    bool IsInFixedStep() const override { return m_InFixedStep; }
    // The current time plus the offset, as the time manager adds its level-load offset.
    float GetTimeSinceLevelLoad() const override { return static_cast<float>(GetCurTime() + m_LevelLoadOffset); }
    void SetLevelLoadOffset(double seconds) { m_LevelLoadOffset = seconds; }

private:
    float m_DeltaTime = 0;
    float m_UnscaledDeltaTime = 0;
    float m_TimeScale = 1;
    double m_FrameTime = 0;
    double m_FixedTime = 0;
    double m_LevelLoadOffset = 0;
    int32_t m_FrameCount = 0;
    float m_FixedDeltaTime = 0.02f;
    float m_FrameInverseDelta = 60.0f;
    bool m_InFixedStep = false;
};
