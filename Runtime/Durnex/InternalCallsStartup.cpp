// Start-up registration. Kept apart from the single registrations because it
// reaches the player's module list, which code that only registers or
// resolves calls must not need to link.
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/InternalCalls.h"

void RegisterAllInternalCalls()
{
    RegisterEngineInternalCalls();
    ModuleRegistry::RunInternalCallRegistrations();
}
