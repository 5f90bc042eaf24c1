/*
 * Gives the engine a time that starts at 1000 seconds and moves only through AdvanceFrame: with a
 * 0.02 second step, three calls give 1000.06.
 */
#include "Classes/Orvel/FixedFrameClock.h"

namespace
{
// Away from 0, as a machine's monotonic clock is.
constexpr double kStartSeconds = 1000.0;
} // namespace

FixedFrameClock::FixedFrameClock(double frameSeconds)
    : m_FrameSeconds(frameSeconds), m_Now(kStartSeconds)
{
    SetMonotonicClockSource(this);
}

FixedFrameClock::~FixedFrameClock()
{
    SetMonotonicClockSource(nullptr);
}

void FixedFrameClock::AdvanceFrame()
{
    ++m_Frames;
    m_Now = kStartSeconds + static_cast<double>(m_Frames) * m_FrameSeconds;
}
