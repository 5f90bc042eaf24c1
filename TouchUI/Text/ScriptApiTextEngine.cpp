// The text's object services as the engine's script API answers them: the
// engine's script classes where they exist, else one script call each.
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ScriptCall.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Text/TextEngine.h"

using namespace OrvelEngine;

namespace
{
typedef System::Object* ObjectPtr;

ScriptCall<void(int32_t, ScriptingStringPtr, ObjectPtr)> s_Log("OrvelEngine.Debug::Internal_Log(int,string,OrvelEngine.Object)");
constexpr int32_t kLogWarning = 1;

Ref<Component> ComponentNamed(DurnexBehaviour& owner, const char* typeName)
{
    return owner.get_ownerGameObject()->GetComponent(Durnex::NewString(typeName));
}

Ref<Component> ComponentNamedOrAdded(DurnexBehaviour& owner, const char* typeName)
{
    Ref<Component> found = ComponentNamed(owner, typeName);
    if (Object::op_Implicit(Ref<Object>(found.Get())))
        return found;
    Durnex::Class* klass = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", typeName);
    Ref<System::Type> type(klass != nullptr ? Durnex::ClassTypeObject(klass) : nullptr);
    return owner.get_ownerGameObject()->AddComponent(type);
}

class ScriptApiTextEngine final : public TextEngine
{
public:
    std::string ObjectName(DurnexBehaviour& component) override
    {
        return Durnex::StringToUtf8(component.get_ownerGameObject()->get_name().Get());
    }
    MeshFilter* MeshFilterOf(DurnexBehaviour& component) override
    {
        return reinterpret_cast<MeshFilter*>(ComponentNamedOrAdded(component, "MeshFilter").Get());
    }
    Renderer* MeshRendererOf(DurnexBehaviour& component) override
    {
        return reinterpret_cast<Renderer*>(ComponentNamedOrAdded(component, "MeshRenderer").Get());
    }
    ScreenPlacement* PlacementOf(DurnexBehaviour& component) override
    {
        return component.GetComponent<ScreenPlacement>().Get();
    }
    void KeepObjectAcrossLoads(DurnexBehaviour& component) override { Object::DontDestroyOnLoad(component.get_ownerGameObject()); }
    void LogWarning(const std::string& text) override { s_Log(kLogWarning, NewScriptString(text.c_str()), nullptr); }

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
        UIManager* manager = UIManager::get_instance();
        if (manager == nullptr || manager->uiCameraList.empty())
            return nullptr;
        return manager->uiCameraList.front().camera;
    }
};

TextEngine* g_Installed = nullptr;
} // namespace

TextEngine& GetTextEngine()
{
    static ScriptApiTextEngine s_Engine;
    return g_Installed != nullptr ? *g_Installed : s_Engine;
}

TextEngine* SetTextEngine(TextEngine* engine)
{
    TextEngine* previous = g_Installed;
    g_Installed = engine;
    return previous;
}
