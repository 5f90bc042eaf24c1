/*
 * Finds the transform and game object behind a controller hit and registers the hit class together
 * with the controller class. The lookup is a chain from collider to transform to game object, and
 * each step tests its object first, so a hit kept after its collider is gone gives null instead of
 * an exception.
 */
#include "ScriptAPI/ControllerColliderHit.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/Transform.h"

namespace OrvelEngine
{
Ref<Transform> ControllerColliderHit::get_transform()
{
    // The engine's own truth test stands here instead of a plain pointer test, before anything is
    // called on the collider.
    if (!OrvelEngine::Object::op_Implicit(m_Collider))
        return nullptr;
    return m_Collider->get_transform();
}

Ref<GameObject> ControllerColliderHit::get_gameObject()
{
    // Going through get_transform reuses its collider test: a null from there fails the next test
    // and ends as a null game object.
    Ref<Transform> transform = get_transform();
    if (!OrvelEngine::Object::op_Implicit(transform))
        return nullptr;
    return transform->get_ownerGameObject();
}

void RegisterControllerColliderHitClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // Built before the hit class, whose m_Controller field has this type.
    ClassBuilder<CharacterController>(image, "OrvelEngine", "CharacterController").Parent<Collider>().Build();
    ClassBuilder<ControllerColliderHit>(image, "OrvelEngine", "ControllerColliderHit")
        .Field("m_Controller", &ControllerColliderHit::m_Controller, {.flags = kFieldPrivate})
        .Field("m_Collider", &ControllerColliderHit::m_Collider, {.flags = kFieldPrivate})
        .Field("m_Point", &ControllerColliderHit::m_Point, {.flags = kFieldPrivate})
        .Field("m_Normal", &ControllerColliderHit::m_Normal, {.flags = kFieldPrivate})
        .Field("m_MoveDirection", &ControllerColliderHit::m_MoveDirection, {.flags = kFieldPrivate})
        .Field("m_MoveLength", &ControllerColliderHit::m_MoveLength, {.flags = kFieldPrivate})
        .Field("m_Push", &ControllerColliderHit::m_Push, {.flags = kFieldPrivate})
        .Method<&ControllerColliderHit::get_controller>("get_controller")
        .Method<&ControllerColliderHit::get_collider>("get_collider")
        .Method<&ControllerColliderHit::get_point>("get_point")
        .Method<&ControllerColliderHit::get_normal>("get_normal")
        .Method<&ControllerColliderHit::get_moveDirection>("get_moveDirection")
        .Method<&ControllerColliderHit::get_moveLength>("get_moveLength")
        .Method<&ControllerColliderHit::get_transform>("get_transform")
        .Method<&ControllerColliderHit::get_gameObject>("get_gameObject")
        .Build();
}
} // namespace OrvelEngine
