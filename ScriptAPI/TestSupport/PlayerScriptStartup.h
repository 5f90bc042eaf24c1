#pragma once
// The player's script start-up for benchmarks and other code without a test
// framework: the runtime starts (with a game image of the caller's when
// given), the engine initialises and a script manager over the images wakes.
#include <initializer_list>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"

namespace PlayerScriptStartup
{
inline void Start(const char* gameImage = nullptr, Durnex::ImageRegistration registerGameImage = nullptr)
{
    RuntimeInitialize();
    RecordMainThread();
    const char* const arguments[] = {""};
    StartScriptRuntime("Data/Managed", "Data/Managed", 1, arguments);
    if (gameImage != nullptr)
        Durnex::DeclareImage(gameImage, registerGameImage);
    InitializeEngine();
    if (gameImage != nullptr)
        DurnexTest::InstallDurnexManager({"OrvelEngine.dll", gameImage});
    else
        DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});
}
} // namespace PlayerScriptStartup
