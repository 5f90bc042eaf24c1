#pragma once
#include <cstdint>
#include "Runtime/Durnex/ScriptingRuntime.h"

// Scripts name shader properties by text; the engine keys them by the
// 32-bit FastPropertyName id of the name. A null string is -1 (no
// property) and leaves the name table alone; any other string, the empty
// one included, gets the id the whole process uses for those bytes.
int32_t ScriptingStringArgToPropertyName(ScriptingStringPtr name);

// Registers "OrvelEngine.Shader::PropertyToID" with the conversion above as its body.
void RegisterScriptPropertyNameCalls();
