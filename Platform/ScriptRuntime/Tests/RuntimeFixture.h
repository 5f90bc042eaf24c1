#pragma once
// Starts the runtime with the test images and records what gets logged.
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/Tests/TestImage.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace TestScripts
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

class RuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearLogHandlers();
        AddLogHandler(RecordLogLine);
        ASSERT_TRUE(StartTestRuntime());
        // The test images themselves must register without complaint.
        for (const LoggedLine& line : LoggedLines())
            ADD_FAILURE() << "logged while registering the test images: " << line.text;
        LoggedLines().clear();
    }
    void TearDown() override { ClearLogHandlers(); }

    static Durnex::Image* GameImage() { return Durnex::FindOpenImage("GameScripts.dll"); }
    static Durnex::Image* EngineImage() { return Durnex::FindOpenImage("OrvelEngine.dll"); }
    static Durnex::Class* GameClass(const char* nameSpace, const char* name) { return Durnex::FindClass(GameImage(), nameSpace, name); }
    static int ErrorCount() { return CountLogged(kLogKindError, ""); }
};
} // namespace TestScripts
