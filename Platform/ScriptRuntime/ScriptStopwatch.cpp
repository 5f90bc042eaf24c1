/*
 * Accumulates time as a sum of closed intervals plus, while running, the open one. Start takes a
 * clock reading, Stop adds the distance from it to the sum, and the elapsed getters work out the
 * total without changing the watch. Readings go through GetTimestamp, which uses the one
 * process-wide clock given to SetClock, or else the steady clock.
 */
#include "Platform/ScriptRuntime/ScriptStopwatch.h"
#include <atomic>
#include <chrono>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace System::Diagnostics
{
namespace
{
int64_t MonotonicTicks()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The division rounds down to whole ticks: 1234 ns gives 12.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}
// Relaxed order is enough: the pointer is exchanged alone, with no other data published through
// it.
std::atomic<Stopwatch::Clock> s_Clock{nullptr};
} // namespace

void Stopwatch::SetClock(Clock clock)
{
    s_Clock.store(clock, std::memory_order_relaxed);
}

int64_t Stopwatch::GetTimestamp()
{
    Clock clock = s_Clock.load(std::memory_order_relaxed);
    return clock != nullptr ? clock() : MonotonicTicks();
}

Durnex::Ref<Stopwatch> Stopwatch::StartNew()
{
    Durnex::Ref<Stopwatch> watch = Durnex::New<Stopwatch>();
    watch->Start();
    return watch;
}

void Stopwatch::Start()
{
    // A second Start must not move the stamp, or the time since the first would be lost.
    if (_isRunning)
        return;
    _startTimeStamp = GetTimestamp();
    _isRunning = true;
}

void Stopwatch::Stop()
{
    if (!_isRunning)
        return;
    _elapsed += GetTimestamp() - _startTimeStamp;
    _isRunning = false;
}

void Stopwatch::Reset()
{
    _elapsed = 0;
    _isRunning = false;
    _startTimeStamp = 0;
}

void Stopwatch::Restart()
{
    _elapsed = 0;
    _startTimeStamp = GetTimestamp();
    _isRunning = true;
}

int64_t Stopwatch::get_ElapsedTicks() const
{
    // With 300 ticks closed, a start at 1000 and a reading of 1250, a running watch gives 550.
    return _isRunning ? _elapsed + (GetTimestamp() - _startTimeStamp) : _elapsed;
}
} // namespace System::Diagnostics

namespace Durnex
{
void RegisterCorlibStopwatch(Image* corlib)
{
    using System::Diagnostics::Stopwatch;
    // SetClock is not registered, so script code cannot replace the clock.
    ClassBuilder<Stopwatch>(corlib, "System.Diagnostics", "Stopwatch")
        .Field("_elapsed", &Stopwatch::_elapsed, {.flags = kFieldPrivate})
        .Field("_startTimeStamp", &Stopwatch::_startTimeStamp, {.flags = kFieldPrivate})
        .Field("_isRunning", &Stopwatch::_isRunning, {.flags = kFieldPrivate})
        .Constructor<&Stopwatch::ctor>()
        .Method<&Stopwatch::StartNew>("StartNew")
        .Method<&Stopwatch::Start>("Start")
        .Method<&Stopwatch::Stop>("Stop")
        .Method<&Stopwatch::Reset>("Reset")
        .Method<&Stopwatch::Restart>("Restart")
        .Method<&Stopwatch::get_IsRunning>("get_IsRunning")
        .Method<&Stopwatch::get_ElapsedTicks>("get_ElapsedTicks")
        .Method<&Stopwatch::get_ElapsedMilliseconds>("get_ElapsedMilliseconds")
        .Build();
}
} // namespace Durnex
