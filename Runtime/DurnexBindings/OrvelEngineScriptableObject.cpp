// Native bodies of OrvelEngine.ScriptableObject: script-made assets.
#include <string_view>
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
// Binds an object made with `new` (logging that CreateInstance is the way);
// one made through CreateInstance is bound already and stays as it is.
void ScriptableObject_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    CreateScriptableObjectForScriptObject(self);
}

ScriptingObjectPtr ScriptableObject_CreateInstance(ScriptingStringPtr className)
{
    // All of the name, NULs included: one holding a NUL names no class.
    const EngineString name = ScriptStringToUtf8(className);
    return CreateScriptableObjectByName(std::string_view(name.c_str(), name.size()));
}

ScriptingObjectPtr ScriptableObject_CreateInstanceFromType(ScriptingObjectPtr type)
{
    return type != nullptr ? CreateScriptableObjectFromType(type) : nullptr;
}
} // namespace

void RegisterOrvelEngineScriptableObjectBindings()
{
    RegisterInternalCall("OrvelEngine.ScriptableObject::Internal_CreateScriptableObject",
                         &ScriptableObject_Internal_CreateScriptableObject);
    RegisterInternalCall("OrvelEngine.ScriptableObject::CreateInstance", &ScriptableObject_CreateInstance);
    RegisterInternalCall("OrvelEngine.ScriptableObject::CreateInstanceFromType",
                         &ScriptableObject_CreateInstanceFromType);
}
