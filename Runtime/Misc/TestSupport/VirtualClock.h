#pragma once
// A clock for the time manager's real time that moves only when told to.
#include "Runtime/Misc/MonotonicClockSource.h"

class VirtualClock : public MonotonicClockSource
{
public:
    VirtualClock() { SetMonotonicClockSource(this); }
    ~VirtualClock() { SetMonotonicClockSource(nullptr); }
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    double NowSeconds() override { return m_Now; }
    void Advance(double seconds) { m_Now += seconds; }

private:
    // Far from 0 so that a clock read as "since start" would show.
    double m_Now = 1000.0;
};
