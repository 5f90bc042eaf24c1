#pragma once
#include "Runtime/Misc/MonotonicClockSource.h"

// The clock of a "-fastframes" run: the engine's real time stands still
// between frames and moves by one fixed step before each frame, so a run's
// frames see the same times whatever the machine's speed (and whether the
// frames are paced or run back to back). Installed as the time manager's
// clock source for its lifetime. Main thread only.
class FixedFrameClock : public MonotonicClockSource
{
public:
    explicit FixedFrameClock(double frameSeconds);
    ~FixedFrameClock();
    FixedFrameClock(const FixedFrameClock&) = delete;
    FixedFrameClock& operator=(const FixedFrameClock&) = delete;

    double NowSeconds() override { return m_Now; }
    // One frame's step, before the frame runs.
    void AdvanceFrame();

private:
    double m_FrameSeconds;
    // Frames since the start: the time is frames x step, never a running sum
    // whose rounding would drift.
    unsigned long long m_Frames = 0;
    double m_Now;
};
