#include "Runtime/Streaming/ResourceScriptCalls.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ComponentSearch.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Streaming/ResourceManager.h"

namespace
{
ScriptingObjectPtr LoadFromEntries(const ResourceManager& resources, const ResourceManager::PathRange& range,
                                   ScriptingObjectPtr type)
{
    ScriptClass requested = GetScriptClassFromTypeObject(type);
    // The range lies in the manager's container: a load that logs lets the
    // script log handler destroy the manager, and the walk ends with it.
    const ObjectLifeCheck resourcesLife(resources);
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        const InstanceID id = entry->second.GetInstanceID();
        Object* asset = ObjectFromInstanceId(id);
        if (!resourcesLife.IsAlive())
            return nullptr;
        if (asset == nullptr)
            continue;
        // A dependency's load may log, and the script log handler may
        // destroy the asset meanwhile: it is not handed out then.
        const ObjectLifeCheck assetLife(*asset);
        if (!resources.PreloadDependencies(id))
            return nullptr;
        if (!assetLife.IsAlive())
            continue;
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
} // namespace

ScriptingObjectPtr LoadResourceForScript(std::string_view path, ScriptingObjectPtr type)
{
    const ResourceManager* resources = ResourceManagerInstance();
    if (resources == nullptr)
        return nullptr;
    return LoadFromEntries(*resources, resources->FindPathRange(path), type);
}

namespace
{
ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr type)
{
    // The type is checked before any lookup, an empty path included.
    RequireNonNull(type);
    // The path ends at its first NUL, as a C string would. A path of usual
    // length in ASCII is lowered on the stack in one pass and looked up as
    // it is; any other is converted to UTF-8 first.
    char lowered[256];
    size_t length = 0;
    if (LowerAsciiScriptString(path, lowered, sizeof(lowered), length))
    {
        const ResourceManager* resources = ResourceManagerInstance();
        if (resources == nullptr)
            return nullptr;
        return LoadFromEntries(*resources, resources->FindLoweredPathRange(std::string_view(lowered, length)), type);
    }
    const ScopedScriptStringUtf8 text(path);
    const std::string_view view = text.View();
    return LoadResourceForScript(view.substr(0, view.find('\0')), type);
}
} // namespace

void RegisterResourceInternalCalls()
{
    RegisterInternalCall("OrvelEngine.Resources::Load", &Resources_Load);
}
