// The scroll list's script-call steps (ListScriptCalls.h).
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Lists/IUIListObject.h"
#include "TouchUI/Lists/ListScriptCalls.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/Sprites/SpriteRoot.h"
#include "TouchUI/Text/BitmapText.h"
#include "TouchUI/TouchUIScriptImage.h"

using namespace OrvelEngine;

namespace
{
// The kit's classes a list searches objects for, looked up once per runtime start.
KitScriptApi::CachedKitType s_ListSpriteRootType("SpriteRoot");
KitScriptApi::CachedKitType s_ListBitmapTextType("BitmapText");
} // namespace

namespace ListScriptCalls
{
// Creates the object, then hands its transform to SetParent with the reset on. Answers null when
// the runtime makes no object, so a caller must be ready to go on without the child.
Transform* CreateChild(Transform* parent, const char* name)
{
    Ref<GameObject> child = Durnex::New<GameObject>(Durnex::NewString(name));
    if (child.Get() == nullptr)
        return nullptr;
    Transform* transform = child->get_transform().Get();
    SetParent(transform, parent, true);
    return transform;
}

void SetParent(Transform* child, Transform* parent, bool reset)
{
    if (child == nullptr)
        return;
    // The parent is set before the local values, because those are read relative to the parent:
    // written first, they would describe a place under the old one.
    child->set_parentTransform(Ref<Transform>(parent));
    if (!reset)
        return;
    child->set_localPosition(Vector3{0.0F, 0.0F, 0.0F});
    child->set_localRotation(Quaternion::get_identityRotation());
    child->set_localScale(Vector3{1.0F, 1.0F, 1.0F});
}

// On a null transform the three outputs keep what the caller put in them.
void WorldPose(Transform* transform, Vector3& position, Quaternion& rotation, Vector3& scale)
{
    if (transform == nullptr)
        return;
    position = transform->get_position();
    rotation = transform->get_rotation();
    scale = transform->get_lossyScale();
}

Vector3 RayOnPlane(Ray ray, Transform* mover, Transform* space)
{
    // With the mover at the origin facing +z, a ray from (0, 0, -10) along +z enters after 10
    // units and meets the plane at (0, 0, 0). Neither transform is tested for null here, so the
    // caller has to check them, as the list's drag does for the mover.
    PlaneEquation plane = PlaneEquation::Make(Vector3::op_UnaryNegation(mover->get_forwardAxis()), mover->get_position());
    float enter = 0.0F;
    // A missed plane resets the distance, so the point falls back to the ray's origin instead of a
    // place along the ray.
    if (!plane.IntersectRay(ray, enter))
        enter = 0.0F;
    Vector3 point = Vector3::op_Addition(ray.m_Origin, Vector3::op_Multiply(ray.m_Direction, enter));
    return space->InverseTransformPoint(point);
}

void DrawGizmoLine(Vector3 from, Vector3 to, Color color)
{
    Gizmos::set_color(color);
    Gizmos::DrawLine(from, to);
}

IUIListObject* ListObjectOn(GameObject* object)
{
    if (object == nullptr)
        return nullptr;
    // Every list entry is a kit control; the control's class says whether it is one.
    Ref<Component> control = object->GetComponent(KitScriptApi::s_ControlInterface.Get());
    // The cast gives null both for an object with no control and for a control that does not
    // implement the list interface.
    return dynamic_cast<IUIListObject*>(control.Get());
}

GameObject* InstantiateCopy(GameObject* original)
{
    if (original == nullptr)
        return nullptr;
    Ref<Object> copy = Object::InstantiateCopy(Ref<Object>(original));
    return dynamic_cast<GameObject*>(copy.Get());
}

std::string NameOf(GameObject* object)
{
    return object != nullptr ? Durnex::StringToUtf8(object->get_name()) : std::string();
}

Camera* DefaultViewCamera()
{
    if (UIManager::Exists())
    {
        UIManager* manager = UIManager::get_instance();
        // Only the first camera of the manager is considered: when it is destroyed, the main
        // camera is used even if later entries are live.
        if (manager != nullptr && !manager->uiCameraList.empty() && KitScriptApi::IsLive(manager->uiCameraList.front().camera))
            return manager->uiCameraList.front().camera;
    }
    return Camera::get_main().Get();
}

float WorldUnitsPerPixel(Camera* camera, Transform* at)
{
    if (camera == nullptr || at == nullptr)
        return 0.0F;
    Transform* eye = camera->get_transform().Get();
    PlaneEquation plane = PlaneEquation::Make(eye->get_forwardAxis(), eye->get_position());
    // Both screen points are unprojected at the depth of `at`, since in a perspective view a pixel
    // covers more world the farther away it lies. An orthographic camera that shows 10 units over
    // 1000 pixels gives 0.01.
    float depth = plane.SignedDistanceTo(at->get_position());
    Vector3 up = camera->ScreenToWorldPoint(Vector3{0.0F, 1.0F, depth});
    Vector3 origin = camera->ScreenToWorldPoint(Vector3{0.0F, 0.0F, depth});
    return Vector3::DistanceBetween(up, origin);
}

Collider* FindBox(GameObject* object)
{
    if (object == nullptr)
        return nullptr;
    return static_cast<Collider*>(object->GetComponent<BoxCollider>().Get());
}

Collider* AddBox(GameObject* object)
{
    if (object == nullptr)
        return nullptr;
    return static_cast<Collider*>(object->AddComponent<BoxCollider>().Get());
}

void FitTriggerBox(Collider* box, Vector3 size, Vector3 center)
{
    if (box == nullptr)
        return;
    // The downcast is unchecked, so the collider has to come from FindBox or AddBox, which deal in
    // box colliders.
    auto* shape = static_cast<BoxCollider*>(box);
    shape->set_size(size);
    shape->set_center(center);
    shape->set_isTrigger(true);
}

GameObject* CreateManagedSprite(SpriteBatchManager& manager, GameObject* prefab)
{
    SpriteRoot* sprite = manager.Spawn(prefab, Vector3{0.0F, 0.0F, 0.0F}, Quaternion::get_identityRotation());
    return sprite != nullptr ? sprite->get_ownerGameObject().Get() : nullptr;
}

void AddSpritesTo(SpriteBatchManager& manager, GameObject* object)
{
    if (object == nullptr)
        return;
    Ref<Durnex::Array<Ref<Component>>> sprites =
        object->GetComponentsInSelfAndChildren(s_ListSpriteRootType.Get(), false);
    if (sprites.Get() == nullptr)
        return;
    // Components that do not cast to a sprite, and empty slots, are passed over.
    for (int32_t i = 0; i < sprites->Length(); ++i)
        if (auto* sprite = dynamic_cast<SpriteRoot*>((*sprites)[i].Get()))
            manager.AddSprite(sprite);
}

BitmapText* TextInSelfOrChildren(GameObject* object)
{
    if (object == nullptr)
        return nullptr;
    return dynamic_cast<BitmapText*>(object->GetComponentInSelfOrChildren(s_ListBitmapTextType.Get()).Get());
}

void PutOnLayerOf(BitmapText& text, GameObject* object)
{
    GameObject* holder = text.get_ownerGameObject().Get();
    if (holder != nullptr && object != nullptr)
        holder->set_layer(object->get_layer());
}

void Invoke(DurnexBehaviour& target, const std::string& method, float delay)
{
    target.Invoke(Durnex::NewString(method.c_str()), delay);
}

void RaiseNullReference(const char* what)
{
    // The text goes through a fixed format, so a percent sign in it is printed and not read as a
    // format code.
    Durnex::ThrowNullReferenceException("%s", what);
}
} // namespace ListScriptCalls
