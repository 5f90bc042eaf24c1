#pragma once
#include "ScriptAPI/ContactPoint.h"

namespace OrvelEngine
{
class GameObject;
class Transform;

// OrvelEngine.Collision: what a 3D collision message hands a script, made by
// the engine for the receiving side: the other side's body (null when that
// side is static) and collider, their velocity relative to the receiver and
// the contact points as the receiver sees them.
class Collision : public System::Object
{
public:
    Vector3 m_RelativeVelocity;
    Ref<Rigidbody> m_Rigidbody;
    Ref<Collider> m_Collider;
    Ref<Durnex::Array<ContactPoint>> m_Contacts;

    Vector3 get_relativeVelocity() const { return m_RelativeVelocity; }
    Ref<Rigidbody> get_rigidbody() const { return m_Rigidbody; }
    Ref<Collider> get_collider() const { return m_Collider; }
    Ref<Durnex::Array<ContactPoint>> get_contacts() const { return m_Contacts; }
    // The other body's transform, else the other collider's; null when
    // neither is live.
    Ref<Transform> get_transform();
    // The game object of that transform.
    Ref<GameObject> get_gameObject();
};

// After Collider, Rigidbody and ContactPoint are built.
void RegisterCollisionClass(Durnex::Image* image);
} // namespace OrvelEngine
