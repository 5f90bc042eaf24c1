#pragma once
// The 2D physics as scripts reach it: fourteen internal calls under their
// manifest names, and the maker of the Collision2D script objects that the
// collision messages carry.
#include <span>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Math.h"

struct InternalCallBinding;

// The script value type OrvelEngine.RaycastHit2D: the engine's hit record
// with the collider as its script object.
struct ScriptRaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    ScriptingObjectPtr collider;
};

// The script value type OrvelEngine.ContactPoint2D.
struct ScriptContactPoint2D
{
    Vector2f point;
    Vector2f normal;
    // The other side's collider, then the receiver's own.
    ScriptingObjectPtr collider;
    ScriptingObjectPtr otherCollider;
};

std::span<const InternalCallBinding> Physics2DInternalCallBindings();
// The module's internal-call step.
void RegisterPhysics2DInternalCalls();

// A new OrvelEngine.Collision2D for a contact record as its current side
// sees it: the other side's rigid body and collider, the contact points and
// the relative velocity (normal and velocity turned round for the A side).
// Its fields are found by name: "m_Rigidbody", "m_Collider", "m_Contacts",
// "m_RelativeVelocity". Null without the script classes.
ScriptingObjectPtr MakeScriptCollision2D(void* collisionRecord);
