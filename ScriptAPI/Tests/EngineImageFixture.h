#pragma once
// The player's script start-up with the engine's own script image: the launch
// starts the runtime (the internal calls first, the player's among them) and
// declares "OrvelEngine.dll", the engine registers the player's classes, and
// a script manager over the engine image wakes and opens it. Script code in
// the tests then runs against the real script classes.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"

// The tests of the image call it bare.
using DurnexTest::RaisedBy;

namespace EngineImageTest
{
class EngineImageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine());
        m_Manager = EngineScriptStartup::InstallScriptManager();
    }
    void TearDown() override
    {
        m_Log.reset();
        EngineScriptStartup::StopEngine(m_Manager);
    }

    static Durnex::Class* EngineClass(const char* name)
    {
        return Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", name);
    }

    static std::string ClassNameOf(System::Exception* exception)
    {
        Durnex::Class* klass = Durnex::ObjectClass(exception);
        return std::string(Durnex::ClassNamespace(klass)) + "." + Durnex::ClassName(klass);
    }

    DurnexManager* m_Manager = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
};
} // namespace EngineImageTest
