#pragma once
#include "ScriptAPI/YieldDirective.h"

namespace OrvelEngine
{
// OrvelEngine.AsyncOperation: the script's handle on an engine operation
// that runs over several frames; a coroutine that yields it waits for it.
// The engine makes these with the operation in the native pointer.
class AsyncOperation : public YieldDirective
{
public:
    void* m_Ptr;
    // Base object construction only; the request classes' constructors start here.
    void ctor() {}
    // Drops the object's reference on the engine's operation.
    void Finalize() override;
};

void RegisterAsyncOperationClass(Durnex::Image* image);
} // namespace OrvelEngine
