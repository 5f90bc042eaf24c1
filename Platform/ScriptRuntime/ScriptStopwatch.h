#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"

// System.Diagnostics.Stopwatch for script code: elapsed time over start and
// stop intervals, read from a monotonic clock in ticks of 100 ns. The clock
// is replaceable so tests can step time by hand.

namespace System::Diagnostics
{
class Stopwatch : public Object
{
public:
    int64_t _elapsed;        // ticks of the closed intervals
    int64_t _startTimeStamp; // clock reading when the open interval began
    bool _isRunning;

    static constexpr int64_t TicksPerMillisecond = 10000;

    void ctor() {}
    static Durnex::Ref<Stopwatch> StartNew();

    void Start();
    void Stop();
    void Reset();
    void Restart();
    bool get_IsRunning() const { return _isRunning; }
    int64_t get_ElapsedTicks() const;
    int64_t get_ElapsedMilliseconds() const { return get_ElapsedTicks() / TicksPerMillisecond; }

    // The clock: ticks of 100 ns. Null puts the monotonic clock back.
    typedef int64_t (*Clock)();
    static void SetClock(Clock clock);
    static int64_t GetTimestamp();
};
} // namespace System::Diagnostics

namespace Durnex
{
struct Image;
// Registers the class in the core library (called by the runtime's start).
void RegisterCorlibStopwatch(Image* corlib);
} // namespace Durnex
