#include "Runtime/Streaming/ResourceScriptCalls.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ComponentSearch.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Streaming/ResourceManager.h"

ScriptingObjectPtr LoadResourceForScript(std::string_view path, ScriptingObjectPtr type)
{
    const ResourceManager* resources = ResourceManagerInstance();
    if (resources == nullptr)
        return nullptr;
    ScriptClass requested = GetScriptClassFromTypeObject(type);
    const ResourceManager::PathRange range = resources->FindPathRange(path);
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        const InstanceID id = entry->second.GetInstanceID();
        Object* asset = ObjectFromInstanceId(id);
        if (asset == nullptr)
            continue;
        resources->PreloadDependencies(id);
        ScriptingObjectPtr scriptObject = GetOrCreateScriptObject(asset);
        if (scriptObject != nullptr && ScriptClassDerivesFrom(ScriptObjectClass(scriptObject), requested))
            return scriptObject;
        if (GameObject* gameObject = dynamic_cast<GameObject*>(asset))
        {
            if (ScriptingObjectPtr component = GetComponentByType(*gameObject, type))
                return component;
        }
    }
    return nullptr;
}

namespace
{
ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr type)
{
    // The type is checked before any lookup, an empty path included.
    RequireNonNull(type);
    // Converted on the stack; the path ends at its first NUL, as a C string would.
    const ScopedScriptStringUtf8 text(path);
    const std::string_view view = text.View();
    return LoadResourceForScript(view.substr(0, view.find('\0')), type);
}
} // namespace

void RegisterResourceInternalCalls()
{
    RegisterInternalCall("OrvelEngine.Resources::Load", &Resources_Load);
}
