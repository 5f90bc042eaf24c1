/*
 * Keeps a two-way table between the scripts' calendar numbers and the platform's identifiers,
 * limited to what the device's system version offers. The fixed rows are filtered by Build, which
 * compares versions by their numbers rather than as plain text. One shared table is made at
 * start-up or on first use, replaced by a rebuild and freed at shutdown.
 */
#include "Runtime/Misc/NotificationCalendars.h"
#include <memory>
#include "Platform/UIKit/DeviceFacts.h"
#include "Platform/UIKit/LocalNotification.h"
#include "Runtime/Core/Utilities.h"

namespace
{
struct CalendarRow
{
    int32_t number;
    // The address of the platform's constant, read only when a table is built, after the version
    // test has let the row through.
    const char* const* identifier;
    bool needsVersion4;
};

const CalendarRow kCalendarRows[] = {
    {0, &NSGregorianCalendar, false},
    {1, &NSBuddhistCalendar, false},
    {2, &NSChineseCalendar, false},
    {3, &NSHebrewCalendar, false},
    {4, &NSIslamicCalendar, false},
    {5, &NSIslamicCivilCalendar, false},
    {6, &NSJapaneseCalendar, false},
    {7, &NSRepublicOfChinaCalendar, true},
    {8, &NSPersianCalendar, true},
    {9, &NSIndianCalendar, true},
    {10, &NSISO8601Calendar, true},
};

std::unique_ptr<NotificationCalendarTables> s_CalendarTables;

void BuildDeviceTables()
{
    s_CalendarTables = std::make_unique<NotificationCalendarTables>(
        NotificationCalendarTables::Build(CurrentDeviceFacts().systemVersion));
}

void FreeDeviceTables()
{
    s_CalendarTables.reset();
}

RegisterStartupShutdown s_RegisterCalendarTables(&BuildDeviceTables, &FreeDeviceTables);

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

int CompareVersionTextsNaturally(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size())
    {
        if (IsDigit(a[i]) && IsDigit(b[j]))
        {
            // Numbers of any length: skip leading zeros, then the longer run
            // is larger, else the first differing digit decides.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            size_t endA = i;
            size_t endB = j;
            while (endA < a.size() && IsDigit(a[endA]))
                ++endA;
            while (endB < b.size() && IsDigit(b[endB]))
                ++endB;
            // With leading zeros gone, more digits means a larger number: "10.0" against "4.0"
            // compares runs of 2 and 1 digits, so "10.0" is larger.
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            const int order = a.substr(i, endA - i).compare(b.substr(j, endB - j));
            if (order != 0)
                return order < 0 ? -1 : 1;
            // Equal numbers may differ in length through their zeros, so each side moves to its
            // own end: "4.00" equals "4.0".
            i = endA;
            j = endB;
            continue;
        }
        // Compared as unsigned, so bytes above 127 sort after ASCII whatever the sign of char.
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

NotificationCalendarTables NotificationCalendarTables::Build(std::string_view systemVersion)
{
    const bool version4 = CompareVersionTextsNaturally(systemVersion, "4.0") >= 0;
    NotificationCalendarTables tables;
    for (const CalendarRow& row : kCalendarRows)
    {
        if (row.needsVersion4 && !version4)
            continue;
        tables.m_Identifiers[row.number] = *row.identifier;
        tables.m_Numbers[*row.identifier] = row.number;
    }
    return tables;
}

const char* NotificationCalendarTables::IdentifierForNumber(int32_t number) const
{
    auto found = m_Identifiers.find(number);
    return found != m_Identifiers.end() ? found->second : nullptr;
}

int32_t NotificationCalendarTables::NumberForIdentifier(std::string_view identifier) const
{
    auto found = m_Numbers.find(identifier);
    return found != m_Numbers.end() ? found->second : -1;
}

// A rebuild destroys the table this refers to, so callers must not keep the reference, or an
// identifier view into it, across one.
const NotificationCalendarTables& GetNotificationCalendarTables()
{
    if (s_CalendarTables == nullptr)
        BuildDeviceTables();
    return *s_CalendarTables;
}

void RebuildNotificationCalendarTables()
{
    BuildDeviceTables();
}
