#pragma once
#include <cstdint>
#include "Runtime/Durnex/ScriptingRuntime.h"

// The flat records in which the social bridge hands players, descriptions,
// achievements and scores to the script platform: the native view of the
// script value types of the same names (OrvelEngine.SocialPlatforms.
// GameCenter). The field order and sizes are a contract with the script side,
// which reads them in place in its arrays and as by-value arguments. Texts
// and objects are script references; an absent text is null.

struct GcUserProfileDataFields
{
    ScriptingStringPtr userName;
    ScriptingStringPtr userID;
    int32_t isFriend; // 1 = friend
    ScriptingObjectPtr image; // a script Texture2D, may be null
};

struct GcAchievementDescriptionDataFields
{
    ScriptingStringPtr identifier;
    ScriptingStringPtr title;
    ScriptingObjectPtr image; // always null: images follow separately
    ScriptingStringPtr achievedDescription;
    ScriptingStringPtr unachievedDescription;
    int32_t hidden;
    int32_t points;
};

struct GcAchievementDataFields
{
    ScriptingStringPtr identifier;
    double percentComplete;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate; // whole seconds since 1970, truncated toward zero
};

struct GcScoreDataFields
{
    ScriptingStringPtr category;
    int32_t valueLow;  // bits 0-31
    int32_t valueHigh; // bits 32-63
    int32_t date;      // whole seconds since 1970, truncated toward zero
    ScriptingStringPtr formattedValue;
    ScriptingStringPtr playerID;
    int32_t rank;
};

// Seconds since 1970 as the records carry them. Dates past the 32 bits hold
// at their ends, and one that is not a number reads as 1970, as the device's
// own conversion does: a date after 2038 must not come back as 1901.
inline int32_t GcRecordSeconds(double secondsSince1970)
{
    if (secondsSince1970 != secondsSince1970)
        return 0;
    if (secondsSince1970 >= 2147483647.0)
        return INT32_MAX;
    if (secondsSince1970 <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(secondsSince1970);
}
inline void SplitGcScoreValue(int64_t value, GcScoreDataFields& record)
{
    const uint64_t bits = static_cast<uint64_t>(value);
    record.valueLow = static_cast<int32_t>(static_cast<uint32_t>(bits & 0xFFFFFFFFu));
    record.valueHigh = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
}
