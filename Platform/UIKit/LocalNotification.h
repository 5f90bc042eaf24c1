#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include "Platform/Foundation/PayloadValue.h"

// The platform's calendar identifiers, as a local notification's repeat
// calendar names them.
extern const char* const NSGregorianCalendar;
extern const char* const NSBuddhistCalendar;
extern const char* const NSChineseCalendar;
extern const char* const NSHebrewCalendar;
extern const char* const NSIslamicCalendar;
extern const char* const NSIslamicCivilCalendar;
extern const char* const NSJapaneseCalendar;
extern const char* const NSRepublicOfChinaCalendar;
extern const char* const NSPersianCalendar;
extern const char* const NSIndianCalendar;
extern const char* const NSISO8601Calendar;

// The calendar units a local notification may repeat by (0: no repeat).
enum CalendarUnit : int32_t
{
    kCalendarUnitNone = 0,
    kCalendarUnitEra = 1 << 1,
    kCalendarUnitYear = 1 << 2,
    kCalendarUnitMonth = 1 << 3,
    kCalendarUnitDay = 1 << 4,
    kCalendarUnitHour = 1 << 5,
    kCalendarUnitMinute = 1 << 6,
    kCalendarUnitSecond = 1 << 7,
    kCalendarUnitWeek = 1 << 8,
    kCalendarUnitWeekday = 1 << 9,
    kCalendarUnitWeekdayOrdinal = 1 << 10,
    kCalendarUnitQuarter = 1 << 11,
};

// The sound name that asks for the system's default notification sound.
extern const char* const UILocalNotificationDefaultSoundName;

// A notification the application schedules for itself: when it fires, how it
// repeats and what it shows. Copies are independent.
struct LocalNotification
{
    // Seconds since 1970-01-01 UTC; none: not scheduled for a time.
    std::optional<double> fireDate;
    // The zone the fire date's wall-clock time is read in; empty: the fire
    // date is an absolute instant.
    std::string timeZone;
    int32_t repeatInterval = kCalendarUnitNone;
    // A calendar identifier above; empty: the user's current calendar.
    std::string repeatCalendar;
    std::string alertBody;
    std::string alertAction;
    bool hasAction = true;
    std::string alertLaunchImage;
    int32_t applicationIconBadgeNumber = 0;
    std::string soundName; // empty: silent
    PayloadValue userInfo; // null or a dictionary

    bool operator==(const LocalNotification& other) const = default;
};
