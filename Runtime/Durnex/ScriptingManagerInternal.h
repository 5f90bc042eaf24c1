#pragma once
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptingManager.h"

// Shared by the module's files; not part of its interface.

// The loaded manager's common script classes; null before the manager is
// loaded.
inline const CommonScriptClasses* LoadedCommonScriptClasses()
{
    const ScriptingManager* manager = ScriptingManagerInstance();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}
