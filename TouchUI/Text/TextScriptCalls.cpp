// A text's object and the UI manager's text defaults through the script API's classes.
#include "TouchUI/Text/TextScriptCalls.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Scripting/UIManagerComponent.h"

using namespace OrvelEngine;

namespace
{
// The component of type T on the owner's object, added when it has none.
template<class T>
T* ComponentOrAdded(DurnexBehaviour& owner)
{
    Ref<GameObject> gameObject = owner.get_ownerGameObject();
    Ref<T> found = gameObject->GetComponent<T>();
    if (found)
        return found.Get();
    return gameObject->AddComponent<T>().Get();
}
} // namespace

namespace TextScriptCalls
{
std::string ObjectName(DurnexBehaviour& component)
{
    return Durnex::StringToUtf8(component.get_ownerGameObject()->get_name().Get());
}

MeshFilter* MeshFilterOf(DurnexBehaviour& component)
{
    return ComponentOrAdded<MeshFilter>(component);
}

Renderer* MeshRendererOf(DurnexBehaviour& component)
{
    // Asks for a MeshRenderer, not for just any Renderer, and hands it back as the base type.
    return ComponentOrAdded<MeshRenderer>(component);
}

TextAsset* DefaultFontAsset()
{
    // The owner is looked up on each call and not kept here. A null answer can mean no owner or an
    // owner whose fallbackFont holds nothing, and callers can't tell which.
    UIManagerComponent* owner = UIManagerOwnerComponent();
    return owner != nullptr ? owner->fallbackFont.Get() : nullptr;
}

Material* DefaultFontMaterial()
{
    UIManagerComponent* owner = UIManagerOwnerComponent();
    return owner != nullptr ? owner->fallbackFontMaterial.Get() : nullptr;
}

Camera* FirstUICamera()
{
    UIManager* manager = UIManager::get_instance();
    // The tests run left to right: the pointer is checked before the list is read, and front() is
    // reached only with at least one record. Later records are not considered, even when the first
    // one's camera is null.
    if (manager == nullptr || manager->uiCameraList.empty())
        return nullptr;
    return manager->uiCameraList.front().camera;
}
} // namespace TextScriptCalls
