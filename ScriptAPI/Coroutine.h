#pragma once
#include "ScriptAPI/YieldDirective.h"

namespace OrvelEngine
{
// The script's handle on a running coroutine: only the engine makes one,
// when it starts a coroutine. Yielding it waits for that coroutine to end.
// The engine's record lives on while the handle does; the collector's
// finalization of the handle releases it.
class Coroutine : public YieldDirective
{
public:
    void* m_Ptr;

    // Releases the engine's record, then finalizes as every object does;
    // an exception from the release is raised again after that.
    void Finalize() override;
    void ReleaseCoroutine();
};

void RegisterCoroutineClass(Durnex::Image* image);
} // namespace OrvelEngine
