#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// The calendars scripts may repeat local notifications by, numbered the way
// scripts number them (0 Gregorian ... 10 ISO 8601), and the platform's
// identifier for each. Numbers 7-10 need system version 4.0 or later.
class NotificationCalendarTables
{
public:
    static NotificationCalendarTables Build(std::string_view systemVersion);

    // The identifier of a number; null when the table has no such number.
    const char* IdentifierForNumber(int32_t number) const;
    // The number of an identifier; -1 when the table has no such identifier.
    int32_t NumberForIdentifier(std::string_view identifier) const;
    size_t Size() const { return m_Identifiers.size(); }

private:
    std::map<int32_t, const char*> m_Identifiers;
    std::map<std::string, int32_t, std::less<>> m_Numbers;
};

// The tables for this device, built from its system version when the engine
// starts (or on first use before that).
const NotificationCalendarTables& GetNotificationCalendarTables();
// Builds them again from the device's facts as they are now.
void RebuildNotificationCalendarTables();

// Compares version texts the way people read them: runs of digits as
// numbers ("10.0" after "4.0"), other characters one by one; when one text
// is the beginning of the other, the shorter comes first. <0, 0 or >0.
int CompareVersionTextsNaturally(std::string_view a, std::string_view b);
