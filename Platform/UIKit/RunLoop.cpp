#include "Platform/UIKit/RunLoop.h"
#include <algorithm>
#include <thread>

namespace
{
RunLoop::Clock::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<RunLoop::Clock::duration>(std::chrono::duration<double>(seconds < 0 ? 0 : seconds));
}
} // namespace

RunLoop& RunLoop::Main()
{
    static RunLoop s_Main;
    return s_Main;
}

void RunLoop::DispatchAsync(Block block)
{
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        m_Queue.push_back(std::move(block));
    }
    m_QueueWake.notify_one();
}

void RunLoop::PerformAfterDelay(double seconds, Block block)
{
    m_Timed.push_back({m_NextToken++, Clock::now() + Seconds(seconds), {}, false, std::move(block)});
}

int64_t RunLoop::AddTimer(double intervalSeconds, bool repeats, Block block)
{
    const int64_t token = m_NextToken++;
    m_Timed.push_back({token, Clock::now() + Seconds(intervalSeconds), Seconds(intervalSeconds), repeats, std::move(block)});
    return token;
}

void RunLoop::RemoveTimer(int64_t token)
{
    m_Timed.erase(std::remove_if(m_Timed.begin(), m_Timed.end(), [token](const Timed& timed) { return timed.token == token; }),
                  m_Timed.end());
}

int RunLoop::RunOnce()
{
    int ran = 0;
    // Blocks queued while these run wait for the next turn. An empty vector
    // holds no storage, so an idle turn allocates nothing and leaves the
    // queue holding nothing (a deque allocates even when empty).
    std::vector<Block> queued;
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        queued.swap(m_Queue);
    }
    for (Block& block : queued)
    {
        block();
        ++ran;
    }
    // A source may remove sources while it runs.
    const std::vector<std::pair<int64_t, Source>> sources = m_Sources;
    for (const auto& source : sources)
    {
        const int64_t token = source.first;
        if (std::any_of(m_Sources.begin(), m_Sources.end(), [token](const auto& installed) { return installed.first == token; }))
            ran += source.second();
    }
    const Clock::time_point now = Clock::now();
    // Timers and performs that are due, in due order; one firing each.
    std::vector<int64_t> due;
    for (const Timed& timed : m_Timed)
        if (timed.due <= now)
            due.push_back(timed.token);
    for (int64_t token : due)
    {
        auto found = std::find_if(m_Timed.begin(), m_Timed.end(), [token](const Timed& timed) { return timed.token == token; });
        if (found == m_Timed.end())
            continue;
        Block block = found->block;
        if (found->repeats)
            found->due = std::max(found->due + found->interval, now);
        else
            m_Timed.erase(found);
        block();
        ++ran;
    }
    const std::vector<CADisplayLink*> links = m_Links;
    for (CADisplayLink* link : links)
    {
        if (std::find(m_Links.begin(), m_Links.end(), link) != m_Links.end() && link->TickIfDue(Clock::now()))
            ++ran;
    }
    return ran;
}

RunLoop::Clock::time_point RunLoop::NextDue()
{
    Clock::time_point next = Clock::time_point::max();
    for (const Timed& timed : m_Timed)
        next = std::min(next, timed.due);
    for (const CADisplayLink* link : m_Links)
        if (!link->m_Paused)
            next = std::min(next, link->NextTick());
    return next;
}

void RunLoop::RunUntil(Clock::time_point deadline)
{
    while (Clock::now() < deadline && !m_Stopped)
    {
        RunOnce();
        if (m_Stopped)
            break;
        Clock::time_point wake = std::min(NextDue(), deadline);
        if (!m_Sources.empty())
            wake = std::min(wake, Clock::now() + Seconds(kSourcePollInterval));
        std::unique_lock<std::mutex> lock(m_QueueLock);
        if (m_Queue.empty() && Clock::now() < wake)
        {
            ++m_Waits;
            m_QueueWake.wait_until(lock, wake, [this] { return !m_Queue.empty(); });
        }
    }
}

// The storage goes too: the main loop lives as long as the process, and a
// test's engine run that made a block must be the one that frees it.
void RunLoop::Reset()
{
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        std::vector<Block>().swap(m_Queue);
    }
    std::vector<Timed>().swap(m_Timed);
    std::vector<std::pair<int64_t, Source>>().swap(m_Sources);
    m_Stopped = false;
    m_Waits = 0;
    for (CADisplayLink* link : m_Links)
        link->m_Loop = nullptr;
    std::vector<CADisplayLink*>().swap(m_Links);
}

int64_t RunLoop::AddSource(Source source)
{
    const int64_t token = m_NextToken++;
    m_Sources.emplace_back(token, std::move(source));
    return token;
}

void RunLoop::RemoveSource(int64_t token)
{
    m_Sources.erase(std::remove_if(m_Sources.begin(), m_Sources.end(), [token](const auto& source) { return source.first == token; }),
                    m_Sources.end());
}

void RunLoop::AddLink(CADisplayLink* link)
{
    if (std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
        m_Links.push_back(link);
}

void RunLoop::RemoveLink(CADisplayLink* link)
{
    m_Links.erase(std::remove(m_Links.begin(), m_Links.end(), link), m_Links.end());
}

RunLoop::Clock::duration CADisplayLink::Period() const
{
    return Seconds(m_FrameInterval / kRefreshRate);
}

void CADisplayLink::CatchUp(RunLoop::Clock::time_point now)
{
    if (m_NextTick > now)
        return;
    const auto period = Period();
    m_NextTick += period * ((now - m_NextTick) / period + 1);
}

RunLoop::Clock::time_point CADisplayLink::NextTick() const
{
    return m_Paced ? m_NextTick : RunLoop::Clock::time_point::min();
}

void CADisplayLink::SetPaused(bool paused)
{
    // Unpaused: the next refresh boundary of the link's own rhythm from now.
    if (m_Paused && !paused)
        CatchUp(RunLoop::Clock::now());
    m_Paused = paused;
}

void CADisplayLink::SetPaced(bool paced)
{
    if (paced && !m_Paced)
        CatchUp(RunLoop::Clock::now());
    m_Paced = paced;
}

void CADisplayLink::AddToRunLoop(RunLoop& loop)
{
    m_Loop = &loop;
    m_NextTick = RunLoop::Clock::now() + Period();
    loop.AddLink(this);
}

void CADisplayLink::Invalidate()
{
    if (m_Loop != nullptr)
        m_Loop->RemoveLink(this);
    m_Loop = nullptr;
}

bool CADisplayLink::TickIfDue(RunLoop::Clock::time_point now)
{
    if (m_Paused || now < NextTick())
        return false;
    // Missed refreshes are dropped: the next tick is the next boundary.
    CatchUp(now);
    ++m_Ticks;
    m_Target(*this);
    return true;
}
