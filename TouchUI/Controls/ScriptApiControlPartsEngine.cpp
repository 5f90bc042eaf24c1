// The engine services of the controls' own parts as the engine's script API
// answers them.
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Transform.h"
#include "TouchUI/Controls/ControlPartsEngine.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using namespace OrvelEngine;

namespace
{
// Forwards the parts interface to the script API and keeps no state of its own, so one shared
// instance is enough.
class ScriptApiControlPartsEngine final : public ControlPartsEngine
{
public:
    // Gives back null when the class name has no kit type, when the parent has no game object, or
    // when the added component is no SpriteRoot, so callers must check the result.
    SpriteRoot* CreateChildSprite(DurnexBehaviour& parent, const std::string& name, Vector3 localPosition,
                                  const char* className) override
    {
        Ref<System::Type> type = KitScriptApi::KitType(className);
        GameObject* owner = parent.get_ownerGameObject().Get();
        if (type.Get() == nullptr || owner == nullptr)
            return nullptr;
        Ref<GameObject> holder = Durnex::New<GameObject>(Durnex::NewString(name.c_str()));
        if (holder.Get() == nullptr)
            return nullptr;
        holder->set_layer(owner->get_layer());
        // Placed before the component is added: its wake-up reads the pose.
        Transform* transform = holder->get_transform().Get();
        transform->set_parentTransform(parent.get_transform());
        // Set after the parenting, so that position, rotation and scale count relative to the new
        // parent.
        transform->set_localPosition(localPosition);
        transform->set_localRotation(Quaternion::get_identityRotation());
        transform->set_localScale(Vector3{1.0F, 1.0F, 1.0F});
        return dynamic_cast<SpriteRoot*>(holder->AddComponent(type).Get());
    }
    void DestroyObjectOf(DurnexBehaviour& component) override
    {
        // The whole game object goes, with its other components, not just the component passed in.
        GameObject* owner = component.get_ownerGameObject().Get();
        if (owner == nullptr)
            return;
        // In play the object goes through the ordinary Destroy; outside play it is removed at
        // once.
        if (KitScriptApi::IsPlaying())
            Object::Destroy(Ref<Object>(owner));
        else
            Object::DestroyImmediate(Ref<Object>(owner));
    }
    void SetParent(DurnexBehaviour& child, DurnexBehaviour& parent) override
    {
        child.get_transform()->set_parentTransform(parent.get_transform());
    }
    Vector3 LocalPosition(DurnexBehaviour& component) override { return component.get_transform()->get_localPosition(); }
    void SetLocalPosition(DurnexBehaviour& component, Vector3 position) override
    {
        component.get_transform()->set_localPosition(position);
    }
    Vector3 LocalScale(DurnexBehaviour& component) override { return component.get_transform()->get_localScale(); }
    Vector3 WorldPosition(DurnexBehaviour& component) override { return component.get_transform()->get_position(); }
    Quaternion WorldRotation(DurnexBehaviour& component) override { return component.get_transform()->get_rotation(); }
    Vector3 LossyScale(DurnexBehaviour& component) override { return component.get_transform()->get_lossyScale(); }
    int32_t Platform() override { return Application::get_platform(); }
};

// Null means the script API engine answers. The pointer is borrowed: nothing here deletes it, so
// an installed engine must outlive its use.
ControlPartsEngine* g_InstalledPartsEngine = nullptr;
} // namespace

// The installed engine is looked up at each call and wins over the default, which is built on
// first need. A reference kept across SetControlPartsEngine goes on naming the earlier engine.
ControlPartsEngine& GetControlPartsEngine()
{
    static ScriptApiControlPartsEngine s_Engine;
    return g_InstalledPartsEngine != nullptr ? *g_InstalledPartsEngine : s_Engine;
}

// Hands back the engine installed before, so a caller can put it back afterwards; passing null
// returns to the default.
ControlPartsEngine* SetControlPartsEngine(ControlPartsEngine* engine)
{
    ControlPartsEngine* previous = g_InstalledPartsEngine;
    g_InstalledPartsEngine = engine;
    return previous;
}
