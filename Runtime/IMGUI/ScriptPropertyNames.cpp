#include "Runtime/IMGUI/ScriptPropertyNames.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Durnex/InternalCalls.h"

int32_t ScriptingStringArgToPropertyName(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    // The global name table is the cache: the same bytes always get the same id.
    FastPropertyName property;
    property.SetFromName(ScriptStringToUtf8(name).c_str());
    return property.index;
}

void RegisterScriptPropertyNameCalls()
{
    RegisterInternalCall("OrvelEngine.Shader::PropertyToID", &ScriptingStringArgToPropertyName);
}
