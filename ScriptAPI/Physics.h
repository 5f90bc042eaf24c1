#pragma once
#include "ScriptAPI/ColliderKinds.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/RaycastHit.h"

namespace OrvelEngine
{
// OrvelEngine.Physics: ray casts and overlap tests against the 3D world.
// Every overload takes its distance and layer mask from the caller; a
// direction of length 1e-5 or less casts nothing.
struct Physics
{
    // Every layer except layer 2, the one ray casts ignore.
    static const int32_t DefaultRaycastLayers;

    // The closest hit within the distance; false (and a null collider in
    // the record) on a miss.
    static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float distance, int32_t layerMask);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float distance, int32_t layerMask);
    static bool Raycast(Ray ray, RaycastHit& hit, float distance, int32_t layerMask);
    // Every hit in the physics layer's order (not sorted by distance).
    static Ref<Durnex::Array<RaycastHit>> RaycastAll(Vector3 origin, Vector3 direction, float distance, int32_t layerMask);
    static Ref<Durnex::Array<RaycastHit>> RaycastAll(Ray ray, float distance, int32_t layerMask);
    // The colliders touching the sphere.
    static Ref<Durnex::Array<Ref<Collider>>> OverlapSphere(Vector3 position, float radius, int32_t layerMask);
};

// The 3D physics classes: Rigidbody, PhysicMaterial, Mesh, TerrainData, the
// colliders, RaycastHit and Physics (after the scene classes).
void RegisterPhysicsScriptClasses(Durnex::Image* image);
} // namespace OrvelEngine
