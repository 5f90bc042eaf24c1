/*
 * Pairs the engine's start with its clean-up through one flag, so that either call does nothing
 * when repeated out of turn.
 */
#include "Runtime/Misc/RuntimeInitialize.h"
#include <cstdlib>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"

static bool s_RuntimeInitialized = false;

void RuntimeInitialize()
{
    if (s_RuntimeInitialized)
        return;
    // Set before the callbacks run, so a nested call from one of them returns at once.
    s_RuntimeInitialized = true;
    RecordMainThread();
    MemoryManagerThreadInitialize(0);
    RunStartupCallbacks();
    std::atexit(RuntimeCleanupAtExit);
}

void RuntimeCleanupAtExit()
{
    if (!s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = false;
    // The callbacks run before the memory manager's last frame and thread clean-up, while the main
    // thread's allocators are still set up.
    RunShutdownCallbacks();
    // The base directory of relative paths is cleared here once files exist.
    AccessMemoryManager().EndOfFrame(true);
    MemoryManagerThreadCleanup();
}

bool RuntimeIsInitialized()
{
    return s_RuntimeInitialized;
}
