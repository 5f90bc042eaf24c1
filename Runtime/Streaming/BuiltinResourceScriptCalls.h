#pragma once
#include <string>
#include "Runtime/Durnex/ScriptingRuntime.h"

// The built-in resource of the script type's engine class under the path,
// as that type's script object; null when there is none or when its script
// object is not of the type. An empty path raises the script argument
// exception "Invalid path" (script calls only: it does not return then).
ScriptingObjectPtr GetBuiltinResourceForScript(ScriptingObjectPtr type, const std::string& path);

// Binds "OrvelEngine.Resources::GetBuiltinResource" (type, path).
void RegisterBuiltinResourceInternalCalls();
