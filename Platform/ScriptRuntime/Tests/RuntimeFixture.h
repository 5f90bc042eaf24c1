#pragma once
// Starts the runtime with the test images and records what gets logged.
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/Tests/TestImage.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/LogLineRecorder.h"

namespace TestScripts
{
using TestSupport::CountLogged;
using TestSupport::LoggedLine;
using TestSupport::LoggedLines;
using TestSupport::RecordLogLine;

class RuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearLogHandlers();
        // What an earlier test logged is not this test's business.
        LoggedLines().clear();
        AddLogHandler(RecordLogLine);
        ASSERT_TRUE(StartTestRuntime());
        // The test images themselves must register without complaint.
        for (const LoggedLine& line : LoggedLines())
            ADD_FAILURE() << "logged while registering the test images: " << line.text;
        LoggedLines().clear();
    }
    void TearDown() override
    {
        ClearLogHandlers();
        LoggedLines().clear();
    }

    static Durnex::Image* GameImage() { return Durnex::FindOpenImage("GameScripts.dll"); }
    static Durnex::Image* EngineImage() { return Durnex::FindOpenImage("OrvelEngine.dll"); }
    static Durnex::Class* GameClass(const char* nameSpace, const char* name) { return Durnex::FindClass(GameImage(), nameSpace, name); }
    static int ErrorCount() { return CountLogged(kLogKindError, ""); }
};

// The class of the script exception that `action` raised; null when it
// raised none.
template<class F>
Durnex::Class* RaisedClass(F&& action)
{
    try
    {
        action();
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        return Durnex::ObjectClass(wrapper.Exception());
    }
    return nullptr;
}
} // namespace TestScripts
