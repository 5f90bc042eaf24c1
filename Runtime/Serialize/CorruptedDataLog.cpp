/*
 * Formats the two reports of damaged file data, one with an out-of-bounds position and one with a
 * finding in words, and logs both in the same mode; neither returns a status to the caller.
 */
#include "Runtime/Serialize/CorruptedDataLog.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
const int kCorruptedDataLogMode = 17;
}

void LogCorruptedData(const char* streamName, size_t end, const char* comparison, size_t bound)
{
    // An `end` of 120, ">" and a `bound` of 100 print "120 > 100".
    const std::string message = FormatString(
        "The file '%s' is corrupted! Remove it and launch orvel again!\n[Position out of bounds! %zu %s %zu]",
        streamName, end, comparison, bound);
    LogMessage(message.c_str(), 0, "", __LINE__, kCorruptedDataLogMode, 0, 0);
}

void LogCorruptedData(const char* streamName, const char* finding)
{
    const std::string message = FormatString(
        "The file '%s' is corrupted! Remove it and launch orvel again!\n[%s]", streamName, finding);
    LogMessage(message.c_str(), 0, "", __LINE__, kCorruptedDataLogMode, 0, 0);
}
