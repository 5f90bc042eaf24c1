#include "Platform/UIKit/RunLoop.h"
#include <algorithm>
#include <thread>

namespace
{
// Seconds as the clock counts them: none for a negative time or one that is
// no number, and the clock's longest for one past about 285 years (nearly
// its range: converting more would wrap round to the past).
RunLoop::Clock::duration Seconds(double seconds)
{
    constexpr double kLongestCounted = 9.0e9;
    if (!(seconds > 0))
        return RunLoop::Clock::duration::zero();
    if (seconds >= kLongestCounted)
        return RunLoop::Clock::duration::max();
    return std::chrono::duration_cast<RunLoop::Clock::duration>(std::chrono::duration<double>(seconds));
}

// `delay` after `from`; the clock's last point (never) when that is past
// what it can count.
RunLoop::Clock::time_point After(RunLoop::Clock::time_point from, RunLoop::Clock::duration delay)
{
    const RunLoop::Clock::time_point last = RunLoop::Clock::time_point::max();
    if (from.time_since_epoch() >= RunLoop::Clock::duration::zero() && delay > last - from)
        return last;
    return from + delay;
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
    m_Timed.push_back({m_NextToken++, After(Clock::now(), Seconds(seconds)), {}, false, std::move(block), nullptr});
}

int64_t RunLoop::AddTimer(double intervalSeconds, bool repeats, Block block)
{
    const int64_t token = m_NextToken++;
    if (repeats)
        m_Timed.push_back({token, After(Clock::now(), Seconds(intervalSeconds)), Seconds(intervalSeconds), true, nullptr,
                           std::make_shared<Block>(std::move(block))});
    else
        m_Timed.push_back({token, After(Clock::now(), Seconds(intervalSeconds)), Seconds(intervalSeconds), false,
                           std::move(block), nullptr});
    return token;
}

void RunLoop::RemoveTimer(int64_t token)
{
    m_Timed.erase(std::remove_if(m_Timed.begin(), m_Timed.end(), [token](const Timed& timed) { return timed.token == token; }),
                  m_Timed.end());
}

int RunLoop::RunOnce()
{
    // The outermost turn works in the loop's own scratch; each depth of
    // nested turns keeps one of its own, built once.
    if (m_Depth > 0 && m_Scratch.size() < m_Depth)
        m_Scratch.push_back(std::make_unique<TurnScratch>());
    TurnScratch& scratch = m_Depth == 0 ? m_TopScratch : *m_Scratch[m_Depth - 1];
    ++m_Depth;
    const int ran = RunTurn(scratch);
    --m_Depth;
    return ran;
}

int RunLoop::RunTurn(TurnScratch& scratch)
{
    int ran = 0;
    // Blocks queued while these run wait for the next turn. The queue and
    // the turn's list trade storage, so a steady turn allocates nothing and
    // an idle one touches nothing.
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        scratch.queued.swap(m_Queue);
    }
    for (Block& block : scratch.queued)
    {
        block();
        ++ran;
    }
    scratch.queued.clear();
    // A source may remove sources (itself too) while it runs.
    scratch.sources.assign(m_Sources.begin(), m_Sources.end());
    for (const auto& source : scratch.sources)
    {
        const int64_t token = source.first;
        if (std::any_of(m_Sources.begin(), m_Sources.end(), [token](const auto& installed) { return installed.first == token; }))
            ran += (*source.second)();
    }
    scratch.sources.clear();
    const Clock::time_point now = Clock::now();
    // Timers and performs that are due, in due order; one firing each.
    for (const Timed& timed : m_Timed)
        if (timed.due <= now)
            scratch.due.emplace_back(timed.token, nullptr);
    for (auto& entry : scratch.due)
    {
        const int64_t token = entry.first;
        auto found = std::find_if(m_Timed.begin(), m_Timed.end(), [token](const Timed& timed) { return timed.token == token; });
        if (found == m_Timed.end())
            continue;
        if (found->repeats)
        {
            entry.second = found->repeating;
            found->due = std::max(After(found->due, found->interval), now);
            (*entry.second)();
            entry.second.reset();
        }
        else
        {
            Block block = std::move(found->once);
            m_Timed.erase(found);
            block();
        }
        ++ran;
    }
    scratch.due.clear();
    scratch.links.assign(m_Links.begin(), m_Links.end());
    for (CADisplayLink* link : scratch.links)
    {
        if (std::find(m_Links.begin(), m_Links.end(), link) != m_Links.end() && link->TickIfDue(Clock::now()))
            ++ran;
    }
    scratch.links.clear();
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

void RunLoop::RunFor(double seconds)
{
    RunUntil(After(Clock::now(), Seconds(seconds)));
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
    std::vector<std::pair<int64_t, SharedSource>>().swap(m_Sources);
    // A reset from inside a turn keeps the scratch that turn is using.
    if (m_Depth == 0)
    {
        m_TopScratch = TurnScratch();
        std::vector<std::unique_ptr<TurnScratch>>().swap(m_Scratch);
    }
    m_Stopped = false;
    m_Waits = 0;
    for (CADisplayLink* link : m_Links)
        link->m_Loop = nullptr;
    std::vector<CADisplayLink*>().swap(m_Links);
}

int64_t RunLoop::AddSource(Source source)
{
    const int64_t token = m_NextToken++;
    m_Sources.emplace_back(token, std::make_shared<Source>(std::move(source)));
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
