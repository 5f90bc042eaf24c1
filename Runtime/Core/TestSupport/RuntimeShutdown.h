#pragma once
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

// The runtime's shutdown at the end of a test that starts no objects (the
// object model's tests end with ShutdownEngine instead). The next
// RuntimeInitialize starts a fresh runtime in the same process.
inline void ShutdownRuntime()
{
    // Log captures keep their records after they end, until the next one
    // starts; the texts were allocated while the runtime ran, so a capture
    // started and ended here frees them before the allocators go.
    {
        const TestSupport::LogCapture emptied;
    }
    RuntimeCleanupAtExit();
}

// A second base of a fixture that starts the runtime: it is shut down when
// the fixture is destroyed, after the fixture's members gave back what they
// took while it ran.
class ShutsRuntimeDownAtEnd
{
protected:
    ~ShutsRuntimeDownAtEnd() { ShutdownRuntime(); }
};
