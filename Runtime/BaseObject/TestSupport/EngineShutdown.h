#pragma once
#include "Runtime/BaseObject/ObjectWorldShutdown.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"

// The whole shutdown a test ends with, as the player shuts down: the object
// world first, then the runtime. The next RuntimeInitialize starts a fresh
// engine in the same process.
inline void ShutdownEngine()
{
    // The logs first (see ShutdownRuntime): the objects' shutdown may log.
    {
        const TestSupport::LogCapture emptied;
    }
    ShutdownObjectWorld();
    ShutdownRuntime();
}

// A second base of every fixture that starts the engine: the engine is shut
// down when the fixture is destroyed, after the members of the fixture
// classes (logs, object lists) have given back what they took while it ran.
// A block freed once the engine's allocators are gone is never returned.
class ShutsEngineDownAtEnd
{
protected:
    ~ShutsEngineDownAtEnd() { ShutdownEngine(); }
};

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

// One engine run of a fixture that starts the engine in SetUp and shuts it
// down when destroyed, outside the test the fixture serves: for a test that
// needs two runs in one process (what a run leaves in process-wide state).
template<class Fixture>
class FixtureEngineRun : public Fixture
{
public:
    FixtureEngineRun() { this->SetUp(); }
    ~FixtureEngineRun() override { this->TearDown(); }
    void TestBody() override {}
    // The fixture's own object maker, for the test.
    template<class T>
    T& MakeObject()
    {
        return this->template Make<T>();
    }
};
