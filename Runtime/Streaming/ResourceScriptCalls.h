#pragma once
#include <string_view>
#include "Runtime/Durnex/ScriptingRuntime.h"

// The asset stored under the path (any ASCII letter case in the query) in
// the resource manager, as a script object of the type: the first entry of
// the path whose asset loads and is of the type, or is a game object with a
// component of the type (then that component); each asset's dependencies
// are loaded before it is looked at. Null when no entry qualifies or there
// is no resource manager.
ScriptingObjectPtr LoadResourceForScript(std::string_view path, ScriptingObjectPtr type);

// Binds "OrvelEngine.Resources::Load" (path, type).
void RegisterResourceInternalCalls();
