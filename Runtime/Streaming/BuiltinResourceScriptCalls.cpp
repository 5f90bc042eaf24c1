/*
 * Lets scripts fetch a built-in resource by type and path: the bound call checks the type and
 * converts the path, then the shared function searches the native table and returns the script
 * object of what it finds.
 */
#include "Runtime/Streaming/BuiltinResourceScriptCalls.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Streaming/BuiltinResources.h"

ScriptingObjectPtr GetBuiltinResourceForScript(ScriptingObjectPtr type, const std::string& path)
{
    if (path.empty())
        ThrowArgumentException("Invalid path");
    ScriptClass requested = GetScriptClassFromTypeObject(type);
    Object* resource = FindBuiltinResource(GetNativeClassIdForScriptClass(requested), path.c_str());
    ScriptingObjectPtr scriptObject = GetOrCreateScriptObject(resource);
    // The table is searched by native class id alone, so the script class itself is checked here.
    if (scriptObject == nullptr || !ScriptClassDerivesFrom(ScriptObjectClass(scriptObject), requested))
        return nullptr;
    return scriptObject;
}

namespace
{
ScriptingObjectPtr Resources_GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path)
{
    RequireNonNull(type);
    return GetBuiltinResourceForScript(type, ScriptStringToUtf8(path).c_str());
}
} // namespace

void RegisterBuiltinResourceInternalCalls()
{
    RegisterInternalCall("OrvelEngine.Resources::GetBuiltinResource", &Resources_GetBuiltinResource);
}
