// The text's object services through the script API's classes.
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Mesh.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Text/TextEngine.h"

using namespace OrvelEngine;

namespace
{
// The component of type T on the owner's object, added when it has none.
template<class T>
T* ComponentOrAdded(DurnexBehaviour& owner)
{
    // Looks first and adds only on a miss, so a second call for the same object finds the
    // component the first one added. What comes back is a bare pointer; the Ref that held it ends
    // with this function.
    Ref<GameObject> gameObject = owner.get_ownerGameObject();
    Ref<T> found = gameObject->GetComponent<T>();
    if (found)
        return found.Get();
    return gameObject->AddComponent<T>().Get();
}

class ScriptApiTextEngine final : public TextEngine
{
public:
    std::string ObjectName(DurnexBehaviour& component) override
    {
        return Durnex::StringToUtf8(component.get_ownerGameObject()->get_name().Get());
    }
    MeshFilter* MeshFilterOf(DurnexBehaviour& component) override { return ComponentOrAdded<MeshFilter>(component); }
    Renderer* MeshRendererOf(DurnexBehaviour& component) override { return ComponentOrAdded<MeshRenderer>(component); }
    ScreenPlacement* PlacementOf(DurnexBehaviour& component) override
    {
        return component.GetComponent<ScreenPlacement>().Get();
    }
    void KeepObjectAcrossLoads(DurnexBehaviour& component) override { Object::DontDestroyOnLoad(component.get_ownerGameObject()); }
    void LogWarning(const std::string& text) override { KitScriptApi::LogWarning(text); }

    bool UIManagerExists() override { return UIManager::Exists(); }
    // The defaults are settings of the component that carries the manager.
    TextAsset* DefaultFontAsset() override
    {
        UIManagerComponent* owner = UIManagerOwnerComponent();
        return owner != nullptr ? owner->fallbackFont.Get() : nullptr;
    }
    Material* DefaultFontMaterial() override
    {
        UIManagerComponent* owner = UIManagerOwnerComponent();
        return owner != nullptr ? owner->fallbackFontMaterial.Get() : nullptr;
    }
    Camera* FirstUICamera() override
    {
        // No manager and a manager without camera records give the same null. The empty test has
        // to precede front(), which has no valid result on an empty list.
        UIManager* manager = UIManager::get_instance();
        if (manager == nullptr || manager->uiCameraList.empty())
            return nullptr;
        return manager->uiCameraList.front().camera;
    }
};

// Not owned: whoever installs an engine keeps it alive until another SetTextEngine call replaces
// it. While this is null the built-in engine answers.
TextEngine* g_Installed = nullptr;
} // namespace

TextEngine& GetTextEngine()
{
    // Built on the first call, even when an installed engine is the one returned. The choice is
    // made on each call, so a reference kept across SetTextEngine still leads to the earlier
    // engine.
    static ScriptApiTextEngine s_Engine;
    return g_Installed != nullptr ? *g_Installed : s_Engine;
}

TextEngine* SetTextEngine(TextEngine* engine)
{
    // Saved before the overwrite so that installs can be nested: installing A over nothing answers
    // null, then installing B answers A, and handing back A and then null unwinds both.
    TextEngine* previous = g_Installed;
    g_Installed = engine;
    return previous;
}
