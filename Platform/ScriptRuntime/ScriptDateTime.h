#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"

namespace System
{
// System.DateTime for script code: a count of 100-nanosecond ticks since
// 0001-01-01 00:00:00 of no particular time zone (the kind is not kept).
struct DateTime
{
    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
    // The ticks of 1970-01-01 00:00:00.
    static constexpr int64_t kUnixEpochTicks = 621355968000000000;

    int64_t _ticks;

    void ctor(int64_t ticks);
    // A date and time of day; fields out of range raise the
    // argument-out-of-range exception.
    void ctor(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);

    int64_t get_Ticks() const { return _ticks; }
    int32_t get_Year() const;
    int32_t get_Month() const;
    int32_t get_Day() const;
    int32_t get_Hour() const;
    int32_t get_Minute() const;
    int32_t get_Second() const;
    // A date outside the representable range raises the
    // argument-out-of-range exception.
    DateTime AddSeconds(double seconds) const;
    // The same, in milliseconds (rounded to the whole millisecond).
    DateTime AddMilliseconds(double milliseconds) const;
    static bool op_LessThan(DateTime a, DateTime b) { return a._ticks < b._ticks; }
    static bool op_GreaterThanOrEqual(DateTime a, DateTime b) { return a._ticks >= b._ticks; }
    // The local time now, or what the installed source answers.
    static DateTime get_Now();
    // Who answers get_Now (tests move time by hand); null: the system clock.
    typedef DateTime (*NowSource)();
    static void SetNowSource(NowSource source);
    // "yyyy-MM-dd HH:mm:ss".
    Durnex::Ref<String> ToString() const;
};
} // namespace System

namespace Durnex
{
void RegisterCorlibDateTime(Image* corlib);
}
