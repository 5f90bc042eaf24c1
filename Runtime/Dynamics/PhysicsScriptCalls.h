#pragma once
// 3D physics as scripts reach it: the scene queries of OrvelEngine.Physics,
// the collider calls and the shape parameters of the collider kinds, bound
// under their manifest names at the module's internal-call step.
#include <span>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

struct InternalCallBinding;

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
    Vector3f origin;
    Vector3f direction;
};

std::span<const InternalCallBinding> PhysicsInternalCallBindings();
// The module's internal-call step.
void RegisterPhysicsInternalCalls();
