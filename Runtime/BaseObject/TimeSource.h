#pragma once
#include <cstdint>

// The game clock as the object model reads it. The time manager sits above
// this library, so it installs itself here when it is created and removes
// itself when it goes; delayed calls read the clock only through this.
class TimeSource
{
public:
    // The active clock's current time in seconds: the frame clock during the
    // frame, the fixed-step clock during fixed steps (what scripts see).
    virtual double GetCurTime() const = 0;
    // Incremented once at the start of every frame's time advance.
    virtual int32_t GetFrameCount() const = 0;
    // The fixed step's length in seconds (the time manager's default 0.02
    // for a clock that has no fixed step).
    virtual float GetFixedDeltaTime() const { return 0.02f; }
    // When the last fixed step ran: the fixed-step clock's time.
    virtual double GetLastFixedStepTime() const { return 0.0; }
    // 1 / the active clock's step: the fixed step's inside a fixed step,
    // else the frame's.
    virtual float GetActiveInverseDeltaTime() const { return 1.0f / GetFixedDeltaTime(); }
    // The active clock's step in seconds (scaled by the time scale).
    virtual float GetDeltaTime() const { return 0.0f; }
    // Real seconds between the last two frames, whatever the time scale.
    virtual float GetUnscaledDeltaTime() const { return 0.0f; }
    virtual float GetTimeScale() const { return 1.0f; }
    // Whether a fixed step is running now.
    virtual bool IsInFixedStep() const { return false; }
    // Seconds since the current level was loaded (what scripts read as the
    // time since level load); the current time for a clock without levels.
    virtual float GetTimeSinceLevelLoad() const { return static_cast<float>(GetCurTime()); }

protected:
    ~TimeSource() = default;
};

// Installs the clock (null uninstalls). The source must outlive its
// installation.
void SetTimeSource(TimeSource* source);
// Uninstalls the clock only when it is the installed one, so a clock going
// away never removes its successor.
void RemoveTimeSource(TimeSource* source);
TimeSource* GetTimeSource();

// Time 0 and frame 0 while no clock is installed.
double GetActiveClockTime();
int32_t GetActiveFrameCount();
