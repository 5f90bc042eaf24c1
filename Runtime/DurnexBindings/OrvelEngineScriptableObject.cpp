// Native bodies of OrvelEngine.ScriptableObject: script-made assets.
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
    return CreateScriptableObjectByName(ScriptStringToUtf8(className).c_str());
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
