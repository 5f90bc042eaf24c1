#pragma once
// The rhythm of the player's frames for benchmarks that step the preload
// manager frame by frame. Between two frames the player's main thread is
// asleep in its run loop until the display link's next tick; a loop that
// stepped back to back would instead spin on the main thread's processor,
// which the loading thread may share (two halves of one core), and slow the
// very read the frames wait for.
#include <chrono>
#include "Platform/UIKit/RunLoop.h"

namespace TestSupport
{
class PacedFrames
{
public:
    explicit PacedFrames(std::chrono::nanoseconds period) : m_Period(period), m_Next(RunLoop::Clock::now() + period) {}

    // Asleep in the main run loop until the next frame is due. As with the
    // display link, a frame that ran past a tick waits for the next one: the
    // ticks it missed are dropped, never made up.
    void WaitForNextFrame()
    {
        const RunLoop::Clock::time_point now = RunLoop::Clock::now();
        if (m_Next <= now)
            m_Next += ((now - m_Next) / m_Period + 1) * m_Period;
        RunLoop::Main().RunUntil(m_Next);
        m_Next += m_Period;
    }

private:
    RunLoop::Clock::duration m_Period;
    RunLoop::Clock::time_point m_Next;
};
} // namespace TestSupport
