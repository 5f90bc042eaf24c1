/*
 * Starts and stops the engine around one flag, so each start gets at most one cleanup, whether
 * called directly or at exit.
 */
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include <cstdlib>
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"

static bool s_RuntimeInitialized = false;
static bool s_ExitHandlerRegistered = false;

void RuntimeInitialize()
{
    if (s_RuntimeInitialized)
        return;
    // Set before the callbacks run, so a callback that calls RuntimeInitialize returns at once.
    s_RuntimeInitialized = true;
    RecordMainThread();
    MemoryManagerThreadInitialize(0);
    RunStartupCallbacks();
    // One exit handler however often the engine is started again.
    if (!s_ExitHandlerRegistered)
    {
        s_ExitHandlerRegistered = true;
        std::atexit(RuntimeCleanupAtExit);
    }
}

void RuntimeCleanupAtExit()
{
    if (!s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = false;
    // Callbacks come first, while this thread's memory manager state is still in place.
    RunShutdownCallbacks();
    ClearBaseDirectory();
    AccessMemoryManager().EndOfFrame(true);
    MemoryManagerThreadCleanup();
}

bool RuntimeIsInitialized()
{
    return s_RuntimeInitialized;
}
