#pragma once
// 3D physics as scripts reach it: the scene queries of OrvelEngine.Physics,
// the collider calls and the shape parameters of the collider kinds, bound
// under their manifest names at the module's internal-call step.
#include <span>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Math.h"

struct InternalCallBinding;
struct Ray;

// The script value type OrvelEngine.RaycastHit: the engine's hit record with
// the collider's script object.
struct ScriptRaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceIndex;
    float distance;
    Vector2f barycentric;
    ScriptingObjectPtr collider;
};

// The script value type OrvelEngine.Ray.
struct ScriptRay
{
    // Keyed in call signatures as the engine's ray it is laid out like.
    typedef Ray NativeValueType;

    Vector3f origin;
    Vector3f direction;
};

// The script value type OrvelEngine.ContactPoint, as the receiving side sees
// the point.
struct ScriptContactPoint
{
    Vector3f point;
    Vector3f normal;
    ScriptingObjectPtr thisCollider;
    ScriptingObjectPtr otherCollider;
};

std::span<const InternalCallBinding> PhysicsInternalCallBindings();
// The module's internal-call step.
void RegisterPhysicsInternalCalls();

// A new OrvelEngine.Collision for a contact record as its current side sees
// it (the record's side byte): the other side's rigid body and collider, the
// relative velocity and the contact points in the record's order. Its fields
// are found by name: "m_RelativeVelocity", "m_Rigidbody", "m_Collider",
// "m_Contacts". Null without the script classes.
ScriptingObjectPtr MakeScriptCollision(void* contactRecord);
