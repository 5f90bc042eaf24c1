#pragma once
#include "Runtime/Misc/RuntimeInitialize.h"

// For a test without a fixture: the engine runs from here to the end of the
// scope, however the test ends, so the next test starts a fresh engine.
class EngineRunScope
{
public:
    EngineRunScope() { RuntimeInitialize(); }
    ~EngineRunScope() { ShutdownEngine(); }
    EngineRunScope(const EngineRunScope&) = delete;
    EngineRunScope& operator=(const EngineRunScope&) = delete;
};
