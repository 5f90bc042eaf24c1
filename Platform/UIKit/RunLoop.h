#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CADisplayLink;

// The main thread's run loop: blocks queued on the main queue (from any
// thread), performs after a delay (0: the next turn), timers, display
// links ticking on a steady clock (or, unpaced, at every turn), and sources
// polled every turn (the window's events, URL transfers). Everything it
// runs, runs on the thread that runs it.
class RunLoop
{
public:
    typedef std::chrono::steady_clock Clock;
    typedef std::function<void()> Block;

    static RunLoop& Main();

    // The main queue; safe from any thread.
    void DispatchAsync(Block block);
    void PerformAfterDelay(double seconds, Block block);
    // Returns the timer's token for RemoveTimer (never 0).
    int64_t AddTimer(double intervalSeconds, bool repeats, Block block);
    void RemoveTimer(int64_t token);

    // A source is polled once every turn, after the queued blocks; it
    // returns how many events it handled. While one is installed the loop
    // sleeps at most kSourcePollInterval. Returns its token (never 0).
    typedef std::function<int()> Source;
    static constexpr double kSourcePollInterval = 0.004;
    int64_t AddSource(Source source);
    void RemoveSource(int64_t token);

    // Makes RunUntil return after the current turn (a quit); Reset clears it.
    void Stop() { m_Stopped = true; }
    bool IsStopped() const { return m_Stopped; }

    // One turn: every queued block, the sources, then every perform, timer
    // and display link that is due. Returns how many ran.
    int RunOnce();
    // Turns until the deadline or Stop, sleeping while nothing is due.
    void RunUntil(Clock::time_point deadline);
    // How often RunUntil slept since the last Reset: whether anything made
    // the loop wait (an unpaced link never does).
    uint64_t Waits() const { return m_Waits; }
    // Turns for that long (none for a negative time or one that is no number).
    void RunFor(double seconds);

    // Forgets every block, perform, timer, link and source, and frees their
    // storage (tests start afresh).
    void Reset();

private:
    friend class CADisplayLink;
    // Repeating timers' and sources' callables are shared: one that removes
    // itself while it runs stays alive until it returns, and a turn's
    // snapshot of them copies no callable. A perform runs once and is moved
    // out before it runs.
    typedef std::shared_ptr<Block> SharedBlock;
    typedef std::shared_ptr<Source> SharedSource;
    struct Timed
    {
        int64_t token;
        Clock::time_point due;
        Clock::duration interval;
        bool repeats;
        Block once;
        SharedBlock repeating;
    };
    // What one turn works through, kept between turns so a steady turn
    // allocates nothing; a turn run from inside another has its own.
    struct TurnScratch
    {
        std::vector<Block> queued;
        std::vector<std::pair<int64_t, SharedSource>> sources;
        std::vector<std::pair<int64_t, SharedBlock>> due;
        std::vector<CADisplayLink*> links;
    };
    void AddLink(CADisplayLink* link);
    void RemoveLink(CADisplayLink* link);
    Clock::time_point NextDue();
    int RunTurn(TurnScratch& scratch);

    std::mutex m_QueueLock;
    std::condition_variable m_QueueWake;
    std::vector<Block> m_Queue;
    std::vector<Timed> m_Timed;
    std::vector<CADisplayLink*> m_Links;
    std::vector<std::pair<int64_t, SharedSource>> m_Sources;
    TurnScratch m_TopScratch;
    std::vector<std::unique_ptr<TurnScratch>> m_Scratch;
    size_t m_Depth = 0;
    int64_t m_NextToken = 1;
    bool m_Stopped = false;
    uint64_t m_Waits = 0;
};

// Calls its target once per display refresh (60 per second) divided by the
// frame interval, from the run loop it was added to. A paused link does not
// tick; unpaused it ticks at the next refresh boundary, so ticks that were
// missed are dropped, never made up. An unpaced link ticks at every turn of
// its run loop instead, never waiting for a refresh (frames no display
// shows); paced again, it keeps its old rhythm from the next boundary.
class CADisplayLink
{
public:
    explicit CADisplayLink(std::function<void(CADisplayLink&)> target) : m_Target(std::move(target)) {}
    ~CADisplayLink() { Invalidate(); }
    CADisplayLink(const CADisplayLink&) = delete;
    CADisplayLink& operator=(const CADisplayLink&) = delete;

    static constexpr double kRefreshRate = 60.0;

    void SetFrameInterval(int interval) { m_FrameInterval = interval < 1 ? 1 : interval; }
    int FrameInterval() const { return m_FrameInterval; }
    void SetPaused(bool paused);
    bool IsPaused() const { return m_Paused; }
    void SetPaced(bool paced);
    bool IsPaced() const { return m_Paced; }
    void AddToRunLoop(RunLoop& loop);
    void Invalidate();
    uint64_t TickCount() const { return m_Ticks; }

private:
    friend class RunLoop;
    RunLoop::Clock::duration Period() const;
    // The next tick moved to the first refresh boundary of the link's
    // rhythm after `now`, when it lies behind.
    void CatchUp(RunLoop::Clock::time_point now);
    // When the link is next due; the distant past while it is unpaced.
    RunLoop::Clock::time_point NextTick() const;
    // Ticks when due; true when it did.
    bool TickIfDue(RunLoop::Clock::time_point now);

    std::function<void(CADisplayLink&)> m_Target;
    RunLoop* m_Loop = nullptr;
    int m_FrameInterval = 1;
    bool m_Paused = false;
    bool m_Paced = true;
    RunLoop::Clock::time_point m_NextTick{};
    uint64_t m_Ticks = 0;
};
