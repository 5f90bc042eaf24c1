#pragma once
#include "Runtime/BaseObject/ObjectWorldShutdown.h"
#include "Runtime/Misc/RuntimeInitialize.h"

// The whole shutdown a test ends with, as the player shuts down: the object
// world first, then the runtime. The next RuntimeInitialize starts a fresh
// engine in the same process.
inline void ShutdownEngine()
{
    ShutdownObjectWorld();
    RuntimeCleanupAtExit();
}

// For a test without a fixture: the engine runs from here to the end of the
// scope, however the test ends.
class EngineRunScope
{
public:
    EngineRunScope() { RuntimeInitialize(); }
    ~EngineRunScope() { ShutdownEngine(); }
    EngineRunScope(const EngineRunScope&) = delete;
    EngineRunScope& operator=(const EngineRunScope&) = delete;
};
