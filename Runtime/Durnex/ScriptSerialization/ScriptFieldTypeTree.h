#pragma once
#include <string>
#include "Runtime/Durnex/ScriptingRuntime.h"

// The type name of a reference to an engine object of a script class:
// "PPtr<$" + the class name (without namespace) + ">", for a name of any length.
std::string MakeScriptPPtrTypeName(ScriptClass klass);
