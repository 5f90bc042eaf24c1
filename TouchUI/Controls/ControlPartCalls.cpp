// The controls' own parts made and destroyed through the script API.
#include "TouchUI/Controls/ControlPartCalls.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using namespace OrvelEngine;

namespace ControlPartCalls
{
// Builds a child sprite in a fixed order: look up the class and the parent's object, make the
// holder, pose it, then add the component. Both lookups are checked before anything is created, so
// an unknown class name or a parent without an object adds nothing to the scene.
SpriteRoot* CreateChildSprite(DurnexBehaviour& parent, const std::string& name, Vector3 localPosition, const char* className)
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
    // The parent is set first because the local values below are measured from it.
    transform->set_parentTransform(parent.get_transform());
    transform->set_localPosition(localPosition);
    transform->set_localRotation(Quaternion::get_identityRotation());
    transform->set_localScale(Vector3{1.0F, 1.0F, 1.0F});
    // Null also when the added component is not a SpriteRoot.
    return dynamic_cast<SpriteRoot*>(holder->AddComponent(type).Get());
}

void DestroyObjectOf(DurnexBehaviour& component)
{
    GameObject* owner = component.get_ownerGameObject().Get();
    if (owner == nullptr)
        return;
    // Outside play the object is gone on return, so callers must not use the component afterwards;
    // during play it lasts until the frame ends.
    if (KitScriptApi::IsPlaying())
        Object::Destroy(Ref<Object>(owner));
    else
        Object::DestroyImmediate(Ref<Object>(owner));
}
} // namespace ControlPartCalls
