#pragma once
// The player's script start-up for tests of script code: the launch starts
// the runtime (the internal calls first, the player's among them) and
// declares "OrvelEngine.dll" (and a game image of the test, when given), the
// engine registers the player's classes, and a script manager over the
// images wakes and opens them.
#include <gtest/gtest.h>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"
#include "ScriptAPI/EngineScriptImage.h"

namespace EngineScriptStartup
{
// Up to the engine's initialization; the manager is installed by
// `InstallScriptManager`, so a test can listen to the log in between.
inline void StartEngine(const char* gameImage = nullptr, Durnex::ImageRegistration registerGameImage = nullptr)
{
    RuntimeInitialize();
    RecordMainThread();
    // Every engine start hands the launch the engine image's registration.
    ASSERT_EQ(GetEngineScriptImageRegistration(), &RegisterEngineScriptImage);
    const char* const arguments[] = {""};
    ASSERT_TRUE(StartScriptRuntime("Data/Managed", "Data/Managed", 1, arguments));
    if (gameImage != nullptr)
        Durnex::DeclareImage(gameImage, registerGameImage);
    ASSERT_TRUE(InitializeEngine());
}

inline DurnexManager* InstallScriptManager(const char* gameImage = nullptr)
{
    if (gameImage == nullptr)
        return DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});
    return DurnexTest::InstallDurnexManager({"OrvelEngine.dll", gameImage});
}

inline void StopEngine(DurnexManager* manager)
{
    DurnexTest::RemoveDurnexManager(manager);
    ShutDownEngineServices();
    ShutdownEngine();
}
} // namespace EngineScriptStartup
