/*
 * Answers which transform and game object a collision message refers to, and publishes the message
 * class to scripts. The game object is found through the transform, which in turn comes from the
 * stored body or collider.
 */
#include "ScriptAPI/Collision.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/Transform.h"

namespace OrvelEngine
{
Ref<Transform> Collision::get_transform()
{
    // The body is asked first, so for a collider on a child of a rigid body the result is the
    // body's transform, not the child's.
    if (OrvelEngine::Object::op_Implicit(m_Rigidbody))
        return m_Rigidbody->get_transform();
    if (OrvelEngine::Object::op_Implicit(m_Collider))
        return m_Collider->get_transform();
    return nullptr;
}

Ref<GameObject> Collision::get_gameObject()
{
    Ref<Transform> transform = get_transform();
    // With neither side live, get_transform gives null; this test returns null instead of calling
    // through it.
    if (!OrvelEngine::Object::op_Implicit(transform))
        return nullptr;
    return transform->get_ownerGameObject();
}

void RegisterCollisionClass(Durnex::Image* image)
{
    using namespace Durnex;
    // The data fields are registered as private, so scripts read them through the get_ methods.
    ClassBuilder<Collision>(image, "OrvelEngine", "Collision")
        .Field("m_RelativeVelocity", &Collision::m_RelativeVelocity, {.flags = kFieldPrivate})
        .Field("m_Rigidbody", &Collision::m_Rigidbody, {.flags = kFieldPrivate})
        .Field("m_Collider", &Collision::m_Collider, {.flags = kFieldPrivate})
        .Field("m_Contacts", &Collision::m_Contacts, {.flags = kFieldPrivate})
        .Method<&Collision::get_relativeVelocity>("get_relativeVelocity")
        .Method<&Collision::get_rigidbody>("get_rigidbody")
        .Method<&Collision::get_collider>("get_collider")
        .Method<&Collision::get_contacts>("get_contacts")
        .Method<&Collision::get_transform>("get_transform")
        .Method<&Collision::get_gameObject>("get_gameObject")
        .Build();
}
} // namespace OrvelEngine
