/*
 * Resolves a 2D hit record to the rigid body and transform behind its collider, and describes the
 * record to the script runtime. The three lookups start from m_Collider and use the engine's
 * liveness test, so a miss gives null or false and no call is made through a missing collider.
 */
#include "ScriptAPI/RaycastHit2D.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/Transform.h"

namespace OrvelEngine
{
Ref<Rigidbody2D> RaycastHit2D::get_hitRigidbody() const
{
    // A plain null test is not enough here: the reference can still be set after the engine object
    // is gone.
    if (!Object::op_Implicit(m_Collider))
        return nullptr;
    return m_Collider->get_attachedRigidbody();
}

Ref<Transform> RaycastHit2D::get_hitTransform() const
{
    Ref<Rigidbody2D> body = get_hitRigidbody();
    // The body wins over the collider, so a collider on a child object of a body gives the body's
    // transform, not the child's.
    if (Object::op_Implicit(body))
        return body->get_transform();
    if (Object::op_Implicit(m_Collider))
        return m_Collider->get_transform();
    return nullptr;
}

bool RaycastHit2D::op_Implicit(RaycastHit2D hit)
{
    return Object::op_Implicit(hit.m_Collider);
}

void RegisterRaycastHit2DClass(Durnex::Image* image)
{
    using namespace Durnex;
    // The collider is a declared reference field, so the collector finds it
    // in records held by arrays, fields and boxes.
    ClassBuilder<RaycastHit2D>(image, "OrvelEngine", "RaycastHit2D")
        .Field("m_Centroid", &RaycastHit2D::m_Centroid, {.flags = kFieldPrivate})
        .Field("m_Point", &RaycastHit2D::m_Point, {.flags = kFieldPrivate})
        .Field("m_Normal", &RaycastHit2D::m_Normal, {.flags = kFieldPrivate})
        .Field("m_Distance", &RaycastHit2D::m_Distance, {.flags = kFieldPrivate})
        .Field("m_Fraction", &RaycastHit2D::m_Fraction, {.flags = kFieldPrivate})
        .Field("m_Collider", &RaycastHit2D::m_Collider, {.flags = kFieldPrivate})
        .Method<&RaycastHit2D::get_hitPoint>("get_hitPoint")
        .Method<&RaycastHit2D::get_hitNormal>("get_hitNormal")
        .Method<&RaycastHit2D::get_hitFraction>("get_hitFraction")
        .Method<&RaycastHit2D::get_hitCollider>("get_hitCollider")
        .Method<&RaycastHit2D::get_hitRigidbody>("get_hitRigidbody")
        .Method<&RaycastHit2D::get_hitTransform>("get_hitTransform")
        .Method<&RaycastHit2D::op_Implicit>("op_Implicit")
        .Build();
}
} // namespace OrvelEngine
