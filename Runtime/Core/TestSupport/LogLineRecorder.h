#pragma once
// A log handler that records every formatted line with its kind, including
// the entries written straight to the log (script exceptions), which the
// pre-process hook of LogCapture never sees. Install with
// AddLogHandler(TestSupport::RecordLogLine).
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"

namespace TestSupport
{
struct LoggedLine
{
    LogKind kind;
    std::string text;
};

inline std::vector<LoggedLine>& LoggedLines()
{
    static std::vector<LoggedLine> s_Lines;
    return s_Lines;
}

inline void RecordLogLine(LogKind kind, const char* format, va_list args)
{
    char text[8192];
    std::vsnprintf(text, sizeof(text), format, args);
    LoggedLines().push_back({kind, text});
}

// Lines of a kind that contain a piece of text.
inline int CountLogged(LogKind kind, const std::string& piece)
{
    int count = 0;
    for (const LoggedLine& line : LoggedLines())
    {
        if (line.kind == kind && line.text.find(piece) != std::string::npos)
            ++count;
    }
    return count;
}
} // namespace TestSupport
