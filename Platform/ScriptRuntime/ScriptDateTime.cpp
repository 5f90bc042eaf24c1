/*
 * Converts between calendar fields and the single tick count that a script DateTime holds. The
 * field constructor checks its input and goes through DaysFromCivil to ticks; the date getters
 * come back through CivilFromDays, while the time getters need only remainders. Both conversions
 * count days from 1970, and kDaysTo1970 shifts them to the tick origin in year 1. The current time
 * comes from a replaceable source or from the system clock.
 */
#include "Platform/ScriptRuntime/ScriptDateTime.h"
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"

namespace System
{
namespace
{
constexpr int64_t kMaxTicks = 3155378975999999999; // 9999-12-31 23:59:59.9999999

constexpr int64_t kDaysTo1970 = 719162; // 0001-01-01 to 1970-01-01

// Days from 1970-01-01 to the date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Years are counted from March, so the leap day falls at the end; January and February belong
    // to the year before.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first to round down. An era is
    // 400 years, or 146097 days.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // The 153/5 formula gives the days before a month counted from March: 0 for March, 31 for
    // April, 61 for May.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the days from 0000-03-01 to 1970-01-01. For 1970-01-01 the era is 4, the year of
    // era 369 and the day of year 306, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and so year 399, not 400.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverts the month formula: day of year 306 gives index 10, which is January, and day 1.
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int32_t>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int32_t>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

void CivilOfTicks(int64_t ticks, int32_t& year, int32_t& month, int32_t& day)
{
    CivilFromDays(ticks / DateTime::kTicksPerDay - kDaysTo1970, year, month, day);
}

// The month must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
int32_t DaysInMonth(int32_t year, int32_t month)
{
    static const int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}
} // namespace

void DateTime::ctor(int64_t ticks)
{
    if (ticks < 0 || ticks > kMaxTicks)
        Durnex::ThrowArgumentOutOfRangeException("ticks");
    _ticks = ticks;
}

void DateTime::ctor(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    // The order matters: the month is checked before DaysInMonth uses it as an index.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        Durnex::ThrowArgumentOutOfRangeException(nullptr);
    // 1970-01-01 00:00:01 gives 719162 days and one second, or 621355968010000000 ticks.
    _ticks = (DaysFromCivil(year, month, day) + kDaysTo1970) * kTicksPerDay + (int64_t(hour) * 3600 + minute * 60 + second) * kTicksPerSecond;
}

int32_t DateTime::get_Year() const
{
    int32_t year, month, day;
    CivilOfTicks(_ticks, year, month, day);
    return year;
}
int32_t DateTime::get_Month() const
{
    int32_t year, month, day;
    CivilOfTicks(_ticks, year, month, day);
    return month;
}
int32_t DateTime::get_Day() const
{
    int32_t year, month, day;
    CivilOfTicks(_ticks, year, month, day);
    return day;
}
int32_t DateTime::get_Hour() const { return static_cast<int32_t>(_ticks % kTicksPerDay / (kTicksPerSecond * 3600)); }
// The remainder drops whole hours, and with them whole days, before the minutes are counted.
int32_t DateTime::get_Minute() const { return static_cast<int32_t>(_ticks % (kTicksPerSecond * 3600) / (kTicksPerSecond * 60)); }
int32_t DateTime::get_Second() const { return static_cast<int32_t>(_ticks % (kTicksPerSecond * 60) / kTicksPerSecond); }

DateTime DateTime::AddSeconds(double seconds) const
{
    // Fractions are therefore rounded to the millisecond too: 0.0004 seconds adds nothing, 0.0006
    // adds one millisecond.
    return AddMilliseconds(seconds * 1000.0);
}

DateTime DateTime::AddMilliseconds(double milliseconds) const
{
    // Rounded to the millisecond, as the class library does.
    const double rounded = milliseconds + (milliseconds >= 0 ? 0.5 : -0.5);
    // Written as a negated range so that NaN is refused as well. The bound is wider than the whole
    // date range, yet keeps the cast and the tick sum within 64 bits.
    if (!(rounded > -3.2e14 && rounded < 3.2e14))
        Durnex::ThrowArgumentOutOfRangeException("value");
    const int64_t ticks = _ticks + static_cast<int64_t>(rounded) * 10000;
    DateTime result;
    // The constructor does the final range check, so a sum before year 1 or after 9999 raises.
    result.ctor(ticks);
    return result;
}

namespace
{
std::atomic<DateTime::NowSource> s_NowSource{nullptr};
} // namespace

void DateTime::SetNowSource(NowSource source)
{
    // Relaxed order is enough for the pointer itself; it doesn't publish other data the source may
    // read.
    s_NowSource.store(source, std::memory_order_relaxed);
}

DateTime DateTime::get_Now()
{
    // Loaded once, so the pointer tested is the pointer called even if SetNowSource runs
    // meanwhile.
    if (const NowSource source = s_NowSource.load(std::memory_order_relaxed))
        return source();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    DateTime result;
    // tm_gmtoff is the local offset in seconds, daylight saving included; one hour ahead of UTC
    // adds 36000000000 ticks. Nanoseconds are cut to 100 ns ticks.
    result._ticks = kUnixEpochTicks + (int64_t(now.tv_sec) + local.tm_gmtoff) * kTicksPerSecond + now.tv_nsec / 100;
    return result;
}

Durnex::Ref<String> DateTime::ToString() const
{
    // The text takes 19 characters for years up to 9999; fractions of a second are left out.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", get_Year(), get_Month(), get_Day(), get_Hour(), get_Minute(),
                  get_Second());
    return Durnex::NewString(text);
}
} // namespace System

namespace Durnex
{
void RegisterCorlibDateTime(Image* corlib)
{
    using System::DateTime;
    using FromTicks = void (DateTime::*)(int64_t);
    using FromFields = void (DateTime::*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    // The casts to FromTicks and FromFields pick one of the two ctor overloads, whose bare name
    // would be ambiguous as a template argument.
    ClassBuilder<DateTime>(corlib, "System", "DateTime")
        .Serializable()
        .Field("_ticks", &DateTime::_ticks, {.flags = kFieldPrivate})
        .Constructor<static_cast<FromTicks>(&DateTime::ctor)>()
        .Constructor<static_cast<FromFields>(&DateTime::ctor)>()
        .Method<&DateTime::get_Ticks>("get_Ticks")
        .Method<&DateTime::get_Year>("get_Year")
        .Method<&DateTime::get_Month>("get_Month")
        .Method<&DateTime::get_Day>("get_Day")
        .Method<&DateTime::get_Hour>("get_Hour")
        .Method<&DateTime::get_Minute>("get_Minute")
        .Method<&DateTime::get_Second>("get_Second")
        .Method<&DateTime::AddSeconds>("AddSeconds")
        .Method<&DateTime::AddMilliseconds>("AddMilliseconds")
        .Method<&DateTime::op_LessThan>("op_LessThan")
        .Method<&DateTime::op_GreaterThanOrEqual>("op_GreaterThanOrEqual")
        .Method<&DateTime::get_Now>("get_Now")
        .Method<&DateTime::ToString>("ToString")
        .Build();
}
} // namespace Durnex
